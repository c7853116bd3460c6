// tf-types loads Go packages from source (locate, parse, type-check) and
// prints every package-level object in the line format of the Go oracle
// tools/gotypes-oracle:
//
//   PATH \t KIND \t NAME \t TYPE [\t EXTRA]
//
// Usage: tf-types [-q] [-std] [-tests] [-file] ARG...
//   -q     load only, print nothing (for timing)
//   -std   every package of "go list std"
//   -tests add the in-package test files of the packages named
//   -file  the arguments are Go files, each checked as a package of its own
//          (imports are loaded as usual); for robustness runs
// TF_TYPES_PHASES=1 in the environment prints the time of each phase;
// TF_TYPES_WORKERS=N sets the number of worker threads (the output is the
// same for any number).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fmt/fmt.h"
#include "platform/go/build/build.h"
#include "platform/go/parser/parser.h"
#include "platform/go/types/types.h"
#include "platform/sync/pool.h"
#include "tools/tf-types/locator.h"

namespace {

// Time spent per phase, each exclusive of the nested loads that the
// importer starts while a package is checked. Parsing runs on workers, so
// parse is the time spent waiting for trees not yet ready (or parsing those
// no worker has started on).
struct Phases {
  double locate = 0, parse = 0, check = 0;
  double nested = 0;  // time of loads inside the current check
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr unsigned kParseMode =
    parser::ParseComments | parser::DeclarationErrors | parser::SkipFuncBodies;

// A few files parsed together, by a worker or, when none has started on
// them by the time they are needed, by the checking thread itself.
struct Chunk {
  std::atomic<bool> taken{false};
  std::vector<std::string> names;
  std::vector<parser::ParseResult> trees;
  std::promise<void> ready;
  std::shared_future<void> done = ready.get_future().share();

  void Parse(token::FileSet* fset) {
    if (taken.exchange(true)) return;
    trees.reserve(names.size());
    for (const std::string& f : names) trees.push_back(parser::ParseFileFromDisk(fset, f, kParseMode));
    ready.set_value();
  }
};

// Loading runs in passes. A pass locates the packages a path needs that
// are not loaded yet, depth first through their imports, which orders them
// so that each comes after its imports; then it checks them in that order.
// Their files are parsed on the workers a bounded distance ahead of the
// check, and a package's trees and sources are dropped once it is checked:
// the checked package refers to neither. The importer then finds every
// import loaded; one that is not (the imports of test files) starts a
// nested pass. When the imports form a cycle, the order of the checks
// decides which package meets it, so such a pass checks only its root and
// the packages its importer asks for, in the order it asks.
struct Node {
  enum State : uint8_t { Visiting, Pending, Checking, Done };
  State state = Visiting;
  const build::Package* bp = nullptr;
  std::vector<Node*> imports;  // those located
  bool parsing = false;  // files handed to the workers
  std::vector<std::shared_ptr<Chunk>> files;  // being parsed, in order
  size_t nfiles = 0;
  errors::Result<gotypes::Package*> result = errors::Error("not loaded");
};

// Files handed to the workers and not yet checked, at most: bounds the
// trees that wait in memory.
constexpr size_t kFilesAhead = 32;
// Files parsed by one task: fewer hand-overs, still spread over the workers.
constexpr size_t kFilesPerTask = 4;
// Workers for locating and parsing: the checks, one after another, are
// the longer part, and a few workers keep ahead of them (more only
// contend for the allocator and the cores).
constexpr int kWorkers = 4;

struct Loader {
  Phases phases;
  token::FileSet fset;
  build::Context ctxt = build::Default();
  std::string cwd;
  std::unordered_map<std::string, Node> nodes;     // by import path
  std::unordered_map<std::string, Node*> stdPkgs;  // standard library, by the path asked
  std::unique_ptr<tftypes::Locator> locator;
  std::vector<std::unique_ptr<gotypes::Package>> owned;
  size_t filesAhead = 0;
  int errors = 0;
  std::unique_ptr<gosync::Pool> pool;  // last: its tasks end before the rest goes

