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
// TF_TYPES_PHASES=1 in the environment prints the time of each phase.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmt/fmt.h"
#include "platform/go/build/build.h"
#include "platform/go/parser/parser.h"
#include "platform/go/types/types.h"

namespace {

// Time spent per phase, each exclusive of the nested loads that the
// importer starts while a package is checked.
struct Phases {
  double locate = 0, parse = 0, check = 0;
  double nested = 0;  // time of loads inside the current check
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Loader {
  Phases phases;
  token::FileSet fset;
  build::Context ctxt = build::Default();
  std::string cwd;
  std::map<std::string, gotypes::Package*> pkgs;  // by import path; null: in progress
  std::map<std::string, gotypes::Package*> stdPkgs;  // standard library, by the path asked
  std::vector<std::unique_ptr<gotypes::Package>> owned;
  std::vector<std::unique_ptr<ast::File>> files;
  int errors = 0;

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
    // A standard-library path names one package from every importer, so
    // it is located once (vendored and other paths depend on the importer).
    if (auto s = stdPkgs.find(path); s != stdPkgs.end()) {
      if (!s->second) return fmt::Errorf("circular dependency for %q", path);
      return s->second;
    }
    double t0 = Now();
    errors::Result<build::Package> bp = ctxt.Import(path, dir, 0);
    phases.locate += Now() - t0;
    if (!bp.ok()) return bp.error();
    const std::string importPath = bp->ImportPath;
    if (auto c = pkgs.find(importPath); c != pkgs.end()) {
      if (!c->second) return fmt::Errorf("circular dependency for %q", importPath);
      return c->second;
    }
    bool std = bp->Goroot && importPath == path;
    pkgs[importPath] = nullptr;
    if (std) stdPkgs[path] = nullptr;
    auto r = CheckFiles(*bp, bp->GoFiles);
    pkgs[importPath] = r.ok() ? r.value() : nullptr;
    if (std) stdPkgs[path] = r.ok() ? r.value() : nullptr;
    if (!r.ok()) {
      pkgs.erase(importPath);
      stdPkgs.erase(path);
    }
    return r;
  }

  // Checks a package with its in-package test files, apart from the
  // package that importers see.
  errors::Result<gotypes::Package*> LoadWithTests(const std::string& path) {
    errors::Result<build::Package> bp = ctxt.Import(path, cwd, 0);
    if (!bp.ok()) return bp.error();
    std::vector<std::string> names = bp->GoFiles;
    names.insert(names.end(), bp->TestGoFiles.begin(), bp->TestGoFiles.end());
    return CheckFiles(*bp, names);
  }

  errors::Result<gotypes::Package*> CheckFiles(const build::Package& bp,
                                             const std::vector<std::string>& names) {
    std::vector<ast::File*> list;
    double t0 = Now();
    for (const std::string& name : names) {
      std::string file = bp.Dir + "/" + name;
      parser::ParseResult r = parser::ParseFileFromDisk(
          &fset, file, parser::ParseComments | parser::DeclarationErrors | parser::SkipFuncBodies);
      if (!r.Err().ok()) return r.Err();
      list.push_back(r.file.get());
      files.push_back(std::move(r.file));
    }
    phases.parse += Now() - t0;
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
  l.ctxt.CgoEnabled = false;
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
      l.files.push_back(std::move(pr.file));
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
