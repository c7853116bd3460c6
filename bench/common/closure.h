// The benchmarks that load the import closure of one package with a tool
// of ours and with the Go oracle: arguments, the runs and their failure.
#ifndef BENCH_COMMON_CLOSURE_H_
#define BENCH_COMMON_CLOSURE_H_

#include <string>

#include "bench/common/measure.h"

namespace bench {

struct ClosureRun {
  std::string pkg = "net/http";
  int runs = 5;
  Sample ours, go;
};

// Reads [-n RUNS] [IMPORTPATH] from the command line, then measures
// "ours -q PKG" and "goBin -q PKG" from an empty temporary directory,
// outside any module, as users run them. False, after a message that
// names the benchmark, when a run failed.
bool RunClosure(const char* name, const std::string& ours, const std::string& goBin, int argc,
                char** argv, ClosureRun* r);

}  // namespace bench

#endif  // BENCH_COMMON_CLOSURE_H_
