// Command goparse-oracle parses Go files with the toolchain's go/parser and
// writes the canonical dump that tf-parse --dump writes for the same files,
// so the two can be compared line by line.
//
//	goparse-oracle [-bench] < file-list
//
// For each file (one path per input line): "P path ok|err", then for a
// rejected file its first error ("E"), for an accepted file its top-level
// declarations ("G"/"S"/"F"/"B" lines), its
// comment groups ("C" lines) and a hash of every node ("H").
// With -bench it only parses, single-threaded, and prints the time taken.
package main

import (
	"bufio"
	"flag"
	"fmt"
	"go/ast"
	"go/parser"
	"go/scanner"
	"go/token"
	"hash/fnv"
	"os"
	"reflect"
	"runtime"
	"strings"
	"sync"
	"time"
)

func pos(fset *token.FileSet, p token.Pos) string {
	if !p.IsValid() {
		return "-"
	}
	return fset.Position(p).String()
}

func off(fset *token.FileSet, p token.Pos) int {
	if !p.IsValid() {
		return -1
	}
	return fset.File(p).Offset(p)
}

func names(ids []*ast.Ident) string {
	var s []string
	for _, id := range ids {
		s = append(s, id.Name)
	}
	return strings.Join(s, ",")
}

func group(fset *token.FileSet, g *ast.CommentGroup) string {
	if g == nil {
		return "-"
	}
	return pos(fset, g.Pos())
}

func dump(path string, mode parser.Mode) string {
	var b strings.Builder
	src, err := os.ReadFile(path)
	if err != nil {
		return fmt.Sprintf("P %s unreadable\n", path)
	}
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, path, src, mode)
	if err != nil {
		fmt.Fprintf(&b, "P %s err\n", path)
		if list, ok := err.(scanner.ErrorList); ok && len(list) > 0 {
			fmt.Fprintf(&b, "E %s\n", strings.ReplaceAll(list[0].Error(), "\n", "\\n"))
		}
		return b.String()
	}
	fmt.Fprintf(&b, "P %s ok\n", path)
	fmt.Fprintf(&b, "N %s %s doc=%s\n", f.Name.Name, pos(fset, f.Package), group(fset, f.Doc))
	for _, d := range f.Decls {
		switch d := d.(type) {
		case *ast.GenDecl:
			fmt.Fprintf(&b, "G %s %s %s ( %s ) doc=%s\n", d.Tok, pos(fset, d.Pos()), pos(fset, d.End()), pos(fset, d.Lparen), group(fset, d.Doc))
			for _, s := range d.Specs {
				switch s := s.(type) {
				case *ast.ImportSpec:
					name := ""
					if s.Name != nil {
						name = s.Name.Name
					}
					fmt.Fprintf(&b, "S import %s %s %s %s doc=%s com=%s\n", name, s.Path.Value, pos(fset, s.Pos()), pos(fset, s.End()), group(fset, s.Doc), group(fset, s.Comment))
				case *ast.ValueSpec:
					fmt.Fprintf(&b, "S value %s %s %s doc=%s com=%s\n", names(s.Names), pos(fset, s.Pos()), pos(fset, s.End()), group(fset, s.Doc), group(fset, s.Comment))
				case *ast.TypeSpec:
					fmt.Fprintf(&b, "S type %s %s %s tparams=%v doc=%s com=%s\n", s.Name.Name, pos(fset, s.Pos()), pos(fset, s.End()), s.TypeParams != nil, group(fset, s.Doc), group(fset, s.Comment))
				}
			}
		case *ast.FuncDecl:
			recv := 0
			if d.Recv != nil {
				recv = d.Recv.NumFields()
			}
			fmt.Fprintf(&b, "F %s recv=%d %s %s body=%v doc=%s\n", d.Name.Name, recv, pos(fset, d.Pos()), pos(fset, d.End()), d.Body != nil, group(fset, d.Doc))
		case *ast.BadDecl:
			fmt.Fprintf(&b, "B %s %s\n", pos(fset, d.Pos()), pos(fset, d.End()))
		}
	}
	for _, g := range f.Comments {
		fmt.Fprintf(&b, "C %s %s %d\n", pos(fset, g.Pos()), pos(fset, g.End()), len(g.List))
	}
	h := fnv.New64a()
	n := 0
	ast.Inspect(f, func(x ast.Node) bool {
		if x == nil {
			return false
		}
		n++
		kind := reflect.TypeOf(x).Elem().Name()
		fmt.Fprintf(h, "%s %d %d%s;", kind, off(fset, x.Pos()), off(fset, x.End()), detail(fset, x))
		return true
	})
	fmt.Fprintf(&b, "H %d %x\n", n, h.Sum64())
	return b.String()
}

// firstError gives "P path ok" or "P path err" and "E first-error".
func firstError(path string, mode parser.Mode) string {
	src, err := os.ReadFile(path)
	if err != nil {
		return fmt.Sprintf("P %s unreadable\n", path)
	}
	fset := token.NewFileSet()
	_, err = parser.ParseFile(fset, path, src, mode)
	if list, ok := err.(scanner.ErrorList); ok && len(list) > 0 {
		return fmt.Sprintf("P %s err\nE %s\n", path, strings.ReplaceAll(list[0].Error(), "\n", "\\n"))
	}
	return fmt.Sprintf("P %s ok\n", path)
}

