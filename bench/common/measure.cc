/*
 * Forks and execs the command once per run, collects that child's own resource usage with wait4,
 * and folds it into one Sample; the first failing run discards what earlier runs gathered.
 */
#include "bench/common/measure.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

Sample Measure(const std::vector<std::string>& argv, int runs) {
  Sample best;
  for (int r = 0; r < runs; r++) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      // 126 here and 127 after a failed execv are nonzero, so the parent reports the Sample as not
      // ok.
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return Sample{};
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Sample{};
    best.ok = true;
    // Each minimum is taken separately: runs of 1.0 s wall, 0.9 s CPU and 1.2 s, 0.8 s give 1.0
    // and 0.8.
    best.seconds = std::min(best.seconds, s);
    double cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    best.cpuSeconds = std::min(best.cpuSeconds, cpu);
    best.maxRssKB = std::max(best.maxRssKB, long(ru.ru_maxrss));
  }
  return best;
}

}  // namespace bench
