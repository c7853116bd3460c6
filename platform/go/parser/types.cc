// Identifiers and types.
#include "platform/go/parser/parser_impl.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

static constexpr TokenSet kExprEnd = {token::COMMA, token::COLON, token::SEMICOLON,
                                      token::RPAREN, token::RBRACK, token::RBRACE};

// The number of names is unknown until the last comma, so they gather on the scratch stack and
// Done makes one arena list of them. A comma commits to another identifier, so a trailing comma is
// not accepted here.
List<Ident*> Parser::ParseIdentList() {
  Scratch<Ident> list(this);
  list.push(ParseIdent());
  while (tok_ == token::COMMA) {
    Next();
    list.push(ParseIdent());
  }
  return list.Done(arena_);
}

List<Expr*> Parser::ParseExprList() {
  Scratch<Expr> list(this);
  list.push(CheckExpr(ParseExpr()));
  while (tok_ == token::COMMA) {
    Next();
    list.push(CheckExpr(ParseExpr()));
  }
  return list.Done(arena_);
}

List<Expr*> Parser::ParseList(bool in_rhs) {
  bool old = in_rhs_;
  in_rhs_ = in_rhs;
  List<Expr*> list = ParseExprList();
  in_rhs_ = old;
  return list;
}

// Where TryIdentOrType answers null, this reports the error, skips ahead and returns a Bad node
// over the skipped source, so callers can store the result without a null check.
Expr* Parser::ParseType() {
  Expr* typ = TryIdentOrType();
  if (!typ) {
    Pos pos = pos_;
    ErrorExpected(pos, "type");
    Advance(kExprEnd);
    return Bad(pos, pos_);
  }
  return typ;
}

Expr* Parser::ParseQualifiedIdent(Ident* ident) {
  Expr* typ = ParseTypeName(ident);
  if (tok_ == token::LBRACK) typ = ParseTypeInstance(typ);
  return typ;
}

// A null ident is read here; otherwise the caller has consumed it already. At most one qualifier
// is taken: a.b gives a SelectorExpr, and a second period is left to the caller.
Expr* Parser::ParseTypeName(Ident* ident) {
  if (!ident) ident = ParseIdent();
  if (tok_ == token::PERIOD) {
    Next();
    auto* sel = N<SelectorExpr>();
    sel->X = ident;
    sel->Sel = ParseIdent();
    return sel;
  }
  return ident;
}

// "[" was consumed at lbrack; len is the length when already parsed.
ArrayType* Parser::ParseArrayType(Pos lbrack, Expr* len) {
  // A length passed in has been consumed by the caller. With null, "[...]T" gets an Ellipsis as
  // its length, "[]T" keeps a null length and so denotes a slice, and anything else is parsed as
  // an expression.
  if (!len) {
    expr_lev_++;
    if (tok_ == token::ELLIPSIS) {
      auto* e = N<Ellipsis>();
      e->EllipsisPos = pos_;
      len = e;
      Next();
    } else if (tok_ != token::RBRACK) {
      len = ParseRhs();
    }
    expr_lev_--;
  }
  if (tok_ == token::COMMA) {
    // A type parameter list or instance where an array length was expected.
    Error(pos_, "unexpected comma; expecting ]");
    Next();
  }
  Expect(token::RBRACK);
  auto* a = N<ArrayType>();
  a->Lbrack = lbrack;
  a->Len = len;
  a->Elt = ParseType();
  return a;
}

