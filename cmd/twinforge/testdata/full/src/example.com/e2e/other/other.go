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

// Own is copied by its own hand-written methods and is never generated.
type Own struct{ P *int }

// DeepCopyInto copies by hand.
func (in *Own) DeepCopyInto(out *Own) {
	*out = *in
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
}

// DeepCopy copies by hand.
func (in *Own) DeepCopy() *Own {
	if in == nil {
		return nil
	}
	out := new(Own)
	in.DeepCopyInto(out)
	return out
}