  const errors::Result<build::Package>& Locate(const std::string& path, const std::string& dir) {
    double t0 = Now();
    const errors::Result<build::Package>& bp = locator->Get(path, dir);
    phases.locate += Now() - t0;
    return bp;
  }

  // The node of path imported from dir, made when new (*fresh), or the
  // error to report for it.
  errors::Result<Node*> Find(const std::string& path, const std::string& dir, bool* fresh) {
    *fresh = false;
    // A standard-library path names one package from every importer, so
    // it is located once (vendored and other paths depend on the importer).
    if (auto s = stdPkgs.find(path); s != stdPkgs.end()) return s->second;
    const errors::Result<build::Package>& bp = Locate(path, dir);
    if (!bp.ok()) return bp.error();
    auto [it, inserted] = nodes.try_emplace(bp->ImportPath);
    Node* n = &it->second;
    if (inserted) {
      *fresh = true;
      n->bp = &bp.value();
      if (bp->Goroot && bp->ImportPath == path) stdPkgs[path] = n;
    }
    return n;
  }

  // Loads the package of path as imported from the directory dir (vendor
  // directories are searched from there, as go/build does).
  errors::Result<gotypes::Package*> Load(const std::string& path, const std::string& dir) {
    double start = Now();
    double outerNested = phases.nested;
    phases.nested = 0;
    auto r = LoadTimed(path, dir);
    phases.nested = outerNested + (Now() - start);
    return r;
  }

  errors::Result<gotypes::Package*> LoadTimed(const std::string& path, const std::string& dir) {
    bool fresh;
    errors::Result<Node*> root = Find(path, dir, &fresh);
    if (!root.ok()) return root.error();
    Node* n = root.value();
    if (!fresh) {
      if (n->state == Node::Pending) CheckNode(n);  // a pass that met a cycle
      if (n->state == Node::Done) return n->result;
      return fmt::Errorf("circular dependency for %q", n->bp->ImportPath);
    }
    Pass pass;
    if (Walk(n, &pass)) {
      CheckNode(n);
      return n->result;
    }
    while (pass.first < pass.order.size()) Step(&pass, true);
    return n->result;
  }

  // The packages of a pass in their order: [0, first) are checked, [0,
  // fed) handed to the workers.
  struct Pass {
    std::vector<Node*> order;
    size_t fed = 0, first = 0;
  };

  // Checks one package of the pass, if one is ready or block is set. The
  // checks follow the order but take first a package handed on whose
  // imports are checked and whose files are parsed, so that a large file
  // still being parsed holds back only what imports it.
  bool Step(Pass* p, bool block) {
    if (p->first == p->order.size()) return false;
    Feed(p, block && p->fed == p->first);
    Node* pick = nullptr;
    Node* wait = nullptr;  // order[first] at the latest: its imports precede it
    for (size_t j = p->first; j < p->fed && !pick; j++) {
      Node* m = p->order[j];
      if (m->state == Node::Done || !ImportsDone(m)) continue;
      if (!wait) wait = m;
      if (Parsed(m)) pick = m;
    }
    if (!pick && !block) return false;
    CheckNode(pick ? pick : wait);
    while (p->first < p->order.size() && p->order[p->first]->state == Node::Done) p->first++;
    return true;
  }

  static bool ImportsDone(const Node* n) {
    for (const Node* d : n->imports) {
      if (d->state != Node::Done) return false;
    }
    return true;
  }

