// Reads cases from standard input and writes each one's text/tabwriter
// output. A case is a header line "minwidth tabwidth padding padchar flags
// length" followed by length bytes; each result is "length\n" and the bytes.
package main

import (
	"bufio"
	"bytes"
	"fmt"
	"io"
	"os"
	"text/tabwriter"
)

func main() {
	in := bufio.NewReader(os.Stdin)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for {
		var mw, tw, pad, pc, n int
		var flags uint
		if _, err := fmt.Fscanf(in, "%d %d %d %d %d %d\n", &mw, &tw, &pad, &pc, &flags, &n); err != nil {
			return
		}
		text := make([]byte, n)
		if _, err := io.ReadFull(in, text); err != nil {
			return
		}
		var buf bytes.Buffer
		w := tabwriter.NewWriter(&buf, mw, tw, pad, byte(pc), flags)
		w.Write(text)
		w.Flush()
		fmt.Fprintf(out, "%d\n", buf.Len())
		out.Write(buf.Bytes())
	}
}