// After a field or parameter name x, at "[": an array type ([N]T) or a type
// instance (x[T]). *name_out is x for an array, nullptr for an instance.
Expr* Parser::ParseArrayFieldOrTypeInstance(Ident* x, Ident** name_out) {
  Pos lbrack = Expect(token::LBRACK);
  Scratch<Expr> args(this);
  if (tok_ != token::RBRACK) {
    expr_lev_++;
    args.push(ParseRhsOrType());
    while (tok_ == token::COMMA) {
      Next();
      args.push(ParseRhsOrType());
    }
    expr_lev_--;
  }
  Pos rbrack = Expect(token::RBRACK);
  if (args.size() == 0) {
    // x []E
    auto* a = N<ArrayType>();
    a->Lbrack = lbrack;
    a->Elt = ParseType();
    *name_out = x;
    return a;
  }
  // One argument is ambiguous, and what follows "]" decides. In "a [4]int" a type follows, so 4 is
  // the length and int the element; in "List[int]" before a line end no type follows, so int is a
  // type argument. Two or more arguments cannot be a length and go straight to PackIndexExpr.
  if (args.size() == 1) {
    // x [P]E or x[P]
    if (Expr* elt = TryIdentOrType()) {
      auto* a = N<ArrayType>();
      a->Lbrack = lbrack;
      a->Len = args[0];
      a->Elt = elt;
      *name_out = x;
      return a;
    }
  }
  *name_out = nullptr;
  return PackIndexExpr(x, lbrack, args, rbrack);
}

// One index gives an IndexExpr, more give an IndexListExpr. The list must not be empty:
// ParseTypeInstance deals with that case itself before calling, and the other callers here have
// pushed at least one entry.
Expr* Parser::PackIndexExpr(Expr* x, Pos lbrack, const Scratch<Expr>& list, Pos rbrack) {
  if (list.size() == 1) {
    auto* ix = N<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = list[0];
    ix->Rbrack = rbrack;
    return ix;
  }
  auto* ix = N<IndexListExpr>();
  ix->X = x;
  ix->Lbrack = lbrack;
  std::vector<Expr*> v;
  v.reserve(list.size());
  for (size_t i = 0; i < list.size(); i++) v.push_back(list[i]);
  ix->Indices = List<Expr*>::Make(arena_, v);
  ix->Rbrack = rbrack;
  return ix;
}

Field* Parser::ParseFieldDecl() {
  // Read before any token is consumed, since moving on can replace the pending comment.
  CommentGroup* doc = lead_comment_;
  Scratch<Ident> names(this);
  Expr* typ = nullptr;
  if (tok_ == token::IDENT) {
    Ident* name = ParseIdent();
    // None of these tokens can begin a type, so the identifier just read is not a field name but
    // the embedded type itself, or its package qualifier.
    if (tok_ == token::PERIOD || tok_ == token::STRING || tok_ == token::SEMICOLON ||
        tok_ == token::RBRACE) {
      // An embedded type.
      typ = name;
      if (tok_ == token::PERIOD) typ = ParseQualifiedIdent(name);
    } else {
      // name1, name2, ... T
      names.push(name);
      while (tok_ == token::COMMA) {
        Next();
        names.push(ParseIdent());
      }
      // A single name followed by "[" may be an array field or an
      // embedded instance.
      if (names.size() == 1 && tok_ == token::LBRACK) {
        Ident* kept;
        typ = ParseArrayFieldOrTypeInstance(name, &kept);
        // For an instance the identifier is already part of typ. Left in names, it would turn an
        // embedded List[int] into a field called List.
        if (!kept) names.truncate(0);
      } else {
        typ = ParseType();
      }
    }
  } else {
    // An embedded, possibly generic, type; possibly *T or (T).
    typ = ParseType();
  }
  BasicLit* tag = nullptr;
  if (tok_ == token::STRING) {
    tag = N<BasicLit>();
    tag->ValuePos = pos_;
    tag->Kind = tok_;
    tag->Value = lit_;
    Next();
  }
  ExpectSemi();  // before reading the line comment
  auto* f = N<Field>();
  f->Doc = doc;
  f->Names = names.Done(arena_);
  f->Type = typ;
  f->Tag = tag;
  f->Comment = line_comment_;
  return f;
}

