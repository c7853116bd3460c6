// The default build context and the rules that select files.
#include <algorithm>
#include <map>
#include <string>

#include "platform/go/build/build.h"
#include "platform/go/build/constraint.h"
#include "platform/go/build/modules.h"
#include "platform/go/build/read.h"
#include "platform/go/build/sys.h"
#include "platform/path/path.h"

#ifndef TF_GOROOT
#define TF_GOROOT ""
#endif

namespace build {
namespace {

#if defined(__linux__)
constexpr const char* kHostOS = "linux";
#elif defined(__APPLE__)
constexpr const char* kHostOS = "darwin";
#elif defined(__FreeBSD__)
constexpr const char* kHostOS = "freebsd";
#else
// Other systems count as linux, both for the default GOOS and for the native-target test behind
// the cgo default.
constexpr const char* kHostOS = "linux";
#endif

#if defined(__x86_64__)
constexpr const char* kHostArch = "amd64";
#elif defined(__aarch64__)
constexpr const char* kHostArch = "arm64";
#elif defined(__i386__)
constexpr const char* kHostArch = "386";
#elif defined(__arm__)
constexpr const char* kHostArch = "arm";
#elif defined(__riscv)
constexpr const char* kHostArch = "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
constexpr const char* kHostArch = "ppc64le";
#elif defined(__s390x__)
constexpr const char* kHostArch = "s390x";
#else
constexpr const char* kHostArch = "amd64";
#endif

// A variable that reads as empty gets the default, just like a missing one.
std::string EnvOr(const char* name, std::string def) {
  std::string v = sys::Getenv(name);
  return v.empty() ? def : v;
}

}  // namespace

std::string FindGoroot(std::string_view goroot_env, std::string_view fixed,
                       std::string_view search_path) {
  // The given root is not checked for existence, so a wrong value is returned as it is.
  if (!goroot_env.empty()) return path::Clean(goroot_env);
  if (!fixed.empty() && sys::IsDir(std::string(fixed))) return path::Clean(fixed);
  size_t i = 0;
  // With <= the entry after a final ':' is visited too. Empty entries stand for the current
  // directory.
  while (i <= search_path.size()) {
    size_t j = search_path.find(':', i);
    if (j == std::string_view::npos) j = search_path.size();
    std::string_view dir = search_path.substr(i, j - i);
    i = j + 1;
    std::string go = path::Join(dir.empty() ? "." : dir, "go");
    if (!sys::IsFile(go)) continue;
    // Links are resolved before going up two levels. If /usr/bin/go links to /usr/lib/go/bin/go,
    // the result is /usr/lib/go; without resolving it would be /usr.
    std::string real = sys::EvalSymlinks(go);
    if (!real.empty()) return path::Dir(path::Dir(real));
  }
  return "";
}

namespace {

// Default() consults this list when CGO_ENABLED is neither "1" nor "0".
bool CgoSupported(std::string_view goos, std::string_view goarch) {
  static constexpr std::string_view kCgo[] = {
      "aix/ppc64",     "android/386",    "android/amd64",   "android/arm",   "android/arm64",
      "darwin/amd64",  "darwin/arm64",   "dragonfly/amd64", "freebsd/386",   "freebsd/amd64",
      "freebsd/arm",   "freebsd/arm64",  "illumos/amd64",   "ios/amd64",     "ios/arm64",
      "linux/386",     "linux/amd64",    "linux/arm",       "linux/arm64",   "linux/loong64",
      "linux/mips",    "linux/mips64",   "linux/mips64le",  "linux/mipsle",  "linux/ppc64le",
      "linux/riscv64", "linux/s390x",    "linux/sparc64",   "netbsd/386",    "netbsd/amd64",
      "netbsd/arm",    "netbsd/arm64",   "openbsd/386",     "openbsd/amd64", "openbsd/arm",
      "openbsd/arm64", "openbsd/mips64", "solaris/amd64",   "windows/386",   "windows/amd64",
      "windows/arm64"};
  std::string key = std::string(goos) + "/" + std::string(goarch);
  return std::find(std::begin(kCgo), std::end(kCgo), key) != std::end(kCgo);
}

// goexperiment.* tags: the register ABI where the architecture has it,
// adjusted by GOEXPERIMENT ("x", "nox", "none").
std::vector<std::string> ToolTagsFor(const std::string& goarch, const std::string& goexp) {
  // On these architectures both register ABI experiments are put back after GOEXPERIMENT is read,
  // so "none" or "noregabi" cannot remove them. On riscv64 they are merely on by default and can
  // be switched off.
  bool regabi_always =
      goarch == "amd64" || goarch == "arm64" || goarch == "ppc64le" || goarch == "ppc64";
  bool regabi_supported = regabi_always || goarch == "riscv64";
  std::vector<std::string> on;
  if (regabi_supported) on = {"regabiwrappers", "regabiargs"};
  size_t i = 0;
  while (i <= goexp.size() && !goexp.empty()) {
    size_t j = goexp.find(',', i);
    if (j == std::string::npos) j = goexp.size();
    std::string f = goexp.substr(i, j - i);
    i = j + 1;
    if (f.empty()) continue;
    // Drops what has been collected so far, defaults included; entries after "none" can add to the
    // list again.
    if (f == "none") {
      on.clear();
      continue;
    }
    bool val = true;
    // Any name that begins with "no" is read as a negation, so "nounified" switches off "unified".
    if (f.compare(0, 2, "no") == 0) {
      f = f.substr(2);
      val = false;
    }
    std::vector<std::string> names = {f};
    // "regabi" is shorthand for two experiments, so both are switched together.
    if (f == "regabi") names = {"regabiwrappers", "regabiargs"};
    for (auto& n : names) {
      auto it = std::find(on.begin(), on.end(), n);
      if (val && it == on.end()) on.push_back(n);
      if (!val && it != on.end()) on.erase(it);
    }
  }
  auto drop = [&](const char* n) { on.erase(std::remove(on.begin(), on.end(), n), on.end()); };
  if (regabi_always) {
    for (const char* n : {"regabiwrappers", "regabiargs"})
      if (std::find(on.begin(), on.end(), n) == on.end()) on.push_back(n);
  }
  // Asking for the register ABI on an architecture without it has no effect.
  if (!regabi_supported) {
    drop("regabiwrappers");
    drop("regabiargs");
  }
  // Listed in the toolchain's own order of experiments.
  static const char* kOrder[] = {"fieldtrack",   "preemptibleloops", "staticlockranking",
                                 "boringcrypto", "unified",          "regabiwrappers",
                                 "regabiargs",   "heapminimum512kib"};
  // Names in kOrder come first, in that order, and the others follow in the order they were added.
  // For riscv64 with "noregabiargs,fieldtrack" the result is goexperiment.fieldtrack,
  // goexperiment.regabiwrappers.
  std::vector<std::string> tags;
  for (const char* n : kOrder)
    if (std::find(on.begin(), on.end(), n) != on.end())
      tags.push_back(std::string("goexperiment.") + n);
  for (auto& n : on)
    if (std::find(std::begin(kOrder), std::end(kOrder), n) == std::end(kOrder))
      tags.push_back("goexperiment." + n);
  return tags;
}

// The go command's settings file: $GOENV, else the "go/env" file in the
// user's configuration directory; "off" or a missing file gives none.
std::map<std::string, std::string> GoEnvFile() {
  std::string file = sys::Getenv("GOENV");
  if (file == "off") return {};
  if (file.empty()) {
    std::string config = sys::Getenv("XDG_CONFIG_HOME");
    if (config.empty()) {
      std::string home = sys::Getenv("HOME");
      if (home.empty()) return {};
      config = path::Join(home, ".config");
    }
    file = path::Join({config, "go", "env"});
  }
  auto text = sys::ReadFile(file);
  // A file that cannot be read counts as having no settings, so Default() still succeeds.
  if (!text.ok()) return {};
  return ParseGoEnv(*text);
}

// Reads the leading digits and stops at the first other character: "21.3" gives 21. No digits, or
// more than four, give 0, which the caller takes as unknown. The limit also prevents overflow and
// keeps the tag list in ReleaseTagsOf below 10000 entries.
int ParseMinor(std::string_view s) {
  int n = 0, digits = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    if (++digits > 4) return 0;
    n = n * 10 + (c - '0');
  }
  return digits ? n : 0;
}

}  // namespace

