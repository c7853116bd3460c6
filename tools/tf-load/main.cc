// tf-load: loads packages with the parser's Builder and converts them into
// a type universe, then prints a summary, or every type with -dump.
//
// Usage: tf-load [-q] [-dump] [-time] [-j N] [-v N] PATH...   (a PATH ending
// in "/..." is loaded with every directory below it; -j: threads loading
// ahead, 0 none, default one per core)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jotter/jotter.h"
#include "parser/parse.h"
#include "platform/flag/flag.h"

int main(int argc, char** argv) {
  flag::FlagSet logFlags("tf-load");
  jotter::InitFlags(&logFlags);
  bool quiet = false, dump = false, timing = false;
  int workers = -1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-q") quiet = true;
    else if (a == "-dump") dump = true;
    else if (a == "-time") timing = true;
    else if (a == "-j" && i + 1 < argc) workers = std::atoi(argv[++i]);
    else if (a == "-v" && i + 1 < argc) (void)logFlags.Set("v", argv[++i]);
    else paths.push_back(a);
  }
  auto start = std::chrono::steady_clock::now();
  auto lap = [&](const char* what) {
    if (!timing) return;
    auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "%s: %.1f ms\n", what, std::chrono::duration<double>(now - start).count() * 1e3);
    start = now;
  };
  auto b = parser::New();
  b->Workers = workers;
  for (const std::string& p : paths) {
    errors::Error err = p.ends_with("/...") ? b->AddDirRecursive(p.substr(0, p.size() - 4))
                                            : b->AddDir(p);
    if (err) {
      std::fprintf(stderr, "tf-load: %s\n", err.Message().c_str());
      return 1;
    }
  }
  lap("load");
  auto u = b->FindTypes();
  lap("convert");
  if (!u.ok()) {
    std::fprintf(stderr, "tf-load: %s\n", u.error().Message().c_str());
    return 1;
  }
  size_t npkg = 0, ntypes = 0;
  for (const auto& [path, pkg] : u->Packages()) {
    npkg++;
    ntypes += pkg->Types.size();
    if (!dump) continue;
    for (const auto& [name, t] : pkg->Types) {
      std::printf("%s %s", t->Kind.c_str(), t->String().c_str());
      for (const auto& m : t->Members) std::printf(" {%s %s}", m.Name.c_str(), m.Type->String().c_str());
      for (const auto& [mname, mt] : t->Methods) std::printf(" %s()", mname.c_str());
      std::printf("\n");
    }
  }
  if (!quiet)
    std::printf("%zu packages, %zu types, %zu requested\n", npkg, ntypes, b->FindPackages().size());
  if (timing) {
    u = types::Universe();
    lap("free universe");
    b.reset();
    lap("free loader");
  }
  // The process ends here: returning the loader's memory piece by piece
  // would only cost time.
  std::fflush(stdout);
  std::_Exit(0);
}