StructType* Parser::ParseStructType() {
  ScopeGuard scope(this, 2);
  Pos pos = Expect(token::STRUCT);
  Pos lbrace = Expect(token::LBRACE);
  Scratch<Field> list(this);
  // A field can start only with these tokens. At any other one the loop ends, and Expect then
  // complains unless it is the closing brace.
  while (tok_ == token::IDENT || tok_ == token::MUL || tok_ == token::LPAREN)
    list.push(ParseFieldDecl());
  Pos rbrace = Expect(token::RBRACE);
  auto* s = N<StructType>();
  s->Struct = pos;
  s->Fields = NewFieldList(lbrace, list.Done(arena_), rbrace);
  return s;
}

StarExpr* Parser::ParsePointerType() {
  auto* s = N<StarExpr>();
  s->Star = Expect(token::MUL);
  s->X = ParseType();
  return s;
}

Ellipsis* Parser::ParseDotsType() {
  auto* e = N<Ellipsis>();
  e->EllipsisPos = Expect(token::ELLIPSIS);
  e->Elt = ParseType();
  return e;
}

// Reports what can be told locally: a lone identifier comes back as a name with a null type,
// though it may prove to be a type, and ParseParameterList settles that when it has the whole
// list. A non-null name was consumed by the caller, and tok_ is then the token after it.
Parser::ParamField Parser::ParseParamDecl(Ident* name, bool type_sets_ok) {
  ParamField f;
  // Kept so that the real token can be put back inside the IDENT case; the inner switch needs to
  // see what follows the name.
  Token ptok = tok_;
  if (name) {
    tok_ = token::IDENT;  // take the IDENT case below
  } else if (type_sets_ok && tok_ == token::TILDE) {
    f.typ = EmbeddedElem(nullptr);
    return f;
  }
  switch (tok_) {
    case token::IDENT:
      if (name) {
        f.name = name;
        tok_ = ptok;
      } else {
        f.name = ParseIdent();
      }
      switch (tok_) {
        case token::IDENT: case token::MUL: case token::ARROW: case token::FUNC:
        case token::CHAN: case token::MAP: case token::STRUCT: case token::INTERFACE:
        case token::LPAREN:
          f.typ = ParseType();  // name type
          break;
        case token::LBRACK: {
          Ident* kept;  // name "[" type1, ..., typeN "]" or name "[" n "]" type
          f.typ = ParseArrayFieldOrTypeInstance(f.name, &kept);
          // Null for an instance such as P[int], which makes this an unnamed entry; for "a [4]int"
          // it is the name again.
          f.name = kept;
          break;
        }
        case token::ELLIPSIS:
          f.typ = ParseDotsType();  // name "..." type
          return f;                 // no "..." type "|" ...
        case token::PERIOD:
          // The identifier was a package qualifier, so the entry has no name. Leaving by break
          // rather than return lets the check at the end pick up a union such as pkg.T | int.
          f.typ = ParseQualifiedIdent(f.name);  // name "." ...
          f.name = nullptr;
          break;
        case token::TILDE:
          if (type_sets_ok) {
            f.typ = EmbeddedElem(nullptr);
            return f;
          }
          break;
        case token::OR:
          if (type_sets_ok) {
            // In "A | B" the identifier is the first term of the union, so it moves into the type
            // and the name is cleared.
            f.typ = EmbeddedElem(f.name);
            f.name = nullptr;
            return f;
          }
          break;
        default:
          break;
      }
      break;
    case token::MUL: case token::ARROW: case token::FUNC: case token::LBRACK: case token::CHAN:
    case token::MAP: case token::STRUCT: case token::INTERFACE: case token::LPAREN:
      f.typ = ParseType();
      break;
    case token::ELLIPSIS:
      f.typ = ParseDotsType();
      return f;
    default:
      // Name and type both stay null here, and ParseParameterList drops such an entry.
      ErrorExpected(pos_, "')'");
      Advance(kExprEnd);
  }
  // [name] type "|"
  if (type_sets_ok && tok_ == token::OR && f.typ) f.typ = EmbeddedElem(f.typ);
  return f;
}

