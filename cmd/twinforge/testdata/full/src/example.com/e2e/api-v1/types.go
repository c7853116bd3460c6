package api

import "example.com/e2e/other"

// Inner is embedded and nested.
type Inner struct {
	Count *int
	Words []string
}

// Flat has only predeclared members.
type Flat struct {
	A int
	B string
}

// Labels is a named map type.
type Labels map[string]string

// Chain is a named slice type.
type Chain []*Inner

// Token has a user-written value DeepCopy.
type Token string

// DeepCopy returns the token itself.
func (t Token) DeepCopy() Token { return t }

// Everything has members of every kind.
type Everything struct {
	Inner
	Flat       Flat
	PInt       *int
	PInner     *Inner
	PRef       *other.Ref
	PP         **string
	Ints       []int
	Inners     []Inner
	Flats      []Flat
	PInners    []*Inner
	Nested     [][]string
	MInt       map[string]int
	MFlat      map[string]Flat
	MInner     map[string]Inner
	MPtr       map[string]*Inner
	MSlice     map[string][]string
	MMap       map[string]map[string]int
	MSet       map[string]struct{}
	MThing     map[string]other.Thing
	Ref        other.Ref
	Refs       []other.Ref
	Labels     Labels
	Chain      Chain
	Thing      other.Thing
	Things     []other.Thing
	Token      Token
	PCopy      PtrCopy
	VCopy      ValCopy
	ICopy      IntoPtr
	PPCopy     *PtrCopy
	PVCopy     *ValCopy
	MCopy      map[string]PtrCopy
	SCopy      []IntoVal
	unexported int
}

// PtrCopy has a user-written DeepCopy with a pointer receiver.
type PtrCopy struct{ P *int }

// DeepCopy copies by hand.
func (in *PtrCopy) DeepCopy() *PtrCopy {
	if in == nil {
		return nil
	}
	out := &PtrCopy{}
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
	return out
}

// ValCopy has a user-written DeepCopy with a value receiver.
type ValCopy struct{ P *int }

// DeepCopy copies by hand.
func (in ValCopy) DeepCopy() ValCopy {
	out := ValCopy{}
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
	return out
}

// IntoPtr has a user-written DeepCopyInto with a pointer receiver.
type IntoPtr struct{ P *int }

// DeepCopyInto copies by hand.
func (in *IntoPtr) DeepCopyInto(out *IntoPtr) {
	*out = IntoPtr{}
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
}

// IntoVal has a user-written DeepCopyInto with a value receiver.
type IntoVal struct{ P *int }

// DeepCopyInto copies by hand.
func (in IntoVal) DeepCopyInto(out *IntoVal) {
	*out = IntoVal{}
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
}

// Both has both methods of its own: only its interface method is generated.
// +cvn:twinforge:interfaces=example.com/e2e/other.Thing
type Both struct{ P *int }

// DeepCopyInto copies by hand.
func (in *Both) DeepCopyInto(out *Both) {
	*out = Both{}
	if in.P != nil {
		v := *in.P
		out.P = &v
	}
}

// DeepCopy copies by hand.
func (in *Both) DeepCopy() *Both {
	if in == nil {
		return nil
	}
	out := new(Both)
	in.DeepCopyInto(out)
	return out
}

// ByValue gets value-receiver interface methods.
// +cvn:twinforge:interfaces=example.com/e2e/other.Thing
// +cvn:twinforge:nonpointer-interfaces=true
type ByValue struct{ Words []string }

// Skipped opts out.
// +cvn:twinforge=false
type Skipped struct{ P *int }

// Node refers to itself through a pointer.
type Node struct {
	Name string
	Next *Node
}

type hidden struct{ P *int }
