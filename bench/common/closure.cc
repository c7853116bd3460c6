/*
 * Stores the parsed arguments in the caller's ClosureRun, moves the process into a fresh temporary
 * directory, and times both tools there through Measure, one after the other.
 */
#include "bench/common/closure.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

bool RunClosure(const char* name, const std::string& ours, const std::string& goBin, int argc,
                char** argv, ClosureRun* r) {
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-n" && i + 1 < argc) r->runs = std::atoi(argv[++i]);
    else r->pkg = a;
  }
  std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
  // The chdir comes before both runs, so a relative tool path would be resolved against the new
  // directory.
  if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0) {
    std::fprintf(stderr, "%s: no temporary directory to run in\n", name);
    return false;
  }
  r->ours = Measure({ours, "-q", r->pkg}, r->runs);
  r->go = Measure({goBin, "-q", r->pkg}, r->runs);
  rmdir(tmpl.c_str());
  if (!r->ours.ok || !r->go.ok) {
    std::fprintf(stderr, "%s: a run failed (ours %d, go %d)\n", name, r->ours.ok, r->go.ok);
    return false;
  }
  return true;
}

}  // namespace bench
