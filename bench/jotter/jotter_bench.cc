// The cost of the logger's hot paths, in nanoseconds per call:
//   - V(n) disabled with no vmodule rule (two atomic loads);
//   - V(n) disabled with a vmodule rule set (the cached per-site lookup);
//   - V(0).Infof enabled, records to a single log file (header, format,
//     buffered write), with and without headers, and with a text that
//     needs no formatting;
//   - Warningf to the per-severity files (two writers per record);
//   - for the ratio, Go's standard log package on the Infof record
//     (testdata/logref.go, built by the build).
// Usage: jotter_bench [--n N]   (N calls per case, default 2,000,000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "jotter/jotter.h"
#include "platform/flag/flag.h"
#include "platform/fmt/fmt.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double nsPerCall(long n, F&& f) {
  auto t = Clock::now();
  for (long i = 0; i < n; i++) f(i);
  return std::chrono::duration<double, std::nano>(Clock::now() - t).count() /
         static_cast<double>(n);
}

void report(const char* name, double ns) {
  std::printf("%-44s %9.2f ns/call\n", name, ns);
}

void must(const errors::Error& err) {
  if (err) {
    std::fprintf(stderr, "jotter_bench: %s\n", err.Message().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long n = 2000000;
  for (int i = 1; i + 1 < argc; i++) {
    if (std::string_view(argv[i]) == "--n") n = std::atol(argv[++i]);
  }
  char tmpl[] = "/tmp/jotter_bench_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  flag::FlagSet fs("jotter_bench");
  jotter::InitFlags(&fs);

  volatile long sink = 0;
  report("V(5) disabled", nsPerCall(n, [&](long i) {
           if (jotter::V(5)) sink = sink + i;
         }));
  report("V(5).Infof disabled", nsPerCall(n, [&](long i) {
           jotter::V(5).Infof("record %d of %s", i, "bench");
         }));
  must(fs.Set("vmodule", "nosuchfile=6"));
  report("V(5) disabled, one vmodule rule (cached)",
         nsPerCall(n, [&](long i) {
           if (jotter::V(5)) sink = sink + i;
         }));
  must(fs.Set("vmodule", ""));

  const long records = n / 4;
  must(fs.Set("logtostderr", "false"));
  must(fs.Set("log_file_max_size", "0"));
  must(fs.Set("log_file", dir + "/one.log"));
  const double infof = nsPerCall(records, [&](long i) {
    jotter::V(0).Infof("record %d of %s", i, "bench");
  });
  report("V(0).Infof to a log file", infof);
  report("V(0).Infof to a log file, plain text", nsPerCall(records, [&](long) {
           jotter::V(0).Infof("a record without any verb in its text");
         }));
  // Go's standard log package on the same record: file:line, date and
  // microseconds, a 256 KiB buffer.
  std::string cmd = fmt::Sprintf("%s %s/go.log %d", LOGREF, dir, records);
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    double goNs = 0;
    if (std::fscanf(p, "%lf", &goNs) == 1 && goNs > 0) {
      report("Go log.Printf to a file (reference)", goNs);
      std::printf("%-44s %9.2f\n", "ratio jotter / Go", infof / goNs);
    }
    ::pclose(p);
  }
  must(fs.Set("skip_headers", "true"));
  report("V(0).Infof to a log file, no header", nsPerCall(records, [&](long i) {
           jotter::V(0).Infof("record %d of %s", i, "bench");
         }));
  must(fs.Set("skip_headers", "false"));
  must(fs.Set("log_file", ""));
  must(fs.Set("log_dir", dir));
  must(fs.Set("stderrthreshold", "FATAL"));
  report("Warningf to the per-severity files", nsPerCall(records, [&](long i) {
           jotter::Warningf("record %d of %s", i, "bench");
         }));
  jotter::Flush();
  std::printf("(%lld INFO and %lld WARNING records)\n",
              static_cast<long long>(jotter::Stats.Info.Lines()),
              static_cast<long long>(jotter::Stats.Warning.Lines()));
  std::filesystem::remove_all(dir);
  return 0;
}