// Collects (name, type) pairs, then settles which lone identifiers are names and which are types,
// then builds the fields. A "]" as closing token means type parameters, which may be unions or "~"
// terms and must all be named. name0 and typ0 are the start of a first entry that the caller has
// already consumed; both may be null.
List<Field*> Parser::ParseParameterList(Ident* name0, Expr* typ0, Token closing) {
  bool tparams = closing == token::RBRACK;
  bool type_sets_ok = tparams;
  Pos pos = name0 ? name0->Pos() : pos_;
  // The parameters as (name, type) pairs on the scratch stack: nested
  // lists parsed meanwhile use it above them and leave it as they found it.
  struct Pairs {
    // A reference and an index stay usable when a nested list grows the vector and moves its
    // storage; pointers to the entries would not. Pair i fills slots mark + 2i and mark + 2i + 1.
    std::vector<void*>& v;
    size_t mark;
    ~Pairs() { v.resize(mark); }
    size_t size() const { return (v.size() - mark) / 2; }
    bool empty() const { return v.size() == mark; }
    ParamField Get(size_t i) const {
      return {static_cast<Ident*>(v[mark + 2 * i]), static_cast<Expr*>(v[mark + 2 * i + 1])};
    }
    void Set(size_t i, ParamField p) {
      v[mark + 2 * i] = p.name;
      v[mark + 2 * i + 1] = p.typ;
    }
  } list{scratch_, scratch_.size()};
  int named = 0;  // parameters with both a name and a type
  // A name0 forces the first turn whatever the current token is. A trailing comma is accepted,
  // because the closing token after it ends the loop.
  while (name0 || (tok_ != closing && tok_ != token::EOF_)) {
    ParamField par;
    if (typ0) {
      if (type_sets_ok) typ0 = EmbeddedElem(typ0);
      par = {name0, typ0};
    } else {
      par = ParseParamDecl(name0, type_sets_ok);
    }
    name0 = nullptr;
    typ0 = nullptr;
    if (par.name || par.typ) {
      // Pushed only once the entry is fully parsed, so that no slots of a nested list come between
      // the two halves of a pair.
      scratch_.push_back(par.name);
      scratch_.push_back(par.typ);
      if (par.name && par.typ) named++;
    }
    if (!AtComma("parameter list", closing)) break;
    Next();
  }
  if (list.empty()) return {};

  // Distribute the types over the names.
  if (named == 0) {
    // All unnamed: the "names" are types.
    for (size_t i = 0; i < list.size(); i++) {
      ParamField par = list.Get(i);
      if (par.name) list.Set(i, {nullptr, par.name});
    }
    if (tparams) Error(pos, "all type parameters must be named");
  } else if (named != int(list.size())) {
    // Some named: each name without a type takes the next type.
    bool ok = true;
    Expr* typ = nullptr;
    Pos missing = pos;
    // Going backwards, a type is in hand before the names that share it: in (a, b int) the walk
    // meets b with int, then gives a the same node. In (a int, b) it starts at b with no type yet,
    // so b gets a Bad type and the list is reported as mixed.
    for (size_t i = list.size(); i-- > 0;) {
      ParamField par = list.Get(i);
      if (par.typ) {
        typ = par.typ;
        if (!par.name) {
          ok = false;
          missing = par.typ->Pos();
          // The placeholder name keeps the rule that each pair leaves this loop with both a name
          // and a type, which the grouping below relies on.
          par.name = NewIdent(typ->Pos(), "_");
        }
      } else if (typ) {
        par.typ = typ;
      } else {
        // A name without a type and no type after it.
        ok = false;
        missing = par.name->Pos();
        par.typ = Bad(par.name->Pos(), pos_);
      }
      list.Set(i, par);
    }
    if (!ok) {
      if (tparams) Error(missing, "all type parameters must be named");
      else Error(pos, "mixed named and unnamed parameters");
    }
  }

  // Taken before params is filled: its fields go on the same scratch stack, and size() would then
  // count them as well.
  size_t n = list.size();
  Scratch<Field> params(this);
  if (named == 0) {
    for (size_t i = 0; i < n; i++) {
      auto* f = N<Field>();
      f->Type = list.Get(i).typ;
      params.push(f);
    }
    return params.Done(arena_);
  }
  // Consecutive names with the same type form one field.
  for (size_t i = 0; i < n;) {
    // Sharing is judged by node identity, which the backward walk set up: (a, b int) gives one
    // field with two names, while (a int, b int) has two separate int nodes and gives two fields.
    Expr* typ = list.Get(i).typ;
    size_t j = i + 1;
    while (j < n && list.Get(j).typ == typ) j++;
    auto* f = N<Field>();
    f->Names.data = arena_.NewArray<Ident*>(j - i);
    f->Names.len = uint32_t(j - i);
    for (size_t k = i; k < j; k++) f->Names.data[k - i] = list.Get(k).name;
    f->Type = typ;
    params.push(f);
    i = j;
  }
  return params.Done(arena_);
}

