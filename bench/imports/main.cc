// bench_imports: runs every .go file under DIR through the import fixer and
// formatter, as the engine does with each generated file, on one thread,
// and prints the time and throughput. Point it at a tree of generated
// files, such as the output kept by bench-deepcopy -keep.
//
//   bench_imports DIR [RUNS]    (best of RUNS, default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/go/imports/imports.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_imports DIR [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::string> srcs;
  size_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(argv[1], ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".go") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    srcs.push_back(ss.str());
    bytes += srcs.back().size();
  }
  std::sort(srcs.begin(), srcs.end());
  if (srcs.empty()) {
    std::fprintf(stderr, "bench_imports: no .go files under %s\n", argv[1]);
    return 1;
  }
  double best = 1e9;
  size_t failed = 0;
  for (int r = 0; r < runs; r++) {
    failed = 0;
    auto start = std::chrono::steady_clock::now();
    for (const std::string& s : srcs) failed += !imports::Process("", s).ok();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%zu files, %.1f MB: best of %d %.1f ms, %.1f MB/s, %zu failed\n", srcs.size(),
              bytes / 1e6, runs, best * 1e3, bytes / 1e6 / best, failed);
  return failed ? 1 : 0;
}
