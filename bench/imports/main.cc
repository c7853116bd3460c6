// bench_imports: runs every .go file under DIR through the import fixer and
// formatter, as the engine does with each generated file, on one thread or
// on THREADS at once, and prints the time, the CPU time and the throughput.
// Point it at a tree of generated files, such as the output kept by
// bench-deepcopy -keep.
//
//   bench_imports DIR [RUNS [THREADS]]    (best of RUNS, default 3; 1 thread)
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/go/imports/imports.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_imports DIR [RUNS [THREADS]]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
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
  auto cpu = [] {
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  };
  double best = 1e9, bestCpu = 0;
  std::atomic<size_t> failed{0};
  for (int r = 0; r < runs; r++) {
    failed = 0;
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next++) < srcs.size();) failed += !imports::Process("", srcs[i]).ok();
    };
    const double c0 = cpu();
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; t++) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s < best) best = s, bestCpu = cpu() - c0;
  }
  std::printf("%zu files, %.1f MB, %d thread(s): best of %d %.1f ms (cpu %.1f ms), %.1f MB/s, %zu failed\n",
              srcs.size(), bytes / 1e6, threads, runs, best * 1e3, bestCpu * 1e3, bytes / 1e6 / best,
              failed.load());
  return failed.load() ? 1 : 0;
}
