// The generation engine: the root context, package execution, Go file
// assembly, formatting, writing and verification.
#include "generator/execute.h"

#include <map>
#include <typeinfo>

#include "generator/error_tracker.h"
#include "generator/file_io.h"
#include "generator/file_jobs.h"
#include "generator/generated.h"
#include "jotter/jotter.h"
#include "namer/order.h"
#include "platform/fmt/fmt.h"
#include "platform/go/imports/imports.h"
#include "platform/path/path.h"

namespace generator {

namespace {

// Whether the cleaned joined path lies within the cleaned base, comparing
// whole path elements.
bool Within(std::string_view base, std::string_view joined) {
  std::string b = path::Clean(base);
  std::string j = path::Clean(joined);
  if (b == ".") return !path::IsAbs(j) && j != ".." && !j.starts_with("../");
  if (j == b) return true;
  if (b == "/") return j.starts_with("/");
  return j.size() > b.size() && j.starts_with(b) && j[b.size()] == '/';
}

// Writes lines, each followed by "\n", under a comment naming the generator.
errors::Error WriteBlock(Buffer* b, const std::vector<std::string>& lines,
                         std::string_view comment, const std::string& name) {
  if (lines.empty()) return {};
  addIndentHeaderComment(b, comment, name);
  for (const std::string& l : lines) {
    if (errors::Error err = b->Write(fmt::Sprintf("%s\n", l))) return err;
  }
  return {};
}

// The text of f as ft lays it out, or the first error of its writes.
errors::Result<std::string> AssembleText(const DefaultFileType& ft, const File& f) {
  Buffer b;
  // The parts, plus room for the clauses around them: the body is copied
  // once instead of growing the buffer again and again.
  size_t n = f.Header.size() + f.PackageName.size() + f.Vars.size() + f.Consts.size() +
             f.Body.size() + 64;
  for (const std::string& line : f.Imports) n += line.size() + 8;
  b.Reserve(n);
  ErrorTracker et(&b);
  if (ft.Assemble) ft.Assemble(&et, f);
  if (errors::Error err = et.Error()) return err;
  return b.Take();
}

// AssembleFile (verify false) or VerifyFile after its trace: the text of f
// assembled, and the rest of the work in the job.
errors::Result<FileJob> Prepare(const DefaultFileType& ft, const File& f,
                                std::string_view pathname, bool verify) {
  FileJob j;
  j.ft = &ft;
  j.pathname = pathname;
  j.verify = verify;
  if (verify) j.friendlyName = path::Join(f.PackageName, f.Name);
  errors::Result<std::string> text = AssembleText(ft, f);
  if (!text.ok()) return text.error();
  j.text = std::move(*text);
  return j;
}

// Restores a context field when the scope ends, however it ends.
template <class T>
class Restore {
 public:
  explicit Restore(T* field) : field_(field), old_(*field) {}
  ~Restore() { *field_ = std::move(old_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T* field_;
  T old_;
};

}  // namespace

errors::Result<std::unique_ptr<Context>> NewContext(std::shared_ptr<Loader> b,
                                                    const namer::NameSystems& nameSystems,
                                                    std::string_view canonicalOrderName) {
  if (!b) return errors::Error("no loader to make a context from");
  errors::Result<types::Universe> u = b->FindTypes();
  if (!u.ok()) return u.error();
  auto c = std::make_unique<Context>();
  c->Universe = std::make_shared<types::Universe>(std::move(*u));
  c->Inputs = b->FindPackages();
  c->FileTypes["golang"] = NewGolangFile();
  for (const auto& [name, n] : nameSystems) {
    c->Namers[name] = n;
    if (name == canonicalOrderName) c->Order = namer::Orderer(n).OrderUniverse(*c->Universe);
  }
  c->Verify = false;
  c->builder_ = std::move(b);
  return c;
}

errors::Error Context::ExecutePackages(std::string_view outDir, const Packages& packages) {
  Restore<decltype(byPackage_)> restoreIndex(&byPackage_);
  Restore<decltype(jobs_)> restoreJobs(&jobs_);
  // Packages that keep the types of one package path read their share of
  // the Order from here: one pass over it for the run, not one per package.
  std::unordered_map<std::string_view, std::vector<types::Type*>> byPackage;
  for (const auto& p : packages) {
    if (p && p->TypesOfPackage()) {
      // The order keeps a package's types mostly together: a run of one
      // package is looked up once.
      std::vector<types::Type*>* list = nullptr;
      std::string_view listPkg;
      for (types::Type* t : Order) {
        if (!list || t->Name.Package != listPkg) {
          listPkg = t->Name.Package;
          list = &byPackage[listPkg];
        }
        list->push_back(t);
      }
      byPackage_ = &byPackage;
      break;
    }
  }
  auto jobs = std::make_shared<FileJobs>(Workers > 0 ? Workers : gosync::Cores());
  jobs_ = jobs;  // the contexts made for the packages share it
  if (int workers = concurrentWorkers(packages); workers > 1) {
    executeConcurrently(outDir, packages, workers, jobs.get());
  } else {
    for (const auto& p : packages) {
      if (p) executePackage(outDir, *p, jobs.get());
    }
  }
  std::vector<errors::Error> errs;
  for (size_t i = 0; i < jobs->Packages(); i++) {
    if (errors::Error err = jobs->Outcome(i)) errs.push_back(err);
  }
  jobs->Stop();
  if (errs.empty()) return {};
  return fmt::Errorf("some packages had errors:\n%v\n", JoinLines(errs2strings(errs)));
}

errors::Error Context::ExecutePackage(std::string_view outDir, Package& p) {
  FileJobs jobs(0);  // every file done before this returns
  executePackage(outDir, p, &jobs);
  return jobs.Outcome(0);
}

void Context::executePackage(std::string_view outDir, Package& p, FileJobs* jobs) {
  std::string pkgPath = p.Path();
  jobs->Open(pkgPath);
  if (errors::Error err = generatePackage(outDir, pkgPath, p, jobs)) jobs->Fail(std::move(err));
}

void Context::awaitFiles() {
  if (jobs_) jobs_->Await();
}

errors::Error Context::generatePackage(std::string_view outDir, const std::string& pkgPath,
                                       Package& p, FileJobs* jobs) {
  Generated g;
  g.err = generateFiles(outDir, pkgPath, p, &g);
  return commitFiles(g, jobs);
}

errors::Error Context::generateFiles(std::string_view outDir, const std::string& pkgPath,
                                     Package& p, Generated* out) {
  out->dir = path::Join(outDir, pkgPath);
  const std::string& dir = out->dir;
  jotter::V(2).Infof("Processing package %q, disk location %q", p.Name(), dir);
  if (!Within(outDir, dir)) {
    return fmt::Errorf("package path %q leads outside the output base %q", pkgPath, outDir);
  }
  out->inside = true;
  Context packageContext = PackageContext(p);
  std::map<std::string, File>& files = out->files;
  for (const auto& g : p.Generators(&packageContext)) {
    if (!g) continue;
    Context filtered = packageContext.filteredBy([&g](Context* c, const types::Type* t) {
      return g->Filter(c, t);
    });
    std::unique_ptr<Context> copy;
    Context* genContext = filtered.addNameSystems(g->Namers(&filtered), &copy);

    const std::string fileType = g->FileType();
    if (fileType.empty()) {
      return fmt::Errorf("generator %q must specify a file type", g->Name());
    }
    const std::string name = g->Filename();
    auto it = files.find(name);
    if (it != files.end()) {
      if (it->second.FileType != fileType) {
        return fmt::Errorf("file %q already has type %q, but generator %q wants to use type %q",
                           it->second.Name, it->second.FileType, g->Name(), fileType);
      }
    } else {
      const std::string finalPath = path::Join(dir, name);
      if (!Within(outDir, finalPath) || finalPath == path::Clean(dir) ||
          finalPath == path::Clean(outDir)) {
        return fmt::Errorf("file %q of generator %q leads outside the output base %q", name,
                           g->Name(), outDir);
      }
      it = files.emplace(name, File{}).first;
      out->fileOrder.push_back(name);
      File& f = it->second;
      f.Name = name;
      f.FileType = fileType;
      f.PackageName = p.Name();
      f.Header = p.Header(name);
    }
    File& f = it->second;
    if (errors::Error err = WriteBlock(&f.Vars, g->PackageVars(genContext),
                                       "Package-wide variables from generator %q.", g->Name())) {
      return err;
    }
    if (errors::Error err = WriteBlock(&f.Consts, g->PackageConsts(genContext),
                                       "Package-wide consts from generator %q.", g->Name())) {
      return err;
    }
    if (errors::Error err = genContext->executeBody(&f.Body, *g)) return err;
    for (std::string& line : g->Imports(genContext)) f.Imports.insert(std::move(line));
  }
  return {};
}

errors::Error Context::commitFiles(Generated& g, FileJobs* jobs) {
  if (g.inside) MkdirAll(g.dir);  // a failure shows when a file is written into it
  if (g.err) return g.err;
  for (const std::string& name : g.fileOrder) {
    File& f = g.files.at(name);
    const std::string finalPath = path::Join(g.dir, f.Name);
    auto ft = FileTypes.find(f.FileType);
    if (ft == FileTypes.end() || !ft->second) {
      return fmt::Errorf("the file type %q registered for file %q does not exist in the context",
                         f.FileType, f.Name);
    }
    // Only the engine's own file type is split into the work done here and
    // the job; any other may do as it likes in its methods, so it runs here
    // after the files before it are done.
    FileType& type = *ft->second;
    if (typeid(type) != typeid(DefaultFileType)) {
      jobs->Await();
      jobs->AddDone(Verify ? type.VerifyFile(&f, finalPath) : type.AssembleFile(&f, finalPath));
      continue;
    }
    const auto& dft = static_cast<const DefaultFileType&>(type);
    if (Verify) {
      jotter::V(2).Infof("Verifying file %q", finalPath);
    } else {
      jotter::V(2).Infof("Assembling file %q", finalPath);
    }
    errors::Result<FileJob> j = Prepare(dft, f, finalPath, Verify);
    f = File{};  // its text is in the job now
    if (!j.ok()) {
      jobs->AddDone(j.error());
      continue;
    }
    j->keep = ft->second;
    jobs->Add(std::move(*j), !dft.ConcurrentFormat);
  }
  return {};
}

Context Context::PackageContext(Package& p) {
  std::optional<std::string> only = byPackage_ ? p.TypesOfPackage() : std::nullopt;
  if (!only) {
    return filteredBy([&p](Context* c, const types::Type* t) { return p.Filter(c, t); });
  }
  auto it = byPackage_->find(*only);
  return withOrder(it == byPackage_->end() ? std::vector<types::Type*>{} : it->second);
}

errors::Error Context::executeBody(Writer* w, Generator& g) {
  ErrorTracker et(w);
  if (errors::Error err = g.Init(this, &et)) return err;
  for (types::Type* t : Order) {
    if (errors::Error err = g.GenerateType(this, t, &et)) return err;
  }
  if (errors::Error err = g.Finalize(this, &et)) return err;
  return et.Error();
}

std::shared_ptr<DefaultFileType> NewGolangFile() {
  auto ft = std::make_shared<DefaultFileType>();
  ft->Format = importsWrapper;
  // The import fixer and formatter keep their state per call; the one
  // shared table, the standard library index, is built under a lock.
  ft->ConcurrentFormat = true;
  ft->Assemble = assembleGolangFile;
  return ft;
}

void assembleGolangFile(Writer* w, const File& f) {
  w->Write(f.Header);
  w->Write(fmt::Sprintf("package %v\n\n", f.PackageName));
  if (!f.Imports.empty()) {
    w->Write("import (\n");
    for (const std::string& line : f.Imports) {
      if (line.find('"') != std::string::npos) {
        w->Write(fmt::Sprintf("\t%s\n", line));
      } else {
        w->Write(fmt::Sprintf("\t%q\n", line));
      }
    }
    w->Write(")\n\n");
  }
  if (!f.Vars.empty()) {
    w->Write("var (\n");
    w->Write(f.Vars.str());
    w->Write(")\n\n");
  }
  if (!f.Consts.empty()) {
    w->Write("const (\n");
    w->Write(f.Consts.str());
    w->Write(")\n\n");
  }
  w->Write(f.Body.str());
}

errors::Result<std::string> importsWrapper(std::string_view src) {
  return imports::Process("", src);
}

errors::Error DefaultFileType::AssembleFile(File* f, std::string_view pathname) {
  jotter::V(2).Infof("Assembling file %q", pathname);
  errors::Result<FileJob> j = Prepare(*this, *f, pathname, false);
  return j.ok() ? RunFileJob(*j) : j.error();
}

errors::Error DefaultFileType::VerifyFile(File* f, std::string_view pathname) {
  jotter::V(2).Infof("Verifying file %q", pathname);
  errors::Result<FileJob> j = Prepare(*this, *f, pathname, true);
  return j.ok() ? RunFileJob(*j) : j.error();
}

std::vector<std::string> errs2strings(const std::vector<errors::Error>& errs) {
  std::vector<std::string> out;
  out.reserve(errs.size());
  for (const errors::Error& e : errs) out.push_back(e.Message());
  return out;
}

}  // namespace generator