// detail gives the fields of a node that its extent does not show: names,
// literal values, operators, and the positions of inner tokens.
func detail(fset *token.FileSet, x ast.Node) string {
	o := func(p token.Pos) int { return off(fset, p) }
	switch n := x.(type) {
	case *ast.Comment:
		return " " + n.Text
	case *ast.FieldList:
		return fmt.Sprintf(" %d %d", o(n.Opening), o(n.Closing))
	case *ast.Ident:
		return " " + n.Name
	case *ast.BasicLit:
		return " " + n.Kind.String() + " " + n.Value
	case *ast.CompositeLit:
		return fmt.Sprintf(" %d %d %v", o(n.Lbrace), o(n.Rbrace), n.Incomplete)
	case *ast.ParenExpr:
		return fmt.Sprintf(" %d %d", o(n.Lparen), o(n.Rparen))
	case *ast.IndexExpr:
		return fmt.Sprintf(" %d %d", o(n.Lbrack), o(n.Rbrack))
	case *ast.IndexListExpr:
		return fmt.Sprintf(" %d %d", o(n.Lbrack), o(n.Rbrack))
	case *ast.SliceExpr:
		return fmt.Sprintf(" %d %d %v", o(n.Lbrack), o(n.Rbrack), n.Slice3)
	case *ast.TypeAssertExpr:
		return fmt.Sprintf(" %d %d", o(n.Lparen), o(n.Rparen))
	case *ast.CallExpr:
		return fmt.Sprintf(" %d %d %d", o(n.Lparen), o(n.Ellipsis), o(n.Rparen))
	case *ast.StarExpr:
		return fmt.Sprintf(" %d", o(n.Star))
	case *ast.UnaryExpr:
		return fmt.Sprintf(" %s %d", n.Op, o(n.OpPos))
	case *ast.BinaryExpr:
		return fmt.Sprintf(" %s %d", n.Op, o(n.OpPos))
	case *ast.KeyValueExpr:
		return fmt.Sprintf(" %d", o(n.Colon))
	case *ast.ArrayType:
		return fmt.Sprintf(" %d", o(n.Lbrack))
	case *ast.StructType:
		return fmt.Sprintf(" %d %v", o(n.Struct), n.Incomplete)
	case *ast.FuncType:
		return fmt.Sprintf(" %d", o(n.Func))
	case *ast.InterfaceType:
		return fmt.Sprintf(" %d %v", o(n.Interface), n.Incomplete)
	case *ast.MapType:
		return fmt.Sprintf(" %d", o(n.Map))
	case *ast.ChanType:
		return fmt.Sprintf(" %d %d %d", o(n.Begin), o(n.Arrow), n.Dir)
	case *ast.EmptyStmt:
		return fmt.Sprintf(" %v", n.Implicit)
	case *ast.LabeledStmt:
		return fmt.Sprintf(" %d", o(n.Colon))
	case *ast.SendStmt:
		return fmt.Sprintf(" %d", o(n.Arrow))
	case *ast.IncDecStmt:
		return fmt.Sprintf(" %s %d", n.Tok, o(n.TokPos))
	case *ast.AssignStmt:
		return fmt.Sprintf(" %s %d", n.Tok, o(n.TokPos))
	case *ast.BranchStmt:
		return fmt.Sprintf(" %s", n.Tok)
	case *ast.BlockStmt:
		return fmt.Sprintf(" %d %d", o(n.Lbrace), o(n.Rbrace))
	case *ast.CaseClause:
		return fmt.Sprintf(" %d", o(n.Colon))
	case *ast.CommClause:
		return fmt.Sprintf(" %d", o(n.Colon))
	case *ast.RangeStmt:
		return fmt.Sprintf(" %s %d", n.Tok, o(n.TokPos))
	case *ast.ImportSpec:
		return fmt.Sprintf(" %d", o(n.EndPos))
	case *ast.TypeSpec:
		return fmt.Sprintf(" %d", o(n.Assign))
	case *ast.GenDecl:
		return fmt.Sprintf(" %s %d %d", n.Tok, o(n.Lparen), o(n.Rparen))
	}
	return ""
}

func main() {
	bench := flag.Bool("bench", false, "only parse, single-threaded, and print the time")
	declErrors := flag.Bool("declerrors", false, "also report declaration errors; print the first error of each file")
	flag.Parse()
	var files []string
	sc := bufio.NewScanner(os.Stdin)
	for sc.Scan() {
		if l := sc.Text(); l != "" {
			files = append(files, l)
		}
	}
	mode := parser.ParseComments
	if *declErrors {
		mode |= parser.DeclarationErrors
	}
	if *bench {
		srcs := make([][]byte, len(files))
		total := 0
		for i, p := range files {
			srcs[i], _ = os.ReadFile(p)
			total += len(srcs[i])
		}
		runtime.GC()
		start := time.Now()
		fset := token.NewFileSet()
		for i, p := range files {
			parser.ParseFile(fset, p, srcs[i], mode)
		}
		el := time.Since(start)
		fmt.Printf("go/parser: %d files, %d bytes, %.3f s, %.1f MB/s\n", len(files), total, el.Seconds(), float64(total)/el.Seconds()/1e6)
		return
	}
	out := make([]string, len(files))
	var wg sync.WaitGroup
	next := make(chan int)
	for w := 0; w < runtime.NumCPU(); w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for i := range next {
				if *declErrors {
					out[i] = firstError(files[i], mode)
				} else {
					out[i] = dump(files[i], mode)
				}
			}
		}()
	}
	for i := range files {
		next <- i
	}
	close(next)
	wg.Wait()
	w := bufio.NewWriter(os.Stdout)
	for _, s := range out {
		w.WriteString(s)
	}
	w.Flush()
}
