// Package meta holds metadata shared by the sample API types.
package meta

// ObjectMeta names an object and carries its labels.
// +cvn:twinforge=true
type ObjectMeta struct {
	Name        string
	Labels      map[string]string
	Annotations map[string]string
	Owner       *OwnerRef
}

// OwnerRef points at the object that owns another one.
type OwnerRef struct {
	Kind string
	Name string
}

// Object is what every API type implements.
type Object interface {
	GetName() string
	DeepCopyObject() Object
}
