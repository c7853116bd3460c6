// Command fmtref prints what Go's fmt and strconv make of the cases on its
// standard input, one case a line, for the differential test.
//
// A line is an operation and its fields, tab-separated; strings are hex.
//
//	quote S | quoteascii S | quoterune N | canbackquote S | isprint N
//	sprintf FORMAT ARG... | errorf FORMAT ARG...
//
// An ARG is s:S (string), l:S,S,... ([]string), i:N (int), u:N (uint),
// b:0|1 (bool), r:N (rune), e:S (error) or n: (nil error).
// Each answer is one line, hex.
package main

import (
	"bufio"
	"encoding/hex"
	"errors"
	"fmt"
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

func arg(f string) any {
	kind, v, _ := strings.Cut(f, ":")
	switch kind {
	case "s":
		return unhex(v)
	case "l":
		list := []string{}
		if v != "" {
			for _, e := range strings.Split(v, ",") {
				list = append(list, unhex(e))
			}
		}
		return list
	case "i":
		n, _ := strconv.ParseInt(v, 10, 64)
		return int(n)
	case "u":
		n, _ := strconv.ParseUint(v, 10, 64)
		return uint(n)
	case "b":
		return v == "1"
	case "r":
		n, _ := strconv.ParseInt(v, 10, 32)
		return rune(n)
	case "e":
		return errors.New(unhex(v))
	case "n":
		var err error
		return err
	}
	panic("bad arg " + f)
}

func answer(f []string) string {
	num := func(s string) int64 { n, _ := strconv.ParseInt(s, 10, 64); return n }
	switch f[0] {
	case "quote":
		return strconv.Quote(unhex(f[1]))
	case "quoteascii":
		return strconv.QuoteToASCII(unhex(f[1]))
	case "quoterune":
		return strconv.QuoteRune(rune(num(f[1])))
	case "canbackquote":
		return strconv.FormatBool(strconv.CanBackquote(unhex(f[1])))
	case "isprint":
		return strconv.FormatBool(strconv.IsPrint(rune(num(f[1]))))
	case "sprintf", "errorf":
		var args []any
		for _, a := range f[2:] {
			args = append(args, arg(a))
		}
		if f[0] == "errorf" {
			return fmt.Errorf(unhex(f[1]), args...).Error()
		}
		return fmt.Sprintf(unhex(f[1]), args...)
	}
	panic("bad op " + f[0])
}

func main() {
	in := bufio.NewScanner(os.Stdin)
	in.Buffer(nil, 1<<24)
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	for in.Scan() {
		fmt.Fprintln(out, hex.EncodeToString([]byte(answer(strings.Split(in.Text(), "\t")))))
	}
}
