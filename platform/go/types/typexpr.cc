// Type expressions.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/go/types/check.h"

namespace gotypes {

// Searches outward from the current scope, or from the package scope when none is set. Objects of
// the package being checked pass through ObjDecl before they are returned, because callers such as
// GenericType read obj->type straight away. Null means the name was not found and nothing was
// reported, so the caller must issue the error.
Object* Checker::LookupIdent(const ast::Ident* id) {
  Object* obj = scope_ ? scope_->LookupParent(id->Name) : pkg_->scope()->LookupParent(id->Name);
  if (!obj) return nullptr;
  if (obj->pkg == pkg_) ObjDecl(obj);
  if (PkgName* pn = obj->As<PkgName>()) pn->used = true;
  return obj;
}

// Resolves pkg.Name. A null result has two meanings, told apart by *isPkg. False means that the
// expression is not a package-qualified name, and nothing was reported. True means that the lookup
// failed and the error is already out, or that the package is C under FakeImportC, which stays
// silent.
Object* Checker::Qualified(const ast::SelectorExpr* sel, bool* isPkg) {
  *isPkg = false;
  const ast::Ident* x = sel->X ? sel->X->As<ast::Ident>() : nullptr;
  if (!x || !sel->Sel) return nullptr;
  Object* o = scope_ ? scope_->LookupParent(x->Name) : nullptr;
  PkgName* pn = o ? o->As<PkgName>() : nullptr;
  if (!pn) return nullptr;
  *isPkg = true;
  pn->used = true;
  if (conf_.FakeImportC && pn->imported->Path() == "C") return nullptr;  // unchecked
  Object* obj = pn->imported->scope()->Lookup(sel->Sel->Name);
  if (!obj) {
    Errorf(sel->Sel, fmt::Sprintf("undefined: %s.%s", std::string(x->Name), std::string(sel->Sel->Name)));
    return nullptr;
  }
  if (!obj->Exported()) {
    Errorf(sel->Sel, fmt::Sprintf("name %s not exported by package %s", std::string(sel->Sel->Name),
                                  pn->imported->Name()));
    return nullptr;
  }
  return obj;
}

// For places that need a complete type: GenericType does the work, then a type with parameters but
// no arguments is rejected. List alone fails, while List[int] passes because its origin is set.
// GenericType gives Invalid() where an object has no type, so t is used without a null check.
Type* Checker::TypExpr(const ast::Expr* e) {
  Type* t = GenericType(e);
  if (Named* n = t->As<Named>(); n && !n->tparams.empty() && !n->origin) {
    Errorf(e, fmt::Sprintf("cannot use generic type %s without instantiation", TypeString(t)));
    return Invalid();
  }
  return t;
}

// Builds the Type for an expression and may hand back a generic type without arguments, which
// InstantiatedType and the receiver code in FuncTypeIn need. Component types go through TypExpr
// instead, which refuses those. Failures yield Invalid() rather than null, and callers take
// Invalid() as a sign to add no further message.
Type* Checker::GenericType(const ast::Expr* e) {
  DepthGuard g(&depth_);
  if (g.Exceeded()) {
    Errorf(e, "type expression nested too deeply");
    return Invalid();
  }
  if (!e) return Invalid();
  switch (e->kind) {
    case ast::NodeKind::Ident: {
      auto* id = e->As<ast::Ident>();
      if (id->Name == "_") {
        Errorf(e, "cannot use _ as value or type");
        return Invalid();
      }
      Object* obj = LookupIdent(id);
      if (!obj) {
        Errorf(e, fmt::Sprintf("undefined: %s", std::string(id->Name)));
        return Invalid();
      }
      if (obj->kind != ObjKind::TypeName) {
        Errorf(e, fmt::Sprintf("%s is not a type", std::string(id->Name)));
        return Invalid();
      }
      // No message is issued here: the type is left in state 4 and this use of it becomes
      // Invalid().
      if (Named* n = obj->type ? obj->type->As<Named>() : nullptr; n && n->state >= 3) {
        n->state = 4;  // a cycle through the type parameter list
        return Invalid();
      }
      return obj->type ? obj->type : Invalid();
    }
    case ast::NodeKind::SelectorExpr: {
      bool isPkg;
      Object* obj = Qualified(e->As<ast::SelectorExpr>(), &isPkg);
      if (!isPkg) {
        if (!obj) Errorf(e, fmt::Sprintf("%s is not a type", ExprString(e)));
        return Invalid();
      }
      // Qualified has already reported the problem, or kept silent on purpose for package C, so no
      // second message is added.
      if (!obj) return Invalid();
      if (obj->kind != ObjKind::TypeName) {
        Errorf(e, fmt::Sprintf("%s is not a type", ExprString(e)));
        return Invalid();
      }
      return obj->type ? obj->type : Invalid();
    }
    // Recurses here rather than through TypExpr, so that the parenthesized generic in (List)[int]
    // is still accepted.
    case ast::NodeKind::ParenExpr: return GenericType(e->As<ast::ParenExpr>()->X);
    case ast::NodeKind::StarExpr: return arena_.New<Pointer>(TypExpr(e->As<ast::StarExpr>()->X));
    case ast::NodeKind::ArrayType: {
      auto* a = e->As<ast::ArrayType>();
      if (!a->Len) return arena_.New<Slice>(TypExpr(a->Elt));
      if (a->Len->kind == ast::NodeKind::Ellipsis) {
        Errorf(a->Len, "invalid use of [...] array (outside a composite literal)");
        // The result is dropped; the call is made so that errors inside the element type are
        // reported as well.
        TypExpr(a->Elt);
        return Invalid();
      }
      // A negative length means ArrayLength failed. The element type is visited even then, and
      // zero is a valid length.
      int64_t n = ArrayLength(a->Len);
      Type* elem = TypExpr(a->Elt);
      return n < 0 ? Invalid() : arena_.New<Array>(elem, n);
    }
    case ast::NodeKind::MapType: {
      auto* m = e->As<ast::MapType>();
      Type* k = TypExpr(m->Key);
      Type* v = TypExpr(m->Value);
      // A key that is a Named in state 1 gets a null ku, which skips the check without calling
      // Underlying on it. For other keys only the outermost underlying kind is examined, and the
      // map type is still built after an error.
      Type* ku = k->As<Named>() && k->As<Named>()->state == 1 ? nullptr : Underlying(k);
      if (ku && (ku->kind() == TypeKind::Slice || ku->kind() == TypeKind::Map ||
                 ku->kind() == TypeKind::Signature)) {
        Errorf(m->Key, fmt::Sprintf("invalid map key type %s", TypeString(k)));
      }
      return arena_.New<Map>(k, v);
    }
    case ast::NodeKind::ChanType: {
      auto* c = e->As<ast::ChanType>();
      // Only an exact SEND or RECV makes a one-way channel; any other value, such as both bits
      // together, gives SendRecv.
      ChanDir dir = c->Dir == ast::SEND ? ChanDir::SendOnly
                    : c->Dir == ast::RECV ? ChanDir::RecvOnly : ChanDir::SendRecv;
      return arena_.New<Chan>(dir, TypExpr(c->Value));
    }
    case ast::NodeKind::FuncType: return FuncType(nullptr, e->As<ast::FuncType>(), nullptr);
    case ast::NodeKind::StructType: return StructType(e->As<ast::StructType>());
    case ast::NodeKind::InterfaceType: return InterfaceType(e->As<ast::InterfaceType>(), nullptr);
    case ast::NodeKind::IndexExpr: {
      auto* ix = e->As<ast::IndexExpr>();
      return InstantiatedType(ix->X, {ix->Index});
    }
    case ast::NodeKind::IndexListExpr: {
      auto* ix = e->As<ast::IndexListExpr>();
      std::vector<const ast::Expr*> args(ix->Indices.begin(), ix->Indices.end());
      return InstantiatedType(ix->X, args);
    }
    default:
      Errorf(e, fmt::Sprintf("%s is not a type", ExprString(e)));
      return Invalid();
  }
}

// Handles T[A] and T[A, B] alike. The operand must be a generic type that is not itself an
// instance, so List[int][string] is refused: the inner instance has its origin set. When the
// operand is already Invalid(), no second error is added.
Type* Checker::InstantiatedType(const ast::Expr* x, const std::vector<const ast::Expr*>& args) {
  Type* gt = GenericType(x);
  Named* origin = gt->As<Named>();
  if (!origin || origin->tparams.empty() || origin->origin) {
    if (gt != Invalid()) Errorf(x, fmt::Sprintf("%s is not a generic type", TypeString(gt)));
    return Invalid();
  }
  std::vector<Type*> targs;
  // Arguments are checked before they are counted, so mistakes inside them are reported even when
  // the number is wrong.
  for (const ast::Expr* a : args) targs.push_back(TypExpr(a));
  if (targs.size() != origin->tparams.size()) {
    Errorf(x, fmt::Sprintf("got %d type arguments but %s has %d type parameters", int(targs.size()),
                           TypeString(origin), int(origin->tparams.size())));
    return Invalid();
  }
  // One bad argument makes the whole instance invalid, which keeps Invalid() out of the types that
  // Instantiate builds.
  for (Type* t : targs) {
    if (t == Invalid()) return Invalid();
  }
  return Instantiate(origin, targs, &arena_);
}

// Evaluates a length and returns it, or -1 after a failure. A non-constant operand is reported
// here unless its mode is Invalid, in which case the function just returns -1.
int64_t Checker::ArrayLength(const ast::Expr* e) {
  Operand x = Expr(e);
  if (x.mode != Operand::Constant) {
    if (x.mode != Operand::Invalid) Errorf(e, fmt::Sprintf("array length %s must be constant", ExprString(e)));
    return -1;
  }
  // An untyped constant only needs an integral value, so 4.0 is accepted as 4, while a constant of
  // type float64 is refused even when its value is 4.
  if (IsUntypedType(x.type) || HasInfo(x.type, IsInteger)) {
    constant::Value v = constant::ToInt(x.val);
    int64_t n;
    if (v.kind() == constant::Kind::Int && constant::Int64Val(v, &n) && n >= 0) return n;
    // An integer that is negative or does not fit in int64 gets its own message. A value such as
    // 4.5 has no integer form and falls through to the last error.
    if (v.kind() == constant::Kind::Int) {
      Errorf(e, fmt::Sprintf("invalid array length %s", ExprString(e)));
      return -1;
    }
  }
  Errorf(e, fmt::Sprintf("array length %s must be integer", ExprString(e)));
  return -1;
}

namespace {

// The name an embedded field takes: T for T, *T, p.T and T[A].
std::string_view EmbeddedName(const ast::Expr* e) {
  // Looks at no more than eight nodes. For *p.T[A] it passes the star and the index, then takes T
  // from the selector. An empty result makes StructType report an invalid embedded field.
  for (int i = 0; e && i < 8; i++) {
    switch (e->kind) {
      case ast::NodeKind::Ident: return e->As<ast::Ident>()->Name;
      case ast::NodeKind::StarExpr: e = e->As<ast::StarExpr>()->X; break;
      case ast::NodeKind::SelectorExpr: return e->As<ast::SelectorExpr>()->Sel->Name;
      case ast::NodeKind::IndexExpr: e = e->As<ast::IndexExpr>()->X; break;
      case ast::NodeKind::IndexListExpr: e = e->As<ast::IndexListExpr>()->X; break;
      case ast::NodeKind::ParenExpr: e = e->As<ast::ParenExpr>()->X; break;
      default: return "";
    }
  }
  return "";
}

}  // namespace

// Builds the struct's fields in source order, leaving out duplicates. Tags sit in a parallel
// vector that may be shorter than fields but is never longer.
Type* Checker::StructType(const ast::StructType* st) {
  auto* s = arena_.New<Struct>();
  if (!st->Fields) return s;
  std::vector<std::string_view> names;
  s->fields.reserve(size_t(st->Fields->NumFields()));
  for (const ast::Field* f : st->Fields->List) {
    // Evaluated once per declaration, so a and b in "a, b int" share one Type and an error in it
    // is reported once.
    Type* t = TypExpr(f->Type);
    std::string tag;
    if (f->Tag) {
      tag = constant::StringVal(constant::MakeFromLiteral(f->Tag->Value, constant::LitKind::String));
    }
    auto add = [&](std::string_view name, token::Pos pos, bool embedded) {
      auto* v = arena_.New<Var>(pkg_, arena_.Name(name), t, pos);
      v->isField = true;
      v->embedded = embedded;
      // Blank fields may repeat, so they are neither compared nor remembered.
      if (name != "_") {
        if (std::find(names.begin(), names.end(), name) != names.end()) {
          Error(pos, fmt::Sprintf("%s redeclared", std::string(name)));
          return;  // the field is left out
        }
        names.push_back(name);
      }
      s->fields.push_back(v);
      if (!tag.empty()) {  // untagged fields after the last tagged one need no entry
        // Pads with empty tags up to the field just added, so that its tag lands at the same
        // index. With fields a, b and c where only b is tagged, tags grows to size 1, then
        // receives b's tag at index 1; c adds nothing.
        s->tags.resize(s->fields.size() - 1);
        s->tags.push_back(tag);
      }
    };
    if (f->Names.empty()) {
      std::string_view name = EmbeddedName(f->Type);
      if (name.empty()) {
        Errorf(f->Type, "invalid embedded field type");
        continue;
      }
      add(name, f->Type->Pos(), true);
    } else {
      for (const ast::Ident* id : f->Names) add(id->Name, id->NamePos, false);
    }
  }
  return s;
}

namespace {

// Tests the outermost node only: A|B and ~T qualify, while a parenthesized union does not.
bool IsUnionExpr(const ast::Expr* e) {
  if (!e) return false;
  if (auto* b = e->As<ast::BinaryExpr>()) return b->Op == token::OR;
  if (auto* u = e->As<ast::UnaryExpr>()) return u->Op == token::TILDE;
  return false;
}

}  // namespace

// Builds an interface from its methods and embedded elements. def is the named type being
// declared, if there is one, and becomes the receiver type of the methods; otherwise the receiver
// is the interface itself.
Type* Checker::InterfaceType(const ast::InterfaceType* it, Named* def) {
  auto* iface = arena_.New<Interface>();
  if (def) def->underlying = nullptr;  // still pending while methods are read
  if (!it->Methods) return iface;
  for (const ast::Field* f : it->Methods->List) {
    if (!f->Names.empty()) {
      const ast::Ident* name = f->Names[0];
      auto* ft = f->Type ? f->Type->As<ast::FuncType>() : nullptr;
      Signature* sig = nullptr;
      if (ft) sig = FuncType(nullptr, ft, nullptr);
      // An entry without a function type gets an empty signature, so that the code below has a
      // receiver slot to fill and the Func never carries a null signature.
      if (!sig) {
        sig = arena_.New<Signature>();
        sig->params = NewTuple();
        sig->results = NewTuple();
      }
      sig->recv = arena_.New<Var>(pkg_, "", def ? static_cast<Type*>(def) : iface, name->NamePos);
      if (name->Name == "_") {
        Errorf(name, "methods must have a unique non-blank name");
        continue;
      }
      auto* m = arena_.New<Func>(pkg_, arena_.Name(name->Name), sig, name->NamePos);
      bool dup = false;
      // Duplicates are found by a linear scan of the methods kept so far; the first one stays and
      // later ones are dropped.
      for (Func* prev : iface->methods) dup |= prev->name == m->name;
      if (dup) {
        Errorf(name, fmt::Sprintf("duplicate method %s", std::string(name->Name)));
        continue;
      }
      iface->methods.push_back(m);
      continue;
    }
    if (IsUnionExpr(f->Type)) {
      // For a union expression BoundType returns an implicit interface holding exactly one
      // element. Taking that element out avoids embedding an interface inside this one.
      iface->embeddeds.push_back(BoundType(f->Type)->As<Interface>()->embeddeds[0]);
      continue;
    }
    iface->embeddeds.push_back(TypExpr(f->Type));
  }
  // Sorting by Id makes the stored order independent of the source, so interfaces listing the same
  // methods in different orders hold and print them alike.
  std::sort(iface->methods.begin(), iface->methods.end(),
            [](Func* a, Func* b) { return a->Id() < b->Id(); });
  return iface;
}

Type* Checker::BoundType(const ast::Expr* e) {
  // A constraint: an interface, or a type set written as T, ~T or A|B,
  // which stands for the implicit interface{ A|B }.
  if (!e) return Invalid();
  std::vector<const ast::Expr*> terms;
  const ast::Expr* cur = e;
  // The parser nests unions to the left, so A|B|C is (A|B)|C. The loop collects C, then B, and
  // leaves A in cur. Walking down in a loop avoids a recursive call per term. Past the limit, the
  // rest stays in cur as one binary expression, which TypExpr rejects as not a type.
  while (auto* b = cur->As<ast::BinaryExpr>()) {
    if (b->Op != token::OR || terms.size() > 1000) break;
    terms.push_back(b->Y);
    cur = b->X;
  }
  if (terms.empty() && !IsUnionExpr(e)) {
    Type* t = TypExpr(e);
    // An interface already serves as a constraint and is returned unchanged; a plain type such as
    // int is wrapped, so that callers get an interface or Invalid().
    if (IsInterface(t) || t == Invalid()) return t;
    auto* iface = arena_.New<Interface>();
    iface->implicit = true;
    iface->embeddeds.push_back(t);
    return iface;
  }
  terms.push_back(cur);
  // Puts the terms back in source order: C, B, A becomes A, B, C.
  std::reverse(terms.begin(), terms.end());
  auto* u = arena_.New<Union>();
  for (const ast::Expr* t : terms) {
    bool tilde = false;
    if (auto* un = t->As<ast::UnaryExpr>(); un && un->Op == token::TILDE) {
      tilde = true;
      t = un->X;
    }
    u->terms.push_back({tilde, TypExpr(t)});
  }
  auto* iface = arena_.New<Interface>();
  iface->implicit = true;
  if (u->terms.size() == 1 && !u->terms[0].tilde) iface->embeddeds.push_back(u->terms[0].type);
  else iface->embeddeds.push_back(u);
  return iface;
}

// Opens a scope if one is needed, lets FuncTypeIn build the signature, then restores the caller's
// scope. The receiver test looks through parentheses and one star, just as FuncTypeIn does; the
// two must agree, because FuncTypeIn inserts receiver type parameters into whatever scope is
// current.
Signature* Checker::FuncType(const ast::FieldList* recv, const ast::FuncType* ft, Named*) {
  // Parameter names are never looked up in declarations; only type
  // parameters (the function's own or the receiver's) need a scope.
  Scope* saved = scope_;
  bool recvParams = false;
  if (recv && recv->List.size() == 1) {
    const ast::Expr* rt = ast::Unparen(const_cast<ast::Expr*>(recv->List[0]->Type));
    if (auto* s = rt ? rt->As<ast::StarExpr>() : nullptr) rt = ast::Unparen(s->X);
    recvParams = rt && (rt->kind == ast::NodeKind::IndexExpr || rt->kind == ast::NodeKind::IndexListExpr);
  }
  if (ft->TypeParams || recvParams) {
    // scope_ keeps a pointer to the new element while nested function types may add more, so
    // scopes_ must not move its elements as it grows.
    scopes_.emplace_back(scope_);
    scope_ = &scopes_.back();
  }
  Signature* sig = FuncTypeIn(recv, ft);
  scope_ = saved;
  return sig;
}

// Type parameters come first, then the receiver, then parameters and results, because the later
// parts may name type parameters declared by the earlier ones. A receiver list that does not hold
// exactly one entry leaves sig->recv unset.
Signature* Checker::FuncTypeIn(const ast::FieldList* recv, const ast::FuncType* ft) {
  auto* sig = arena_.New<Signature>();
  if (ft->TypeParams) CollectTypeParams(&sig->tparams, ft->TypeParams);
  if (recv && recv->List.size() == 1) {
    const ast::Field* rf = recv->List[0];
    const ast::Expr* rt = ast::Unparen(const_cast<ast::Expr*>(rf->Type));
    bool ptr = false;
    if (auto* s = rt ? rt->As<ast::StarExpr>() : nullptr) {
      ptr = true;
      rt = ast::Unparen(s->X);
    }
    Type* base = nullptr;
    std::vector<const ast::Expr*> rargs;
    if (auto* ix = rt ? rt->As<ast::IndexExpr>() : nullptr) {
      rargs.push_back(ix->Index);
      rt = ix->X;
    } else if (auto* il = rt ? rt->As<ast::IndexListExpr>() : nullptr) {
      rargs.assign(il->Indices.begin(), il->Indices.end());
      rt = il->X;
    }
    // GenericType rather than TypExpr, since the receiver's base is named here without its
    // arguments: for *List[A], rt is now just List.
    Type* gt = GenericType(rt);
    Named* origin = gt->As<Named>();
    if (!rargs.empty() && origin && origin->tparams.size() == rargs.size()) {
      // Receiver type parameters stand for the type's own, renamed.
      std::vector<Type*> targs;
      for (size_t i = 0; i < rargs.size(); i++) {
        auto* id = rargs[i] ? rargs[i]->As<ast::Ident>() : nullptr;
        auto* tp = arena_.New<TypeParam>();
        auto* tn = arena_.New<TypeName>(pkg_, id ? arena_.Name(id->Name) : std::string_view("_"), tp,
                                        rargs[i] ? rargs[i]->Pos() : token::NoPos);
        tp->obj = tn;
        tp->index = int(i);
        sig->rparams.push_back(tp);
        targs.push_back(tp);
        // The bracketed names are declarations, not uses: in List[int] this declares a type
        // parameter called int. Blank or malformed names still get a TypeParam, but cannot be
        // looked up.
        if (id && id->Name != "_") scope_->Insert(tn);
      }
      std::vector<TypeParam*> from = origin->tparams;
      // A second pass, because a bound may mention a later parameter, as in [S ~[]E, E any]; targs
      // must be complete before anything is substituted.
      for (size_t i = 0; i < rargs.size(); i++) {
        sig->rparams[i]->bound = Subst(origin->tparams[i]->bound, from, targs, &arena_);
      }
      base = Instantiate(origin, targs, &arena_);
    } else if (!rargs.empty()) {
      Errorf(rf->Type, "invalid receiver type parameters");
      base = Invalid();
    } else {
      if (origin && !origin->tparams.empty()) {
        Errorf(rf->Type, fmt::Sprintf("cannot use generic type %s without instantiation", TypeString(gt)));
      }
      base = gt;
      if (Pointer* p = ptr ? nullptr : gt->As<Pointer>()) {
        origin = p->elem ? p->elem->As<Named>() : nullptr;  // an alias of *T
      }
      // Methods may only be declared on named types of this package. That excludes imported types,
      // unnamed types and the predeclared error, whose package is null.
      if (gt != Invalid() && (!origin || origin->obj->pkg != pkg_)) {
        Errorf(rf->Type, fmt::Sprintf("invalid receiver type %s", TypeString(gt)));
      }
    }
    Type* rtype = ptr ? static_cast<Type*>(arena_.New<Pointer>(base)) : base;
    std::string_view rname = rf->Names.empty() ? std::string_view() : rf->Names[0]->Name;
    sig->recv = arena_.New<Var>(pkg_, arena_.Name(rname), rtype, rf->Pos());
  }
  auto tuple = [&](const ast::FieldList* list, bool params) {
    Tuple* t = NewTuple();
    if (!list) return t;
    t->vars.reserve(size_t(list->NumFields()));
    for (size_t i = 0; i < list->List.size(); i++) {
      const ast::Field* f = list->List[i];
      const ast::Expr* te = f->Type;
      Type* typ;
      if (auto* el = te ? te->As<ast::Ellipsis>() : nullptr) {
        // The dots are accepted only on the last parameter entry, and only with at most one name:
        // "a, b ...int" is an error, as are dots in a result list.
        if (!params || i + 1 != list->List.size() || f->Names.size() > 1) {
          Errorf(te, "can only use ... with final parameter in list");
          typ = TypExpr(el->Elt);  // taken as the element type alone
        } else {
          sig->variadic = true;
          // For xs ...int the variable has type []int, and the variadic flag records the
          // difference from a plain slice; printing a signature turns it back into ...int.
          typ = arena_.New<Slice>(TypExpr(el->Elt));
        }
      } else {
        typ = TypExpr(te);
      }
      if (f->Names.empty()) {
        t->vars.push_back(arena_.New<Var>(pkg_, "", typ, te ? te->Pos() : token::NoPos));
      } else {
        for (const ast::Ident* id : f->Names) {
          t->vars.push_back(arena_.New<Var>(pkg_, arena_.Name(id->Name), typ, id->NamePos));
        }
      }
    }
    return t;
  };
  sig->params = tuple(ft->Params, true);
  sig->results = tuple(ft->Results, false);
  return sig;
}

}  // namespace gotypes
