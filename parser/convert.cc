// Conversion of checked types into the type universe.
#include "parser/convert.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "parser/internal.h"
#include "platform/fmt/fmt.h"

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

// The universe name of t. A declared, non-generic type prints as its
// package's path, a dot and its name; it is named so without printing.
types::Name entryName(gotypes::Type* t) {
  if (auto* n = t->As<gotypes::Named>(); n && n->obj && !n->origin && n->tparams.empty()) {
    const gotypes::Package* pkg = n->obj->pkg;
    return types::Name{pkg ? pkg->Path() : std::string(), std::string(n->obj->name), ""};
  }
  return nameOf(t, gotypes::TypeString(t));
}

std::string basicName(const gotypes::Basic* b) {
  if (b->kind == gotypes::BasicKind::Invalid) return "invalid type";
  return std::string(b->name);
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

size_t hashKey(uintptr_t kind, uintptr_t a, uintptr_t b) {
  uint64_t h = (kind + 1) * 0x9E3779B97F4A7C15ull;
  h = (h ^ a) * 0x9E3779B97F4A7C15ull;
  h = (h ^ b) * 0x9E3779B97F4A7C15ull;
  return size_t(h ^ (h >> 29));
}

// Whether a named type over under is an "Alias" of it.
bool aliasesUnder(const gotypes::Type* under) {
  return under->As<gotypes::Basic>() || under->As<gotypes::Slice>() ||
         under->As<gotypes::Map>();
}

// The kind of the entry of a type literal (not a named or basic type).
const char* literalKind(gotypes::TypeKind k) {
  switch (k) {
    case gotypes::TypeKind::Struct: return types::Struct;
    case gotypes::TypeKind::Pointer: return types::Pointer;
    case gotypes::TypeKind::Slice: return types::Slice;
    case gotypes::TypeKind::Array: return types::Array;
    case gotypes::TypeKind::Chan: return types::Chan;
    case gotypes::TypeKind::Map: return types::Map;
    case gotypes::TypeKind::Signature: return types::Func;
    case gotypes::TypeKind::Interface: return types::Interface;
    default: return types::Unsupported;
  }
}

}  // namespace

Builder::convertMemo::convertMemo(size_t expected) {
  size_t n = size_t(1) << 12;
  while (n < 2 * expected && n < (size_t(1) << 20)) n *= 2;
  table.resize(n);
}

// The number of the key, made when new.
uint32_t Builder::convertMemo::idOf(uintptr_t kind, uintptr_t a, uintptr_t b) {
  if (2 * (entries.size() + 1) > table.size()) grow();
  size_t mask = table.size() - 1;
  for (size_t i = hashKey(kind, a, b) & mask;; i = (i + 1) & mask) {
    slot& sl = table[i];
    if (sl.kind == kind && sl.a == a && sl.b == b && (sl.a || sl.kind)) return sl.id;
    if (!sl.a && !sl.kind) {
      sl = slot{kind, a, b, uint32_t(entries.size())};
      entries.push_back(nullptr);
      return sl.id;
    }
  }
}

void Builder::convertMemo::grow() {
  std::vector<slot> old(table.size() * 2);
  old.swap(table);
  size_t mask = table.size() - 1;
  for (const slot& sl : old) {
    if (!sl.a && !sl.kind) continue;
    size_t i = hashKey(sl.kind, sl.a, sl.b) & mask;
    while (table[i].a || table[i].kind) i = (i + 1) & mask;
    table[i] = sl;
  }
}

// The key of t inside the key of a shape around it.
uintptr_t Builder::convertMemo::keyOf(gotypes::Type* t, int depth) {
  uint32_t id = 0;
  if (!shapeId(t, depth, &id)) return uintptr_t(t);
  return (uintptr_t(id) << 1) | 1;
}

