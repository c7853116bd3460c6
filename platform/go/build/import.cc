// Context::Import: finding a package's directory and listing its files.
#include <algorithm>
#include <set>

#include "platform/fmt/fmt.h"
#include "platform/go/build/build.h"
#include "platform/go/build/modules.h"
#include "platform/go/build/read.h"
#include "platform/go/build/sys.h"
#include "platform/path/path.h"

namespace build {

// The steps of one Import call.
struct Importer {
  // These refer to objects of the calling Import. The steps fill p in place, so whatever was set
  // before an error still goes back to the caller with it.
  const Context& c;
  ModuleState& st;
  ImportMode mode;
  Package& p;
  bool unrooted = false;  // a directory outside every tree

  // Matches "testdata" as a whole element of a slash path: "testdata", "testdata/x", "a/testdata"
  // and "a/testdata/b" match, "mytestdata" does not.
  static bool InTestdata(std::string_view sub) {
    return sub.find("/testdata/") != sub.npos || sub == "testdata" ||
           (sub.size() >= 9 && sub.substr(sub.size() - 9) == "/testdata") ||
           sub.substr(0, 9) == "testdata/";
  }

  // A directory that cannot be read counts as having no Go files. Only names are looked at, so
  // test files and files that build constraints exclude count as well.
  static bool HasGoFiles(const std::string& dir) {
    auto ents = sys::ReadDir(dir);
    if (!ents.ok()) return false;
    for (auto& e : *ents)
      if (!e.is_dir && e.name.size() >= 3 && e.name.compare(e.name.size() - 3, 3, ".go") == 0)
        return true;
    return false;
  }

  // If the working directory is unknown, the cleaned path is returned still relative.
  static std::string Absolute(std::string_view dir) {
    if (path::IsAbs(dir)) return path::Clean(dir);
    auto wd = sys::Getwd();
    return wd.ok() ? path::Join(*wd, dir) : path::Clean(dir);
  }

  // A null result has two meanings: with *err set the lookup failed, with *err untouched there is
  // no main module to use. Callers must therefore test the error before the pointer.
  std::shared_ptr<MainModule> Main(std::string_view src_dir, errors::Error* err) {
    if (src_dir.empty()) return nullptr;
    std::string abs = Absolute(src_dir);
    std::lock_guard<std::mutex> lock(st.mu);
    auto m = MainModuleFor(c, st, abs);
    if (!m.ok()) {
      *err = m.error();
      return nullptr;
    }
    return *m;
  }

  // sys::HasSubdir, with links resolved once per context: every import
  // from one source directory asks about the same roots.
  bool HasSubdir(const std::string& root, const std::string& dir, std::string* rel) {
    // The callback takes st.mu, and std::mutex cannot be locked twice by one thread, so HasSubdir
    // must be called without that lock held.
    return sys::HasSubdirVia(root, dir, rel, [this](const std::string& p) {
      {
        std::lock_guard<std::mutex> lock(st.mu);
        if (auto it = st.real_paths.find(p); it != st.real_paths.end()) return it->second;
      }
      // The links are resolved with the lock released, so that slow file system calls do not hold
      // up other users of the state. Two threads may then resolve the same path; emplace keeps the
      // entry stored first and both return that one.
      std::string real = sys::EvalSymlinks(p);
      std::lock_guard<std::mutex> lock(st.mu);
      return st.real_paths.emplace(p, std::move(real)).first->second;
    });
  }

  // Whether p.Dir lies in a module tree or the module cache; sets its
  // import path and module when it does.
  bool ModulePathOfDir() {
    // p.Dir may be relative when src_dir was, so an absolute copy is used for the lookup and p.Dir
    // itself stays as it is.
    std::string abs = Absolute(p.Dir);
    std::lock_guard<std::mutex> lock(st.mu);
    return ModuleImportPathOfDir(c, st, abs, &p.ImportPath, &p.Module);
  }