std::map<std::string, std::string> ParseGoEnv(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == text.npos ? std::string_view() : text.substr(nl + 1);
    // Splits at the first '=', so "GOFLAGS=-mod=mod" keeps "-mod=mod" as its value. Lines without
    // '=' or without a name are skipped.
    size_t eq = line.find('=');
    if (eq == line.npos || eq == 0) continue;
    std::string_view key = line.substr(0, eq), val = line.substr(eq + 1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    while (!val.empty() && (val.back() == '\r')) val.remove_suffix(1);
    // When a name occurs twice, the later line wins.
    out[std::string(key)] = std::string(val);
  }
  return out;
}

std::vector<std::string> ReleaseTagsOf(std::string_view goroot) {
  int n = 0;
  auto v = sys::ReadFile(path::Join(goroot, "VERSION"));
  // Skips the four characters of "go1.", so "go1.21.3" yields 21 and the tags go1.1 to go1.21. Any
  // other start leaves n at 0 and leads to the fallback below.
  if (v.ok() && v->compare(0, 4, "go1.") == 0) n = ParseMinor(std::string_view(*v).substr(4));
  if (n == 0) {
    // A development tree: the version constant of internal/goversion.
    auto g = sys::ReadFile(path::Join({goroot, "src", "internal", "goversion", "goversion.go"}));
    if (g.ok()) {
      size_t k = g->find("const Version = ");
      // 16 is the length of "const Version = ", so parsing starts at the number itself.
      if (k != std::string::npos) n = ParseMinor(std::string_view(*g).substr(k + 16));
    }
  }
  std::vector<std::string> tags;
  for (int i = 1; i <= n; ++i) tags.push_back("go1." + std::to_string(i));
  return tags;
}