// Whether t is keyed by its shape, and its number then.
bool Builder::convertMemo::shapeId(gotypes::Type* t, int depth, uint32_t* id) {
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

types::Type** Builder::convertMemo::entryOf(gotypes::Type* t) {
  uint32_t id = 0;
  if (!shapeId(t, 0, &id)) id = idOf(0, uintptr_t(t), 0);
  return &entries[id];
}

types::Type* Builder::converter::entry(types::Name&& n, const char* kind, bool* claimed) {
  types::Type* t = u->Type(std::move(n));
  *claimed = t->Kind.empty();
  if (*claimed) t->Kind = kind;
  return t;
}

// Behind the loader, a named type's underlying type is read as its check
// left it: that of a declared, non-generic type, which no later check
// changes.
gotypes::Type* Builder::converter::underlying(gotypes::Named* n) {
  if (!behind) return gotypes::Underlying(n);
  gotypes::Type* under = n->underlying;
  if (n->origin || !n->tparams.empty() || n->resolver || !under ||
      under->kind() == gotypes::TypeKind::Named) {
    gaveUp = true;
    return nullptr;
  }
  return under;
}

// The checker keeps an interface's full method set once asked for it;
// behind the loader, where the checker may be asking at the same time, the
// set is worked out here the same way and not kept.
std::vector<gotypes::Func*> Builder::converter::completeMethods(gotypes::Interface* t) {
  if (!behind) return gotypes::CompleteMethods(t);
  std::vector<gotypes::Interface*> open;
  std::vector<gotypes::Func*> all;
  if (!methodsOf(t, &open, &all)) gaveUp = true;
  return all;
}

// Interfaces embedded more deeply than this are left to the conversion in
// turn.
constexpr size_t kMaxOpenInterfaces = 100;

bool Builder::converter::methodsOf(gotypes::Interface* t, std::vector<gotypes::Interface*>* open,
                                   std::vector<gotypes::Func*>* out) {
  if (open->size() >= kMaxOpenInterfaces ||
      std::find(open->begin(), open->end(), t) != open->end())
    return false;
  open->push_back(t);
  std::vector<gotypes::Func*> all = t->methods;
  for (gotypes::Type* e : t->embeddeds) {
    gotypes::Type* under = e;
    if (auto* n = e->As<gotypes::Named>()) under = underlying(n);
    if (!under || under->kind() == gotypes::TypeKind::TypeParam) return false;
    auto* ei = under->As<gotypes::Interface>();
    if (!ei) continue;
    std::vector<gotypes::Func*> inner;
    if (!methodsOf(ei, open, &inner)) return false;
    for (gotypes::Func* m : inner) {
      bool known = false;
      for (gotypes::Func* f : all) known = known || (f->name == m->name && f->Id() == m->Id());
      if (!known) all.push_back(m);
    }
  }
  std::sort(all.begin(), all.end(),
            [](gotypes::Func* a, gotypes::Func* b) { return a->Id() < b->Id(); });
  open->pop_back();
  *out = std::move(all);
  return true;
}

// A named type takes the kind of what it is made of, unless it is too deep
// to be walked: its underlying type is walked one level further down.
const char* Builder::converter::kindFor(gotypes::Type* t, gotypes::Type* under) const {
  if (depth >= kMaxTypeDepth) return types::Unsupported;
  if (t->kind() != gotypes::TypeKind::Named) return literalKind(t->kind());
  if (!under) return types::Unsupported;
  if (aliasesUnder(under)) return types::Alias;
  if (depth + 1 >= kMaxTypeDepth) return types::Unsupported;
  return literalKind(under->kind());
}

types::Type* Builder::converter::walk(types::Type* self, gotypes::Type* t) {
  bool claimed = false;
  if (!t) return entry(types::Name{"", "invalid type", ""}, types::Unsupported, &claimed);
  types::Type** slot = nullptr;
  if (!self) {
    // An entry kept here was claimed when it was kept, by this walk or
    // another.
    slot = memo.entryOf(t);
    if (*slot) return *slot;
  }
  if (auto* basic = t->As<gotypes::Basic>()) {
    types::Type* out = entry(types::Name{"", basicName(basic), ""}, types::Unsupported, &claimed);
    if (slot) *slot = out;
    return out;
  }
  gotypes::Type* under = nullptr;
  if (auto* n = t->As<gotypes::Named>()) {
    under = underlying(n);
    if (gaveUp) return entry(types::Name{"", "invalid type", ""}, types::Unsupported, &claimed);
  }
  types::Type* out = self;
  if (!self) {
    out = entry(entryName(t), kindFor(t, under), &claimed);
    *slot = out;
    if (!claimed) return out;
  }
  if (depth >= kMaxTypeDepth) {
    if (!err)
      err = fmt::Errorf("types nested more than %d deep at %s", kMaxTypeDepth, out->String());
    return out;
  }
  DepthGuardInt guard(&depth);
  if (auto* n = t->As<gotypes::Named>()) fillNamed(out, n, under);
  else fill(out, t);
  return out;
}

void Builder::converter::fill(types::Type* out, gotypes::Type* t) {
  switch (t->kind()) {
    case gotypes::TypeKind::Struct: {
      auto* s = t->As<gotypes::Struct>();
      out->Members.reserve(out->Members.size() + s->fields.size());
      for (size_t i = 0; i < s->fields.size(); i++) {
        gotypes::Var* f = s->fields[i];
        types::Member m;
        m.Name = std::string(f->name);
        m.Embedded = f->embedded;
        m.Type = walk(nullptr, f->type);
        if (i < s->tags.size()) m.Tags = s->tags[i];
        pending.push_back({out, out->Members.size(), f->pos});
        out->Members.push_back(std::move(m));
      }
      return;
    }
    case gotypes::TypeKind::Pointer:
      out->Elem = walk(nullptr, t->As<gotypes::Pointer>()->elem);
      return;
    case gotypes::TypeKind::Slice:
      out->Elem = walk(nullptr, t->As<gotypes::Slice>()->elem);
      return;
    case gotypes::TypeKind::Array:
      out->Elem = walk(nullptr, t->As<gotypes::Array>()->elem);
      return;
    case gotypes::TypeKind::Chan:
      out->Elem = walk(nullptr, t->As<gotypes::Chan>()->elem);
      return;
    case gotypes::TypeKind::Map: {
      auto* m = t->As<gotypes::Map>();
      out->Elem = walk(nullptr, m->elem);
      out->Key = walk(nullptr, m->key);
      return;
    }
    case gotypes::TypeKind::Signature:
      out->Signature = convertSignature(t->As<gotypes::Signature>());
      return;
    case gotypes::TypeKind::Interface:
      for (gotypes::Func* m : completeMethods(t->As<gotypes::Interface>())) {
        types::Type* mt = convertMethod(m);
        out->Methods[std::string(m->name)] = mt;
      }
      return;
    default:
      // Warnings come in the order of a walk in turn: with other
      // converters, the conversion is given up and done in turn.
      if (behind) {
        gaveUp = true;
        return;
      }
      logUnsupported(out->String(),
                     fmt::Sprintf("%s %s", kindName(t->kind()), gotypes::TypeString(t)));
      return;
  }
}

// Nothing is known beneath a name without an underlying type; its
// methods still are.
void Builder::converter::fillNamed(types::Type* out, gotypes::Named* n, gotypes::Type* under) {
  if (under && aliasesUnder(under)) {
    out->Underlying = walk(nullptr, under);
  } else if (under) {
    walk(out, under);
  }
  if (!out->Methods.empty()) return;
  for (gotypes::Func* m : n->methods) {
    types::Type* mt = convertMethod(m);
    out->Methods[std::string(m->name)] = mt;
  }
}

// A method's entry carries its own receiver: it is filed under the method's
// printed form with its receiver type ("func (*example/pkg.T) DeepCopy()
// *example/pkg.T"), so that it never shares an entry with a plain function
// type or with another type's method.
types::Type* Builder::converter::convertMethod(gotypes::Func* m) {
  gotypes::Signature* s = m->sig();
  if (!s || !s->recv || !s->recv->type) return walk(nullptr, m->type);
  std::string key = "func (" + gotypes::TypeString(s->recv->type) + ") " + std::string(m->name) +
                    gotypes::SignatureString(s);
  bool claimed = false;
  const char* kind = depth >= kMaxTypeDepth ? types::Unsupported : types::Func;
  types::Type* out = entry(types::Name{"", std::move(key), ""}, kind, &claimed);
  if (!claimed) return out;
  if (depth >= kMaxTypeDepth) {
    if (!err)
      err = fmt::Errorf("types nested more than %d deep at method %s", kMaxTypeDepth,
                        std::string(m->name));
    return out;
  }
  DepthGuardInt guard(&depth);
  out->Signature = convertSignature(s);
  return out;
}

types::Signature* Builder::converter::convertSignature(gotypes::Signature* s) {
  types::Signature* out = u->NewSignature();
  if (s->params)
    for (gotypes::Var* p : s->params->vars) out->Parameters.push_back(walk(nullptr, p->type));
  if (s->results)
    for (gotypes::Var* r : s->results->vars) out->Results.push_back(walk(nullptr, r->type));
  out->Variadic = s->variadic;
  if (s->recv) out->Receiver = walk(nullptr, s->recv->type);
  return out;
}

types::Type* Builder::converter::addFunction(gotypes::Func* f) {
  std::string path = f->pkg ? f->pkg->Path() : std::string();
  types::Type* out = u->Function(types::Name{path, std::string(f->name), ""});
  out->Kind = types::DeclarationOf;
  out->Underlying = walk(nullptr, f->type);
  return out;
}

types::Type* Builder::converter::addVariable(gotypes::Var* v) {
  std::string path = v->pkg ? v->pkg->Path() : std::string();
  types::Type* out = u->Variable(types::Name{path, std::string(v->name), ""});
  out->Kind = types::DeclarationOf;
  out->Underlying = walk(nullptr, v->type);
  return out;
}

}  // namespace parser
