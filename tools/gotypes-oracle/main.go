// Command gotypes-oracle type-checks Go packages from source with go/types,
// configured as twinforge's checker is (function bodies ignored, every
// import checked from source with cgo off, errors collected), and prints
// every package-level object, one line each:
//
//	PATH <TAB> KIND <TAB> NAME <TAB> TYPE [<TAB> EXTRA]
//
// KIND is const (EXTRA: the exact value), var, func, type (EXTRA: the
// underlying type), alias, or method (NAME is RECEIVER.NAME). Types print
// with full import paths. tf-types prints the same for our checker.
//
// Usage: gotypes-oracle [-q] [-std] [-tests] [-file] ARG...
// -std checks every package of "go list std"; -q loads without printing;
// -tests adds the in-package test files of the packages named; -file checks
// each argument, a Go file, as a package of its own.
package main

import (
	"bufio"
	"flag"
	"fmt"
	"go/ast"
	"go/build"
	"go/parser"
	"go/token"
	"go/types"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strings"
)

type loader struct {
	fset   *token.FileSet
	ctxt   build.Context
	cwd    string
	pkgs   map[string]*types.Package
	std    map[string]*types.Package // standard library, by the path asked
	errors int
}

func (l *loader) Import(path string) (*types.Package, error) {
	return l.ImportFrom(path, l.cwd, 0)
}

// ImportFrom resolves vendored imports from the importing package's
// directory. Imports of unsafe get go/types' own package, whose functions
// are builtins; "unsafe" named on the command line is checked from source.
func (l *loader) ImportFrom(path, dir string, _ types.ImportMode) (*types.Package, error) {
	if path == "unsafe" {
		return types.Unsafe, nil
	}
	return l.load(path, dir)
}

func (l *loader) load(path, dir string) (*types.Package, error) {
	// A standard-library path names one package from every importer, so
	// it is located once (vendored and other paths depend on the importer).
	if p, ok := l.std[path]; ok {
		if p == nil {
			return nil, fmt.Errorf("circular dependency for %q", path)
		}
		return p, nil
	}
	bp, err := l.ctxt.Import(path, dir, 0)
	if err != nil {
		return nil, err
	}
	std := bp.Goroot && bp.ImportPath == path
	if p, ok := l.pkgs[bp.ImportPath]; ok {
		if p == nil {
			return nil, fmt.Errorf("circular dependency for %q", path)
		}
		return p, nil
	}
	if len(bp.GoFiles) == 0 {
		// Only test files: no package to import, as twinforge's locator has it.
		return nil, &build.NoGoError{Dir: bp.Dir}
	}
	l.pkgs[bp.ImportPath] = nil
	if std {
		l.std[path] = nil
	}
	p, err := l.check(bp, bp.GoFiles)
	l.pkgs[bp.ImportPath] = p
	if std {
		l.std[path] = p
	}
	return p, err
}

// loadWithTests checks a package with its in-package test files, apart
// from the cached package that importers see.
func (l *loader) loadWithTests(path string) (*types.Package, error) {
	bp, err := l.ctxt.Import(path, l.cwd, 0)
	if err != nil {
		return nil, err
	}
	return l.check(bp, append(append([]string(nil), bp.GoFiles...), bp.TestGoFiles...))
}

func (l *loader) check(bp *build.Package, names []string) (*types.Package, error) {
	var files []*ast.File
	for _, name := range names {
		f, err := parser.ParseFile(l.fset, filepath.Join(bp.Dir, name), nil,
			parser.ParseComments|parser.DeclarationErrors)
		if err != nil {
			return nil, err
		}
		files = append(files, f)
	}
	conf := types.Config{
		IgnoreFuncBodies: true,
		Importer:         l,
		Sizes:            types.SizesFor("gc", l.ctxt.GOARCH),
		Error: func(err error) {
			l.errors++
			if verbose {
				fmt.Fprintln(os.Stderr, err)
			}
		},
	}
	p, _ := conf.Check(bp.ImportPath, l.fset, files, nil)
	return p, nil
}

var verbose = os.Getenv("ORACLE_VERBOSE") != ""

// checkFile checks one file as the package "file", even when it does not
// parse completely.
func (l *loader) checkFile(name string) *types.Package {
	f, _ := parser.ParseFile(l.fset, name, nil, parser.ParseComments)
	if f == nil || f.Name == nil {
		return nil
	}
	conf := types.Config{
		IgnoreFuncBodies: true,
		Importer:         l,
		Sizes:            types.SizesFor("gc", l.ctxt.GOARCH),
		Error:            func(error) { l.errors++ },
	}
	p, _ := conf.Check("file", l.fset, []*ast.File{f}, nil)
	return p
}

func typeString(t types.Type) string { return types.TypeString(t, nil) }

func print(w *bufio.Writer, p *types.Package) {
	scope := p.Scope()
	for _, name := range scope.Names() {
		obj := scope.Lookup(name)
		switch o := obj.(type) {
		case *types.Const:
			fmt.Fprintf(w, "%s\tconst\t%s\t%s\t%s\n", p.Path(), name, typeString(o.Type()), o.Val().ExactString())
		case *types.Var:
			fmt.Fprintf(w, "%s\tvar\t%s\t%s\n", p.Path(), name, typeString(o.Type()))
		case *types.Func:
			fmt.Fprintf(w, "%s\tfunc\t%s\t%s\n", p.Path(), name, typeString(o.Type()))
		case *types.TypeName:
			if o.IsAlias() {
				fmt.Fprintf(w, "%s\talias\t%s\t%s\n", p.Path(), name, typeString(o.Type()))
				continue
			}
			fmt.Fprintf(w, "%s\ttype\t%s\t%s\t%s\n", p.Path(), name, typeString(o.Type()), typeString(o.Type().Underlying()))
			if n, ok := o.Type().(*types.Named); ok {
				for i := 0; i < n.NumMethods(); i++ {
					m := n.Method(i)
					sig := m.Type().(*types.Signature)
					fmt.Fprintf(w, "%s\tmethod\t%s.%s\t%s\t%s\n", p.Path(), name, m.Name(), typeString(sig), typeString(sig.Recv().Type()))
				}
			}
		}
	}
}

func main() {
	quiet := flag.Bool("q", false, "load only, print nothing")
	std := flag.Bool("std", false, "check every package of go list std")
	withTests := flag.Bool("tests", false, "include the in-package test files of the named packages")
	files := flag.Bool("file", false, "the arguments are Go files, each checked as a package of its own")
	flag.Parse()
	paths := flag.Args()
	if *std {
		out, err := exec.Command("go", "list", "std").Output()
		if err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		for _, p := range strings.Fields(string(out)) {
			paths = append(paths, p)
		}
		sort.Strings(paths)
	}
	ctxt := build.Default
	ctxt.CgoEnabled = false
	cwd, _ := os.Getwd()
	l := &loader{fset: token.NewFileSet(), ctxt: ctxt, cwd: cwd, pkgs: map[string]*types.Package{}, std: map[string]*types.Package{}}
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	for _, path := range paths {
		if *files {
			if p := l.checkFile(path); p != nil && !*quiet {
				print(w, p)
			}
			continue
		}
		p, err := l.load(path, cwd)
		if *withTests && err == nil {
			p, err = l.loadWithTests(path)
		}
		if err != nil {
			fmt.Fprintf(os.Stderr, "%s: %v\n", path, err)
			continue
		}
		if !*quiet {
			print(w, p)
		}
	}
	fmt.Fprintf(os.Stderr, "%d packages, %d type errors\n", len(l.pkgs), l.errors)
}