void Parser::ParseParameters(bool accept_tparams, FieldList** tparams, FieldList** params) {
  *tparams = nullptr;
  if (accept_tparams && tok_ == token::LBRACK) {
    Pos opening = pos_;
    Next();
    // [T any](params) syntax
    List<Field*> list = ParseParameterList(nullptr, nullptr, token::RBRACK);
    Pos rbrack = Expect(token::RBRACK);
    FieldList* tp = NewFieldList(opening, list, rbrack);
    // Empty brackets are reported and then treated as absent, so a non-null *tparams holds at
    // least one parameter.
    if (tp->NumFields() == 0) {
      Error(tp->Closing, "empty type parameter list");
    } else {
      *tparams = tp;
    }
  }
  Pos opening = Expect(token::LPAREN);
  List<Field*> fields;
  if (tok_ != token::RPAREN) fields = ParseParameterList(nullptr, nullptr, token::RPAREN);
  Pos rparen = Expect(token::RPAREN);
  *params = NewFieldList(opening, fields, rparen);
}

// Null means that no result was written, whereas "()" gives an empty list. A bare type becomes one
// unnamed field in a list without parenthesis positions.
FieldList* Parser::ParseResult() {
  if (tok_ == token::LPAREN) {
    FieldList *tp, *results;
    ParseParameters(false, &tp, &results);
    return results;
  }
  if (Expr* typ = TryIdentOrType()) {
    auto* f = N<Field>();
    f->Type = typ;
    auto* fl = N<FieldList>();
    fl->List = One<Field>(f);
    return fl;
  }
  return nullptr;
}

FuncType* Parser::ParseFuncType() {
  ScopeGuard scope(this, 2);
  Pos pos = Expect(token::FUNC);
  FieldList *tparams, *params;
  ParseParameters(true, &tparams, &params);
  // The type parameters were accepted only to get past them with a precise message; the node does
  // not keep them.
  if (tparams) Error(tparams->Pos(), "function type must have no type parameters");
  auto* ft = N<FuncType>();
  ft->Func = pos;
  ft->Params = params;
  ft->Results = ParseResult();
  return ft;
}

