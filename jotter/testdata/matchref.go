// matchref reads lines of hex-encoded "pattern<TAB>name" and writes, for
// each, whether Go's filepath.Match matches ("1" or "0") and whether it
// reports a bad pattern ("1" or "0").
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"os"
	"path/filepath"
	"strings"
)

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, 1<<20), 1<<20)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		f := strings.Split(in.Text(), "\t")
		p, _ := hex.DecodeString(f[0])
		n, _ := hex.DecodeString(f[1])
		ok, err := filepath.Match(string(p), string(n))
		m, b := 0, 0
		if ok && err == nil {
			m = 1
		}
		if err != nil {
			b = 1
		}
		fmt.Fprintf(out, "%d %d\n", m, b)
	}
}
