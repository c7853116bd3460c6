// bench-deepcopy: writes a synthetic GOPATH tree of P packages with T
// opted-in types each (every package imports the one before it and a few
// standard packages), then times the whole twinforge run (loading,
// generation, formatting, writing) side by side with tools/gotypes-oracle,
// which only locates, parses and type-checks the same packages with Go's
// go/build, go/parser and go/types. Prints time, time per type and peak
// memory for each size.
//
// The two programs take turns, run by run; besides the best of each, the
// median of the turns' ratios is printed.
//
// Usage: bench-deepcopy [-n RUNS] [-keep] [PACKAGESxTYPES ...]
//   (default: 3 runs of 20x50 and 200x50, that is 1,000 and 10,000 types)
//        bench-deepcopy -write DIR [PACKAGESxTYPES ...]
//   only writes the trees, as DIR/gopath-PACKAGESxTYPES, and runs nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/measure.h"

namespace {

using bench::Measure;
using bench::Sample;

namespace fs = std::filesystem;

std::string PkgPath(int i) { return "bench.example/gen/p" + std::to_string(i); }

// The best of two samples: lower times, the larger peak; ok only if both are.
Sample Better(const Sample& a, const Sample& b) {
  if (!a.ok && a.seconds >= 1e9) return b;  // a is the empty start
  Sample s;
  s.ok = a.ok && b.ok;
  s.seconds = std::min(a.seconds, b.seconds);
  s.cpuSeconds = std::min(a.cpuSeconds, b.cpuSeconds);
  s.maxRssKB = std::max(a.maxRssKB, b.maxRssKB);
  return s;
}

// One package: a doc.go with the package tag and a file of T structs
// whose members cover pointers, slices, maps, nested and foreign types.
void WritePackage(const std::string& src, int i, int types) {
  std::string dir = src + "/" + PkgPath(i);
  fs::create_directories(dir);
  std::ofstream(dir + "/doc.go") << "// +cvn:twinforge=package\npackage p" << i << "\n";
  std::ofstream f(dir + "/types.go");
  f << "package p" << i << "\n\nimport (\n\t\"net/url\"\n\t\"time\"\n";
  if (i > 0) f << "\n\tprev \"" << PkgPath(i - 1) << "\"\n";
  f << ")\n\n";
  for (int t = 0; t < types; t++) {
    f << "// T" << t << " is a generated type.\ntype T" << t << " struct {\n"
      << "\tName   string\n\tCount  *int64\n\tTags   []string\n\tLabels map[string]string\n"
      << "\tWhen   time.Duration\n\tQuery  url.Values\n\tGroups map[string][]string\n";
    if (t > 0) f << "\tPrev   *T" << (t - 1) << "\n\tList   []T" << (t - 1) << "\n";
    if (i > 0) f << "\tOther  prev.T" << t << "\n\tOthers map[string]*prev.T" << t << "\n";
    f << "}\n\n";
  }
  f << "// List is a named slice.\ntype List []*T0\n";
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  bool keep = false;
  std::string writeOnly;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    int p = 0, t = 0;
    if (a == "-n" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "-keep") keep = true;
    else if (a == "-write" && i + 1 < argc) writeOnly = argv[++i];
    else if (std::sscanf(a.c_str(), "%dx%d", &p, &t) == 2 && p > 0 && t > 0) sizes.push_back({p, t});
  }
  if (sizes.empty()) sizes = {{20, 50}, {200, 50}};
  if (!writeOnly.empty()) {
    for (auto [pkgs, types] : sizes) {
      std::string src = writeOnly + "/gopath-" + std::to_string(pkgs) + "x" + std::to_string(types);
      for (int i = 0; i < pkgs; i++) WritePackage(src + "/src", i, types);
    }
    return 0;
  }

  char tmpl[] = "/tmp/bench-deepcopy-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string root = tmpl;
  const std::string goBin = GOTYPES_ORACLE;  // built by the build
  const std::string header = std::string(TF_SOURCE_DIR) + "/hack/boilerplate.go.txt";
  std::printf("best of %d runs; twinforge: load, generate, format and write; go: load only\n",
              runs);
  int status = 0;
  for (auto [pkgs, types] : sizes) {
    std::string gopath = root + "/gopath-" + std::to_string(pkgs) + "x" + std::to_string(types);
    std::string out = gopath + "/out";
    for (int i = 0; i < pkgs; i++) WritePackage(gopath + "/src", i, types);
    setenv("GOPATH", gopath.c_str(), 1);
    setenv("GO111MODULE", "off", 1);
    std::string inputs;
    std::vector<std::string> goArgs = {goBin, "-q"};
    for (int i = 0; i < pkgs; i++) {
      if (i) inputs += ",";
      inputs += PkgPath(i);
      goArgs.push_back(PkgPath(i));
    }
    if (chdir(root.c_str()) != 0) return 1;
    std::fflush(stdout);
    // The two programs take turns, so that a change in the machine's load
    // falls on both; each ratio is of one turn.
    Sample ours, go;
    std::vector<double> ratios;
    for (int r = 0; r < runs; r++) {
      Sample a = Measure({TWINFORGE_BIN, "-i", inputs, "-o", out, "-h", header}, 1);
      Sample b = Measure(goArgs, 1);
      ours = Better(ours, a);
      go = Better(go, b);
      if (a.ok && b.ok) ratios.push_back(a.seconds / b.seconds);
    }
    if (!ours.ok || !go.ok || ratios.size() != size_t(runs)) {
      std::fprintf(stderr, "bench-deepcopy: a run failed (ours %d, go %d)\n", ours.ok, go.ok);
      status = 1;
      continue;
    }
    double n = double(pkgs) * types;
    std::printf("%d packages x %d types = %.0f types\n", pkgs, types, n);
    std::printf("  twinforge: %9.1f ms wall %9.1f ms cpu  %7.2f us/type (cpu)  peak %8ld KB\n",
                ours.seconds * 1e3, ours.cpuSeconds * 1e3, ours.cpuSeconds * 1e6 / n, ours.maxRssKB);
    std::printf("  go load:   %9.1f ms wall %9.1f ms cpu  %7.2f us/type (cpu)  peak %8ld KB\n",
                go.seconds * 1e3, go.cpuSeconds * 1e3, go.cpuSeconds * 1e6 / n, go.maxRssKB);
    std::printf("  twinforge takes %.3f of Go's loading time in wall time, %.3f in cpu time "
                "(target <= 0.10)\n",
                ours.seconds / go.seconds, ours.cpuSeconds / go.cpuSeconds);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  turn by turn, wall: median %.3f, lowest %.3f, highest %.3f\n",
                ratios[ratios.size() / 2], ratios.front(), ratios.back());
  }
  if (keep) std::printf("tree kept in %s\n", root.c_str());
  else fs::remove_all(root);
  return status;
}
