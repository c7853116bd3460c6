// Package build: locates Go packages on disk and lists their files under a
// build context, in the manner of Go's go/build, without a network and
// without a go process per package.
//
//   build::Context ctxt = build::Default();
//   ctxt.CgoEnabled = false;
//   auto p = ctxt.Import("fmt", cwd, build::ImportComment);
//   if (p.ok()) use(p->Dir, p->GoFiles);
//   else if (p.error().Is(build::kNoGoError)) ...
//
// Lookup of an import path: the Go root (and, from inside it, the standard
// library's vendor directories); then, when the source directory lies in a
// module (or a go.work workspace) and GO111MODULE is not "off", module mode;
// else vendor directories above the source directory and each GOPATH entry.
// The standard library's own vendored packages answer last of all.
//
// Module mode reads go.mod (module, go, require, replace, exclude), go.work
// (use, replace), vendor/modules.txt and the module cache (GOMODCACHE, else
// GOPATH[0]/pkg/mod, case-encoded), selects versions over the requirement
// graph from the go.mod files kept in the cache, and honours replacements by
// directories and by other module versions. What it cannot place it asks
// "go list -m all" once, offline. It does not download, verify go.sum,
// check vendor/modules.txt against go.mod, or apply graph pruning.
//
// Unlike go/build: a directory is accepted by absolute path too; a directory
// outside every tree is known by its absolute path (go/build says "."); a
// directory whose only Go files are tests has no buildable Go files; in
// module mode a module's directory without Go files is still found (as in
// GOPATH mode); a file that is not a regular file is an error rather than a
// hang; an import path that is not a clean slash path is refused.
#ifndef TWINFORGE_PLATFORM_GO_BUILD_BUILD_H_
#define TWINFORGE_PLATFORM_GO_BUILD_BUILD_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace build {

// What Import does beyond finding the directory (bit set, as go/build).
using ImportMode = unsigned;
// Stop once the package directory is known; read no file.
inline constexpr ImportMode FindOnly = 1;
// Read import comments ("package x // import "path"") and check they agree.
inline constexpr ImportMode ImportComment = 4;
// Do not search vendor directories.
inline constexpr ImportMode IgnoreVendor = 8;

// Error kinds (errors::Error::Kind) that callers may tell apart.
inline constexpr const char* kNoGoError = "NoGoError";
inline constexpr const char* kMultiplePackageError = "MultiplePackageError";

// A Go package found in a directory. File names are base names, in lexical
// order.
struct Package {
  std::string Dir;            // directory holding the package sources
  std::string Name;           // package name
  std::string ImportComment;  // path in an import comment on the package clause
  std::string ImportPath;     // import path of the package
  std::string Root;           // root of the Go tree holding it (GOROOT or a GOPATH entry)
  std::string Module;         // path of the module holding it, in module mode
  std::string ConflictDir;    // a GOROOT or earlier GOPATH directory shadowing Dir
  bool Goroot = false;        // found in the Go root

  std::vector<std::string> GoFiles;         // buildable .go files, tests and cgo excluded
  std::vector<std::string> CgoFiles;        // buildable .go files that import "C" (cgo on)
  std::vector<std::string> IgnoredGoFiles;  // .go files left out by this build
  std::vector<std::string> InvalidGoFiles;  // .go files with problems found
  std::vector<std::string> TestGoFiles;     // _test.go files of the package itself
  std::vector<std::string> XTestGoFiles;    // _test.go files of the external test package

  std::vector<std::string> Imports;       // sorted imports of GoFiles and CgoFiles
  std::vector<std::string> TestImports;   // sorted imports of TestGoFiles
  std::vector<std::string> XTestImports;  // sorted imports of XTestGoFiles
};

struct ModuleState;  // module-mode caches, shared by copies of a Context

// The settings under which packages are located and files selected.
class Context {
 public:
  std::string GOARCH;  // target architecture
  std::string GOOS;    // target operating system
  std::string GOROOT;  // Go root
  std::string GOPATH;  // workspaces, ":"-separated
  bool CgoEnabled = false;
  bool UseAllFiles = false;  // ignore build constraints and file-name suffixes
  std::string Compiler = "gc";
  std::vector<std::string> BuildTags;    // extra tags that are satisfied
  std::vector<std::string> ToolTags;     // toolchain tags (goexperiment.*)
  std::vector<std::string> ReleaseTags;  // go1.1 .. go1.N

  // Module settings, taken from the environment by Default().
  std::string GO111MODULE;  // "off" disables module mode
  std::string GOMODCACHE;   // module cache; empty: GOPATH[0]/pkg/mod
  std::string GOFLAGS;      // only -mod=... is looked at
  std::string GOWORK;       // "off", a go.work file, or empty: search for one
  bool AllowGoList = true;  // may run "go list" once for what is not found natively

  Context();
  Context(const Context&);
  Context& operator=(const Context&);
  ~Context();

  // Finds the package named by path: an import path, or a directory (".",
  // "./x", "../x" relative to srcDir, or absolute). Vendor directories and
  // modules are looked up from srcDir. On failure the error comes with the
  // partial record; a directory without buildable Go files fails with an
  // error of kind kNoGoError.
  errors::Result<Package> Import(std::string_view path, std::string_view srcDir,
                                 ImportMode mode) const;
  // Import of the package in dir.
  errors::Result<Package> ImportDir(std::string_view dir, ImportMode mode) const;

  // Whether the file name in dir would be part of a package under this
  // context (suffixes and build constraints; the file is read).
  errors::Result<bool> MatchFile(std::string_view dir, std::string_view name) const;
  // Whether the build tag is satisfied.
  bool MatchTag(std::string_view tag) const;
  // Whether the name's _GOOS/_GOARCH suffixes admit it.
  bool GoodOSArchFile(std::string_view name) const;
  // Whether a file whose leading text is content may be built; an error for
  // a malformed or repeated //go:build line.
  errors::Result<bool> ShouldBuild(std::string_view content) const;

  // The GOPATH entries that are searched (empty ones, GOROOT and "~..." skipped).
  std::vector<std::string> Gopath() const;

 private:
  friend struct Importer;
  mutable std::shared_ptr<ModuleState> modules_;
};

// The context of the environment: GOROOT (else the root fixed at build time,
// else found from "go" on the search path), GOPATH (else $HOME/go), GOOS,
// GOARCH, CGO_ENABLED, compiler "gc", release tags from GOROOT/VERSION; the
// module settings from the environment, else from the go env file.
Context Default();

// The Go root as Default finds it: goroot_env when set (cleaned), else
// fixed when that is a directory, else two levels above "go" found on
// search_path (a ":"-separated list) with symbolic links resolved; "" when
// none gives one.
std::string FindGoroot(std::string_view goroot_env, std::string_view fixed,
                       std::string_view search_path);

// The settings of a go env file ("NAME=value" lines).
std::map<std::string, std::string> ParseGoEnv(std::string_view text);

// Whether path is ".", "..", or starts with "./" or "../".
bool IsLocalImport(std::string_view path);

// Release tags go1.1..go1.N for the toolchain in goroot (from its VERSION
// file); empty when it cannot be read.
std::vector<std::string> ReleaseTagsOf(std::string_view goroot);

}  // namespace build

#endif  // TWINFORGE_PLATFORM_GO_BUILD_BUILD_H_
