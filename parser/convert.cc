// Conversion of checked packages into the type universe.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "parser/gotypes.h"
#include "parser/internal.h"
#include "parser/parse.h"
#include "platform/fmt/fmt.h"
#include "platform/path/path.h"

namespace parser {
namespace {

// The universe name of a checked type: a named type under its package's
// path (taken from the object, so that a path holding dots, spaces or
// brackets cannot mislead the split), every other type by its printed form.
types::Name nameOf(gotypes::Type* t, std::string printed) {
  if (auto* n = t->As<gotypes::Named>()) {
    if (n->obj && n->obj->pkg) {
      const std::string& p = n->obj->pkg->Path();
      if (printed.size() > p.size() && printed.compare(0, p.size(), p) == 0 &&
          printed[p.size()] == '.')
        return types::Name{p, printed.substr(p.size() + 1), ""};
    }
    if (!n->obj || !n->obj->pkg) return types::Name{"", std::move(printed), ""};
  }
  if (tcNameIsWhole(printed)) return types::Name{"", std::move(printed), ""};
  return tcNameToName(printed);
}

std::string basicName(const gotypes::Basic* b) {
  if (b->kind == gotypes::BasicKind::Invalid) return "invalid type";
  return std::string(b->name);
}

// Whether t is the entry of the type name declared in pkgPath (a generic
// type's entry carries its type parameters after the name).
bool declares(const types::Type* t, std::string_view pkgPath, std::string_view name) {
  std::string_view n = t->Name.Name;
  return t->Name.Package == pkgPath && n.starts_with(name) &&
         (n.size() == name.size() || n[name.size()] == '[');
}

const char* kindName(gotypes::TypeKind k) {
  switch (k) {
    case gotypes::TypeKind::TypeParam: return "type parameter";
    case gotypes::TypeKind::Tuple: return "tuple";
    case gotypes::TypeKind::Union: return "union";
    default: return "type";
  }
}

// Deepest nesting of pointers, slices and maps keyed by shape; a deeper
// part is keyed by its own object.
constexpr int kMaxShapeDepth = 8;

}  // namespace

// The entries walkType found for the checker's types in one universe, so
// that a type met again costs a lookup instead of being printed and looked
// up by its printed form. The checker makes a fresh object for each written
// pointer, slice or map type; these are keyed by their shape: the kind and
// the keys of their parts. Any other type is keyed by its object. Either key
// fixes the printed form, and so the entry. One open-addressed table holds
// every key with its entry; a shape's own key, used inside the keys of the
// shapes around it, is its slot's number made odd, which no object's
// address is.
struct Builder::convertMemo {
  struct slot {
    uintptr_t kind = 0;  // 0 for a key by object (a free slot has a == 0 too)
    uintptr_t a = 0;     // the object, or the key of the element
    uintptr_t b = 0;     // the key of a map's key
    uint32_t id = 0;     // the number of the key, in order of insertion
  };

  const types::Universe* u;
  std::vector<slot> table;
  std::vector<types::Type*> entries;  // by the number of the key
  // The comment lines to read when the conversion is done.
  std::vector<pendingComment> pending;

  // expected: about how many keys the conversion will make, so that the
  // table need not grow again and again.
  convertMemo(const types::Universe* u, size_t expected) : u(u) {
    size_t n = size_t(1) << 12;
    while (n < 2 * expected && n < (size_t(1) << 20)) n *= 2;
    table.resize(n);
  }

  static size_t hash(uintptr_t kind, uintptr_t a, uintptr_t b) {
    uint64_t h = (kind + 1) * 0x9E3779B97F4A7C15ull;
    h = (h ^ a) * 0x9E3779B97F4A7C15ull;
    h = (h ^ b) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
  }

  // The number of the key, made when new.
  uint32_t idOf(uintptr_t kind, uintptr_t a, uintptr_t b) {
    if (2 * (entries.size() + 1) > table.size()) grow();
    size_t mask = table.size() - 1;
    for (size_t i = hash(kind, a, b) & mask;; i = (i + 1) & mask) {
      slot& sl = table[i];
      if (sl.kind == kind && sl.a == a && sl.b == b && (sl.a || sl.kind)) return sl.id;
      if (!sl.a && !sl.kind) {
        sl = slot{kind, a, b, uint32_t(entries.size())};
        entries.push_back(nullptr);
        return sl.id;
      }
    }
  }

  void grow() {
    std::vector<slot> old(table.size() * 2);
    old.swap(table);
    size_t mask = table.size() - 1;
    for (const slot& sl : old) {
      if (!sl.a && !sl.kind) continue;
      size_t i = hash(sl.kind, sl.a, sl.b) & mask;
      while (table[i].a || table[i].kind) i = (i + 1) & mask;
      table[i] = sl;
    }
  }