// A newly built context gets its own ModuleState; the defaulted copy operations below copy the
// pointer and so share it. make_shared needs the complete type, which build.h only declares.
Context::Context() : modules_(std::make_shared<ModuleState>()) {}
Context::Context(const Context&) = default;
Context& Context::operator=(const Context&) = default;
Context::~Context() = default;

Context Default() {
  Context c;
  c.GOARCH = EnvOr("GOARCH", kHostArch);
  c.GOOS = EnvOr("GOOS", kHostOS);
  c.GOROOT = FindGoroot(sys::Getenv("GOROOT"), TF_GOROOT, sys::Getenv("PATH"));
  std::string home = sys::Getenv("HOME");
  std::string def_gopath;
  if (!home.empty()) {
    def_gopath = path::Join(home, "go");
    // A Go root at $HOME/go must not double as the default workspace, so GOPATH then stays empty
    // unless the environment sets it.
    if (path::Clean(def_gopath) == c.GOROOT) def_gopath.clear();
  }
  c.GOPATH = EnvOr("GOPATH", def_gopath);
  c.Compiler = "gc";
  c.ToolTags = ToolTagsFor(c.GOARCH, sys::Getenv("GOEXPERIMENT"));
  if (!c.GOROOT.empty()) c.ReleaseTags = ReleaseTagsOf(c.GOROOT);
  std::string cgo = sys::Getenv("CGO_ENABLED");
  // An explicit "1" or "0" decides. Otherwise cgo is on just for a native build on a listed
  // platform, so targeting windows from a linux host leaves it off.
  if (cgo == "1")
    c.CgoEnabled = true;
  else if (cgo == "0")
    c.CgoEnabled = false;
  else
    c.CgoEnabled = c.GOOS == kHostOS && c.GOARCH == kHostArch && CgoSupported(c.GOOS, c.GOARCH);
  // The module settings may also come from the go command's settings file
  // ("go env -w"); the environment wins.
  auto settings = GoEnvFile();
  // An empty environment value falls through to the settings file. GOOS, GOARCH and GOPATH above
  // do not use this helper and so ignore that file.
  auto module_setting = [&](const char* name) {
    std::string v = sys::Getenv(name);
    if (!v.empty()) return v;
    auto it = settings.find(name);
    return it == settings.end() ? std::string() : it->second;
  };
  c.GO111MODULE = module_setting("GO111MODULE");
  c.GOMODCACHE = module_setting("GOMODCACHE");
  c.GOFLAGS = module_setting("GOFLAGS");
  c.GOWORK = module_setting("GOWORK");
  return c;
}

bool IsLocalImport(std::string_view p) {
  // The slash matters: a name such as "..x" or ".x" is not local.
  return p == "." || p == ".." || p.substr(0, 2) == "./" || p.substr(0, 3) == "../";
}

std::vector<std::string> Context::Gopath() const {
  std::vector<std::string> all;
  size_t i = 0;
  while (i <= GOPATH.size()) {
    size_t j = GOPATH.find(':', i);
    if (j == std::string::npos) j = GOPATH.size();
    std::string p = GOPATH.substr(i, j - i);
    i = j + 1;
    // Empty entries, the Go root itself and unexpanded "~" are not workspaces.
    if (p.empty() || p == GOROOT || p[0] == '~') continue;
    all.push_back(std::move(p));
  }
  return all;
}