  static bool Parsed(const Node* n) {
    for (const auto& c : n->files) {
      if (c->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    }
    return true;
  }

  void CheckNode(Node* n) {
    if (!n->parsing) StartParse(n, n->bp->GoFiles);
    n->state = Node::Checking;
    n->result = CheckFiles(*n->bp, n);
    n->state = Node::Done;
  }

  // The packages not yet loaded that root needs, root last, each after
  // its imports, are appended to the pass, and handed to the workers as
  // they come; while a location is not ready, the packages walked that are
  // are checked. True when some imports form a cycle. Iterative: import
  // chains may be long.
  bool Walk(Node* root, Pass* p) {
    bool cycle = false;
    std::vector<std::pair<Node*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      const std::vector<std::string>& imports = n->bp->Imports;
      if (next == imports.size()) {
        n->state = Node::Pending;
        p->order.push_back(n);
        stack.pop_back();
        Feed(p, false);
        continue;
      }
      Node* from = n;
      const std::string& imp = imports[next++];
      if (imp == "C") continue;  // cgo files are not loaded
      if (!stdPkgs.count(imp)) {
        while (!locator->Ready(imp, from->bp->Dir) && Step(p, false)) {}
      }
      bool fresh;
      errors::Result<Node*> m = Find(imp, from->bp->Dir, &fresh);
      if (m.ok()) from->imports.push_back(m.value());
      if (m.ok() && fresh) stack.push_back({m.value(), 0});
      cycle |= m.ok() && m.value()->state == Node::Visiting && !fresh;
    }
    return cycle;
  }

  // Hands packages on to the workers while fewer than kFilesAhead files
  // wait (one package at least when force).
  void Feed(Pass* p, bool force) {
    for (; p->fed < p->order.size() && (force || filesAhead < kFilesAhead); p->fed++, force = false) {
      Node* n = p->order[p->fed];
      if (!n->parsing) StartParse(n, n->bp->GoFiles);
    }
  }

  // Checks a package with its in-package test files, apart from the
  // package that importers see.
  errors::Result<gotypes::Package*> LoadWithTests(const std::string& path) {
    errors::Result<build::Package> bp = ctxt.Import(path, cwd, 0);
    if (!bp.ok()) return bp.error();
    std::vector<std::string> names = bp->GoFiles;
    names.insert(names.end(), bp->TestGoFiles.begin(), bp->TestGoFiles.end());
    Node n;
    n.bp = &bp.value();
    StartParse(&n, names);
    return CheckFiles(*bp, &n);
  }

  void StartParse(Node* n, const std::vector<std::string>& names) {
    n->parsing = true;
    n->nfiles = names.size();
    for (size_t i = 0; i < names.size(); i += kFilesPerTask) {
      auto c = std::make_shared<Chunk>();
      for (size_t j = i; j < names.size() && j < i + kFilesPerTask; j++) {
        c->names.push_back(n->bp->Dir + "/" + names[j]);
      }
      n->files.push_back(c);
      pool->Submit([this, c] { c->Parse(&fset); });
    }
    filesAhead += names.size();
  }

