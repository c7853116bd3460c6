// Command tmplref runs Go's text/template on the cases on its standard
// input, for the differential test. Each line holds tab-separated hex
// fields: template name, left and right delimiters, option ("" for none),
// fixture name and template text. Each answer line is the hex of the output
// and of the error message ("" for none), tab-separated.
package main

import (
	"bufio"
	"bytes"
	"encoding/hex"
	"errors"
	"fmt"
	"os"
	"strings"
	"text/template"
)

type Type struct {
	Name string
	Kind string
	Elem *Type
	Key  *Type
}

func (t *Type) String() string { return "T(" + t.Name + ")" }

type Node struct {
	Name string
	Next *Node
}

type Rec struct {
	A string
	B int
	T *Type
}

var (
	bar  = &Type{Name: "Bar", Kind: "Struct"}
	foo  = &Type{Name: "Foo", Kind: "Map", Elem: bar}
	rec  = Rec{A: "x", B: 7, T: foo}
	node = &Node{Name: "n1"}
)

var fixtures = map[string]any{
	"args": map[string]any{
		"type": foo, "type2": bar, "name": "bob", "n": 42, "b": true,
		"nilt": (*Type)(nil), "rec": rec, "m": map[string]any{"k": "v", "t": bar}, "node": node,
	},
	"small": map[string]any{"type": foo, "name": "bob", "m": map[string]any{"k": "v"}},
	"type":  foo,
	"node":  node,
	"rec":  rec,
	"str":  "hello",
	"nil":  nil,
}

var funcs = template.FuncMap{
	"raw": func(t *Type) string {
		if t == nil {
			return "raw(nil)"
		}
		return "raw(" + t.Name + ")"
	},
	"public": func(t *Type) string {
		if t == nil {
			return ""
		}
		return "Public" + t.Name
	},
	"upper": strings.ToUpper,
	"fail": func(t *Type) (string, error) {
		if t == nil {
			return "", errors.New("no type")
		}
		return "", errors.New("no name for " + t.Name)
	},
	"kind": func(v any) string { return fmt.Sprintf("%T", v) },
	"node": func(n *Node) string {
		if n == nil {
			return "node(nil)"
		}
		return "node(" + n.Name + ")"
	},
}

func unhex(s string) string {
	b, err := hex.DecodeString(s)
	if err != nil {
		panic(err)
	}
	return string(b)
}

func run(f []string) (string, string) {
	t := template.New(unhex(f[0])).Delims(unhex(f[1]), unhex(f[2])).Funcs(funcs)
	if opt := unhex(f[3]); opt != "" {
		t.Option(opt)
	}
	if _, err := t.Parse(unhex(f[5])); err != nil {
		return "", err.Error()
	}
	var out bytes.Buffer
	if err := t.Execute(&out, fixtures[unhex(f[4])]); err != nil {
		return out.String(), err.Error()
	}
	return out.String(), ""
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(nil, 1<<24)
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	for in.Scan() {
		out, err := run(strings.Split(in.Text(), "\t"))
		fmt.Fprintf(w, "%s\t%s\n", hex.EncodeToString([]byte(out)), hex.EncodeToString([]byte(err)))
	}
}
