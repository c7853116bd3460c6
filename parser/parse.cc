// Locating, parsing and type-checking packages, each once. Every trace of
// the loader is written from this file, so "--vmodule=parse=N" selects them.
#include "parser/parse.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <vector>

#include "jotter/jotter.h"
#include "parser/convert.h"
#include "parser/gotypes.h"
#include "parser/internal.h"
#include "platform/fmt/fmt.h"
#include "platform/go/packages/packages.h"
#include "platform/go/parser/parser.h"
#include "platform/path/path.h"
#include "platform/sync/pool.h"

namespace parser {
namespace {

// An errno's text as Go's os package words it: "no such file or directory".
std::string errnoText(int e) {
  char buf[256];
  std::string t = strerror_r(e, buf, sizeof buf);  // strerror is not safe on workers
  if (!t.empty() && t[0] >= 'A' && t[0] <= 'Z') t[0] = char(t[0] - 'A' + 'a');
  return t;
}

errors::Result<std::string> readFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errors::New(fmt::Sprintf("open %s: %s", name, errnoText(errno)));
  struct stat st;
  std::string out;
  if (fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(size_t(st.st_size) + 1);
  char buf[1 << 16];
  for (;;) {
    // Read straight into the string's spare room when there is some.
    size_t room = out.capacity() - out.size();
    if (room > 1) {
      size_t old = out.size();
      out.resize(out.capacity());
      ssize_t n = read(fd, out.data() + old, room);
      out.resize(old + (n > 0 ? size_t(n) : 0));
      if (n > 0) continue;
      if (n == 0) break;
    } else {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        out.append(buf, size_t(n));
        continue;
      }
      if (n == 0) break;
    }
    if (errno == EINTR) continue;
    int e = errno;
    close(fd);
    return errors::New(fmt::Sprintf("read %s: %s", name, errnoText(e)));
  }
  close(fd);
  return out;
}

errors::Result<std::string> workingDirectory() {
  std::string buf(4096, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return errors::New(fmt::Sprintf("getwd: %s", errnoText(errno)));
    buf.resize(buf.size() * 2);
  }
  buf.resize(strlen(buf.c_str()));
  return buf;
}

// Comments kept and declaration errors reported. Function bodies are
// skipped: the checker ignores them, and the comments inside them are still
// recorded. A skipped body is still scanned and its braces matched, so
// lexical errors and unbalanced bodies fail the parse; only a grammar error
// between balanced braces goes unreported (parsing every body would halve
// the loader's speed).
constexpr unsigned kParseMode = ParseComments | DeclarationErrors | SkipFuncBodies;

}  // namespace

// The line on which each comment group ends, and the file name (after line
// directives) from each group on where it differs from the group before.
namespace {

// The comment index of one name: group by end line, lines mostly dense;
// those a line directive sends far beyond the file's own length go to a
// sparse map. Of two groups ending on one line, the later is kept.
void indexLine(std::vector<const ast::CommentGroup*>* dense,
               std::unordered_map<int64_t, const ast::CommentGroup*>* sparse, int64_t line,
               const ast::CommentGroup* g, int64_t denseLimit) {
  if (line >= 0 && line < int64_t(dense->size())) {
    (*dense)[line] = g;
  } else if (line >= 0 && line <= denseLimit) {
    dense->resize(size_t(line) + 1);
    (*dense)[line] = g;
  } else {
    (*sparse)[line] = g;
  }
}

// The line up to which a file's comment lines are indexed densely.
int64_t denseLimitOf(const ast::File& file) {
  return std::max<int64_t>(1 << 16, 4 * int64_t(file.TokFile ? file.TokFile->LineCount() : 0));
}

// Room for every line of the file at once, rather than growing.
void reserveLines(std::vector<const ast::CommentGroup*>* dense, const ast::File& file) {
  if (dense->empty() && file.TokFile)
    dense->reserve(size_t(std::min<int64_t>(denseLimitOf(file), file.TokFile->LineCount()) + 1));
}

}  // namespace

struct commentEnds {
  std::vector<int64_t> lines;
  std::vector<std::pair<size_t, std::string>> names;
  // When every group ends under one name, the index of that name as this
  // file alone makes it.
  bool indexed = false;
  std::vector<const ast::CommentGroup*> dense;
  std::unordered_map<int64_t, const ast::CommentGroup*> sparse;

