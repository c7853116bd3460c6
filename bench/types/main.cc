// bench-types: loads the import closure of a package from source (locate,
// parse in declarations mode, type-check) with tf-types, side by side with
// the Go program tools/gotypes-oracle doing the same with go/build,
// go/parser and go/types (function bodies ignored), and prints the time
// and peak memory of each and their ratios.
//
// Usage: bench-types [-n RUNS] [IMPORTPATH]   (default: 5 runs of net/http)
#include <cstdio>
#include <string>

#include "bench/common/closure.h"

int main(int argc, char** argv) {
  bench::ClosureRun r;
  const std::string ours = std::string(TF_BINARY_DIR) + "/tools/tf-types/tf-types";
  if (!bench::RunClosure("bench-types", ours, GOTYPES_ORACLE, argc, argv, &r)) return 1;
  const bench::Sample& a = r.ours;
  const bench::Sample& b = r.go;
  std::printf("closure of %s, best of %d runs\n", r.pkg.c_str(), r.runs);
  std::printf("  tf-types:   wall %8.1f ms  cpu %8.1f ms  peak %7ld KB\n", a.seconds * 1e3,
              a.cpuSeconds * 1e3, a.maxRssKB);
  std::printf("  go/types:   wall %8.1f ms  cpu %8.1f ms  peak %7ld KB\n", b.seconds * 1e3,
              b.cpuSeconds * 1e3, b.maxRssKB);
  std::printf("  speed-up %.1fx wall, %.1fx cpu (target >= 10x); memory %.2f of Go's (target <= 0.50)\n",
              b.seconds / a.seconds, b.cpuSeconds / a.cpuSeconds,
              double(a.maxRssKB) / double(b.maxRssKB));
  return 0;
}