// The names in the returned field tell the caller what was found: one for a method, none for an
// embedded type. The semicolon and the line comment are left to ParseInterfaceType, because an
// embedded type may continue as a union.
Field* Parser::ParseMethodSpec() {
  CommentGroup* doc = lead_comment_;
  List<Ident*> idents;
  Expr* typ = nullptr;
  Expr* x = ParseTypeName(nullptr);
  if (Ident* ident = x->As<Ident>()) {
    if (tok_ == token::LBRACK) {
      // A generic method m[T any] (not allowed) or an embedded instance.
      Pos lbrack = pos_;
      Next();
      expr_lev_++;
      Expr* x2 = ParseExpr();
      expr_lev_--;
      Ident* name0 = x2->As<Ident>();
      // The expression after "[" had to be read before the two readings could be told apart. In
      // "m[T any]" the identifier T is followed by neither a comma nor "]", so this is a type
      // parameter list; "x[T]" and "x[K, V]" are instances.
      if (name0 && tok_ != token::COMMA && tok_ != token::RBRACK) {
        // m[T any]: report, then parse the rest as a method.
        ParseParameterList(name0, nullptr, token::RBRACK);
        Expect(token::RBRACK);
        Error(lbrack, "interface method must have no type parameters");
        FieldList *tp, *params;
        ParseParameters(false, &tp, &params);
        auto* ft = N<FuncType>();
        ft->Params = params;
        ft->Results = ParseResult();
        idents = One<Ident>(ident);
        typ = ft;
      } else {
        // An embedded instance: x[T1, ...].
        Scratch<Expr> list(this);
        list.push(x2);
        if (AtComma("type argument list", token::RBRACK)) {
          expr_lev_++;
          Next();
          while (tok_ != token::RBRACK && tok_ != token::EOF_) {
            list.push(ParseType());
            if (!AtComma("type argument list", token::RBRACK)) break;
            Next();
          }
          expr_lev_--;
        }
        Pos rbrack = ExpectClosing(token::RBRACK, "type argument list");
        typ = PackIndexExpr(ident, lbrack, list, rbrack);
      }
    } else if (tok_ == token::LPAREN) {
      // A method.
      FieldList *tp, *params;
      ParseParameters(false, &tp, &params);
      auto* ft = N<FuncType>();
      ft->Params = params;
      ft->Results = ParseResult();
      idents = One<Ident>(ident);
      typ = ft;
    } else {
      typ = x;  // an embedded type
    }
  } else {
    // An embedded, possibly instantiated, qualified type.
    typ = x;
    if (tok_ == token::LBRACK) typ = ParseTypeInstance(typ);
  }
  auto* f = N<Field>();
  f->Doc = doc;
  f->Names = idents;
  f->Type = typ;
  return f;
}

// A union of terms: t1 | t2 | ...; x is the first term when parsed.
Expr* Parser::EmbeddedElem(Expr* x) {
  if (!x) x = EmbeddedTerm();
  // Each turn makes the union so far the left operand, so a | b | c becomes (a | b) | c. A single
  // term is returned unwrapped.
  while (tok_ == token::OR) {
    auto* t = N<BinaryExpr>();
    t->OpPos = pos_;
    t->Op = token::OR;
    Next();
    t->X = x;
    t->Y = EmbeddedTerm();
    x = t;
  }
  return x;
}

Expr* Parser::EmbeddedTerm() {
  if (tok_ == token::TILDE) {
    auto* t = N<UnaryExpr>();
    t->OpPos = pos_;
    t->Op = token::TILDE;
    Next();
    t->X = ParseType();
    return t;
  }
  Expr* t = TryIdentOrType();
  if (!t) {
    Pos pos = pos_;
    ErrorExpected(pos, "~ term or type");
    Advance(kExprEnd);
    return Bad(pos, pos_);
  }
  return t;
}

InterfaceType* Parser::ParseInterfaceType() {
  ScopeGuard scope(this, 2);
  Pos pos = Expect(token::INTERFACE);
  Pos lbrace = Expect(token::LBRACE);
  Scratch<Field> list(this);
  for (;;) {
    if (tok_ == token::IDENT) {
      Field* f = ParseMethodSpec();
      // An embedded name can be the first term of a union, as in "Int | ~string", so it is handed
      // on as already parsed. A method has a name and is complete as it stands.
      if (f->Names.empty()) f->Type = EmbeddedElem(f->Type);
      ExpectSemi();
      f->Comment = line_comment_;
      list.push(f);
    } else if (tok_ == token::TILDE) {
      Expr* typ = EmbeddedElem(nullptr);
      ExpectSemi();
      auto* f = N<Field>();
      f->Type = typ;
      f->Comment = line_comment_;
      list.push(f);
    } else if (Expr* t = TryIdentOrType()) {
      Expr* typ = EmbeddedElem(t);
      ExpectSemi();
      auto* f = N<Field>();
      f->Type = typ;
      f->Comment = line_comment_;
      list.push(f);
    } else {
      break;
    }
  }
  Pos rbrace = Expect(token::RBRACE);
  auto* it = N<InterfaceType>();
  it->Interface = pos;
  it->Methods = NewFieldList(lbrace, list.Done(arena_), rbrace);
  return it;
}

