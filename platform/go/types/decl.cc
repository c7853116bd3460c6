// Package-level declarations: collection, lazy resolution, cycles.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/go/types/check.h"

namespace gotypes {

// Reports an error and lets checking go on, so callers must still leave a usable type behind.
// conf_.error receives each error, while first_ keeps the earliest for Check() to return. The
// position goes in front only when there is a file set and pos is valid.
void Checker::Error(token::Pos pos, const std::string& msg) {
  std::string text = msg;
  if (fset_ && token::IsValid(pos)) text = fset_->PositionOf(pos).String() + ": " + msg;
  errors::Error err(text);
  if (first_.ok()) first_ = err;
  if (conf_.error) conf_.error(err);
}

namespace {

// Returns the literal as the source has it; CollectObjects decodes it into the path.
std::string_view ImportPath(const ast::ImportSpec* s) {
  return s->Path ? s->Path->Value : std::string_view();
}

// The receiver's base type name: T in (T), (*T), (T[P]) or (*T[P, Q]).
const ast::Ident* ReceiverBase(const ast::FieldList* recv) {
  // Without exactly one receiver there is no base name, and the method is not filed in methods_.
  if (!recv || recv->List.size() != 1) return nullptr;
  const ast::Expr* t = recv->List[0]->Type;
  // Each round strips one layer and its parentheses: (*T[P]) goes from the star to the index
  // expression to T. Eight rounds bound the walk, and whatever is not a plain identifier by then,
  // such as pkg.T, gives null.
  for (int i = 0; t && i < 8; i++) {
    t = ast::Unparen(const_cast<ast::Expr*>(t));
    if (auto* s = t->As<ast::StarExpr>()) t = s->X;
    else if (auto* ix = t->As<ast::IndexExpr>()) t = ix->X;
    else if (auto* il = t->As<ast::IndexListExpr>()) t = il->X;
    else break;
  }
  return t ? t->As<ast::Ident>() : nullptr;
}

}  // namespace

// First pass: creates the objects with their DeclInfo but without types, so that names can be used
// before their declaration and across files. ObjDecl and MethodSig fill in the types later.
// Package-level names go to the package scope, import names to a scope for each file.
void Checker::CollectObjects(const std::vector<ast::File*>& files) {
  for (ast::File* file : files) {
    // scopes_ is a deque, so the address taken here survives later additions; DeclInfo entries
    // keep pointing to it.
    scopes_.emplace_back(pkg_->scope());
    Scope* fileScope = &scopes_.back();
    fileScopes_.push_back(fileScope);
    auto declare = [&](Object* obj, DeclInfo* d) {
      // Blank names stay out of the scope, so several can coexist, but they are queued so that
      // their declarations still get checked.
      if (obj->name == "_") {
        if (d) decls_.Set(obj, d);
        order_.push_back(obj);
        return;
      }
      if (obj->name == "init") {  // only functions may be called init
        Error(obj->pos, "cannot declare init - must be func");
        return;
      }
      // Insert returns the object that already holds the name. The newcomer then gets no entry in
      // decls_ or order_, so the first declaration wins.
      if (Object* prev = pkg_->scope()->Insert(obj)) {
        Error(obj->pos, fmt::Sprintf("%s redeclared in this block", std::string(obj->name)));
        (void)prev;
        return;
      }
      if (d) decls_.Set(obj, d);
      order_.push_back(obj);
    };
    for (ast::Decl* decl : file->Decls) {
      if (!decl) continue;
      if (auto* fd = decl->As<ast::FuncDecl>()) {
        if (!fd->Name || !fd->Type) continue;  // nothing to declare in a broken tree
        DeclInfo* d = NewDecl(fileScope);
        d->fdecl = fd;
        auto* f = arena_.New<Func>(pkg_, arena_.Name(fd->Name->Name), nullptr, fd->Name->NamePos);
        f->decl = fd;
        // Methods stay out of the package scope, since different types may use the same method
        // name. They are filed under the base name for TypeDecl to attach; one without a usable
        // base is still in allMethods_, so its signature gets checked.
        if (fd->Recv) {
          decls_.Set(f, d);
          allMethods_.push_back(f);
          if (const ast::Ident* base = ReceiverBase(fd->Recv)) methods_[base->Name].push_back(f);
          continue;
        }
        // A package may have several init functions, so they must not collide in the scope.
        // MethodSig handles them along with the methods, with a null receiver list.
        if (fd->Name->Name == "init") {  // not declared; checked for errors only
          decls_.Set(f, d);
          allMethods_.push_back(f);
          continue;
        }
        declare(f, d);
        continue;
      }
      auto* gd = decl->As<ast::GenDecl>();
      if (!gd) continue;
      // The latest spec with a type or values, repeated by following specs that have neither. In
      // const ( A, B = iota, 10; C, D ) the second spec reuses both initializers with iota 1, so C
      // is 1 and D is 10.
      const ast::ValueSpec* last = nullptr;
      for (size_t si = 0; si < gd->Specs.size(); si++) {
        ast::Spec* spec = gd->Specs[si];
        if (!spec) continue;
        if (auto* is = spec->As<ast::ImportSpec>()) {
          std::string path = constant::StringVal(
              constant::MakeFromLiteral(ImportPath(is), constant::LitKind::String));
          if (path.empty()) {
            Errorf(is, "invalid import path");
            continue;
          }
          Package* imp = nullptr;
          // A path is passed to the importer at most once. A failure is stored as null, so further
          // imports of that path are skipped without another error.
          auto it = imported_.find(path);
          if (it != imported_.end()) {
            imp = it->second;
          } else if (path == "C" && conf_.FakeImportC) {
            // Every C.name is accepted, with the invalid type.
            imp = arena_.New<Package>("C", "C");
            imported_[path] = imp;
          } else {
            errors::Result<Package*> r = conf_.importer
                ? conf_.importer(path) : errors::Result<Package*>(fmt::Errorf("no importer"));
            if (!r.ok() || !r.has_value() || !r.value()) {
              Errorf(is, fmt::Sprintf("could not import %s (%v)", path, r.error()));
            } else {
              imp = r.value();
              if (std::find(pkg_->Imports().begin(), pkg_->Imports().end(), imp) ==
                  pkg_->Imports().end()) pkg_->Imports().push_back(imp);
            }
            imported_[path] = imp;
          }
          if (!imp) continue;
          std::string_view name = is->Name ? is->Name->Name : std::string_view(imp->Name());
          if (name == "_") continue;
          if (name == ".") {
            // A dot import puts the imported package's own objects into this file's scope. They
            // have no DeclInfo here, so ObjDecl leaves them alone.
            for (std::string_view n : imp->scope()->Names()) {
              Object* o = imp->scope()->Lookup(n);
              if (o->Exported()) fileScope->Insert(o);
            }
            continue;
          }
          std::string_view stored = arena_.Name(name);
          // A clash with a package-level name cannot be judged yet, because a later file may still
          // declare it; Files() tests pkgNames_ once collection is complete.
          auto* pn = arena_.New<PkgName>(pkg_, stored, imp, is->Pos());
          if (fileScope->Insert(pn)) Errorf(is, fmt::Sprintf("%s redeclared in this block", std::string(stored)));
          else pkgNames_.push_back(pn);
          continue;
        }
        if (auto* vs = spec->As<ast::ValueSpec>()) {
          if (gd->Tok == token::CONST) {
            if (vs->Type || !vs->Values.empty()) last = vs;
            for (size_t i = 0; i < vs->Names.size(); i++) {
              ast::Ident* name = vs->Names[i];
              if (!name) continue;
              DeclInfo* d = NewDecl(fileScope);
              // iota counts specs, not names: the names of one spec share it, and a spec of blank
              // names uses up a number too.
              d->iota = int64_t(si);
              if (last) {
                d->typ = last->Type;
                if (i < last->Values.size()) d->init = last->Values[i];
              }
              auto* c = arena_.New<Const>(pkg_, arena_.Name(name->Name), nullptr, constant::Value(), name->NamePos);
              declare(c, d);
            }
            continue;
          }
          // var
          std::vector<Var*> lhs;
          DeclInfo* shared = nullptr;
          // One value for several names is evaluated once, so they share a DeclInfo. Whichever
          // name is resolved first gives the whole group its types, and the shared color makes
          // ObjDecl return early for the others.
          if (vs->Values.size() == 1 && vs->Names.size() > 1) {
            shared = NewDecl(fileScope);
            shared->typ = vs->Type;
            shared->init = vs->Values[0];
          }
          for (size_t i = 0; i < vs->Names.size(); i++) {
            ast::Ident* name = vs->Names[i];
            if (!name) continue;
            auto* v = arena_.New<Var>(pkg_, arena_.Name(name->Name), nullptr, name->NamePos);
            DeclInfo* d = shared;
            if (!d) {
              d = NewDecl(fileScope);
              d->typ = vs->Type;
              if (i < vs->Values.size()) d->init = vs->Values[i];
            }
            // Added before declare() can turn the name down, because VarDecl compares the size of
            // lhs with the number of values: var a, a = f() still counts two names.
            if (shared) shared->lhs.push_back(v);
            declare(v, d);
          }
          continue;
        }
        if (auto* ts = spec->As<ast::TypeSpec>()) {
          if (!ts->Name) continue;
          DeclInfo* d = NewDecl(fileScope);
          d->tspec = ts;
          auto* tn = arena_.New<TypeName>(pkg_, arena_.Name(ts->Name->Name), nullptr, ts->Name->NamePos);
          tn->isAlias = token::IsValid(ts->Assign);
          declare(tn, d);
        }
      }
    }
  }
}

// Gives obj its type, and a constant its value, unless that is already done. It may be entered
// again while obj is in progress, for instance through Resolve(), and color 1 tells that case from
// a finished object. Objects without a DeclInfo, such as imported ones, are left as they are.
void Checker::ObjDecl(Object* obj) {
  DeclInfo* d = decls_.Find(obj);
  if (!d) return;
  if (d->color == 2) return;
  if (d->color == 1) {
    switch (obj->kind) {
      case ObjKind::TypeName:
        // An alias has no type until its right side is known, so type A = []A fails here. A
        // defined type has its Named by this point, which lets type T struct { next *T } through.
        // The cycle flag keeps further references from repeating the error.
        if (obj->As<TypeName>()->isAlias && !obj->type) {
          if (!d->cycle) Error(obj->pos, fmt::Sprintf("invalid recursive type %s", std::string(obj->name)));
          d->cycle = true;  // the whole alias becomes invalid
          return;
        }
        break;
      case ObjKind::Const: case ObjKind::Var:
        // const a = b; const b = a comes back to a while its type is null. Storing the invalid
        // type gives the inner reference something to work with and prevents a second report.
        if (!obj->type) {
          Error(obj->pos, fmt::Sprintf("initialization cycle or invalid recursive reference to %s",
                                       std::string(obj->name)));
          obj->type = Invalid();
        }
        break;
      default: break;
    }
    return;
  }
  d->color = 1;
  // The call can come from the middle of another declaration, perhaps in another file, so scope
  // and iota are swapped for this object's own and put back afterwards. The -1 keeps a variable
  // reached from a constant expression from seeing that constant's iota.
  Scope* savedScope = scope_;
  int64_t savedIota = iota_;
  scope_ = d->fileScope;
  iota_ = -1;
  switch (obj->kind) {
    case ObjKind::Const: ConstDecl(obj->As<Const>(), d); break;
    case ObjKind::Var: VarDecl(obj->As<Var>(), d); break;
    case ObjKind::TypeName: TypeDecl(obj->As<TypeName>(), d); break;
    case ObjKind::Func: FuncDecl(obj->As<Func>(), d); break;
    default: break;
  }
  scope_ = savedScope;
  iota_ = savedIota;
  d->color = 2;
}

// When the initializer fails, obj still gets the declared type or the invalid one, but its value
// stays empty.
void Checker::ConstDecl(Const* obj, DeclInfo* d) {
  iota_ = d->iota;
  Type* t = nullptr;
  if (d->typ) {
    t = TypExpr(d->typ);
    if (!HasInfo(t, IsConstType) && t != Invalid()) {
      Errorf(d->typ, fmt::Sprintf("invalid constant type %s", TypeString(t)));
      t = Invalid();
    }
  }
  if (!d->init) {
    Error(obj->pos, "missing init expr for const declaration");
    obj->type = t ? t : Invalid();
    return;
  }
  Operand x = Expr(d->init);
  if (x.mode != Operand::Constant) {
    if (x.mode != Operand::Invalid) {
      Errorf(d->init, fmt::Sprintf("%s is not constant", ExprString(d->init)));
    }
    obj->type = t ? t : Invalid();
    return;
  }
  if (t && t != Invalid()) {
    // Assignable converts x in place, so the value stored below is the converted one. const c
    // uint8 = 300 stops here with type uint8 and no value.
    if (!Assignable(&x, t, "constant declaration")) {
      obj->type = t;
      return;
    }
  }
  // Without a declared type an untyped constant stays untyped: const c = 1 is an untyped integer,
  // while VarDecl makes var v = 1 an int.
  obj->type = t ? t : x.type;
  obj->val = x.val;
}

void Checker::VarDecl(Var* obj, DeclInfo* d) {
  if (d->typ) {
    Type* t = VarType(d->typ);
    // The declared type alone decides; the initializer is not evaluated. The type must reach the
    // whole group now, because ObjDecl marks the shared d done and does not come back for the
    // other names.
    if (d->lhs.empty()) {
      obj->type = t;
    } else {
      for (Var* v : d->lhs) v->type = t;
    }
    return;
  }
  if (!d->init) {
    obj->type = Invalid();
    return;
  }
  if (d->lhs.empty()) {
    Operand x = Expr(d->init);
    if (x.mode == Operand::Invalid) {
      obj->type = Invalid();
      return;
    }
    if (x.mode == Operand::NoValue || x.mode == Operand::TypeExpr || x.mode == Operand::BuiltinMode) {
      Errorf(d->init, fmt::Sprintf("%s is not an expression", ExprString(d->init)));
      obj->type = Invalid();
      return;
    }
    if (x.type && x.type->kind() == TypeKind::Tuple) {
      Errorf(d->init, "multiple-value in single-value context");
      obj->type = Invalid();
      return;
    }
    // nil has no default type, so it has to be caught before DefaultOperand.
    if (Basic* b = x.type->As<Basic>(); b && b->kind == BasicKind::UntypedNil) {
      Errorf(d->init, "use of untyped nil in variable declaration");
      obj->type = Invalid();
      return;
    }
    DefaultOperand(&x);
    obj->type = x.type;
    return;
  }
  // Several names, one initializer: a multi-value call or a comma-ok form.
  for (Var* v : d->lhs) v->type = Invalid();
  // The names already hold the invalid type, so the early returns below leave none of them without
  // a type.
  Operand x = RawExpr(d->init);
  std::vector<Type*> types;
  if (x.mode == Operand::Invalid) return;
  if (x.type && x.type->kind() == TypeKind::Tuple) {
    for (Var* v : x.type->As<Tuple>()->vars) types.push_back(v->type);
  } else if ((x.mode == Operand::CommaOk || x.mode == Operand::MapIndex) && d->lhs.size() == 2) {
    types.push_back(x.type);
    types.push_back(Typ(BasicKind::Bool));
  } else {
    types.push_back(x.type);
  }
  // var v, ok = m[k] gives two types, the element type and bool. With three names the same
  // expression counts as one value and is reported as 3 variables but 1 values.
  if (types.size() != d->lhs.size()) {
    Errorf(d->init, fmt::Sprintf("assignment mismatch: %d variables but %d values",
                                 int(d->lhs.size()), int(types.size())));
    return;
  }
  for (size_t i = 0; i < types.size(); i++) d->lhs[i]->type = Default(types[i]);
}

// Builds the type of an alias or a defined type. For a defined type, n->state is 1 while pending,
// 3 while its type parameters are declared and 2 when done.
void Checker::TypeDecl(TypeName* obj, DeclInfo* d) {
  const ast::TypeSpec* ts = d->tspec;
  if (obj->isAlias) {
    if (ts->TypeParams) Errorf(ts, "generic type cannot be alias");
    Type* t = TypExpr(ts->Type);
    // A nested ObjDecl call may have set the flag while TypExpr ran; t was then built around an
    // alias without a type and is dropped.
    obj->type = d->cycle ? Invalid() : t;
    return;
  }
  auto* n = arena_.New<Named>();
  n->obj = obj;
  n->state = 1;
  n->resolver = this;
  // Published before the right side is checked, so that the type can refer to itself.
  obj->type = n;
  namedDecls_.Set(n, d);
  Scope* saved = scope_;
  if (ts->TypeParams) {
    // This scope holds the type parameters and encloses the right side as well, so it stays
    // current until that is checked.
    scopes_.emplace_back(scope_);
    scope_ = &scopes_.back();
    n->state = 3;  // its type parameters are being declared
    CollectTypeParams(&n->tparams, ts->TypeParams);
    // The state was 3 before the call, so 4 means it was changed while the list was checked. n is
    // finished off as invalid rather than just dropped, since the parameter list may already point
    // to it.
    if (n->state == 4) {
      // The type parameter list refers to the type itself.
      Error(obj->pos, fmt::Sprintf("illegal cycle in declaration of %s", std::string(obj->name)));
      obj->type = Invalid();
      n->underlying = Invalid();
      n->state = 2;
      n->resolver = nullptr;
      scope_ = saved;
      return;
    }
    n->state = 1;
  }
  Type* rhs = nullptr;
  if (auto* it = ts->Type ? ts->Type->As<ast::InterfaceType>() : nullptr) rhs = InterfaceType(it, n);
  else rhs = TypExpr(ts->Type);
  Type* u = rhs;
  // For type A B with B unfinished, u stays B itself, so A's underlying type is a Named for a
  // while. Files() replaces it in the chains_ pass; code that runs earlier must expect this.
  if (Named* rn = rhs->As<Named>()) {
    if (!rn->origin && (rn->state != 2 || !rn->underlying ||
                        rn->underlying->kind() == TypeKind::Named)) {
      // The other type is still being declared: its underlying type is
      // taken once known (see Underlying); cycles are found at the end.
      chains_.push_back(n);
    } else {
      u = Underlying(rn);
    }
  } else if (rhs->kind() == TypeKind::TypeParam) {
    Errorf(ts->Type, "cannot use a type parameter as RHS in type declaration");
    u = Invalid();
  }
  n->underlying = u;
  n->state = 2;
  // The checker ends with Check() while the type lives on in the package's arena, so a finished
  // type must not keep a pointer to it.
  n->resolver = nullptr;
  scope_ = saved;
  // Needs n->underlying to be set and may replace it with the invalid type. u keeps the earlier
  // type, so the field names below are still compared.
  ValidType(n);
  // Attach the declared methods; their signatures are checked later.
  auto mit = methods_.find(obj->name);
  if (mit != methods_.end()) {
    // The list is in source order, so the first of two methods with the same name is kept and the
    // later one reported. Blank methods are not attached, but their signatures are still checked
    // through allMethods_.
    for (Func* m : mit->second) {
      bool dup = false;
      for (Func* prev : n->methods) dup |= prev->name == m->name && m->name != "_";
      if (Struct* s = u->As<Struct>()) {
        for (Var* f : s->fields) dup |= f->name == m->name;
      }
      if (dup) {
        Error(m->pos, fmt::Sprintf("field and method with the same name %s", std::string(m->name)));
        continue;
      }
      if (m->name != "_") n->methods.push_back(m);
    }
  }
}

// Works in two passes, because a bound may name a later parameter: in [S ~[]E, E any], E must be
// in scope before the bound of S is read. The caller must have opened the scope that receives the
// names.
void Checker::CollectTypeParams(std::vector<TypeParam*>* out, const ast::FieldList* list) {
  std::vector<std::pair<const ast::Field*, size_t>> groups;
  for (const ast::Field* f : list->List) {
    groups.push_back({f, out->size()});
    for (const ast::Ident* name : f->Names) {
      auto* tp = arena_.New<TypeParam>();
      auto* tn = arena_.New<TypeName>(pkg_, arena_.Name(name->Name), tp, name->NamePos);
      tp->obj = tn;
      tp->index = int(out->size());
      out->push_back(tp);
      // A repeated name keeps its slot in out, so index still equals the position in the list.
      if (name->Name != "_" && scope_->Insert(tn)) {
        Errorf(name, fmt::Sprintf("%s redeclared", std::string(name->Name)));
      }
    }
  }
  // Names of one group share a single bound: [K, V any] gives start 0 with two names, so BoundType
  // runs once and fills slots 0 and 1.
  for (auto& [f, start] : groups) {
    Type* bound = BoundType(f->Type);
    for (size_t i = start; i < start + f->Names.size(); i++) (*out)[i]->bound = bound;
  }
}

// Pointers, slices and maps are not followed, because they do not store the element inline: type T
// struct { p *T } passes, while type T struct { a [2]T } leads through field and array back to
// root.
void Checker::ValidType(Named* n) {
  // A named type may not contain itself through arrays and struct fields,
  // nor embed itself in an interface.
  struct Walker {
    Checker* c;
    Named* root;
    int depth = 0;
    std::vector<Named*> seen;
    bool Walk(Type* t) {
      if (!t || ++depth > 100) { depth--; return true; }
      bool ok = true;
      if (Named* nt = t->As<Named>()) {
        if (nt == root) ok = false;
        else if (std::find(seen.begin(), seen.end(), nt) == seen.end() && nt->obj->pkg == root->obj->pkg) {
          // Entering a type only once also ends cycles that do not pass through root.
          seen.push_back(nt);
          // A null underlying type belongs to a declaration still in progress and is accepted for
          // now. With A struct { b B } and B struct { a A }, whichever finishes last sees the
          // other's fields and reports the cycle.
          if (nt->origin) ok = Walk(Underlying(nt));  // an instance: its fields, substituted
          else ok = nt->underlying ? Walk(nt->underlying) : true;
        }
      } else if (Array* a = t->As<Array>()) {
        ok = Walk(a->elem);
      } else if (Struct* s = t->As<Struct>()) {
        for (Var* f : s->fields) {
          if (!Walk(f->type)) { ok = false; break; }
        }
      } else if (Interface* it = t->As<Interface>()) {
        for (Type* e : it->embeddeds) {  // embedding itself, directly or not
          if (!Walk(e)) { ok = false; break; }
        }
      }
      depth--;
      return ok;
    }
  } w{this, n, 0, {}};
  if (n->underlying && !w.Walk(n->underlying)) {
    // Replacing the underlying type also cuts the cycle for later walks over the type.
    Error(n->obj->pos, fmt::Sprintf("invalid recursive type %s", std::string(n->obj->name)));
    n->underlying = Invalid();
  }
}

// Only the signature is checked here, not the body.
void Checker::FuncDecl(Func* obj, DeclInfo* d) {
  obj->type = FuncType(nullptr, d->fdecl->Type, nullptr);
}

// Follows the same color steps as ObjDecl, for methods and init functions.
void Checker::MethodSig(Func* m) {
  DeclInfo* d = decls_.Find(m);
  if (!d || d->color == 2) return;
  if (d->color == 1) {
    // The signature refers back to its own method. An empty signature stands in so that m->type is
    // not null; the outer call overwrites it when it finishes.
    if (!m->type) {
      auto* s = arena_.New<Signature>();
      s->params = NewTuple();
      s->results = NewTuple();
      m->type = s;
    }
    return;
  }
  d->color = 1;
  Scope* saved = scope_;
  int64_t savedIota = iota_;
  iota_ = -1;
  scope_ = d->fileScope;
  m->type = FuncType(d->fdecl->Recv, d->fdecl->Type, nullptr);
  scope_ = saved;
  iota_ = savedIota;
  d->color = 2;
}

void Checker::Resolve(Named* n) {
  if (namedDecls_.Find(n)) ObjDecl(n->obj);
}

// Methods written with an alias as receiver (type A = T, or = *T) belong to
// the type the alias names; the aliases are followed in the source, so the
// methods join the type's own in source order before any type is checked.
void Checker::AliasReceivers() {
  // The names are copied first because the loop below erases and adds entries in methods_.
  std::vector<std::string_view> keys;
  for (auto& [name, list] : methods_) keys.push_back(name);
  std::unordered_map<const Func*, size_t> seq;
  for (std::string_view key : keys) {
    std::string_view name = key;
    int pointers = 0;
    // Follows aliases by name alone: for type A = *T, the key A leads to T with one pointer
    // counted. The step limit ends alias loops such as type A = B; type B = A.
    for (int steps = 0; steps < 100; steps++) {
      Object* o = pkg_->scope()->Lookup(name);
      TypeName* tn = o ? o->As<TypeName>() : nullptr;
      DeclInfo* d = tn ? decls_.Find(tn) : nullptr;
      if (!tn || !tn->isAlias || !d || !d->tspec) break;
      const ast::Expr* e = ast::Unparen(d->tspec->Type);
      if (auto* s = e ? e->As<ast::StarExpr>() : nullptr) {
        pointers++;
        e = ast::Unparen(s->X);
      }
      auto* id = e ? e->As<ast::Ident>() : nullptr;
      if (!id) break;
      name = id->Name;
    }
    Object* target = pkg_->scope()->Lookup(name);
    // Methods move only when the walk reached a defined type of this package through at most one
    // pointer.
    if (name == key || pointers > 1 || !target || target->kind != ObjKind::TypeName ||
        target->As<TypeName>()->isAlias) {
      continue;  // left to the check after the declarations
    }
    std::vector<Func*> moved = std::move(methods_[key]);
    methods_.erase(key);
    std::vector<Func*>& into = methods_[name];
    into.insert(into.end(), moved.begin(), moved.end());
    // Source order is the order of collection, whatever positions the
    // files were given.
    if (seq.empty()) {
      for (size_t i = 0; i < allMethods_.size(); i++) seq[allMethods_[i]] = i;
    }
    // TypeDecl keeps the first of two equal names, so the merged list needs source order. If A.M
    // was collected as 0 and T.M as 1, appending gives T.M, A.M and sorting puts A.M first again.
    std::stable_sort(into.begin(), into.end(),
                     [&seq](Func* a, Func* b) { return seq[a] < seq[b]; });
  }
}

// Runs the phases in a fixed order: names are collected and alias receivers merged before TypeDecl
// attaches methods, and method signatures wait until the package's types are resolved.
void Checker::Files(const std::vector<ast::File*>& files) {
  CollectObjects(files);
  AliasReceivers();
  // Defined types first, then aliases, then the rest, each in source
  // order: an alias is then rarely needed before its target is known.
  std::stable_partition(order_.begin(), order_.end(), [](Object* o) {
    return o->kind == ObjKind::TypeName && !o->As<TypeName>()->isAlias;
  });
  // The second partition keeps the order made by the first: const c, alias A, type T, var v
  // becomes T, c, A, v and then T, A, c, v.
  std::stable_partition(order_.begin(), order_.end(), [](Object* o) {
    return o->kind == ObjKind::TypeName;
  });
  // Runs after collection because the clashing declaration may be in any file of the package.
  for (PkgName* pn : pkgNames_) {
    if (Object* o = pkg_->scope()->Lookup(pn->name)) {
      Error(o->pos, fmt::Sprintf("%s already declared through import of package %s",
                                 std::string(pn->name), pn->imported->Path()));
    }
  }
  // Objects already resolved on demand by an earlier one return immediately.
  for (size_t i = 0; i < order_.size(); i++) ObjDecl(order_[i]);
  // Types declared as other named types: a chain that comes back to a
  // type of it is a cycle (type A B; type B A).
  for (Named* n : chains_) {
    // A chain settled by an earlier round no longer ends in a Named and is skipped, so type A B;
    // type B A gives one error, not two.
    if (!n->underlying || n->underlying->kind() != TypeKind::Named) continue;
    std::vector<Named*> seen{n};
    bool cycle = false;
    for (Type* u = n->underlying; u && u->kind() == TypeKind::Named;) {
      Named* m = u->As<Named>();
      if (m->origin) break;  // an instance: expanded on demand
      if (std::find(seen.begin(), seen.end(), m) != seen.end() || seen.size() > 10000) {
        cycle = true;
        break;
      }
      seen.push_back(m);
      u = m->underlying;
    }
    if (!cycle) {
      // Resolves the chain now that its members are declared.
      Underlying(n);
      continue;
    }
    Error(n->obj->pos, fmt::Sprintf("invalid recursive type %s", std::string(n->obj->name)));
    // The types leading into the loop become invalid along with those in it, so no Named is left
    // as their underlying type.
    for (Named* m : seen) {
      if (m->underlying && m->underlying->kind() == TypeKind::Named) m->underlying = Invalid();
    }
  }
  // Methods declared with an alias of a local type as receiver belong to
  // that type.
  for (auto& [name, list] : methods_) {
    // Handles what AliasReceivers left under an alias name. An alias of an instance, of another
    // package's type or of a pointer to a pointer cannot take methods and gives an error for each
    // method.
    Object* o = pkg_->scope()->Lookup(name);
    TypeName* tn = o ? o->As<TypeName>() : nullptr;
    if (!tn || !tn->isAlias) continue;
    Type* t = tn->type;
    if (Pointer* p = t ? t->As<Pointer>() : nullptr) t = p->elem;  // type P = *T
    Named* target = t ? t->As<Named>() : nullptr;
    if (!target || target->origin || target->obj->pkg != pkg_) {
      for (Func* m : list) {
        Error(m->pos, fmt::Sprintf("invalid receiver type %s", tn->type ? TypeString(tn->type) : std::string(name)));
      }
      continue;
    }
    for (Func* m : list) {
      bool dup = false;
      for (Func* prev : target->methods) dup |= prev->name == m->name;
      if (dup) {
        Error(m->pos, fmt::Sprintf("method %s.%s already declared", std::string(target->obj->name),
                                   std::string(m->name)));
        continue;
      }
      if (m->name != "_") target->methods.push_back(m);
    }
  }
  // Comes after the method lists are complete and covers unattached entries too: init functions,
  // blank methods and rejected duplicates.
  for (Func* m : allMethods_) MethodSig(m);
  // Methods on types that are not declared here.
  for (auto& [name, list] : methods_) {
    // Such a list was never attached, because no type declaration in the package matched its base
    // name.
    Object* o = pkg_->scope()->Lookup(name);
    if (!o || o->kind != ObjKind::TypeName) {
      for (Func* m : list) Error(m->pos, fmt::Sprintf("undefined: %s", std::string(name)));
    }
  }
}

// Checks the files as one package, named by the first file that has a package clause. Objects live
// in the package's arena, so they outlast the local Checker.
errors::Result<std::unique_ptr<Package>> Check(const Config& conf, const std::string& path,
                                               token::FileSet* fset,
                                               const std::vector<ast::File*>& files) {
  std::string name;
  for (ast::File* f : files) {
    if (f && f->Name) {
      name = std::string(f->Name->Name);
      break;
    }
  }
  auto pkg = std::make_unique<Package>(path, name);
  // Created before the files are sorted out, so that a wrong package clause is reported through
  // the same channel and can become the first error.
  Checker c(conf, pkg.get(), fset);
  // Files of another package (or without a clause) are reported and left out.
  std::vector<ast::File*> same;
  same.reserve(files.size());
  for (ast::File* f : files) {
    if (!f || !f->Name) continue;
    if (f->Name->Name != name) {
      c.Errorf(f->Name, fmt::Sprintf("package %s; expected package %s", std::string(f->Name->Name), name));
      continue;
    }
    same.push_back(f);
  }
  c.Files(same);
  pkg->complete = true;
  errors::Error err = c.FirstError();
  // The package is returned along with the first error, so a caller can still use what was
  // resolved. Moving the pointer leaves the package in place, so the checker's pointers to it hold
  // until it is destroyed.
  return errors::Result<std::unique_ptr<Package>>(std::move(pkg), err);
}

}  // namespace gotypes
