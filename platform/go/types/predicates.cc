// Type predicates: underlying types, identity, defaults, method sets.
#include <algorithm>

#include "platform/go/types/types.h"

namespace gotypes {

namespace {
// Identical gives up with false below this nesting, which bounds the recursion on types that lead
// back to themselves.
constexpr int kMaxDepth = 200;
}

// Works on demand and keeps the answer in the Named: instances are expanded, pending declarations
// resolved and chains shortened. Null, cycles and types that stay unresolved give the Invalid
// basic type, so callers use the result without a null test.
Type* Underlying(Type* t) {
  if (!t) return Typ(BasicKind::Invalid);
  // A type parameter answers with its constraint's underlying type, so IsInterface is true for one
  // bound by an interface.
  if (t->kind() == TypeKind::TypeParam) return t->As<TypeParam>()->bound
      ? Underlying(t->As<TypeParam>()->bound) : Typ(BasicKind::Invalid);
  Named* n = t->As<Named>();
  if (!n) return t;
  if (n->origin && !n->expanded) {
    // Set before the work, so a nested call for the same instance does not start a second
    // expansion.
    n->expanded = true;
    Type* u = Underlying(n->origin);
    // Recursive types end here because Instantiate finds instances already made. For List[T]
    // struct { next *List[T] } with T = int, the inner List[T] maps back to this same List[int],
    // whose fields are not entered again.
    n->underlying = Subst(u, n->origin->tparams, n->targs, n->arena);
  }
  if (!n->underlying && n->resolver) n->resolver->Resolve(n);
  if (!n->underlying) return Typ(BasicKind::Invalid);
  if (n->underlying->kind() != TypeKind::Named) return n->underlying;
  // Declared as another named type (type A B) whose own underlying type
  // was pending then: follow the chain once and keep the result. A chain
  // that does not end in a type literal is a cycle.
  Type* u = n->underlying;
  for (int steps = 0; u && u->kind() == TypeKind::Named; steps++) {
    Named* m = u->As<Named>();
    // The first test catches a cycle through n; the step limit catches one further along that
    // never returns to n. Neither result is cached.
    if (m == n || steps > 1000) return Typ(BasicKind::Invalid);
    // Called for its effect of filling m->underlying, which is read below.
    if (m->origin && !m->expanded) Underlying(m);
    if (!m->underlying && m->resolver) m->resolver->Resolve(m);
    u = m->underlying;
  }
  if (!u) return Typ(BasicKind::Invalid);
  n->underlying = u;
  return u;
}

bool IsInterface(Type* t) { return Underlying(t)->kind() == TypeKind::Interface; }

Type* Default(Type* t) {
  Basic* b = t ? t->As<Basic>() : nullptr;
  if (!b) return t;
  switch (b->kind) {
    case BasicKind::UntypedBool: return Typ(BasicKind::Bool);
    case BasicKind::UntypedInt: return Typ(BasicKind::Int);
    case BasicKind::UntypedRune: return UniverseRune();
    case BasicKind::UntypedFloat: return Typ(BasicKind::Float64);
    case BasicKind::UntypedComplex: return Typ(BasicKind::Complex128);
    case BasicKind::UntypedString: return Typ(BasicKind::String);
    default: return t;
  }
}

namespace {
// Embedding deeper than this is cut off (the methods below are left out)
// rather than exhausting the stack.
constexpr int kMaxEmbedding = 2000;
// Counts the CompleteMethods calls now active on this thread; Guard lowers it again on every
// return.
thread_local int embedDepth = 0;
}  // namespace

const std::vector<Func*>& CompleteMethods(Interface* t) {
  // State 1 means the interface is reached again through its own embedding. Handing back just the
  // explicit methods ends that recursion; the outer call still collects the rest.
  if (t->state != 0) return t->state == 2 ? t->all : t->methods;
  // The state stays 0 here, so a later call from a shallower depth can still complete this
  // interface.
  if (embedDepth > kMaxEmbedding) return t->methods;
  struct Guard {
    Guard() { embedDepth++; }
    ~Guard() { embedDepth--; }
  } guard;
  t->state = 1;
  // Collected in a local copy because nested calls may read t->methods and t->all before the set
  // is ready.
  std::vector<Func*> all = t->methods;
  auto add = [&all](Func* m) {
    for (Func* f : all) {
      // The cheap name test comes first, as Id builds a string each time. The first method with an
      // Id stays, so explicit methods win over embedded ones.
      if (f->name == m->name && f->Id() == m->Id()) return;
    }
    all.push_back(m);
  };
  for (Type* e : t->embeddeds) {
    Type* u = Underlying(e);
    if (Interface* ei = u->As<Interface>()) {
      if (ei->isComparable) t->hasTerms = true;
      // Must run before ei->hasTerms is read: completing ei is what sets that flag from its own
      // embedded elements.
      for (Func* m : CompleteMethods(ei)) add(m);
      if (ei->hasTerms) t->hasTerms = true;
    } else {
      // An embedded non-interface, such as int or a union, limits the type set.
      t->hasTerms = true;
    }
  }
  // The common order lets IdenticalDepth compare two method sets index by index.
  std::sort(all.begin(), all.end(), [](Func* a, Func* b) { return a->Id() < b->Id(); });
  t->all = std::move(all);
  t->state = 2;
  return t->all;
}

namespace {

bool IdenticalDepth(Type* x, Type* y, int depth);

bool IdenticalTuple(Tuple* a, Tuple* b, int depth) {
  // A null tuple equals an empty one.
  size_t na = a ? a->Len() : 0, nb = b ? b->Len() : 0;
  if (na != nb) return false;
  for (size_t i = 0; i < na; i++) {
    if (!IdenticalDepth(a->vars[i]->type, b->vars[i]->type, depth)) return false;
  }
  return true;
}

bool IdenticalDepth(Type* x, Type* y, int depth) {
  if (x == y) return true;
  // Equal kinds are what make the As casts below non-null for both sides.
  if (!x || !y || x->kind() != y->kind() || depth > kMaxDepth) return false;
  depth++;
  switch (x->kind()) {
    // Compares kinds, so two Basic objects of the same kind are one type even if their names
    // differ.
    case TypeKind::Basic: return x->As<Basic>()->kind == y->As<Basic>()->kind;
    case TypeKind::Pointer: return IdenticalDepth(x->As<Pointer>()->elem, y->As<Pointer>()->elem, depth);
    case TypeKind::Slice: return IdenticalDepth(x->As<Slice>()->elem, y->As<Slice>()->elem, depth);
    case TypeKind::Array:
      return x->As<Array>()->len == y->As<Array>()->len &&
             IdenticalDepth(x->As<Array>()->elem, y->As<Array>()->elem, depth);
    case TypeKind::Map:
      return IdenticalDepth(x->As<Map>()->key, y->As<Map>()->key, depth) &&
             IdenticalDepth(x->As<Map>()->elem, y->As<Map>()->elem, depth);
    case TypeKind::Chan:
      return x->As<Chan>()->dir == y->As<Chan>()->dir &&
             IdenticalDepth(x->As<Chan>()->elem, y->As<Chan>()->elem, depth);
    case TypeKind::Tuple: return IdenticalTuple(x->As<Tuple>(), y->As<Tuple>(), depth);
    case TypeKind::Signature: {
      auto *a = x->As<Signature>(), *b = y->As<Signature>();
      // Parameter names and receivers play no part: func(a int) and func(b int) are identical.
      return a->variadic == b->variadic && a->tparams.size() == b->tparams.size() &&
             IdenticalTuple(a->params, b->params, depth) &&
             IdenticalTuple(a->results, b->results, depth);
    }
    case TypeKind::Struct: {
      auto *a = x->As<Struct>(), *b = y->As<Struct>();
      if (a->fields.size() != b->fields.size()) return false;
      for (size_t i = 0; i < a->fields.size(); i++) {
        Var *f = a->fields[i], *g = b->fields[i];
        // Id brings in the package path, so unexported fields of the same name from different
        // packages differ.
        if (f->embedded != g->embedded || f->Id() != g->Id()) return false;
        if (a->Tag(i) != b->Tag(i) || !IdenticalDepth(f->type, g->type, depth)) return false;
      }
      return true;
    }
    case TypeKind::Interface: {
      auto *a = x->As<Interface>(), *b = y->As<Interface>();
      if (a->isComparable != b->isComparable) return false;
      // Both sets must be completed before hasTerms is compared, since completion may set it.
      auto& ma = CompleteMethods(a);
      auto& mb = CompleteMethods(b);
      if (ma.size() != mb.size() || a->hasTerms != b->hasTerms) return false;
      if (a->hasTerms && TypeString(a) != TypeString(b)) return false;
      for (size_t i = 0; i < ma.size(); i++) {
        if (ma[i]->Id() != mb[i]->Id() || !IdenticalDepth(ma[i]->type, mb[i]->type, depth)) return false;
      }
      return true;
    }
    case TypeKind::Named: {
      auto *a = x->As<Named>(), *b = y->As<Named>();
      // Named types that are not instances are identical only when they are the same object, which
      // the pointer test at the top has settled. Instances match by origin and arguments.
      if (!a->origin || a->origin != b->origin || a->targs.size() != b->targs.size()) return false;
      for (size_t i = 0; i < a->targs.size(); i++) {
        if (!IdenticalDepth(a->targs[i], b->targs[i], depth)) return false;
      }
      return true;
    }
    case TypeKind::Union: return TypeString(x) == TypeString(y);
    default: return false;
  }
}

}  // namespace

bool Identical(Type* x, Type* y) { return IdenticalDepth(x, y, 0); }

}  // namespace gotypes