  void Index(const ast::File& file) {
    if (names.size() != 1) return;
    indexed = true;
    reserveLines(&dense, file);
    const int64_t limit = denseLimitOf(file);
    for (size_t i = 0; i < lines.size(); i++) indexLine(&dense, &sparse, lines[i], file.Comments[i], limit);
  }

  static commentEnds Of(const token::FileSet& fset, const ast::File& file) {
    commentEnds e;
    e.lines.reserve(file.Comments.size());
    for (const ast::CommentGroup* g : file.Comments) {
      token::Position end = fset.PositionOf(g->End());
      if (e.names.empty() || e.names.back().second != end.Filename)
        e.names.emplace_back(e.lines.size(), std::move(end.Filename));
      e.lines.push_back(end.Line);
    }
    return e;
  }
};

namespace {

// A file's read and parse as addDir does them, on whichever thread.
packages::FileResult loadFile(token::FileSet* fset, const std::string& name) {
  packages::FileResult r;
  auto src = readFile(name);
  if (!src.ok()) {
    r.readError = src.error();
    return r;
  }
  r.parse = ParseFile(fset, name, std::move(src.value()), kParseMode);
  // The comment index's positions, found here rather than on the loader's
  // thread.
  if (r.parse.errors.empty() && r.parse.file) {
    auto ends = std::make_shared<commentEnds>(commentEnds::Of(*fset, *r.parse.file));
    ends->Index(*r.parse.file);
    r.extra = std::move(ends);
  }
  return r;
}

}  // namespace

Builder::Builder() = default;
Builder::~Builder() = default;

std::unique_ptr<Builder> New() {
  std::unique_ptr<Builder> b(new Builder());
  b->context = build::Default();
  if (b->context.GOROOT.empty()) {
    auto out = whichGo();
    if (!out.ok()) {
      jotter::Warningf("Warning: $GOROOT not set, and unable to run `which go` to find it: %v\n",
                       out.error());
    } else {
      b->context.GOROOT = gorootFromWhich(*out);
    }
  }
  b->context.CgoEnabled = false;
  return b;
}

void Builder::AddBuildTags(const std::vector<std::string>& tags) {
  prefetch_.reset();  // what it found holds for the old tags
  context.BuildTags.insert(context.BuildTags.end(), tags.begin(), tags.end());
}

struct Builder::loadSession {
  Builder* b;
  explicit loadSession(Builder* b) : b(b) { b->sessions_++; }
  ~loadSession() {
    if (--b->sessions_ == 0) b->prefetch_.reset();
  }
  loadSession(const loadSession&) = delete;
  loadSession& operator=(const loadSession&) = delete;
};

void Builder::BeginLoads(const std::vector<std::string>& dirs) {
  sessions_++;
  auto cwd = workingDirectory();
  if (!cwd.ok()) return;
  for (const std::string& dir : dirs) {
    if (dir.ends_with("/...") || buildPackage(dir)) continue;
    prefetcher()->Hint(dir, *cwd);
  }
}

void Builder::EndLoads() {
  if (sessions_ > 0 && --sessions_ == 0) prefetch_.reset();
}

packages::Prefetcher* Builder::prefetcher() {
  if (prefetch_) return prefetch_.get();
  auto cwd = workingDirectory();
  if (Workers != 0 && !pool_ && cwd.ok()) pool_ = std::make_unique<gosync::Pool>(Workers);
  packages::Config cfg;
  cfg.context = &context;
  cfg.fset = &fset;
  cfg.load = loadFile;
  cfg.pool = cwd.ok() ? pool_.get() : nullptr;
  cfg.mode = build::ImportComment;
  if (cwd.ok()) cfg.importDir = *cwd;  // every import is looked up from here
  cfg.tests = IncludeTestFiles;
  // What earlier loads located is not walked again, so that adding many
  // directories one after another stays linear in their number.
  auto known = std::make_shared<std::unordered_set<std::string>>();
  known->reserve(buildPackages.size());
  for (const auto& [name, p] : buildPackages) known->insert(name);
  cfg.known = [known](std::string_view path) { return known->count(std::string(path)) > 0; };
  prefetch_ = std::make_unique<packages::Prefetcher>(std::move(cfg));
  return prefetch_.get();
}

const build::Package* Builder::buildPackage(const std::string& name) const {
  auto it = buildPackages.find(name);
  return it == buildPackages.end() ? nullptr : it->second.get();
}

