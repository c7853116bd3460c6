// bench-load: loads the import closure of a package with the parser's
// Builder and converts it into a type universe (tf-load), side by side with
// the Go program tools/gotypes-oracle, which locates, parses and checks the
// same closure with go/build, go/parser and go/types (function bodies
// ignored); prints the time and peak memory of each and their ratios.
//
// Usage: bench-load [-n RUNS] [IMPORTPATH]   (default: 5 runs of net/http)
#include <cstdio>
#include <string>

#include "bench/common/closure.h"

int main(int argc, char** argv) {
  bench::ClosureRun r;
  const std::string ours = std::string(TF_BINARY_DIR) + "/tools/tf-load/tf-load";
  if (!bench::RunClosure("bench-load", ours, GOTYPES_ORACLE, argc, argv, &r)) return 1;
  const bench::Sample& a = r.ours;
  const bench::Sample& b = r.go;
  std::printf("closure of %s, best of %d runs\n", r.pkg.c_str(), r.runs);
  std::printf("  tf-load (Builder + conversion): %8.1f ms  peak %7ld KB\n", a.seconds * 1e3,
              a.maxRssKB);
  std::printf("  go/types program:               %8.1f ms  peak %7ld KB\n", b.seconds * 1e3,
              b.maxRssKB);
  std::printf("  speed-up %.1fx (target >= 10x), memory %.2f of Go's\n", b.seconds / a.seconds,
              double(a.maxRssKB) / double(b.maxRssKB));
  return 0;
}
