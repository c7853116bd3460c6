// Field and method lookup; sizes of types for package unsafe.
#include <algorithm>

#include "platform/go/types/check.h"

namespace gotypes {

namespace {

// The declared methods of a named type (of its origin for an instance).
const std::vector<Func*>& DeclaredMethods(Named* n) {
  // Methods taken from the origin still mention its type parameters; MethodSignature replaces them
  // with the instance's arguments.
  return n->origin ? n->origin->methods : n->methods;
}

}  // namespace

Object* Checker::LookupFieldOrMethod(Type* t, bool addressable, std::string_view name, Package* pkg,
                                     bool* indirect, Type** foundIn, bool* ambiguous) {
  *indirect = false;
  if (foundIn) *foundIn = nullptr;
  if (ambiguous) *ambiguous = false;
  if (!t || name == "_") return nullptr;
  // A pointer to a named type is looked through once, and the result is marked as reached through
  // a pointer. A pointer to an interface is left as it is, so the interface's methods are not
  // found on it.
  if (Pointer* p = t->As<Pointer>()) {
    if (p->elem && p->elem->kind() == TypeKind::Named && !IsInterface(p->elem)) {
      t = p->elem;
      *indirect = true;
    }
  }
  auto visible = [&](const Object* o) { return o->name == name && (token::IsExported(name) || o->pkg == pkg); };
  // Breadth first through embedded fields: the shallowest match wins, and
  // two matches at one depth are ambiguous.
  std::vector<std::pair<Type*, bool>> level{{t, *indirect}};
  // Each named type is entered only once, which ends the walk for a struct that embeds a pointer
  // to itself.
  std::vector<Named*> seen;
  for (int depth = 0; !level.empty() && depth < 32; depth++) {
    std::vector<std::pair<Type*, bool>> next;
    Object* found = nullptr;
    Type* where = nullptr;
    bool foundIndirect = false;
    int count = 0;
    auto match = [&](Object* o, Type* in, bool ind) {
      if (found == o) return;
      count++;
      found = o;
      where = in;
      foundIndirect = ind;
    };
    for (auto [typ, ind] : level) {
      if (Named* n = typ->As<Named>()) {
        if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
        seen.push_back(n);
        bool hit = false;
        for (Func* m : DeclaredMethods(n)) {
          if (visible(m)) {
            match(m, n, ind);
            hit = true;
            break;
          }
        }
        if (hit) continue;
      }
      Type* u = Underlying(typ);
      if (Struct* s = u->As<Struct>()) {
        for (Var* f : s->fields) {
          if (visible(f)) {
            match(f, typ, ind);
            continue;
          }
          if (f->embedded) {
            Type* ft = f->type;
            // The flag is inherited: once a pointer has been followed, everything embedded below
            // it counts as reached through a pointer, and Selector then treats a field found there
            // as a variable.
            bool fi = ind;
            if (Pointer* p = ft->As<Pointer>()) {
              ft = p->elem;
              fi = true;
            }
            next.push_back({ft, fi});
          }
        }
      } else if (Interface* it = u->As<Interface>()) {
        for (Func* m : CompleteMethods(it)) {
          if (visible(m)) {
            match(m, typ, ind);
            break;
          }
        }
      }
    }
    // Ambiguity ends the search, so a deeper match cannot win. The null result looks like a
    // missing name unless the caller passes ambiguous.
    if (count > 1) {
      if (ambiguous) *ambiguous = true;
      return nullptr;
    }
    if (found) {
      *indirect = foundIndirect;
      if (foundIn) *foundIn = where;
      return found;
    }
    level = std::move(next);
  }
  return nullptr;
}

Signature* Checker::MethodSignature(Func* m, Type* recv) {
  // A method of the package being checked may not have its type yet, so it is computed on first
  // use. If there is still none, an empty signature is returned, which lets callers read params
  // and results without a null test.
  if (!m->type && m->pkg == pkg_) MethodSig(m);
  Signature* sig = m->sig();
  if (!sig) {
    sig = arena_.New<Signature>();
    sig->params = NewTuple();
    sig->results = NewTuple();
    return sig;
  }
  if (sig->rparams.empty()) return sig;
  // A method of a generic type, selected on an instance.
  Type* base = recv;
  if (Pointer* p = base->As<Pointer>()) base = p->elem;
  Named* inst = base->As<Named>();
  for (int i = 0; !inst && i < 8 && base; i++) {
    if (Pointer* p = base->As<Pointer>()) base = p->elem;
    else break;
    inst = base->As<Named>();
  }
  // Without an instance whose arguments pair up with the receiver's parameters there is nothing to
  // substitute, and the signature is returned in its generic form.
  if (!inst || inst->targs.size() != sig->rparams.size()) return sig;
  return Subst(sig, sig->rparams, inst->targs, &arena_)->As<Signature>();
}

int64_t Checker::Alignof(Type* t, int depth) {
  if (depth > 100) return 1;
  Type* u = Underlying(t);
  switch (u->kind()) {
    case TypeKind::Array: return Alignof(u->As<Array>()->elem, depth + 1);
    case TypeKind::Struct: {
      int64_t max = 1;
      for (Var* f : u->As<Struct>()->fields) max = std::max(max, Alignof(f->type, depth + 1));
      return max;
    }
    case TypeKind::Slice: case TypeKind::Interface: return conf_.wordSize;
    case TypeKind::Basic:
      if (HasInfo(u, IsString)) return conf_.wordSize;
      break;
    default: break;
  }
  // Other types align to their size, capped at maxAlign: int64 gives 8 on amd64 but 4 on 386. A
  // complex number aligns like one of its halves, so complex128 goes from 16 to 8 before the cap.
  // The result is at least 1, which AlignUp needs as it divides by it.
  int64_t a = Sizeof(t, depth + 1);
  if (a < 1) return 1;
  if (HasInfo(u, IsComplex)) a /= 2;
  return std::min(a, conf_.maxAlign);
}

namespace {
// Rounds x up to a multiple of a: for 9 and 8, 16 / 8 * 8 gives 16, and 8 stays 8.
int64_t AlignUp(int64_t x, int64_t a) { return (x + a - 1) / a * a; }
}  // namespace

int64_t Checker::Offsetof(Struct* s, Var* f) {
  int64_t off = 0;
  for (Var* g : s->fields) {
    // Padding is added before the comparison, so the offset returned is the aligned one. On amd64
    // an int64 after an int8 moves from 1 to 8.
    off = AlignUp(off, Alignof(g->type));
    if (g == f) return off;
    off += Sizeof(g->type);
  }
  return off;
}

int64_t Checker::Sizeof(Type* t, int depth) {
  if (depth > 100) return 0;
  Type* u = Underlying(t);
  switch (u->kind()) {
    case TypeKind::Basic: {
      switch (u->As<Basic>()->kind) {
        case BasicKind::Bool: case BasicKind::Int8: case BasicKind::Uint8: return 1;
        case BasicKind::Int16: case BasicKind::Uint16: return 2;
        case BasicKind::Int32: case BasicKind::Uint32: case BasicKind::Float32: return 4;
        case BasicKind::Int64: case BasicKind::Uint64: case BasicKind::Float64:
        case BasicKind::Complex64: return 8;
        case BasicKind::Complex128: return 16;
        case BasicKind::String: return 2 * conf_.wordSize;
        default: return conf_.wordSize;
      }
    }
    case TypeKind::Array: {
      auto* a = u->As<Array>();
      if (a->len <= 0) return 0;
      int64_t z = Sizeof(a->elem, depth + 1);
      int64_t al = Alignof(a->elem, depth + 1);
      // Each element but the last takes its aligned size. The product is formed in 128 bits
      // because a huge length could overflow int64_t; a larger total is clamped to INT64_MAX.
      __int128 total = __int128(AlignUp(z, al)) * (a->len - 1) + z;
      return total > INT64_MAX ? INT64_MAX : int64_t(total);
    }
    case TypeKind::Slice: return 3 * conf_.wordSize;
    case TypeKind::Interface: return 2 * conf_.wordSize;
    case TypeKind::Struct: {
      auto* s = u->As<Struct>();
      if (s->fields.empty()) return 0;
      int64_t off = 0;
      for (size_t i = 0; i < s->fields.size(); i++) {
        off = AlignUp(off, Alignof(s->fields[i]->type, depth + 1));
        if (i + 1 < s->fields.size()) off += Sizeof(s->fields[i]->type, depth + 1);
      }
      return off + Sizeof(s->fields.back()->type, depth + 1);
    }
    // Pointers, maps, channels and functions take one word, whatever they refer to.
    default: return conf_.wordSize;
  }
}

bool SetGcSizes(Config* conf, std::string_view goarch) {
  struct Arch { std::string_view name; int64_t word, align; };
  static const Arch archs[] = {
      {"386", 4, 4}, {"amd64", 8, 8}, {"amd64p32", 4, 8}, {"arm", 4, 4}, {"arm64", 8, 8},
      {"loong64", 8, 8}, {"mips", 4, 4}, {"mipsle", 4, 4}, {"mips64", 8, 8}, {"mips64le", 8, 8},
      {"ppc64", 8, 8}, {"ppc64le", 8, 8}, {"riscv64", 8, 8}, {"s390x", 8, 8}, {"sparc64", 8, 8},
      {"wasm", 8, 8},
  };
  // Word size and maximum alignment are separate because they can differ, as for amd64p32 with 4
  // and 8. An unknown name returns false and leaves conf untouched. The choice also reaches
  // constant folding: Unary takes the width for complementing a uint from Sizeof.
  for (const Arch& a : archs) {
    if (a.name == goarch) {
      conf->wordSize = a.word;
      conf->maxAlign = a.align;
      return true;
    }
  }
  return false;
}

}  // namespace gotypes