  errors::Result<gotypes::Package*> CheckFiles(const build::Package& bp, Node* n) {
    std::vector<std::unique_ptr<ast::File>> files;
    std::vector<ast::File*> list;
    errors::Error parseErr;
    double t0 = Now();
    for (auto& c : n->files) {
      c->Parse(&fset);  // unless taken already
      c->done.wait();
      for (parser::ParseResult& r : c->trees) {
        if (!parseErr.ok()) continue;
        if (!r.Err().ok()) parseErr = r.Err();
        list.push_back(r.file.get());
        files.push_back(std::move(r.file));
      }
    }
    filesAhead -= n->nfiles;
    n->files.clear();
    phases.parse += Now() - t0;
    if (!parseErr.ok()) return parseErr;
    gotypes::Config conf;
    gotypes::SetGcSizes(&conf, ctxt.GOARCH);
    std::string from = bp.Dir;
    conf.importer = [this, from](const std::string& p) { return Load(p, from); };
    conf.error = [this](const errors::Error&) { errors++; };
    double c0 = Now();
    double outerNested = phases.nested;
    phases.nested = 0;
    auto checked = gotypes::Check(conf, bp.ImportPath, &fset, list);
    phases.check += Now() - c0 - phases.nested;
    phases.nested = outerNested;
    gotypes::Package* pkg = checked.value().get();
    owned.push_back(std::move(checked.value()));
    // Freed on a worker, off the path of the checks.
    pool->Submit([files = std::move(files)]() mutable { files.clear(); });
    return pkg;
  }
};

void Print(std::string* out, gotypes::Package* p) {
  const std::string& path = p->Path();
  for (std::string_view name : p->scope()->Names()) {
    gotypes::Object* obj = p->scope()->Lookup(name);
    auto line = [&](const char* kind, std::string_view n, gotypes::Type* t) {
      *out += path;
      *out += '\t';
      *out += kind;
      *out += '\t';
      *out += n;
      *out += '\t';
      gotypes::WriteType(out, t);
    };
    switch (obj->kind) {
      case gotypes::ObjKind::Const:
        line("const", name, obj->type);
        *out += '\t';
        *out += constant::ExactString(obj->As<gotypes::Const>()->val);
        break;
      case gotypes::ObjKind::Var: line("var", name, obj->type); break;
      case gotypes::ObjKind::Func: line("func", name, obj->type); break;
      case gotypes::ObjKind::TypeName: {
        // As go/types has it, a type name whose type is basic (or invalid)
        // in a package is an alias.
        bool basic = obj->type && obj->type->kind() == gotypes::TypeKind::Basic;
        if (obj->As<gotypes::TypeName>()->isAlias || basic) {
          line("alias", name, obj->type);
          break;
        }
        line("type", name, obj->type);
        *out += '\t';
        gotypes::WriteType(out, gotypes::Underlying(obj->type));
        if (auto* n = obj->type ? obj->type->As<gotypes::Named>() : nullptr) {
          for (gotypes::Func* m : n->methods) {
            *out += '\n';
            std::string mname = std::string(name) + "." + std::string(m->name);
            line("method", mname, m->type);
            *out += '\t';
            auto* sig = m->sig();
            gotypes::WriteType(out, sig && sig->recv ? sig->recv->type : nullptr);
          }
        }
        break;
      }
      default: continue;
    }
    *out += '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false, std = false, files = false, tests = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-q") quiet = true;
    else if (a == "-std") std = true;
    else if (a == "-file") files = true;
    else if (a == "-tests") tests = true;
    else paths.push_back(a);
  }
  if (std) {
    FILE* p = popen("go list std", "r");
    if (!p) return 1;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) {
      std::string s(buf);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
      if (!s.empty()) paths.push_back(s);
    }
    pclose(p);
    std::sort(paths.begin(), paths.end());
  }
  Loader l;
  const char* workers = std::getenv("TF_TYPES_WORKERS");
  l.pool = std::make_unique<gosync::Pool>(workers ? std::atoi(workers) : kWorkers);
  l.ctxt.CgoEnabled = false;
  l.locator = std::make_unique<tftypes::Locator>(&l.ctxt, l.pool.get());
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) l.cwd = cwd;
  std::string out;
  for (const std::string& path : paths) {
    if (files) {
      parser::ParseResult pr = parser::ParseFileFromDisk(&l.fset, path, parser::ParseComments |
                                                         parser::SkipFuncBodies);
      if (!pr.file) continue;
      gotypes::Config conf;
      gotypes::SetGcSizes(&conf, l.ctxt.GOARCH);
      conf.importer = [&l](const std::string& p) { return l.Load(p, l.cwd); };
      conf.error = [&l](const errors::Error&) { l.errors++; };
      auto checked = gotypes::Check(conf, "file", &l.fset, {pr.file.get()});
      if (!quiet) Print(&out, checked.value().get());
      l.owned.push_back(std::move(checked.value()));
      continue;
    }
    auto r = l.Load(path, l.cwd);
    if (tests && r.ok()) r = l.LoadWithTests(path);
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error().Message().c_str());
      continue;
    }
    if (!quiet) Print(&out, r.value());
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fprintf(stderr, "%d packages, %d type errors\n", int(l.owned.size()), l.errors);
  if (std::getenv("TF_TYPES_PHASES")) {
    std::fprintf(stderr, "locate %.1f ms, parse %.1f ms, check %.1f ms\n", l.phases.locate * 1e3,
                 l.phases.parse * 1e3, l.phases.check * 1e3);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);  // the loaded packages need no teardown
}
