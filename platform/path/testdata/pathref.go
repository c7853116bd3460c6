// Command pathref prints what Go's path and path/filepath make of the paths
// on its standard input, for the differential test. Each input line is hex
// path elements separated by tabs; each answer line is the hex of
//
//	Clean(p) Join(elems...) Base(p) Dir(p) Ext(p) IsAbs(p) filepath.Base filepath.Dir
//
// tab-separated, where p is the first element.
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"os"
	"path"
	"path/filepath"
	"strconv"
	"strings"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		var elems []string
		for _, f := range strings.Split(in.Text(), "\t") {
			b, _ := hex.DecodeString(f)
			elems = append(elems, string(b))
		}
		p := elems[0]
		res := []string{path.Clean(p), path.Join(elems...), path.Base(p), path.Dir(p),
			path.Ext(p), strconv.FormatBool(path.IsAbs(p)), filepath.Base(p), filepath.Dir(p)}
		for i, r := range res {
			if i > 0 {
				fmt.Fprint(out, "\t")
			}
			fmt.Fprint(out, hex.EncodeToString([]byte(r)))
		}
		fmt.Fprintln(out)
	}
}
