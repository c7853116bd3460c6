// Package typelevel has no package tag; one type opts in.
package typelevel

// Chosen opts in by its own tag.
// +cvn:twinforge=true
type Chosen struct {
	Tags map[string][]string
}

// NotChosen has no tag.
type NotChosen struct{ P *int }
