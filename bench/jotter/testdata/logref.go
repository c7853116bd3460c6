// logref times Go's standard log package on the record that jotter_bench
// times: a date, microsecond time and file:line prefix, one printf-style
// message, a 256 KiB buffered file. It prints nanoseconds per record.
package main

import (
	"bufio"
	"fmt"
	"log"
	"os"
	"strconv"
	"time"
)

func main() {
	n, _ := strconv.Atoi(os.Args[2])
	f, err := os.Create(os.Args[1])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	w := bufio.NewWriterSize(f, 256*1024)
	l := log.New(w, "", log.Ldate|log.Lmicroseconds|log.Lshortfile)
	start := time.Now()
	for i := 0; i < n; i++ {
		l.Printf("record %d of %s", i, "bench")
	}
	w.Flush()
	fmt.Printf("%.2f\n", float64(time.Since(start).Nanoseconds())/float64(n))
}