  // A directory named by the caller: find the import path it has.
  errors::Error Local(std::string_view name, std::string_view src_dir) {
    if (path::IsAbs(name)) {
      p.Dir = path::Clean(name);
    } else {
      if (src_dir.empty())
        return fmt::Errorf("import %q: import relative to unknown directory", name);
      // The joined path is clean: "../lib" from /w/app gives /w/lib.
      p.Dir = path::Join(src_dir, name);
    }
    std::string sub;
    // The Go root is checked before modules and GOPATH. An empty sub means the directory is "src"
    // itself, which has no import path, and testdata directories get none either.
    if (!c.GOROOT.empty() && HasSubdir(path::Join(c.GOROOT, "src"), p.Dir, &sub) &&
        !sub.empty() && !InTestdata(sub)) {
      p.Goroot = true;
      p.ImportPath = sub;
      p.Root = c.GOROOT;
      return {};
    }
    errors::Error merr;
    auto main = Main(src_dir, &merr);
    if (merr) return merr;
    // With a main module its trees are tried before GOPATH. Without one, as when an absolute name
    // comes with an empty src_dir, GOPATH goes first and the same question is asked after the
    // loop.
    if (main && ModulePathOfDir()) return {};
    auto all = c.Gopath();
    for (size_t i = 0; i < all.size(); ++i) {
      if (!HasSubdir(path::Join(all[i], "src"), p.Dir, &sub) || sub.empty() || InTestdata(sub))
        continue;
      // The import path would name a directory earlier in the search.
      if (!c.GOROOT.empty()) {
        std::string dir = path::Join({c.GOROOT, "src", sub});
        if (sys::IsDir(dir)) {
          p.ConflictDir = dir;
          return Unrooted();
        }
      }
      // An import path is only given if importing it would lead back to this directory. With
      // GOPATH /a:/b and the directory /b/src/x, an existing /a/src/x would be found first, so it
      // is stored in ConflictDir and the package is known by its absolute path.
      for (size_t j = 0; j < i; ++j) {
        std::string dir = path::Join({all[j], "src", sub});
        if (sys::IsDir(dir)) {
          p.ConflictDir = dir;
          return Unrooted();
        }
      }
      p.ImportPath = sub;
      p.Root = all[i];
      return {};
    }
    if (ModulePathOfDir()) return {};
    return Unrooted();
  }

  // A directory outside every tree is known by its absolute path.
  errors::Error Unrooted() {
    // This is not an error. Import reads the flag later to choose the name shown if the directory
    // turns out not to exist.
    unrooted = true;
    p.ImportPath = Absolute(p.Dir);
    return {};
  }

  // Vendor directories that apply to src_dir within root, innermost first.
  bool SearchVendor(const std::string& root, bool is_goroot, std::string_view ip,
                    std::string_view src_dir, std::vector<std::string>* tried) {
    std::string sub;
    // root is the tree's top and not its "src", so sub keeps the "src/" prefix that the loop and
    // the import path below rely on.
    if (!HasSubdir(root, std::string(src_dir), &sub) || sub.compare(0, 4, "src/") != 0 ||
        sub.find("/testdata/") != std::string::npos)
      return false;
    // For sub "src/app/cmd" this looks in src/app/cmd/vendor, src/app/vendor and src/vendor. The
    // last round has sub "src", which holds no slash, and ends the search.
    for (;;) {
      std::string vendor = path::Join({root, sub, "vendor"});
      if (sys::IsDir(vendor)) {
        std::string dir = path::Join(vendor, ip);
        // A vendored directory that holds just subpackages is no match, so the search goes on
        // outwards and then to the normal roots.
        if (sys::IsDir(dir) && HasGoFiles(dir)) {
          p.Dir = dir;
          // Dropping the four characters of "src/" turns "src/app/vendor/dep" into
          // "app/vendor/dep".
          p.ImportPath = path::Join({sub, "vendor", std::string(ip)}).substr(4);
          p.Goroot = is_goroot;
          p.Root = root;
          return true;
        }
        // Recorded only where a vendor directory exists, so the final error does not list every
        // level that was climbed.
        tried->push_back(dir);
      }
      size_t i = sub.rfind('/');
      if (i == std::string::npos) return false;
      sub.resize(i);
    }
  }

