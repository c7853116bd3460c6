package api

import (
	"time"

	"example.com/sample/meta"
)

// Widget is a sample object with members of most kinds.
// +cvn:twinforge:interfaces=example.com/sample/meta.Object
type Widget struct {
	meta.ObjectMeta
	Spec     WidgetSpec
	Status   *WidgetStatus
	Parts    []Part
	Tags     []string
	Limits   map[string]int64
	Children map[string][]string
	Seen     map[string]struct{}
	Created  time.Duration
}

// GetName returns the widget's name.
func (w *Widget) GetName() string { return w.Name }

// WidgetSpec is what the user asks for.
type WidgetSpec struct {
	Replicas *int32
	Selector Labels
}

// WidgetStatus is what the system observed.
type WidgetStatus struct {
	Ready bool
	Notes []*Note
}

// Part is one piece of a widget.
type Part struct {
	Name  string
	Count int
}

// Note is a free-form remark.
type Note struct {
	Text string
	By   *string
}

// Labels is a named map type.
type Labels map[string]string

// WidgetList is a list of widgets.
type WidgetList []Widget

// internal is unexported and therefore left alone.
type internal struct{ x int }

// Skipped opts out of generation.
// +cvn:twinforge=false
type Skipped struct{ P *int }
