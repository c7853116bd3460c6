// bench_namer: times the canonical ordering (OrderUniverse) and both name
// systems over a synthetic universe shaped like a loaded tree: packages
// whose paths share their last elements, named structs with pointer, slice
// and map members that reach other packages, functions and variables.
// Each namer starts empty, as in a run. The bare sort of the finished names
// is the floor that OrderUniverse is measured against; a second universe
// ten times larger shows whether the cost per type stays flat.
//
//   bench_namer [TYPES] [RUNS]    (named types, default 10000; best of RUNS, default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/twinforge/generators/deepcopy.h"
#include "generator/import_tracker.h"
#include "namer/namer.h"
#include "namer/order.h"
#include "types/types.h"

namespace {

// Builds the universe the way the loader files it: unnamed types live in
// the package with the empty path under their printed form.
struct Synthetic {
  types::Universe u;
  std::vector<types::Type*> all;  // every entry, in OrderUniverse's input order
  std::string firstPackage;

  types::Type* Unnamed(const std::string& printed, const types::Kind& kind, types::Type* elem,
                       types::Type* key = nullptr) {
    types::Type* t = u.Type({"", printed, ""});
    t->Kind = kind;
    t->Elem = elem;
    t->Key = key;
    return t;
  }

  explicit Synthetic(int named) {
    const int perPackage = 100;
    const int packages = std::max(1, named / perPackage);
    std::vector<std::string> paths;
    for (int p = 0; p < packages; ++p) {
      paths.push_back("example.com/org-" + std::to_string(p % 7) + "/svc" + std::to_string(p % 13) +
                      "/api/v" + std::to_string(p % 3) + (p % 2 ? "/core" : "/apps"));
    }
    firstPackage = paths[0];
    types::Type* str = u.Type({"", "string", ""});
    types::Type* i64 = u.Type({"", "int64", ""});
    for (int p = 0; p < packages; ++p) {
      types::Package* pkg = u.Package(paths[p]);
      for (int i = 0; i < perPackage; ++i) {
        types::Type* t = pkg->Type("Kind" + std::to_string(i));
        t->Kind = types::Struct;
        t->Members.push_back({"Name", false, {}, "", str});
        t->Members.push_back({"Count", false, {}, "", i64});
        types::Type* peer = pkg->Type("Kind" + std::to_string((i + 1) % perPackage));
        const std::string& far = paths[(p * 31 + i) % packages];
        types::Type* remote = u.Type({far, "Kind" + std::to_string((i * 7) % perPackage), ""});
        types::Type* ptr = Unnamed("*" + peer->String(), types::Pointer, peer);
        types::Type* slice = Unnamed("[]" + remote->String(), types::Slice, remote);
        types::Type* map =
            Unnamed("map[string]" + ptr->Name.Name, types::Map, ptr, str);
        t->Members.push_back({"Next", false, {}, "", ptr});
        t->Members.push_back({"Items", false, {}, "", slice});
        t->Members.push_back({"Index", false, {}, "", map});
        if (i % 10 == 0) {
          types::Type* fn = Unnamed("func(" + ptr->Name.Name + ") error", types::Func, nullptr);
          fn->Signature = u.NewSignature();
          fn->Signature->Parameters = {ptr};
          fn->Signature->Results = {u.Type({"", "error", ""})};
          pkg->Function("New" + std::to_string(i))->Underlying = fn;
          pkg->Variable("Default" + std::to_string(i))->Underlying = t;
        }
      }
    }
    for (const auto& [path, p] : u.Packages()) {
      for (const auto* m : {&p->Types, &p->Functions, &p->Variables}) {
        for (const auto& [name, t] : *m) all.push_back(t);
      }
    }
  }
};

// The run's canonical name system.
std::shared_ptr<namer::NameStrategy> Public() { return generators::deepCopyNamer(); }

// The best time of runs calls of f, in seconds.
template <class F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                              .count());
  }
  return best;
}

size_t sink = 0;  // keeps results alive

// Namers of the timed runs: a run never frees its namers, so neither is
// their destruction timed here.
std::vector<std::shared_ptr<namer::Namer>> kept;

struct Row {
  double order, pub, raw, floor;
  size_t entries;
};

Row Measure(int named, int runs) {
  Synthetic s(named);
  Row row{};
  row.entries = s.all.size();
  row.order = Best(runs, [&] {
    auto n = Public();
    kept.push_back(n);
    sink += namer::Orderer(n).OrderUniverse(s.u).size();
  });
  row.pub = Best(runs, [&] {
    auto n = Public();
    kept.push_back(n);
    for (const types::Type* t : s.all) sink += n->Name(t).size();
  });
  row.raw = Best(runs, [&] {
    auto n = namer::NewRawNamer(s.firstPackage, generator::NewImportTracker());
    kept.push_back(n);
    for (const types::Type* t : s.all) sink += n->Name(t).size();
  });
  std::vector<std::string> names;
  auto n = Public();
  for (const types::Type* t : s.all) names.push_back(n->Name(t));
  row.floor = Best(runs, [&] {
    std::vector<std::string> copy = names;
    std::sort(copy.begin(), copy.end());
    sink += copy.size();
  });
  kept.clear();
  return row;
}

void Print(const char* label, int named, const Row& r) {
  auto ns = [&](double s) { return s * 1e9 / double(r.entries); };
  std::printf("%-6s %7d named types, %7zu entries\n", label, named, r.entries);
  std::printf("  OrderUniverse   %8.2f ms  %6.0f ns/entry  %5.2fx the bare sort of its names\n",
              r.order * 1e3, ns(r.order), r.order / r.floor);
  std::printf("  public names    %8.2f ms  %6.0f ns/entry\n", r.pub * 1e3, ns(r.pub));
  std::printf("  raw names       %8.2f ms  %6.0f ns/entry (Go import tracker)\n", r.raw * 1e3,
              ns(r.raw));
  std::printf("  bare sort       %8.2f ms  %6.0f ns/entry\n", r.floor * 1e3, ns(r.floor));
}

}  // namespace

int main(int argc, char** argv) {
  int named = argc > 1 ? std::atoi(argv[1]) : 10000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (named < 100 || runs < 1) {
    std::fprintf(stderr, "usage: bench_namer [TYPES>=100] [RUNS>=1]\n");
    return 2;
  }
  Row small = Measure(named, runs);
  Print("base", named, small);
  Row large = Measure(named * 10, std::max(1, runs / 2));
  Print("x10", named * 10, large);
  auto per = [](double s, const Row& r) { return s / double(r.entries); };
  std::printf("cost per entry at x10 / at base: order %.2f, public %.2f, raw %.2f\n",
              per(large.order, large) / per(small.order, small),
              per(large.pub, large) / per(small.pub, small),
              per(large.raw, large) / per(small.raw, small));
  return sink == 0;
}