MapType* Parser::ParseMapType() {
  auto* m = N<MapType>();
  m->Map = Expect(token::MAP);
  Expect(token::LBRACK);
  m->Key = ParseType();
  Expect(token::RBRACK);
  m->Value = ParseType();
  return m;
}

ChanType* Parser::ParseChanType() {
  auto* c = N<ChanType>();
  c->Begin = pos_;
  // Holds until an arrow is seen: "chan T" keeps both directions, "chan<- T" is narrowed to SEND
  // and "<-chan T" to RECV.
  c->Dir = ChanDir(SEND | RECV);
  if (tok_ == token::CHAN) {
    Next();
    // An arrow directly after chan belongs to this chan, so "chan<- chan T" is a send-only channel
    // whose values are channels.
    if (tok_ == token::ARROW) {
      c->Arrow = pos_;
      Next();
      c->Dir = SEND;
    }
  } else {
    c->Arrow = Expect(token::ARROW);
    Expect(token::CHAN);
    c->Dir = RECV;
  }
  c->Value = ParseType();
  return c;
}

Expr* Parser::ParseTypeInstance(Expr* typ) {
  Pos opening = Expect(token::LBRACK);
  expr_lev_++;
  Scratch<Expr> list(this);
  while (tok_ != token::RBRACK && tok_ != token::EOF_) {
    list.push(ParseType());
    if (!AtComma("type argument list", token::RBRACK)) break;
    Next();
  }
  expr_lev_--;
  Pos closing = ExpectClosing(token::RBRACK, "type argument list");
  // After the error an IndexExpr is still built, its Bad index spanning the space between the
  // brackets, so that callers get a complete node.
  if (list.size() == 0) {
    ErrorExpected(closing, "type argument list");
    auto* ix = N<IndexExpr>();
    ix->X = typ;
    ix->Lbrack = opening;
    ix->Index = Bad(opening + 1, closing);
    ix->Rbrack = closing;
    return ix;
  }
  return PackIndexExpr(typ, opening, list, closing);
}

// Null means that the current token starts no type and has not been consumed, so a caller can try
// another reading or report its own error.
Expr* Parser::TryIdentOrType() {
  IncNestLev();
  // Types nest by recursion through this method; the guard takes the level back on each return
  // path.
  struct Dec { int& n; ~Dec() { n--; } } dec{nest_lev_};
  switch (tok_) {
    case token::IDENT: {
      Expr* typ = ParseTypeName(nullptr);
      if (tok_ == token::LBRACK) typ = ParseTypeInstance(typ);
      return typ;
    }
    case token::LBRACK: {
      Pos lbrack = Expect(token::LBRACK);
      return ParseArrayType(lbrack, nullptr);
    }
    case token::STRUCT: return ParseStructType();
    case token::MUL: return ParsePointerType();
    case token::FUNC: return ParseFuncType();
    case token::INTERFACE: return ParseInterfaceType();
    case token::MAP: return ParseMapType();
    case token::CHAN: case token::ARROW: return ParseChanType();
    case token::LPAREN: {
      auto* p = N<ParenExpr>();
      p->Lparen = pos_;
      Next();
      p->X = ParseType();
      p->Rparen = Expect(token::RPAREN);
      return p;
    }
    default:
      return nullptr;
  }
}

}  // namespace parser