  // The standard library's own vendored packages, tried when nothing else
  // provides a path (they are imported by the standard library itself).
  bool StdVendor(std::string_view ip) {
    if (c.GOROOT.empty()) return false;
    std::string dir = path::Join({c.GOROOT, "src", "vendor", std::string(ip)});
    if (!sys::IsDir(dir) || !HasGoFiles(dir)) return false;
    p.Dir = dir;
    // The import path differs from the one asked for, as the package is known by its place below
    // the Go root's "src".
    p.ImportPath = "vendor/" + std::string(ip);
    p.Goroot = true;
    p.Root = c.GOROOT;
    return true;
  }

  errors::Error ByPath(std::string_view ip, std::string_view src_dir) {
    // Empty without a Go root, which the size check below uses to skip the directory test.
    std::string goroot_dir = c.GOROOT.empty() ? "" : path::Join({c.GOROOT, "src", std::string(ip)});
    // Module mode, unless the package is in the Go root or the source
    // directory is (where the standard library's vendoring applies).
    std::string sub;
    bool src_in_goroot = !c.GOROOT.empty() && !src_dir.empty() &&
                         HasSubdir(path::Join(c.GOROOT, "src"), Absolute(src_dir), &sub);
    // A path such as "fmt" that exists in the Go root skips module resolution and is found by the
    // directory search further down, even when the importer is in a module.
    if (!src_in_goroot && !(goroot_dir.size() && sys::IsDir(goroot_dir))) {
      errors::Error merr;
      auto main = Main(src_dir, &merr);
      if (merr) return merr;
      if (main) {
        std::unique_lock<std::mutex> lock(st.mu);
        auto r = ResolveModuleImport(c, st, *main, ip);
        lock.unlock();
        if (r.ok()) {
          p.Dir = r->dir;
          p.Module = r->module;
          return {};
        }
        // In module mode GOPATH is not searched. If the standard library's vendored copy does not
        // match either, the resolver's own error is returned, as it tells more than a list of
        // directories.
        if (StdVendor(ip)) return {};
        return r.error();
      }
    }

    std::vector<std::string> tried_vendor, tried_gopath;
    std::string tried_goroot;
    auto gopath = c.Gopath();
    if (!(mode & IgnoreVendor) && !src_dir.empty()) {
      // The Go root's vendor directories come first, but SearchVendor refuses a src_dir outside
      // its root, so each tree serves importers that lie inside it.
      if (!c.GOROOT.empty() && SearchVendor(c.GOROOT, true, ip, src_dir, &tried_vendor)) return {};
      for (auto& root : gopath)
        if (SearchVendor(root, false, ip, src_dir, &tried_vendor)) return {};
    }
    auto in_goroot = [&]() {
      // Set before the directory test on purpose: a non-empty tried_goroot records that the Go
      // root has been looked at, which prevents a second try below and supplies the line for the
      // error message.
      tried_goroot = goroot_dir;
      if (!sys::IsDir(goroot_dir)) return false;
      p.Dir = goroot_dir;
      p.Goroot = true;
      p.Root = c.GOROOT;
      return true;
    };
    // A "vendor/" path looks in the Go root first only for an importer
    // inside the Go root.
    bool goroot_first = src_dir.empty() || ip.substr(0, 7) != "vendor/";
    if (!goroot_first) goroot_first = HasSubdir(c.GOROOT, std::string(src_dir), &sub);
    if (!c.GOROOT.empty() && goroot_first && in_goroot()) return {};
    for (auto& root : gopath) {
      std::string dir = path::Join({root, "src", std::string(ip)});
      // Unlike in a vendor directory, existence is enough here. A directory without Go files is
      // accepted and ReadFiles reports it later.
      if (sys::IsDir(dir)) {
        p.Dir = dir;
        p.Root = root;
        return {};
      }
      tried_gopath.push_back(dir);
    }
    // A "vendor/" path asked for from outside the Go root skipped the first try, so it gets its
    // turn here, after GOPATH.
    if (!c.GOROOT.empty() && tried_goroot.empty() && in_goroot()) return {};
    if (StdVendor(ip)) return {};

    std::string msg = "cannot find package " + fmt::Quote(ip) + " in any of:";
    // The suffix is cleared after its first use, so only the first line of each group says where
    // the directories come from.
    const char* suffix = " (vendor tree)";
    for (auto& d : tried_vendor) {
      msg += "\n\t" + d + suffix;
      suffix = "";
    }
    msg +=
        tried_goroot.empty() ? "\n\t($GOROOT not set)" : "\n\t" + tried_goroot + " (from $GOROOT)";
    suffix = " (from $GOPATH)";
    for (auto& d : tried_gopath) {
      msg += "\n\t" + d + suffix;
      suffix = "";
    }
    if (tried_gopath.empty())
      msg += "\n\t($GOPATH not set. For more details see: 'go help gopath')";
    return errors::Error(msg);
  }

