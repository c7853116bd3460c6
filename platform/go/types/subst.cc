// Substitution of type arguments for type parameters, and instances.
#include "platform/go/types/types.h"

namespace gotypes {

namespace {

// Below this nesting Sub returns the type as it stands, type parameters included.
constexpr int kMaxDepth = 100;

// Copies only what changes: each method returns the pointer it was given when no type parameter
// was replaced beneath it, and callers detect a change by comparing pointers. Unchanged parts are
// thus shared between old and new types and must not be modified through either.
struct Substituter {
  const std::vector<TypeParam*>& tparams;
  const std::vector<Type*>& targs;
  Arena* arena;
  int depth = 0;

  // Only ever sets *changed, never clears it, so Sig can pass one flag for both parameters and
  // results.
  Tuple* TupleOf(Tuple* t, bool* changed) {
    if (!t) return t;
    std::vector<Var*> vars;
    bool any = false;
    for (Var* v : t->vars) {
      Type* nt = Sub(v->type);
      if (nt != v->type) {
        any = true;
        Var* nv = arena->New<Var>(v->pkg, v->name, nt, v->pos);
        // Leads from the substituted variable back to the one it was made from.
        nv->origin = v;
        vars.push_back(nv);
      } else {
        vars.push_back(v);
      }
    }
    if (!any) return t;
    *changed = true;
    Tuple* nt = arena->New<Tuple>();
    nt->vars = std::move(vars);
    return nt;
  }

  Signature* Sig(Signature* s) {
    bool changed = false;
    Tuple* p = TupleOf(s->params, &changed);
    Tuple* r = TupleOf(s->results, &changed);
    if (!changed) return s;
    Signature* ns = arena->New<Signature>();
    *ns = *s;
    // The copy above keeps the variadic flag, receiver and type parameter lists; only the two
    // tuples are replaced.
    ns->params = p;
    ns->results = r;
    return ns;
  }

  // Every nested type goes through here, so depth measures the nesting and is restored on the way
  // out. Null passes through.
  Type* Sub(Type* t) {
    if (!t || depth > kMaxDepth) return t;
    depth++;
    Type* r = SubType(t);
    depth--;
    return r;
  }