// Tests the target and its related systems first, then the three tag lists. It reads the current
// fields, so later changes to the context apply at once.
bool Context::MatchTag(std::string_view name) const {
  if (CgoEnabled && name == "cgo") return true;
  if (name == GOOS || name == GOARCH || name == Compiler) return true;
  // These three relations hold in one direction: android satisfies "linux", but linux does not
  // satisfy "android".
  if (GOOS == "android" && name == "linux") return true;
  if (GOOS == "illumos" && name == "solaris") return true;
  if (GOOS == "ios" && name == "darwin") return true;
  if (name == "unix" && IsUnixOS(GOOS)) return true;
  // Must come before the list search, which compares whole names and would otherwise miss the
  // experiment's entry in ToolTags.
  if (name == "boringcrypto") name = "goexperiment.boringcrypto";
  for (auto* list : {&BuildTags, &ToolTags, &ReleaseTags})
    for (auto& t : *list)
      if (t == name) return true;
  return false;
}

// Judges the name by the parts between underscores, up to the first dot. "x_linux_arm64.go"
// becomes "", "linux", "arm64"; on linux/amd64 the system matches but the architecture does not,
// so the file is refused. Without an underscore there is no suffix, which is why "windows.go" is
// accepted anywhere.
bool Context::GoodOSArchFile(std::string_view name) const {
  name = name.substr(0, name.find('.'));
  size_t u = name.find('_');
  if (u == std::string_view::npos) return true;
  name.remove_prefix(u);  // everything before the first '_' is the file's own name
  std::vector<std::string_view> l;
  for (size_t i = 0;;) {
    size_t j = name.find('_', i);
    l.push_back(name.substr(i, j == name.npos ? name.npos : j - i));
    if (j == name.npos) break;
    i = j + 1;
  }
  // Dropping "test" lets "x_windows_test.go" be judged by "windows".
  if (!l.empty() && l.back() == "test") l.pop_back();
  size_t n = l.size();
  // The pair counts only as system then architecture. For "x_amd64_linux.go" the next check looks
  // at "linux" alone.
  if (n >= 2 && IsKnownOS(l[n - 2]) && IsKnownArch(l[n - 1]))
    return MatchTag(l[n - 1]) && MatchTag(l[n - 2]);
  if (n >= 1 && (IsKnownOS(l[n - 1]) || IsKnownArch(l[n - 1]))) return MatchTag(l[n - 1]);
  return true;
}

errors::Result<bool> Context::ShouldBuild(std::string_view content) const {
  auto h = ParseFileHeader(content);
  if (!h.ok()) return h.error();
  TagFunc ok = [this](std::string_view t) { return MatchTag(t); };
  // A //go:build line decides alone, and +build lines beside it are not evaluated.
  if (!h->go_build.empty()) {
    std::string_view expr;
    // The result can be ignored: ParseFileHeader stored this line after the same test of the
    // marker and the space behind it.
    SplitGoBuild(h->go_build, &expr);
    auto r = EvalGoBuildExpr(expr, ok);
    if (!r.ok()) return errors::Error("parsing //go:build line: " + r.error().Message());
    return *r;
  }
  // Separate +build lines are ANDed, so one false line settles the answer; a file with none is
  // built.
  bool build = true;
  std::string_view p = h->plus_build_region;
  while (!p.empty()) {
    size_t nl = p.find('\n');
    std::string_view line = p.substr(0, nl);
    p = nl == p.npos ? std::string_view() : p.substr(nl + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r'))
      line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    // A quick filter; SplitPlusBuild makes the exact decision, as "+build" may also occur in the
    // middle of an ordinary comment.
    if (line.substr(0, 2) != "//" || line.find("+build") == line.npos) continue;
    std::string_view text;
    if (!SplitPlusBuild(line, &text)) continue;
    if (!EvalPlusBuildExpr(text, ok)) build = false;
  }
  return build;
}

// The name is checked first, so the file is opened only if its name qualifies.
errors::Result<bool> Context::MatchFile(std::string_view dir, std::string_view name) const {
  if (name.empty() || name[0] == '_' || name[0] == '.') return false;
  if (!UseAllFiles && !GoodOSArchFile(name)) return false;
  if (name.size() < 3 || name.substr(name.size() - 3) != ".go") return false;
  GoInfo info;
  // Runs before the UseAllFiles test, so a read error is reported even when constraints are
  // ignored.
  if (auto err = ReadGoInfo(path::Join(dir, name), &info)) return err;
  if (UseAllFiles) return true;
  auto ok = ShouldBuild(info.header);
  // The file name is added because ShouldBuild sees text alone and cannot say where it came from.
  if (!ok.ok()) return errors::Error(std::string(name) + ": " + ok.error().Message());
  return *ok;
}

}  // namespace build
