// Measuring a child process for the benchmarks: wall time, CPU time and
// peak resident memory, best of several runs.
#ifndef BENCH_COMMON_MEASURE_H_
#define BENCH_COMMON_MEASURE_H_

#include <string>
#include <vector>

namespace bench {

struct Sample {
  double seconds = 1e9;     // wall time
  double cpuSeconds = 1e9;  // user + system time of the child
  long maxRssKB = 0;
  bool ok = false;
};

// Runs argv (argv[0] a path) runs times with stdout and stderr discarded:
// the best wall and CPU times and the largest peak resident set. Not ok
// when any run cannot be started or does not exit with status 0.
Sample Measure(const std::vector<std::string>& argv, int runs);

}  // namespace bench

#endif  // BENCH_COMMON_MEASURE_H_
