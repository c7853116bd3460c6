package api

import (
	"time"

	"example.com/e2e/other"
)

// Shapes nests references in the shapes that broke copiers before.
type Shapes struct {
	*Flat
	*Node
	PPInner   **Inner
	PPP       ***int
	PLabels   *Labels
	PChain    *Chain
	MSPtr     map[string][]*Inner
	MMSlice   map[string]map[string][]int
	MLabels   map[string]Labels
	MPPtr     map[string]**int
	SMaps     []map[string]*int
	SPtrSlice []*[]string
	SLabels   []Labels
	Anon      struct{ N int }
	MAnon     map[string]struct{ N int }
	Empty     Empty
	PEmpty    *Empty
	Alias     InnerAlias
	PAlias    *InnerAlias
	Own       other.Own
	POwn      *other.Own
	MOwn      map[string]other.Own
	SOwn      []other.Own
	Dur       time.Duration
	PDur      *time.Duration
	Month     time.Month
	Dual      Dual
	Duals     []Dual
	MDual     map[string]Dual
}

// Dual also has a plain DeepCopy: values of it, nil ones included, are
// still copied by DeepCopyDual under a nil test.
type Dual interface {
	DeepCopy() Dual
	DeepCopyDual() Dual
}

// Empty has no members.
type Empty struct{}

// InnerAlias is another name of Inner.
type InnerAlias = Inner

// Tree holds itself through a slice, a map and a map of pointers.
type Tree struct {
	Kids   []Tree
	ByName map[string]Tree
	Ptrs   map[string]*Tree
}

// Pair is generic: it gets no methods, and its package still compiles.
type Pair[T any] struct{ A, B *T }
