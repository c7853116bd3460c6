// The conversions of checked packages: all of them into a new universe,
// or one into a given universe.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parser/convert.h"
#include "parser/internal.h"
#include "platform/fmt/fmt.h"

namespace parser {
namespace {

// Whether t is the entry of the type name declared in pkgPath (a generic
// type's entry carries its type parameters after the name).
bool declares(const types::Type* t, std::string_view pkgPath, std::string_view name) {
  std::string_view n = t->Name.Name;
  return t->Name.Package == pkgPath && n.starts_with(name) &&
         (n.size() == name.size() || n[name.size()] == '[');
}

}  // namespace

errors::Result<types::Universe> Builder::FindTypes() {
  std::vector<importPathString> paths;
  paths.reserve(parsed.size());
  for (const auto& [p, files] : parsed) paths.push_back(p);
  std::sort(paths.begin(), paths.end());
  if (std::optional<types::Universe> u = takeConverted(paths)) return std::move(*u);
  types::Universe u;
  converter c(this, &u, expectedKeys());
  for (const auto& p : paths)
    if (auto err = c.convertPackage(p)) return err;
  fillCommentLines(std::move(c.pending));
  return u;
}

// The universe converted behind the loader, when it holds what converting
// paths in turn would make: every package to convert, and nothing the
// conversion in turn would trace, warn of or fail on.
std::optional<types::Universe> Builder::takeConverted(const std::vector<importPathString>& paths) {
  if (!behind_) return std::nullopt;
  behindTaken_ = true;
  std::unique_ptr<pipeline> p = std::move(behind_);
  // Traces turned on since the packages were handed over are written by
  // the conversion in turn.
  if (!p->Finish() || conversionTraced()) return std::nullopt;
  std::set<importPathString> wanted;
  for (const auto& path : paths) {
    auto tc = typeCheckedPackages.find(path);
    if (tc == typeCheckedPackages.end() || !tc->second) return std::nullopt;  // an error
    if (auto ur = userRequested.find(path); ur != userRequested.end() && ur->second)
      wanted.insert(path);
  }
  if (wanted != p->Converted()) return std::nullopt;
  convertedBehind_ = true;
  fillCommentLines(std::move(p->Pending()));
  return std::optional<types::Universe>(std::move(p->Universe()));
}

// A conversion makes a few keys for each object of the packages it
// converts (their types' parts, the methods' signatures).
size_t Builder::expectedKeys() const {
  constexpr size_t kPerObject = 4;
  size_t objects = 0;
  for (const auto& [p, pkg] : typeCheckedPackages) {
    auto it = userRequested.find(p);
    if (pkg && it != userRequested.end() && it->second) objects += pkg->scope()->Len();
  }
  return kPerObject * objects;
}

std::vector<std::string> Builder::FindPackages() const {
  std::vector<std::string> out;
  for (const auto& [p, pkg] : typeCheckedPackages) {
    auto it = userRequested.find(p);
    if (it != userRequested.end() && it->second) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The comment lines of what was made are read also when the conversion
// fails, since the caller's universe keeps it.
errors::Error Builder::convertInto(const importPathString& pkgPath, types::Universe* u) {
  converter c(this, u, 0);
  errors::Error err = c.convertPackage(pkgPath);
  fillCommentLines(std::move(c.pending));
  return err;
}

errors::Error Builder::AddDirTo(const std::string& dir, types::Universe* u) {
  if (auto err = importPackage(dir, true).error()) return err;
  // A key made by AddFileForTest has no located record; it is its own path.
  const build::Package* p = buildPackage(dir);
  return convertInto(p ? canonicalizeImportPath(p->ImportPath) : dir, u);
}

errors::Result<types::Package*> Builder::AddDirectoryTo(const std::string& dir,
                                                         types::Universe* u) {
  if (auto err = importPackage(dir, true).error()) return err;
  const build::Package* p = buildPackage(dir);
  importPathString pkgPath = p ? canonicalizeImportPath(p->ImportPath) : dir;
  if (auto err = convertInto(pkgPath, u)) return err;
  return u->Package(pkgPath);
}

Builder::checkedPackage Builder::checkedFor(const importPathString& pkgPath,
                                            gotypes::Package* pkg) const {
  checkedPackage c;
  c.path = pkgPath;
  c.pkg = pkg;
  if (auto abs = absPaths.find(pkgPath); abs != absPaths.end()) c.sourcePath = abs->second;
  if (auto files = parsed.find(pkgPath); files != parsed.end()) {
    for (const parsedFile& f : files->second) {
      std::string_view name = f.name;
      if (name.substr(name.rfind('/') + 1) != "doc.go") continue;
      c.hasDocFile = true;
      c.comments.clear();
      for (const ast::CommentGroup* g : f.file->Comments) {
        auto lines = splitLines(g->Text());
        c.comments.insert(c.comments.end(), lines.begin(), lines.end());
      }
      if (f.file->Doc) {
        c.hasDoc = true;
        c.docComments = splitLines(f.file->Doc->Text());
      }
    }
  }
  if (auto g = importGraph.find(pkgPath); g != importGraph.end())
    c.imports.assign(g->second.begin(), g->second.end());  // a std::set: sorted
  return c;
}

errors::Error Builder::converter::convertPackage(const importPathString& pkgPath) {
  logFindTypesIn(pkgPath);
  auto tc = b->typeCheckedPackages.find(pkgPath);
  if (tc == b->typeCheckedPackages.end() || !tc->second)
    return fmt::Errorf("findTypesIn(%s): package is not known", pkgPath);
  auto ur = b->userRequested.find(pkgPath);
  if (ur == b->userRequested.end() || !ur->second) {
    logNotUserRequested(pkgPath);
    return errors::Error();
  }
  return convertChecked(b->checkedFor(pkgPath, tc->second.get()));
}

errors::Error Builder::converter::convertChecked(const checkedPackage& c) {
  types::Package* out = u->Package(c.path);
  out->Name = c.pkg->Name();
  out->Path = c.pkg->Path();
  out->SourcePath = c.sourcePath;
  if (c.hasDocFile) out->Comments = c.comments;
  if (c.hasDoc) out->DocComments = c.docComments;
  err = errors::Error();
  const gotypes::Scope* scope = c.pkg->scope();
  for (std::string_view name : scope->Names()) {
    gotypes::Object* obj = scope->Lookup(name);
    if (!obj) continue;
    if (auto* tn = obj->As<gotypes::TypeName>()) {
      types::Type* t = walk(nullptr, tn->type);
      // An alias names another type's entry (maybe a shared predeclared
      // one): its own comment lines must not overwrite that entry's. Nor
      // may a declaration the checker could not resolve.
      if (!tn->isAlias && declares(t, c.path, name)) pending.push_back({t, kOwnLines, obj->pos});
    } else if (auto* fn = obj->As<gotypes::Func>()) {
      if (fn->sig() && fn->sig()->recv) continue;
      pending.push_back({addFunction(fn), kOwnLines, obj->pos});
    } else if (auto* v = obj->As<gotypes::Var>()) {
      if (!v->isField) addVariable(v);
    }
    if (err) return fmt::Errorf("findTypesIn(%s): %v", c.path, err);
  }
  for (const std::string& p : c.imports) u->AddImports(c.path, {p});
  return errors::Error();
}

}  // namespace parser
