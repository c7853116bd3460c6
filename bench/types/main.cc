// bench-types: loads the import closure of a package from source (locate,
// parse in declarations mode, type-check) with tf-types, side by side with
// the Go program tools/gotypes-oracle doing the same with go/build,
// go/parser and go/types (function bodies ignored), and prints the time
// and peak memory of each and their ratios.
//
// Usage: bench-types [-n RUNS] [IMPORTPATH]   (default: 5 runs of net/http)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/measure.h"

using bench::Measure;
using bench::Sample;

int main(int argc, char** argv) {
  int runs = 5;
  std::string pkg = "net/http";
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-n" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else pkg = a;
  }
  std::string ours = std::string(TF_BINARY_DIR) + "/tools/tf-types/tf-types";
  char tmpl[] = "/tmp/bench-types-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string goBin = GOTYPES_ORACLE;  // built by the build
  if (chdir(tmpl) != 0) return 1;  // outside any module, as users run it
  Sample a = Measure({ours, "-q", pkg}, runs);
  Sample b = Measure({goBin, "-q", pkg}, runs);
  rmdir(tmpl);
  if (!a.ok || !b.ok) {
    std::fprintf(stderr, "bench-types: a run failed (ours %d, go %d)\n", a.ok, b.ok);
    return 1;
  }
  std::printf("closure of %s, best of %d runs\n", pkg.c_str(), runs);
  std::printf("  tf-types:   wall %8.1f ms  cpu %8.1f ms  peak %7ld KB\n", a.seconds * 1e3,
              a.cpuSeconds * 1e3, a.maxRssKB);
  std::printf("  go/types:   wall %8.1f ms  cpu %8.1f ms  peak %7ld KB\n", b.seconds * 1e3,
              b.cpuSeconds * 1e3, b.maxRssKB);
  std::printf("  speed-up %.1fx wall, %.1fx cpu (target >= 10x); memory %.2f of Go's (target <= 0.50)\n",
              b.seconds / a.seconds, b.cpuSeconds / a.cpuSeconds,
              double(a.maxRssKB) / double(b.maxRssKB));
  return 0;
}