  // The key of t inside the key of a shape around it.
  uintptr_t keyOf(gotypes::Type* t, int depth) {
    uint32_t id = 0;
    if (!shapeId(t, depth, &id)) return uintptr_t(t);
    return (uintptr_t(id) << 1) | 1;
  }

  // Whether t is keyed by its shape, and its number then.
  bool shapeId(gotypes::Type* t, int depth, uint32_t* id) {
    if (!t || depth >= kMaxShapeDepth) return false;
    uintptr_t a = 0, b = 0;
    switch (t->kind()) {
      case gotypes::TypeKind::Pointer:
        a = keyOf(t->As<gotypes::Pointer>()->elem, depth + 1);
        break;
      case gotypes::TypeKind::Slice:
        a = keyOf(t->As<gotypes::Slice>()->elem, depth + 1);
        break;
      case gotypes::TypeKind::Map: {
        auto* m = t->As<gotypes::Map>();
        a = keyOf(m->elem, depth + 1);
        b = keyOf(m->key, depth + 1);
        break;
      }
      default: return false;
    }
    *id = idOf(uintptr_t(t->kind()) + 1, a, b);
    return true;
  }

  // Where the entry of t (not null) is kept, until the next key is made.
  types::Type** entryOf(gotypes::Type* t) {
    uint32_t id = 0;
    if (!shapeId(t, 0, &id)) id = idOf(0, uintptr_t(t), 0);
    return &entries[id];
  }
};

// A conversion into one universe: a fresh memo for it while the scope
// lives, and the comment lines of what it made read at its end (also when
// it ends early, since a caller's universe keeps what was made).
struct Builder::conversion {
  Builder* b;
  conversion(Builder* b, const types::Universe* u, size_t expectedKeys = 0) : b(b) {
    b->memo_ = std::make_shared<convertMemo>(u, expectedKeys);
  }
  // Reads the pending comment lines; may throw what reading them threw.
  void finish() {
    if (!b->memo_) return;
    std::vector<pendingComment> pending = std::move(b->memo_->pending);
    b->memo_.reset();
    b->fillCommentLines(std::move(pending));
  }
  ~conversion() {
    try {
      finish();
    } catch (...) {
      b->memo_.reset();  // the lines stay unread: the conversion failed anyway
    }
  }
  conversion(const conversion&) = delete;
  conversion& operator=(const conversion&) = delete;
};

errors::Result<types::Universe> Builder::FindTypes() {
  std::vector<importPathString> paths;
  paths.reserve(parsed.size());
  for (const auto& [p, files] : parsed) paths.push_back(p);
  std::sort(paths.begin(), paths.end());
  types::Universe u;
  conversion c(this, &u, expectedKeys());
  for (const auto& p : paths)
    if (auto err = findTypesIn(p, &u)) return err;
  c.finish();
  return u;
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

errors::Error Builder::AddDirTo(const std::string& dir, types::Universe* u) {
  if (auto err = importPackage(dir, true).error()) return err;
  // A key made by AddFileForTest has no located record; it is its own path.
  const build::Package* p = buildPackage(dir);
  conversion c(this, u);
  errors::Error err = findTypesIn(p ? canonicalizeImportPath(p->ImportPath) : dir, u);
  c.finish();
  return err;
}

errors::Result<types::Package*> Builder::AddDirectoryTo(const std::string& dir,
                                                         types::Universe* u) {
  if (auto err = importPackage(dir, true).error()) return err;
  const build::Package* p = buildPackage(dir);
  importPathString pkgPath = p ? canonicalizeImportPath(p->ImportPath) : dir;
  conversion c(this, u);
  errors::Error err = findTypesIn(pkgPath, u);
  c.finish();
  if (err) return err;
  return u->Package(pkgPath);
}

errors::Error Builder::findTypesIn(const importPathString& pkgPath, types::Universe* u) {
  logFindTypesIn(pkgPath);
  auto tc = typeCheckedPackages.find(pkgPath);
  if (tc == typeCheckedPackages.end() || !tc->second)
    return fmt::Errorf("findTypesIn(%s): package is not known", pkgPath);
  auto ur = userRequested.find(pkgPath);
  if (ur == userRequested.end() || !ur->second) {
    logNotUserRequested(pkgPath);
    return errors::Error();
  }
  gotypes::Package* pkg = tc->second.get();
  types::Package* out = u->Package(pkgPath);
  out->Name = pkg->Name();
  out->Path = pkg->Path();
  out->SourcePath = absPaths.count(pkgPath) ? absPaths[pkgPath] : std::string();
  for (const parsedFile& f : parsed[pkgPath]) {
    std::string_view name = f.name;
    if (name.substr(name.rfind('/') + 1) != "doc.go") continue;
    out->Comments.clear();
    for (const ast::CommentGroup* g : f.file->Comments) {
      auto lines = splitLines(g->Text());
      out->Comments.insert(out->Comments.end(), lines.begin(), lines.end());
    }
    if (f.file->Doc) out->DocComments = splitLines(f.file->Doc->Text());
  }
  convertError_ = errors::Error();
  auto ownLines = [this, u](types::Type* t, token::Pos pos) {
    if (memo_ && memo_->u == u) {
      memo_->pending.push_back({t, kOwnLines, pos});
    } else {
      commentCursor c;
      setCommentLines(t, pos, &c);
    }
  };
  const gotypes::Scope* scope = pkg->scope();
  for (std::string_view name : scope->Names()) {
    gotypes::Object* obj = scope->Lookup(name);
    if (!obj) continue;
    if (auto* tn = obj->As<gotypes::TypeName>()) {
      types::Type* t = walkType(u, nullptr, tn->type);
      // An alias names another type's entry (maybe a shared predeclared
      // one): its own comment lines must not overwrite that entry's. Nor
      // may a declaration the checker could not resolve.
      if (!tn->isAlias && declares(t, pkgPath, name)) ownLines(t, obj->pos);
    } else if (auto* fn = obj->As<gotypes::Func>()) {
      if (fn->sig() && fn->sig()->recv) continue;
      ownLines(addFunction(u, fn), obj->pos);
    } else if (auto* v = obj->As<gotypes::Var>()) {
      if (!v->isField) addVariable(u, v);
    }
    if (convertError_) return fmt::Errorf("findTypesIn(%s): %v", pkgPath, convertError_);
  }
  std::vector<std::string> imports;
  if (auto g = importGraph.find(pkgPath); g != importGraph.end())
    imports.assign(g->second.begin(), g->second.end());  // a std::set: sorted
  for (const std::string& p : imports) u->AddImports(pkgPath, {p});
  return errors::Error();
}

types::Type* Builder::walkType(types::Universe* u, const types::Name* useName,
                               gotypes::Type* t) {
  if (!t) {
    types::Type* out = u->Type(types::Name{"", "invalid type", ""});
    if (out->Kind.empty()) out->Kind = types::Unsupported;
    return out;
  }
  convertMemo* memo = memo_ && memo_->u == u ? memo_.get() : nullptr;
  types::Type** entry = nullptr;
  if (!useName && memo) {
    entry = memo->entryOf(t);
    if (*entry && !(*entry)->Kind.empty()) return *entry;
  }
  if (auto* b = t->As<gotypes::Basic>()) {
    types::Type* out = u->Type(types::Name{"", basicName(b), ""});
    if (out->Kind.empty()) out->Kind = types::Unsupported;
    if (entry) *entry = out;
    return out;
  }
  // Under a given name the printed form is needed only for messages.
  types::Type* out;
  if (useName) {
    out = u->Type(*useName);
  } else if (entry && *entry) {
    out = *entry;
  } else {
    out = u->Type(nameOf(t, gotypes::TypeString(t)));
    if (entry) *entry = out;
  }
  if (!out->Kind.empty()) return out;
  if (typeDepth_ >= kMaxTypeDepth) {
    if (!convertError_)
      convertError_ = fmt::Errorf("types nested more than %d deep at %s", kMaxTypeDepth,
                                  out->String());
    out->Kind = types::Unsupported;
    return out;
  }
  DepthGuardInt guard(&typeDepth_);
  switch (t->kind()) {
    case gotypes::TypeKind::Struct: {
      auto* s = t->As<gotypes::Struct>();
      out->Kind = types::Struct;
      out->Members.reserve(out->Members.size() + s->fields.size());
      commentCursor cursor;
      for (size_t i = 0; i < s->fields.size(); i++) {
        gotypes::Var* f = s->fields[i];
        types::Member m;
        m.Name = std::string(f->name);
        m.Embedded = f->embedded;
        m.Type = walkType(u, nullptr, f->type);
        if (i < s->tags.size()) m.Tags = s->tags[i];
        if (memo) memo->pending.push_back({out, out->Members.size(), f->pos});
        else m.CommentLines = memberCommentLines(f->pos, &cursor);
        out->Members.push_back(std::move(m));
      }
      return out;
    }
    case gotypes::TypeKind::Pointer:
      out->Kind = types::Pointer;
      out->Elem = walkType(u, nullptr, t->As<gotypes::Pointer>()->elem);
      return out;
    case gotypes::TypeKind::Slice:
      out->Kind = types::Slice;
      out->Elem = walkType(u, nullptr, t->As<gotypes::Slice>()->elem);
      return out;
    case gotypes::TypeKind::Array:
      out->Kind = types::Array;
      out->Elem = walkType(u, nullptr, t->As<gotypes::Array>()->elem);
      return out;
    case gotypes::TypeKind::Chan:
      out->Kind = types::Chan;
      out->Elem = walkType(u, nullptr, t->As<gotypes::Chan>()->elem);
      return out;
    case gotypes::TypeKind::Map: {
      auto* m = t->As<gotypes::Map>();
      out->Kind = types::Map;
      out->Elem = walkType(u, nullptr, m->elem);
      out->Key = walkType(u, nullptr, m->key);
      return out;
    }
    case gotypes::TypeKind::Signature:
      out->Kind = types::Func;
      out->Signature = convertSignature(u, t->As<gotypes::Signature>());
      return out;
    case gotypes::TypeKind::Interface: {
      out->Kind = types::Interface;
      for (gotypes::Func* m : gotypes::CompleteMethods(t->As<gotypes::Interface>())) {
        types::Type* mt = convertMethod(u, m);
        out->Methods[std::string(m->name)] = mt;
      }
      return out;
    }
    case gotypes::TypeKind::Named: {
      auto* n = t->As<gotypes::Named>();
      gotypes::Type* under = gotypes::Underlying(t);
      if (under && (under->As<gotypes::Basic>() || under->As<gotypes::Slice>() ||
                    under->As<gotypes::Map>())) {
        out->Kind = types::Alias;
        out->Underlying = walkType(u, nullptr, under);
      } else if (under) {
        walkType(u, &out->Name, under);
      } else {
        out->Kind = types::Unsupported;  // nothing known beneath the name
      }
      if (!out->Methods.empty()) return out;
      for (gotypes::Func* m : n->methods) {
        types::Type* mt = convertMethod(u, m);
        out->Methods[std::string(m->name)] = mt;
      }
      return out;
    }
    default:
      out->Kind = types::Unsupported;
      logUnsupported(out->String(),
                     fmt::Sprintf("%s %s", kindName(t->kind()), gotypes::TypeString(t)));
      return out;
  }
}

// A method's entry carries its own receiver: it is filed under the method's
// printed form with its receiver type ("func (*example/pkg.T) DeepCopy()
// *example/pkg.T"), so that it never shares an entry with a plain function
// type or with another type's method.
types::Type* Builder::convertMethod(types::Universe* u, gotypes::Func* m) {
  gotypes::Signature* s = m->sig();
  if (!s || !s->recv || !s->recv->type) return walkType(u, nullptr, m->type);
  std::string key = "func (" + gotypes::TypeString(s->recv->type) + ") " + std::string(m->name) +
                    gotypes::SignatureString(s);
  types::Type* out = u->Type(types::Name{"", std::move(key), ""});
  if (!out->Kind.empty()) return out;
  if (typeDepth_ >= kMaxTypeDepth) {
    if (!convertError_)
      convertError_ = fmt::Errorf("types nested more than %d deep at method %s", kMaxTypeDepth,
                                  std::string(m->name));
    out->Kind = types::Unsupported;
    return out;
  }
  DepthGuardInt guard(&typeDepth_);
  out->Kind = types::Func;
  out->Signature = convertSignature(u, s);
  return out;
}

types::Signature* Builder::convertSignature(types::Universe* u, gotypes::Signature* s) {
  types::Signature* out = u->NewSignature();
  if (s->params)
    for (gotypes::Var* p : s->params->vars) out->Parameters.push_back(walkType(u, nullptr, p->type));
  if (s->results)
    for (gotypes::Var* r : s->results->vars) out->Results.push_back(walkType(u, nullptr, r->type));
  out->Variadic = s->variadic;
  if (s->recv) out->Receiver = walkType(u, nullptr, s->recv->type);
  return out;
}

types::Type* Builder::addFunction(types::Universe* u, gotypes::Func* f) {
  std::string path = f->pkg ? f->pkg->Path() : std::string();
  types::Type* out = u->Function(types::Name{path, std::string(f->name), ""});
  out->Kind = types::DeclarationOf;
  out->Underlying = walkType(u, nullptr, f->type);
  return out;
}

types::Type* Builder::addVariable(types::Universe* u, gotypes::Var* v) {
  std::string path = v->pkg ? v->pkg->Path() : std::string();
  types::Type* out = u->Variable(types::Name{path, std::string(v->name), ""});
  out->Kind = types::DeclarationOf;
  out->Underlying = walkType(u, nullptr, v->type);
  return out;
}

}  // namespace parser
