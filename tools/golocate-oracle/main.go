// golocate-oracle prints what Go's go/build finds for each name, in the
// output format of tf-locate, so that the two can be compared.
//
//	golocate-oracle [-tags a,b] [-findonly] [-all] NAME...
package main

import (
	"archive/zip"
	"bufio"
	"flag"
	"fmt"
	"go/build"
	"io"
	"io/fs"
	"os"
	"path/filepath"
	"strings"
)

func main() {
	tags := flag.String("tags", "", "comma-separated build tags")
	findOnly := flag.Bool("findonly", false, "only find the directory")
	all := flag.Bool("all", false, "print more fields")
	zipDir := flag.String("zip", "", "instead: write the module zip of `dir` (args: prefix, output file)")
	flag.Parse()
	if *zipDir != "" {
		if err := writeZip(*zipDir, flag.Arg(0), flag.Arg(1)); err != nil {
			fmt.Fprintln(os.Stderr, err)
			os.Exit(1)
		}
		return
	}

	ctxt := build.Default
	ctxt.CgoEnabled = false
	if *tags != "" {
		ctxt.BuildTags = strings.Split(*tags, ",")
	}
	mode := build.ImportComment
	if *findOnly {
		mode = build.FindOnly
	}
	wd, err := os.Getwd()
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	w := bufio.NewWriter(os.Stdout)
	defer w.Flush()
	oneLine := strings.NewReplacer("\n", `\n`, "\t", `\t`)
	list := func(key string, l []string) {
		fmt.Fprint(w, key)
		for _, s := range l {
			fmt.Fprint(w, " ", s)
		}
		fmt.Fprintln(w)
	}
	for _, name := range flag.Args() {
		fmt.Fprintf(w, "name: %s\n", name)
		// go/build takes a directory by ImportDir rather than by Import.
		var p *build.Package
		if filepath.IsAbs(name) {
			p, err = ctxt.ImportDir(name, mode)
		} else {
			p, err = ctxt.Import(name, wd, mode)
		}
		// The locator treats a directory whose only Go files are tests as
		// holding no buildable Go files.
		if err == nil && mode&build.FindOnly == 0 && len(p.GoFiles)+len(p.CgoFiles) == 0 {
			err = &build.NoGoError{Dir: p.Dir}
		}
		if err != nil {
			fmt.Fprintf(w, "error: %s\n", oneLine.Replace(err.Error()))
			continue
		}
		fmt.Fprintf(w, "dir: %s\n", p.Dir)
		fmt.Fprintf(w, "importpath: %s\n", p.ImportPath)
		list("gofiles:", p.GoFiles)
		list("testgofiles:", p.TestGoFiles)
		if *all {
			fmt.Fprintf(w, "package: %s\n", p.Name)
			list("xtestgofiles:", p.XTestGoFiles)
			list("ignoredgofiles:", p.IgnoredGoFiles)
			list("imports:", p.Imports)
			fmt.Fprintf(w, "goroot: %v\n", p.Goroot)
		}
	}
}

// writeZip stores the files below dir in a zip file at out, each named
// prefix/<path below dir>, as the module cache keeps a module's source.
func writeZip(dir, prefix, out string) error {
	f, err := os.Create(out)
	if err != nil {
		return err
	}
	z := zip.NewWriter(f)
	err = filepath.WalkDir(dir, func(path string, d fs.DirEntry, err error) error {
		if err != nil || d.IsDir() {
			return err
		}
		rel, err := filepath.Rel(dir, path)
		if err != nil {
			return err
		}
		w, err := z.Create(prefix + "/" + filepath.ToSlash(rel))
		if err != nil {
			return err
		}
		r, err := os.Open(path)
		if err != nil {
			return err
		}
		defer r.Close()
		_, err = io.Copy(w, r)
		return err
	})
	if err != nil {
		return err
	}
	if err := z.Close(); err != nil {
		return err
	}
	return f.Close()
}
