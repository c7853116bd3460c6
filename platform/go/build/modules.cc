/*
 * Maps import paths to package directories, and directories back to import paths, from go.mod,
 * go.work, vendor directories and the module cache. MainModuleFor finds the governing file and
 * loads it into a MainModule, which ResolveModuleImport then searches: the main module and its
 * vendor directory in vendor mode, else the module roots plus the versions BuildList selects.
 * ModuleImportPathOfDir goes the other way. They share ModuleState as a cache; code here adds to
 * it and never clears it, so later changes on disk go unseen for entries already stored.
 */
#include "platform/go/build/modules.h"

#include <algorithm>
#include <set>

#include "platform/go/build/build.h"
#include "platform/go/build/read.h"
#include "platform/go/build/sys.h"
#include "platform/path/path.h"

namespace build {
namespace {

std::string ParentDir(const std::string& d) { return path::Dir(d); }

}  // namespace

// Empty when GOMODCACHE is unset and there is no GOPATH entry; ModFileText and ModuleDir test for
// that before they build paths.
std::string ModCacheDir(const Context& ctxt) {
  if (!ctxt.GOMODCACHE.empty()) return ctxt.GOMODCACHE;
  auto gp = ctxt.Gopath();
  if (gp.empty()) return "";
  return path::Join({gp[0], "pkg", "mod"});
}

// Walks up from dir to the nearest go.mod and stores the answer for each directory passed. A
// search from /w/a/b that finds /w/go.mod records /w for /w/a/b, /w/a and /w, so a later search
// from /w/a/c stops at /w/a. An empty result is stored too and means no module.
std::string FindModRoot(ModuleState& st, const std::string& dir) {
  std::vector<std::string> seen;
  std::string d = path::Clean(dir), found;
  for (int depth = 0; depth < 4096; ++depth) {
    auto it = st.mod_root.find(d);
    if (it != st.mod_root.end()) {
      found = it->second;
      break;
    }
    seen.push_back(d);
    if (sys::IsFile(path::Join(d, "go.mod"))) {
      found = d;
      break;
    }
    std::string parent = ParentDir(d);
    // A parent that is no shorter than d means the top has been reached; without this test the
    // walk would repeat the same directory until the depth limit.
    if (parent.size() >= d.size()) break;
    d = parent;
  }
  for (auto& s : seen) st.mod_root[s] = found;
  return found;
}

namespace {

// The go.work file that governs dir: GOWORK, else one found above dir.
std::string FindWorkFile(const Context& ctxt, ModuleState& st, const std::string& dir) {
  if (ctxt.GOWORK == "off") return "";
  // A GOWORK value that is not absolute counts as no workspace; the directories above dir are not
  // searched in that case.
  if (!ctxt.GOWORK.empty()) return path::IsAbs(ctxt.GOWORK) ? path::Clean(ctxt.GOWORK) : "";
  std::vector<std::string> seen;
  std::string d = path::Clean(dir), found;
  for (int depth = 0; depth < 4096; ++depth) {
    auto it = st.work_root.find(d);
    if (it != st.work_root.end()) {
      found = it->second;
      break;
    }
    seen.push_back(d);
    std::string f = path::Join(d, "go.work");
    if (sys::IsFile(f)) {
      found = f;
      break;
    }
    std::string parent = ParentDir(d);
    if (parent.size() >= d.size()) break;
    d = parent;
  }
  // work_root holds the path of the go.work file itself, unlike mod_root, which holds a directory.
  for (auto& s : seen) st.work_root[s] = found;
  return found;
}

errors::Result<ModFile> ReadModFile(const std::string& file, bool work) {
  auto text = sys::ReadFile(file);
  if (!text.ok()) return text.error();
  return work ? ParseWorkFile(file, *text) : ParseModFile(file, *text);
}

// Appends mf's replacements to m, with directories made absolute from base.
void AddReplacements(const ModFile& mf, const std::string& base, MainModule* m) {
  // Works on a copy, since the path is rewritten and mf is const. Only targets without a version
  // are directories; they are resolved here because in a workspace each module's relative paths
  // start at that module's own directory, which is no longer known once the lists are merged.
  for (auto r : mf.replace) {
    if (r.new_mod.version.empty())
      r.new_mod.path = path::IsAbs(r.new_mod.path) ? path::Clean(r.new_mod.path)
                                                   : path::Join(base, r.new_mod.path);
    m->mod.replace.push_back(std::move(r));
  }
}

void ReadVendorList(MainModule* m) {
  auto txt = sys::ReadFile(path::Join({m->root, "vendor", "modules.txt"}));
  // A missing list is no error: packages are still found under vendor, but their module path stays
  // empty.
  if (!txt.ok()) return;
  size_t pos = 0;
  while (pos < txt->size()) {
    size_t nl = txt->find('\n', pos);
    std::string line = txt->substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? txt->size() : nl + 1;
    // Module lines look like "# example.com/m v1.2.0", which yields example.com/m. Lines starting
    // with "##" and the package lines between them fail this test.
    if (line.compare(0, 2, "# ") != 0) continue;
    std::string rest = line.substr(2);
    m->vendored_modules.push_back(rest.substr(0, rest.find(' ')));
  }
}

errors::Result<std::shared_ptr<MainModule>> LoadWorkspace(ModuleState& st,
                                                          const std::string& work) {
  auto wf = ReadModFile(work, true);
  if (!wf.ok()) return wf.error();
  auto m = std::make_shared<MainModule>();
  m->root = path::Dir(work);
  m->workspace = true;
  m->mod.go = wf->go;
  AddReplacements(*wf, m->root, m.get());  // the workspace's own replacements win
  for (auto& use : wf->use) {
    std::string dir = path::IsAbs(use) ? path::Clean(use) : path::Join(m->root, use);
    auto mf = ReadModFile(path::Join(dir, "go.mod"), false);
    if (!mf.ok())
      return errors::Error("cannot load module " + use +
                           " listed in go.work file: " + mf.error().Message());
    m->roots.push_back({dir, mf->module});
    // Saves ModuleImportPathOfDir from reading this go.mod again.
    st.module_paths[dir] = mf->module;
    // A workspace has no module path of its own, so the first used module that has one supplies
    // it. Lookups go through roots, which lists them all.
    if (m->mod.module.empty()) m->mod.module = mf->module;
    m->mod.require.insert(m->mod.require.end(), mf->require.begin(), mf->require.end());
    m->mod.exclude.insert(m->mod.exclude.end(), mf->exclude.begin(), mf->exclude.end());
    AddReplacements(*mf, dir, m.get());
  }
  return m;
}

errors::Result<std::shared_ptr<MainModule>> LoadModule(const Context& ctxt, ModuleState& st,
                                                       const std::string& root) {
  auto mf = ReadModFile(path::Join(root, "go.mod"), false);
  if (!mf.ok()) return mf.error();
  auto m = std::make_shared<MainModule>();
  m->root = root;
  m->mod = *mf;
  // The copy brought along the replacements as written in go.mod. They are dropped so that
  // AddReplacements can add them back once, with absolute directories.
  m->mod.replace.clear();
  AddReplacements(*mf, root, m.get());
  m->roots.push_back({root, mf->module});
  st.module_paths[root] = mf->module;
  // Vendor mode: -mod=vendor, or a vendor directory with go 1.14 or later
  // unless -mod says otherwise.
  std::string flags = " " + ctxt.GOFLAGS + " ";
  bool want_vendor = flags.find(" -mod=vendor ") != std::string::npos;
  bool other = flags.find(" -mod=mod ") != std::string::npos ||
               flags.find(" -mod=readonly ") != std::string::npos;
  if (want_vendor) {
    m->vendor = true;
  } else if (!other && sys::IsDir(path::Join(root, "vendor"))) {
    // SemverLess compares numbers, so go 1.9 is below 1.14 and leaves vendoring off, while 1.14
    // itself turns it on. A go.mod without a go line leaves it off too.
    m->vendor = !m->mod.go.empty() && !SemverLess("v" + m->mod.go, "v1.14");
  }
  if (m->vendor) ReadVendorList(m.get());
  return m;
}

}  // namespace

errors::Result<std::shared_ptr<MainModule>> MainModuleFor(const Context& ctxt, ModuleState& st,
                                                          const std::string& abs_src_dir) {
  // A null pointer without an error means that no module governs the directory; callers must tell
  // this apart from a failed load.
  if (ctxt.GO111MODULE == "off") return std::shared_ptr<MainModule>();
  std::string key = FindWorkFile(ctxt, st, abs_src_dir);
  bool work = !key.empty();
  if (!work) key = FindModRoot(st, abs_src_dir);
  if (key.empty()) return std::shared_ptr<MainModule>();
  // The key is the go.work file or the module root. Only successful loads are stored, so a broken
  // file is read again on the next call. Settings such as GOFLAGS are not in the key, so one
  // ModuleState should serve one set of Context values.
  auto it = st.mains.find(key);
  if (it != st.mains.end()) return it->second;
  auto m = work ? LoadWorkspace(st, key) : LoadModule(ctxt, st, key);
  if (!m.ok()) return m.error();
  st.mains[key] = *m;
  return *m;
}

namespace {

// The rest of p below module path mod, or false when mod is no prefix.
bool Under(std::string_view p, std::string_view mod, std::string* rest) {
  if (p == mod) {
    rest->clear();
    return true;
  }
  // The slash test keeps example.com/ab from counting as part of example.com/a. For
  // example.com/a/x/y the rest is x/y.
  if (p.size() > mod.size() && p.substr(0, mod.size()) == mod && p[mod.size()] == '/') {
    *rest = std::string(p.substr(mod.size() + 1));
    return true;
  }
  return false;
}

std::string JoinRest(const std::string& dir, const std::string& rest) {
  return rest.empty() ? dir : path::Join(dir, rest);
}

// The target of module m after main's replacements (version empty: a
// directory, relative to main's root unless absolute).
ModVersion Replaced(const MainModule& main, const ModVersion& m) {
  // An entry that names the exact version beats one for all versions, wherever it stands. Between
  // equally specific entries the first stays, which is why LoadWorkspace adds the workspace's
  // replacements before those of its modules.
  const ModReplace* best = nullptr;
  for (auto& r : main.mod.replace) {
    if (r.old_mod.path != m.path) continue;
    if (!r.old_mod.version.empty() && r.old_mod.version != m.version) continue;
    if (best == nullptr || (!r.old_mod.version.empty() && best->old_mod.version.empty())) best = &r;
  }
  if (best == nullptr) return m;
  return best->new_mod;
}

// The go.mod text of module m, from a replacement directory or the cache.
std::string ModFileText(const Context& ctxt, const MainModule& main, const ModVersion& m) {
  ModVersion t = Replaced(main, m);
  if (t.version.empty()) {
    auto text = sys::ReadFile(path::Join(t.path, "go.mod"));
    return text.ok() ? *text : "";
  }
  std::string cache = ModCacheDir(ctxt);
  if (cache.empty()) return "";
  std::string esc = EscapeModulePath(t.path), ver = EscapeModulePath(t.version);
  auto text = sys::ReadFile(path::Join({cache, "cache", "download", esc, "@v", ver + ".mod"}));
  if (!text.ok()) text = sys::ReadFile(path::Join(cache, esc + "@" + ver + "/go.mod"));
  return text.ok() ? *text : "";
}

// The directory of module m@v after replacements.
std::string ModuleDir(const Context& ctxt, const MainModule& main, const ModVersion& m) {
  // The directory is not checked for existence here; ResolveModuleImport does that. An empty
  // result means there is no cache to look in.
  ModVersion t = Replaced(main, m);
  if (t.version.empty()) return t.path;
  std::string cache = ModCacheDir(ctxt);
  if (cache.empty()) return "";
  return path::Join(cache, EscapeModulePath(t.path) + "@" + EscapeModulePath(t.version));
}

bool IsMain(const MainModule& main, const std::string& mod) {
  for (auto& r : main.roots)
    if (r.module == mod) return true;
  return false;
}

bool HasGoFiles(const std::string& dir) {
  auto ents = sys::ReadDir(dir);
  if (!ents.ok()) return false;
  for (auto& e : *ents)
    if (!e.is_dir && e.name.size() > 3 && e.name.compare(e.name.size() - 3, 3, ".go") == 0)
      return true;
  return false;
}

// Whether dir, below a module's root base, lies in a module of its own.
bool InNestedModule(const std::string& base, const std::string& dir) {
  std::string d = path::Clean(dir), root = path::Clean(base);
  // Climbs from dir and stops before the base, whose own go.mod must not count. With base /m and
  // dir /m/a/b it checks /m/a/b and /m/a. It relies on dir lying at or below base.
  for (int depth = 0; d.size() > root.size() && depth < 4096; ++depth) {
    if (sys::IsFile(path::Join(d, "go.mod"))) return true;
    d = path::Dir(d);
  }
  return false;
}

}  // namespace

// Runs "go list -m all" once in the main module, without network, to learn
// every module's directory.
void ListModules(const Context& ctxt, ModuleState& st, const MainModule& main) {
  if (st.listed) return;
  // Set before the command runs, so a failed run is not repeated for each import that cannot be
  // found.
  st.listed = true;
  std::string go = ctxt.GOROOT.empty() ? "go" : path::Join({ctxt.GOROOT, "bin", "go"});
  auto r = sys::Run(
      {go, "list", "-m", "-e", "-f={{.Path}}\t{{.Dir}}", "all"}, main.root,
      {"GOFLAGS=-mod=mod", "GOPROXY=off", "GOSUMDB=off",
       "GOWORK=" + (main.workspace ? path::Join(main.root, "go.work") : std::string("off")),
       "GOMODCACHE=" + ModCacheDir(ctxt)});
  if (!r.ok()) return;
  std::string_view out = r->out;
  while (!out.empty()) {
    size_t nl = out.find('\n');
    std::string_view line = out.substr(0, nl);
    out = nl == out.npos ? std::string_view() : out.substr(nl + 1);
    size_t tab = line.find('\t');
    // Modules without a local directory leave nothing after the tab and are skipped.
    if (tab == line.npos || tab + 1 >= line.size()) continue;
    st.listed_dirs.emplace(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
  }
}

const std::map<std::string, std::string>& BuildList(const Context& ctxt, ModuleState& st,
                                                    const MainModule& main) {
  auto it = st.build_lists.find(main.root);
  if (it != st.build_lists.end()) return it->second;
  std::map<std::string, std::string>& sel = st.build_lists[main.root];
  auto excluded = [&](const ModVersion& m) {
    for (auto& e : main.mod.exclude)
      if (e.path == m.path && e.version == m.version) return true;
    return false;
  };
  std::vector<ModVersion> queue;
  // Keyed by path and version, so modules that require each other do not loop, while a second
  // version of the same module is still walked for its own requirements.
  std::set<std::string> seen;
  for (auto& r : main.mod.require)
    if (!IsMain(main, r.path) && !excluded(r) && seen.insert(r.path + "@" + r.version).second)
      queue.push_back(r);
  // Bounded: a damaged cache cannot make the walk run away.
  for (size_t i = 0; i < queue.size() && i < 200000; ++i) {
    // A copy, because push_back below may move the queue's storage and leave a reference dangling.
    ModVersion m = queue[i];
    auto cur = sel.find(m.path);
    if (cur == sel.end() || SemverLess(cur->second, m.version)) sel[m.path] = m.version;
    std::string text = ModFileText(ctxt, main, m);
    // A module whose go.mod cannot be read stays selected; it just adds no requirements.
    if (text.empty()) continue;
    auto mf = ParseModFile("go.mod", text);
    if (!mf.ok()) continue;
    for (auto& r : mf->require)
      if (!IsMain(main, r.path) && !excluded(r) && seen.insert(r.path + "@" + r.version).second)
        queue.push_back(r);
  }
  return sel;
}

errors::Result<ModResolution> ResolveModuleImport(const Context& ctxt, ModuleState& st,
                                                  const MainModule& main, std::string_view p) {
  std::string rest;
  // Vendor mode never falls back to the cache or the go command: the package is in the main
  // module, under vendor, or an error.
  if (main.vendor) {
    if (Under(p, main.mod.module, &rest)) {
      std::string dir = JoinRest(main.root, rest);
      if (sys::IsDir(dir)) return ModResolution{dir, main.mod.module};
    }
    std::string dir = path::Join({main.root, "vendor", std::string(p)});
    if (sys::IsDir(dir)) {
      // The longest listed module that covers p owns it: with example.com/a and example.com/a/b
      // listed, example.com/a/b/c belongs to the second.
      std::string mod;
      for (auto& m : main.vendored_modules)
        if (Under(p, m, &rest) && m.size() > mod.size()) mod = m;
      return ModResolution{dir, mod};
    }
    return errors::Error("cannot find module providing package " + std::string(p) +
                         ": import lookup disabled by -mod=vendor");
  }
  // The modules of the build list (and the main module) that hold the
  // package's directory. Only one may hold it with Go files; a directory
  // without Go files is taken when nothing better is found.
  struct Cand {
    std::string mod, version, dir;
  };
  std::vector<Cand> with_go, without_go;
  // Under fills the shared rest, which is used at once, so the calls must stay one after another.
  // Directories inside a nested module are refused, because their packages belong to that module's
  // path.
  auto consider = [&](const std::string& mod, const std::string& version, const std::string& base) {
    if (base.empty() || !Under(p, mod, &rest)) return;
    std::string dir = JoinRest(base, rest);
    if (!sys::IsDir(dir) || InNestedModule(base, dir)) return;
    (HasGoFiles(dir) ? with_go : without_go).push_back({mod, version, dir});
  };
  for (auto& r : main.roots) consider(r.module, "", r.dir);
  for (auto& [mod, ver] : BuildList(ctxt, st, main))
    consider(mod, ver, ModuleDir(ctxt, main, {mod, ver}));
  if (with_go.size() > 1) {
    // Sorted by module path so that the message does not depend on the order of the roots.
    std::sort(with_go.begin(), with_go.end(),
              [](const Cand& a, const Cand& b) { return a.mod < b.mod; });
    std::string msg = "ambiguous import: found package " + std::string(p) + " in multiple modules:";
    for (auto& c : with_go)
      msg += "\n\t" + c.mod + (c.version.empty() ? "" : " " + c.version) + " (" + c.dir + ")";
    return errors::Error(msg);
  }
  if (with_go.size() == 1) return ModResolution{with_go[0].dir, with_go[0].mod};
  // The longest module path wins here as the most specific one.
  if (!without_go.empty()) {
    auto longest =
        std::max_element(without_go.begin(), without_go.end(),
                         [](const Cand& a, const Cand& b) { return a.mod.size() < b.mod.size(); });
    return ModResolution{longest->dir, longest->mod};
  }
  // Comes last because it may start the go command, whereas the steps above only read files.
  if (ctxt.AllowGoList) {
    ListModules(ctxt, st, main);
    std::string best_mod, best_dir;
    for (auto& [mod, dir] : st.listed_dirs) {
      // Only a longer module path than the best so far is tried, and it replaces the best only if
      // its directory exists, so a shorter module can still win over a longer one that lacks the
      // package.
      if (mod.size() <= best_mod.size() || !Under(p, mod, &rest)) continue;
      std::string d = JoinRest(dir, rest);
      if (sys::IsDir(d)) {
        best_mod = mod;
        best_dir = d;
      }
    }
    if (!best_dir.empty()) return ModResolution{best_dir, best_mod};
  }
  return errors::Error("no required module provides package " + std::string(p));
}

// On false neither import_path nor module has been written.
bool ModuleImportPathOfDir(const Context& ctxt, ModuleState& st, const std::string& dir,
                           std::string* import_path, std::string* module) {
  std::string rel;
  // In the module cache: <cache>/<escaped module>@<version>/<rest>.
  std::string cache = ModCacheDir(ctxt);
  // The cache/ subtree holds downloads, not unpacked modules, so it is left to the go.mod search
  // below.
  if (!cache.empty() && sys::HasSubdir(cache, dir, &rel) && rel.compare(0, 6, "cache/") != 0) {
    size_t at = rel.find('@');
    if (at != std::string::npos) {
      size_t slash = rel.find('/', at);
      std::string mod;
      if (UnescapeModulePath(rel.substr(0, at), &mod)) {
        *module = mod;
        *import_path = slash == std::string::npos ? mod : mod + rel.substr(slash);
        return true;
      }
    }
  }
  std::string root = FindModRoot(st, dir);
  if (root.empty()) return false;
  auto it = st.module_paths.find(root);
  if (it == st.module_paths.end()) {
    auto text = sys::ReadFile(path::Join(root, "go.mod"));
    std::string mp;
    if (text.ok()) {
      auto mf = ParseModFile("go.mod", *text);
      if (mf.ok()) mp = mf->module;
    }
    // An unreadable or invalid go.mod is stored as an empty path, so it is not parsed again and
    // later calls return false at once.
    it = st.module_paths.emplace(root, mp).first;
  }
  if (it->second.empty()) return false;
  if (path::Clean(dir) == root)
    rel.clear();
  else if (!sys::HasSubdir(root, dir, &rel))
    return false;
  // A directory under the module's vendor/ holds a vendored package.
  if (rel == "vendor") return false;
  // The 7 is the length of "vendor/": vendor/example.com/x becomes example.com/x. The module is
  // left empty, as the directory alone does not tell where the module path ends.
  if (rel.compare(0, 7, "vendor/") == 0) {
    *import_path = rel.substr(7);
    module->clear();
    return true;
  }
  *module = it->second;
  *import_path = rel.empty() ? it->second : it->second + "/" + rel;
  return true;
}

}  // namespace build