errors::Error Builder::AddDir(const std::string& dir) { return importPackage(dir, true).error(); }

errors::Error Builder::AddDirRecursive(const std::string& dir) {
  loadSession session(this);
  errors::Error rootErr = importPackage(dir, true).error();
  if (rootErr) jotter::Warningf("Ignoring directory %v: %v", dir, rootErr);
  const build::Package* root = buildPackage(dir);
  if (!root) return rootErr;  // nothing was located: there is no tree to walk
  const std::string rootDir = root->Dir;
  const std::string& ip = root->ImportPath;
  // A root outside every workspace is known by a directory name; its
  // children are named as directories too, never as bare import paths. A
  // root inside a vendor directory names its children through that
  // directory (their canonical paths are the same), so that none of them
  // resolves to a package of the same path elsewhere.
  const bool local = build::IsLocalImport(ip);
  const std::string& base = ip;
  // The children are listed first, so that all of them are located and
  // parsed ahead while the first ones are checked.
  std::vector<std::string> children;
  errors::Error walkErr =
      walkDir(rootDir, [&](const std::string& p, const struct stat* info, const errors::Error&) {
        if (!info || !S_ISDIR(info->st_mode)) return errors::Error();
        std::string_view rel = p;
        if (rel.starts_with(rootDir)) rel.remove_prefix(rootDir.size());
        if (rel.empty()) return errors::Error();
        std::string child = path::Join(base, rel);
        if (local && !build::IsLocalImport(child) && !path::IsAbs(child)) child = "./" + child;
        children.push_back(std::move(child));
        return errors::Error();
      });
  if (auto cwd = workingDirectory(); cwd.ok()) {
    packages::Prefetcher* pf = prefetcher();
    for (const std::string& child : children) pf->Hint(child, *cwd);
  }
  for (const std::string& child : children) {
    if (auto err = importPackage(child, true).error())
      jotter::Warningf("Ignoring child directory %v: %v", child, err);
  }
  return walkErr;
}

errors::Error Builder::AddFileForTest(const std::string& pkg, const std::string& path,
                                      std::string src) {
  if (auto err = addFile(pkg, path, std::move(src), true)) return err;
  return typeCheckPackage(pkg).error();
}

errors::Result<gotypes::Package*> Builder::importPackage(const std::string& dir,
                                                         bool userRequested) {
  jotter::V(5).Infof("importPackage %s", dir);
  loadSession session(this);
  if (userRequested && !buildPackage(dir)) {
    // Start the walk through its imports while this thread catches up.
    if (auto cwd = workingDirectory(); cwd.ok()) prefetcher()->Hint(dir, *cwd);
  }
  if (importDepth_ >= kMaxImportDepth)
    return fmt::Errorf("unable to import %q: imports nested more than %d deep", dir,
                       kMaxImportDepth);
  DepthGuardInt guard(&importDepth_);
  importPathString pkgPath = dir;
  if (const build::Package* bp = buildPackage(dir)) {
    pkgPath = canonicalizeImportPath(bp->ImportPath);
    jotter::V(5).Infof("importPackage %s, canonical path is %s", dir, pkgPath);
  }
  bool ignoreError = false;
  if (parsed.find(pkgPath) == parsed.end()) {
    if (auto err = addDir(dir, userRequested)) return err;
    if (const build::Package* bp = buildPackage(dir)) {
      pkgPath = canonicalizeImportPath(bp->ImportPath);
      jotter::V(5).Infof("importPackage %s, canonical path is %s", dir, pkgPath);
    }
    ignoreError = true;
  }
  bool& requested = this->userRequested[pkgPath];
  requested = requested || userRequested;
  auto r = typeCheckPackage(pkgPath);
  if (requested && r.has_value() && r.value()) handOver(pkgPath, r.value());
  if (r.ok()) return r.value();
  if (!r.has_value() || !r.value()) return r.error();
  if (ignoreError) {
    jotter::V(2).Infof("type checking encountered some issues in %q, but ignoring.\n", pkgPath);
    return r.value();
  }
  jotter::V(2).Infof("type checking encountered some errors in %q\n", pkgPath);
  return r.error();
}

