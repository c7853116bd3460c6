// Reference answers from Go's own packages for the flag layer's parsers.
// Each input line is "<mode> <args>", strings hex-encoded; one line out each:
//   csvr HEX          -> "ok N HEX,HEX,..." or "err MESSAGE" (first record)
//   csvw N HEX,HEX,.. -> "HEX" (the record written, without its line end)
//   uint HEX          -> "ok DECIMAL" or "err parse error|value out of range"
//   bool HEX          -> "ok true|false" or "err parse error"
package main

import (
	"bufio"
	"encoding/csv"
	"encoding/hex"
	"errors"
	"fmt"
	"io"
	"os"
	"strconv"
	"strings"
)

func unhex(s string) string {
	b, err := hex.DecodeString(s)
	if err != nil {
		panic(err)
	}
	return string(b)
}

func fields(n int, s string) []string {
	out := []string{}
	if n == 0 {
		return out
	}
	for _, f := range strings.Split(s, ",") {
		out = append(out, unhex(f))
	}
	return out
}

func hexList(l []string) string {
	h := make([]string, len(l))
	for i, f := range l {
		h[i] = hex.EncodeToString([]byte(f))
	}
	return fmt.Sprintf("%d %s", len(l), strings.Join(h, ","))
}

func numErr(err error) string {
	if errors.Is(err, strconv.ErrRange) {
		return "value out of range"
	}
	return "parse error"
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(make([]byte, 1<<20), 1<<20)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		parts := strings.SplitN(in.Text(), " ", 3)
		switch parts[0] {
		case "csvr":
			text := unhex(parts[1])
			if text == "" {
				fmt.Fprintln(out, "ok", hexList(nil))
				continue
			}
			rec, err := csv.NewReader(strings.NewReader(text)).Read()
			if err == io.EOF {
				// No record at all (only line ends): read as an empty list.
				rec, err = nil, nil
			}
			if err != nil {
				fmt.Fprintln(out, "err", err)
			} else {
				fmt.Fprintln(out, "ok", hexList(rec))
			}
		case "csvw":
			n, _ := strconv.Atoi(parts[1])
			var b strings.Builder
			w := csv.NewWriter(&b)
			w.Write(fields(n, parts[2]))
			w.Flush()
			fmt.Fprintln(out, hex.EncodeToString([]byte(strings.TrimSuffix(b.String(), "\n"))))
		case "uint":
			v, err := strconv.ParseUint(unhex(parts[1]), 0, 64)
			if err != nil {
				fmt.Fprintln(out, "err", numErr(err))
			} else {
				fmt.Fprintln(out, "ok", v)
			}
		case "bool":
			v, err := strconv.ParseBool(unhex(parts[1]))
			if err != nil {
				fmt.Fprintln(out, "err parse error")
			} else {
				fmt.Fprintln(out, "ok", v)
			}
		}
	}
}
