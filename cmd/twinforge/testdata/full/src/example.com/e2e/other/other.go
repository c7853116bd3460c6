// Package other is imported by the API package; only Ref opts in.
package other

// Thing is an interface with a copy method of its own name.
type Thing interface {
	DeepCopyThing() Thing
}

// Ref is copied by its generated methods from another package.
// +cvn:twinforge=true
// +cvn:twinforge:interfaces=example.com/e2e/other.Thing
type Ref struct {
	Name  string
	Alias *string
}

// Plain is never generated.
type Plain struct{ N int }