  Type* SubType(Type* t) {
    switch (t->kind()) {
      case TypeKind::TypeParam:
        // Pairs parameters and arguments by position and matches by pointer. With [K, V] and only
        // [string], K becomes string and V stays, because the loop ends with the shorter list.
        for (size_t i = 0; i < tparams.size() && i < targs.size(); i++) {
          if (tparams[i] == t) return targs[i];
        }
        return t;
      case TypeKind::Basic: return t;
      case TypeKind::Pointer: {
        Type* e = Sub(t->As<Pointer>()->elem);
        return e == t->As<Pointer>()->elem ? t : arena->New<Pointer>(e);
      }
      case TypeKind::Slice: {
        Type* e = Sub(t->As<Slice>()->elem);
        return e == t->As<Slice>()->elem ? t : arena->New<Slice>(e);
      }
      case TypeKind::Array: {
        auto* a = t->As<Array>();
        Type* e = Sub(a->elem);
        return e == a->elem ? t : arena->New<Array>(e, a->len);
      }
      case TypeKind::Map: {
        auto* m = t->As<Map>();
        Type* k = Sub(m->key);
        Type* e = Sub(m->elem);
        return k == m->key && e == m->elem ? t : arena->New<Map>(k, e);
      }
      case TypeKind::Chan: {
        auto* c = t->As<Chan>();
        Type* e = Sub(c->elem);
        return e == c->elem ? t : arena->New<Chan>(c->dir, e);
      }
      case TypeKind::Signature: return Sig(t->As<Signature>());
      case TypeKind::Tuple: {
        bool changed = false;
        return TupleOf(t->As<Tuple>(), &changed);
      }
      case TypeKind::Struct: {
        auto* s = t->As<Struct>();
        std::vector<Var*> fields;
        bool changed = false;
        for (Var* f : s->fields) {
          Type* nt = Sub(f->type);
          if (nt != f->type) {
            changed = true;
            // A fresh Var starts with its flags off, so embedded and isField have to be set again.
            Var* nf = arena->New<Var>(f->pkg, f->name, nt, f->pos);
            nf->embedded = f->embedded;
            nf->isField = true;
            nf->origin = f;
            fields.push_back(nf);
          } else {
            fields.push_back(f);
          }
        }
        if (!changed) return t;
        Struct* ns = arena->New<Struct>();
        ns->fields = std::move(fields);
        // Tags are found by field index, which holds because the fields keep their number and
        // order.
        ns->tags = s->tags;
        return ns;
      }
      case TypeKind::Union: {
        auto* u = t->As<Union>();
        // Made before it is known whether a term changes; if none does, it stays unused in the
        // arena until the arena is destroyed.
        Union* nu = arena->New<Union>();
        bool changed = false;
        for (const Term& term : u->terms) {
          Type* nt = Sub(term.type);
          changed |= nt != term.type;
          nu->terms.push_back({term.tilde, nt});
        }
        return changed ? nu : t;
      }
      case TypeKind::Interface: {
        auto* it = t->As<Interface>();
        Interface* ni = arena->New<Interface>();
        bool changed = false;
        for (Func* m : it->methods) {
          Signature* ns = Sig(m->sig());
          if (ns != m->sig()) {
            changed = true;
            Func* nm = arena->New<Func>(m->pkg, m->name, ns, m->pos);
            nm->origin = m;
            ni->methods.push_back(nm);
          } else {
            ni->methods.push_back(m);
          }
        }
        for (Type* e : it->embeddeds) {
          Type* ne = Sub(e);
          changed |= ne != e;
          ni->embeddeds.push_back(ne);
        }
        if (!changed) return t;
        // The new interface starts in state 0, so CompleteMethods works out its full set from the
        // substituted parts. Names and packages are unchanged, so the explicit methods keep their
        // order by Id.
        ni->implicit = it->implicit;
        return ni;
      }
      case TypeKind::Named: {
        auto* n = t->As<Named>();
        // A named type that is not an instance is returned without looking inside, which also
        // stops the walk at recursive declarations.
        if (!n->origin) return t;
        std::vector<Type*> args;
        bool changed = false;
        for (Type* a : n->targs) {
          Type* na = Sub(a);
          changed |= na != a;
          args.push_back(na);
        }
        // Only the arguments are substituted: Pair[K, int] with K = string gives Pair[string,
        // int]. Its underlying type is left for Underlying to expand.
        return changed ? Instantiate(n->origin, args, arena) : t;
      }
    }
    return t;
  }
};

}  // namespace

Type* Subst(Type* t, const std::vector<TypeParam*>& tparams, const std::vector<Type*>& targs,
            Arena* arena) {
  if (tparams.empty()) return t;
  // The substituter holds references to both vectors, so they must outlive this call and stay
  // unmodified during it.
  Substituter s{tparams, targs, arena};
  return s.Sub(t);
}

// Looks through the instances already made for this origin, so identical arguments give the same
// Named and the arena passed first is the one that holds it.
Named* Instantiate(Named* origin, const std::vector<Type*>& targs, Arena* arena) {
  for (Named* inst : origin->instances) {
    bool same = inst->targs.size() == targs.size();
    // The size test above guards the indexing: with different lengths the loop never starts.
    for (size_t i = 0; same && i < targs.size(); i++) same = Identical(inst->targs[i], targs[i]);
    if (same) return inst;
  }
  Named* n = arena->New<Named>();
  // The instance shares its origin's object, so it has the same name and package.
  n->obj = origin->obj;
  n->origin = origin;
  n->targs = targs;
  // Named defaults to expanded, so this must be cleared for Underlying to do the substitution on
  // first use.
  n->expanded = false;
  n->arena = arena;
  // Registered before any expansion, so a reference to the same instance inside its own body finds
  // this object instead of making another.
  origin->instances.push_back(n);
  return n;
}

}  // namespace gotypes