errors::Error Builder::addDir(const std::string& dir, bool userRequested) {
  jotter::V(5).Infof("addDir %s", dir);
  auto located = importBuildPackage(dir);
  if (!located.ok()) return located.error();
  std::shared_ptr<const build::Package> p = std::move(located.value());
  importPathString pkgPath = canonicalizeImportPath(p->ImportPath);
  if (pkgPath != dir) jotter::V(5).Infof("addDir %s, canonical path is %s", dir, pkgPath);
  auto [known, fresh] = absPaths.try_emplace(pkgPath, p->Dir);
  if (!fresh && known->second != p->Dir)
    return fmt::Errorf("package %q (%s) previously resolved to %s", pkgPath, p->Dir,
                       known->second);
  std::vector<const std::string*> files;
  for (const auto& f : p->GoFiles) files.push_back(&f);
  if (IncludeTestFiles)
    for (const auto& f : p->TestGoFiles) files.push_back(&f);
  for (const std::string* name : files) {
    if (!name->ends_with(".go")) continue;
    std::string file = path::Join(p->Dir, *name);
    packages::FileResult r = prefetcher()->Take(file);
    if (r.readError) return fmt::Errorf("while loading %q: %v", file, r.readError);
    if (alreadyParsed(pkgPath, file)) {
      jotter::V(5).Infof("addFile %s %s already parsed, skipping", pkgPath, file);
      continue;
    }
    jotter::V(6).Infof("addFile %s %s", pkgPath, file);
    auto* ends = std::any_cast<std::shared_ptr<commentEnds>>(&r.extra);
    if (auto err = recordFile(pkgPath, file, std::move(r.parse), userRequested,
                              ends ? ends->get() : nullptr))
      return fmt::Errorf("while parsing %q: %v", file, err);
  }
  return errors::Error();
}

errors::Result<std::shared_ptr<const build::Package>> Builder::importBuildPackage(
    const std::string& dir) {
  if (auto it = buildPackages.find(dir); it != buildPackages.end()) return it->second;
  auto r = importWithMode(dir, build::ImportComment);
  std::shared_ptr<const build::Package> p;
  if (r.ok()) {
    p = std::make_shared<const build::Package>(std::move(r.value()));
  } else {
    if (!r.error().Is(build::kNoGoError)) return fmt::Errorf("unable to import %q: %v", dir, r.error());
    auto found = importWithMode(dir, build::FindOnly);
    if (!found.ok()) return found.error();
    p = std::make_shared<const build::Package>(std::move(found.value()));
  }
  jotter::V(5).Infof("saving buildPackage %s", dir);
  buildPackages.emplace(dir, p);
  importPathString canonical = canonicalizeImportPath(p->ImportPath);
  if (canonical != dir) {
    if (auto it = buildPackages.find(canonical); it != buildPackages.end()) return it->second;
    jotter::V(5).Infof("saving buildPackage %s", canonical);
    buildPackages.emplace(canonical, p);
  }
  return p;
}

errors::Result<build::Package> Builder::importWithMode(const std::string& dir,
                                                       build::ImportMode mode) {
  auto cwd = workingDirectory();
  if (!cwd.ok()) return fmt::Errorf("unable to get current directory: %v", cwd.error());
  const auto& p = prefetcher()->Import(dir, *cwd, mode);
  if (!p.ok()) return p.error();
  return p.value();
}

bool Builder::alreadyParsed(const importPathString& pkgPath, const std::string& path) const {
  auto it = parsed.find(pkgPath);
  if (it == parsed.end()) return false;
  for (const parsedFile& f : it->second)
    if (f.name == path) return true;
  return false;
}

errors::Error Builder::addFile(const importPathString& pkgPath, const std::string& path,
                               std::string src, bool userRequested) {
  if (alreadyParsed(pkgPath, path)) {
    jotter::V(5).Infof("addFile %s %s already parsed, skipping", pkgPath, path);
    return errors::Error();
  }
  jotter::V(6).Infof("addFile %s %s", pkgPath, path);
  return recordFile(pkgPath, path, ParseFile(&fset, path, std::move(src), kParseMode),
                    userRequested);
}