  // Reads the directory and sorts its Go files into the lists.
  errors::Error ReadFiles() {
    auto ents = sys::ReadDir(p.Dir);
    if (!ents.ok()) return ents.error();
    errors::Error bad;
    std::set<std::string> bad_files;
    // The first error is kept and the scan goes on, so the file lists are still filled when the
    // directory is bad. The set keeps a file with several faults from being listed twice.
    auto bad_file = [&](const std::string& name, errors::Error err) {
      if (!bad) bad = std::move(err);
      if (bad_files.insert(name).second) p.InvalidGoFiles.push_back(name);
    };
    std::string first_file, first_comment_file;
    std::vector<std::string> imports, test_imports, xtest_imports;
    GoInfo info;
    for (auto& e : *ents) {
      if (e.is_dir) continue;
      const std::string& name = e.name;
      // A link to a directory can carry a name ending in ".go" and is not flagged by is_dir, so
      // its target is checked. Links to files are kept.
      if (e.is_symlink && sys::IsDir(path::Join(p.Dir, name))) continue;
      if (name.size() < 3 || name.compare(name.size() - 3, 3, ".go") != 0) continue;
      if (name[0] == '_' || name[0] == '.') continue;
      // Files ruled out by name are not opened, so broken content in them cannot cause an error.
      if (!c.UseAllFiles && !c.GoodOSArchFile(name)) {
        p.IgnoredGoFiles.push_back(name);
        continue;
      }
      std::string filename = path::Join(p.Dir, name);
      if (auto err = ReadGoInfo(filename, &info)) {
        bad_file(name, err);
        continue;
      }
      if (!c.UseAllFiles) {
        auto ok = c.ShouldBuild(info.header);
        if (!ok.ok()) {
          bad_file(name, errors::Error(name + ": " + ok.error().Message()));
          continue;
        }
        if (!*ok) {
          p.IgnoredGoFiles.push_back(name);
          continue;
        }
      }
      // No continue here: a file that fails to parse is marked invalid but still enters the lists
      // with the package name and imports that were read.
      if (!info.parse_error.empty()) bad_file(name, errors::Error(info.parse_error));
      std::string pkg = info.package;
      if (pkg == "documentation") {
        p.IgnoredGoFiles.push_back(name);
        continue;
      }
      bool is_test = name.size() > 8 && name.compare(name.size() - 8, 8, "_test.go") == 0;
      bool is_xtest = false;
      // A test file in package "p_test" is an external test of p, and the suffix is cut so that it
      // agrees with the other files. If the package found so far is itself called "p_test", the
      // file is an ordinary test of it.
      if (is_test && pkg.size() > 5 && pkg.compare(pkg.size() - 5, 5, "_test") == 0 &&
          p.Name != pkg) {
        is_xtest = true;
        pkg.resize(pkg.size() - 5);
      }
      // The first file accepted decides the name, and it may be a test. Later files are compared
      // with that name, which does not change after a mismatch.
      if (p.Name.empty()) {
        p.Name = pkg;
        first_file = name;
      } else if (pkg != p.Name) {
        bad_file(name, errors::Error(fmt::Sprintf("found packages %s (%s) and %s (%s) in %s",
                                                  p.Name, first_file, pkg, name, p.Dir),
                                     kMultiplePackageError));
      }
      if ((mode & ImportComment) && info.import_comment_line != 0) {
        std::string com;
        if (!UnquoteString(info.import_comment, &com)) {
          bad_file(name, errors::Error(filename + ":" + std::to_string(info.import_comment_line) +
                                       ": cannot parse import comment"));
        } else if (p.ImportComment.empty()) {
          p.ImportComment = com;
          first_comment_file = name;
        } else if (p.ImportComment != com) {
          bad_file(name, fmt::Errorf("found import comments %q (%s) and %q (%s) in %s",
                                     p.ImportComment, first_comment_file, com, name, p.Dir));
        }
      }
      bool is_cgo = false;
      for (auto& imp : info.imports) {
        if (imp != "C") continue;
        if (is_test) {
          bad_file(name, errors::Error("use of cgo in test " + filename + " not supported"));
          continue;
        }
        is_cgo = true;
      }
      std::vector<std::string>* list;
      std::vector<std::string>* imps = nullptr;
      if (is_cgo) {
        // With cgo off the file is only listed as ignored. imps stays null, so its imports do not
        // become dependencies of the package.
        list = c.CgoEnabled ? &p.CgoFiles : &p.IgnoredGoFiles;
        if (c.CgoEnabled) imps = &imports;
      } else if (is_xtest) {
        list = &p.XTestGoFiles;
        imps = &xtest_imports;
      } else if (is_test) {
        list = &p.TestGoFiles;
        imps = &test_imports;
      } else {
        list = &p.GoFiles;
        imps = &imports;
      }
      list->push_back(name);
      if (imps) imps->insert(imps->end(), info.imports.begin(), info.imports.end());
    }
    auto uniq = [](std::vector<std::string>& v, std::vector<std::string>* out) {
      // std::unique removes neighbouring duplicates only, so the sort has to come first.
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
      *out = std::move(v);
    };
    uniq(imports, &p.Imports);
    uniq(test_imports, &p.TestImports);
    uniq(xtest_imports, &p.XTestImports);
    // Checked ahead of the empty-list case, so a faulty file is reported as such and not hidden
    // behind "no buildable Go source files". Test files alone do not make a package buildable.
    if (bad) return bad;
    if (p.GoFiles.empty() && p.CgoFiles.empty())
      return errors::Error("no buildable Go source files in " + p.Dir, kNoGoError);
    return {};
  }
};

errors::Result<Package> Context::Import(std::string_view ip, std::string_view src_dir,
                                        ImportMode mode) const {
  // Created on the first Import and kept, so later calls on this context reuse the resolved links
  // and module data.
  if (!modules_) modules_ = std::make_shared<ModuleState>();
  Package p;
  p.ImportPath = std::string(ip);
  if (ip.empty()) return {std::move(p), fmt::Errorf("import %q: invalid import path", ip)};
  // An unknown compiler does not stop the lookup. The error is held back and returned with the
  // filled package if nothing else fails first.
  errors::Error pkgerr;
  if (Compiler != "gc" && Compiler != "gccgo")
    pkgerr = fmt::Errorf("import %q: unknown compiler %q", ip, Compiler);
  Importer im{*this, *modules_, mode, p};
  bool local = IsLocalImport(ip) || path::IsAbs(ip);
  // An import path is a clean slash path: elements such as ".." would
  // lead out of the roots that it is looked up in.
  if (!local && path::Clean(ip) != ip)
    return {std::move(p), fmt::Errorf("import %q: invalid import path", ip)};
  errors::Error err = local ? im.Local(ip, src_dir) : im.ByPath(ip, src_dir);
  if (err) return {std::move(p), std::move(err)};
  // Local names a directory without checking that it exists, which is done here for all its
  // outcomes.
  if (local && !sys::IsDir(p.Dir)) {
    // A directory outside every tree is named as it was given.
    errors::Error nf("cannot find package " + fmt::Quote(im.unrooted ? ip : p.ImportPath) +
                     " in:\n\t" + p.Dir);
    return {std::move(p), std::move(nf)};
  }
  if (mode & FindOnly) return {std::move(p), std::move(pkgerr)};
  if (auto rerr = im.ReadFiles()) return {std::move(p), std::move(rerr)};
  return {std::move(p), std::move(pkgerr)};
}

errors::Result<Package> Context::ImportDir(std::string_view dir, ImportMode mode) const {
  // "." is resolved against dir, so an empty dir gives the "relative to unknown directory" error.
  return Import(".", dir, mode);
}

}  // namespace build
