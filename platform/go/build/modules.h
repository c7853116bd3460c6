// Module mode: go.mod and go.work files (modfile.cc), the module cache
// layout, vendor/modules.txt, and resolving an import path to a directory
// through them (modules.cc).
#ifndef TWINFORGE_PLATFORM_GO_BUILD_MODULES_H_
#define TWINFORGE_PLATFORM_GO_BUILD_MODULES_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace build {

class Context;

struct ModVersion {
  std::string path;
  std::string version;  // empty for a replacement by a directory
};

struct ModReplace {
  ModVersion old_mod;  // version empty: every version
  ModVersion new_mod;  // version empty: new_mod.path is a directory
};

struct ModFile {
  std::string module;
  std::string go;  // the go directive's version, e.g. "1.19"
  std::vector<ModVersion> require;
  std::vector<ModReplace> replace;
  std::vector<ModVersion> exclude;
  std::vector<std::string> use;  // go.work only: the module directories
};

// Parses a go.mod file; errors read "go.mod:3: ...".
errors::Result<ModFile> ParseModFile(std::string_view filename, std::string_view text);
// Parses a go.work file (go, use, replace directives).
errors::Result<ModFile> ParseWorkFile(std::string_view filename, std::string_view text);

// The module cache's case-encoding: each upper-case letter becomes '!' and
// its lower case.
std::string EscapeModulePath(std::string_view p);
// The inverse; false for text that is not a valid encoding.
bool UnescapeModulePath(std::string_view p, std::string* out);

// Whether version a is older than b (semantic versions, "v" prefix).
bool SemverLess(std::string_view a, std::string_view b);

// The main module (or, in a workspace, the main modules) that packages are
// resolved for. Replacement directories are absolute.
struct MainModule {
  std::string root;  // the go.mod directory, or the go.work directory
  ModFile mod;       // the go.mod; in a workspace the requirements of all
  struct Root {
    std::string dir, module;
  };
  std::vector<Root> roots;  // each main module's directory and path
  bool workspace = false;
  bool vendor = false;                        // packages come from root/vendor
  std::vector<std::string> vendored_modules;  // module paths in vendor/modules.txt
};

// Module-mode caches kept by a Context and its copies. Import calls on
// several threads share them: whoever reads or fills them holds mu.
struct ModuleState {
  std::mutex mu;
  std::map<std::string, std::string> mod_root;               // dir -> go.mod dir ("" none)
  std::map<std::string, std::string> work_root;              // dir -> go.work file ("" none)
  std::map<std::string, std::shared_ptr<MainModule>> mains;  // go.mod dir -> module
  std::map<std::string, std::string> module_paths;           // go.mod dir -> module path
  std::map<std::string, std::map<std::string, std::string>>
      build_lists;                                 // go.mod dir -> path -> version
  std::map<std::string, std::string> real_paths;   // path -> links resolved ("" failed)
  bool listed = false;                             // "go list" has run
  std::map<std::string, std::string> listed_dirs;  // module path -> dir
};

// The directory holding the go.mod that governs dir ("" when none).
std::string FindModRoot(ModuleState& st, const std::string& dir);

// The main module for srcDir, or null when not in module mode.
errors::Result<std::shared_ptr<MainModule>> MainModuleFor(const Context& ctxt, ModuleState& st,
                                                          const std::string& abs_src_dir);

struct ModResolution {
  std::string dir;
  std::string module;
};

// Finds the directory of import path p in module mode: the main module,
// vendor/, or the module cache at the versions selected from the
// requirement graph, with replacements (and, once, "go list -m all" when
// that is allowed and nothing else found it).
errors::Result<ModResolution> ResolveModuleImport(const Context& ctxt, ModuleState& st,
                                                  const MainModule& main, std::string_view p);

// The import path of a directory that lies in a module tree (a go.mod above
// it) or in the module cache; false when neither.
bool ModuleImportPathOfDir(const Context& ctxt, ModuleState& st, const std::string& dir,
                           std::string* import_path, std::string* module);

// The build list of main: every module reachable through requirements (the
// go.mod files of dependencies are read from the module cache), each at the
// highest version required; excluded versions are skipped.
const std::map<std::string, std::string>& BuildList(const Context& ctxt, ModuleState& st,
                                                    const MainModule& main);

// Runs "go list -m all" in the main module once per state, offline, and
// records each module's directory in st.listed_dirs.
void ListModules(const Context& ctxt, ModuleState& st, const MainModule& main);

// GOMODCACHE, else GOPATH[0]/pkg/mod.
std::string ModCacheDir(const Context& ctxt);

}  // namespace build

#endif  // TWINFORGE_PLATFORM_GO_BUILD_MODULES_H_