errors::Error Builder::recordFile(const importPathString& pkgPath, const std::string& path,
                                  ParseResult r, bool userRequested,
                                  commentEnds* ends) {
  if (!r.errors.empty() || !r.file) return r.Err() ? r.Err() : errors::New("no syntax tree");
  bool& requested = this->userRequested[pkgPath];
  requested = requested || userRequested;
  auto& files = parsed[pkgPath];
  files.push_back(parsedFile{path, std::move(r.file)});
  const ast::File* file = files.back().file.get();
  commentEnds computed;
  if (!ends || ends->lines.size() != file->Comments.size()) {
    computed = commentEnds::Of(fset, *file);
    ends = &computed;
  }
  bool done = false;
  if (ends->indexed) {
    // The first file under its name: the index made ahead is the one.
    auto [it, fresh] = endLineToCommentGroup.try_emplace(ends->names[0].second);
    if (fresh) {
      it->second.dense = std::move(ends->dense);
      it->second.sparse = std::move(ends->sparse);
      done = true;
    }
  }
  const int64_t denseLimit = denseLimitOf(*file);
  lineIndex* byLine = nullptr;
  size_t nextName = 0;
  for (size_t i = 0; !done && i < file->Comments.size(); i++) {
    if (nextName < ends->names.size() && ends->names[nextName].first == i) {
      byLine = &endLineToCommentGroup[ends->names[nextName++].second];
      reserveLines(&byLine->dense, *file);
    }
    indexLine(&byLine->dense, &byLine->sparse, ends->lines[i], file->Comments[i], denseLimit);
  }
  auto& imports = importGraph[pkgPath];
  for (const ast::ImportSpec* spec : file->Imports) {
    if (!spec->Path) continue;
    std::string_view p = spec->Path->Value;
    while (!p.empty() && p.front() == '"') p.remove_prefix(1);
    while (!p.empty() && p.back() == '"') p.remove_suffix(1);
    imports.emplace(p);
  }
  return errors::Error();
}

errors::Result<gotypes::Package*> Builder::typeCheckPackage(const importPathString& pkgPath) {
  jotter::V(5).Infof("typeCheckPackage %s", pkgPath);
  if (auto it = typeCheckedPackages.find(pkgPath); it != typeCheckedPackages.end()) {
    if (!it->second) return fmt::Errorf("circular dependency for %q", pkgPath);
    jotter::V(6).Infof("typeCheckPackage %s already done", pkgPath);
    return it->second.get();
  }
  auto pit = parsed.find(pkgPath);
  if (pit == parsed.end()) return fmt::Errorf("No files for pkg %q", pkgPath);
  typeCheckedPackages[pkgPath] = nullptr;  // in progress
  std::vector<ast::File*> files;
  files.reserve(pit->second.size());
  for (parsedFile& f : pit->second) files.push_back(f.file.get());
  gotypes::Config conf;
  conf.IgnoreFuncBodies = true;
  conf.FakeImportC = false;
  conf.importer = [this](const std::string& p) { return importAdapter{this}.Import(p); };
  conf.error = [](const errors::Error& err) { jotter::V(2).Infof("type checker: %v\n", err); };
  auto r = gotypes::Check(conf, pkgPath, &fset, files);
  if (!r.has_value() || !r.value()) {
    typeCheckedPackages.erase(pkgPath);
    return r.error() ? r.error() : fmt::Errorf("type checking %q gave no package", pkgPath);
  }
  auto& slot = typeCheckedPackages[pkgPath];
  slot = std::move(r.value());
  if (pool_) settle(slot.get());
  return errors::Result<gotypes::Package*>(slot.get(), r.error());
}

// A declared type whose underlying type was named by another declared
// type is left pointing at that one until first asked for. Asked here, at
// the end of the check, no later check changes the package's declared
// types: the conversion behind the loader reads them while later packages
// are checked.
void Builder::settle(gotypes::Package* pkg) {
  const gotypes::Scope* scope = pkg->scope();
  for (std::string_view name : scope->Names()) {
    if (auto* tn = scope->Lookup(name)->As<gotypes::TypeName>()) (void)gotypes::Underlying(tn->type);
  }
}

errors::Result<gotypes::Package*> importAdapter::Import(const std::string& path) const {
  return b->importPackage(path, false);
}

void logFindTypesIn(const std::string& pkgPath) { jotter::V(5).Infof("findTypesIn %s", pkgPath); }

void logNotUserRequested(const std::string& pkgPath) {
  jotter::V(5).Infof("findTypesIn %s: package is not user requested", pkgPath);
}

bool conversionTraced() { return jotter::V(5).Enabled(); }

void logUnsupported(const std::string& entry, const std::string& description) {
  jotter::Warningf("Making unsupported type entry %q for: %#v\n", entry, description);
}

}  // namespace parser
