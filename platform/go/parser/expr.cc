// Expressions.
#include "platform/go/parser/parser_impl.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

// Parses Go expressions by recursive descent and builds the tree as it goes. ParseBinaryExpr takes
// its operands from ParseUnaryExpr, which goes down to ParsePrimaryExpr and ParseOperand;
// parentheses, indices, call arguments and literal elements start again at the top. Types travel
// the same path, so a result is sorted into expression or type afterwards by CheckExpr or
// CheckExprOrType. The methods share the current token, nest_lev_ against deep input, in_rhs_ for
// a stray "=", and expr_lev_, which decides whether "{" opens a literal or a block. Errors are
// recorded and BadExpr nodes fill the gaps, so parsing goes on.
static constexpr TokenSet kStmtStart = {
    token::BREAK, token::CONST, token::CONTINUE, token::DEFER, token::FALLTHROUGH,
    token::FOR, token::GO, token::GOTO, token::IF, token::RETURN, token::SELECT,
    token::SWITCH, token::TYPE, token::VAR};

// Deepest nesting of composite literal values without types ({{{...}}}),
// which the nesting count above does not see.
static constexpr int kMaxLiteralDepth = 100000;

// Stops in front of the ending token without consuming it, so the same loop serves case clauses
// and braced blocks. ParseStmt must move forward for the loop to end.
List<Stmt*> Parser::ParseStmtList() {
  Scratch<Stmt> list(this);
  while (tok_ != token::CASE && tok_ != token::DEFAULT && tok_ != token::RBRACE &&
         tok_ != token::EOF_)
    list.push(ParseStmt());
  return list.Done(arena_);
}

BlockStmt* Parser::ParseBody() {
  ScopeGuard scope(this, 2);
  auto* b = N<BlockStmt>();
  b->Lbrace = Expect(token::LBRACE);
  b->List = ParseStmtList();
  // When the brace is missing, Expect2 leaves Rbrace at NoPos and steps over the token found, such
  // as a stray "case" that ended the list.
  b->Rbrace = Expect2(token::RBRACE);
  return b;
}

BlockStmt* Parser::ParseBlockStmt() { return ParseBody(); }

Expr* Parser::ParseFuncTypeOrLit() {
  FuncType* typ = ParseFuncType();
  if (tok_ != token::LBRACE) return typ;  // a function type only
  // Inside a body, braces are unambiguous again: in a control clause the level goes from, say, -1
  // to 0, so T{} in the body is read as a literal.
  expr_lev_++;
  auto* fl = N<FuncLit>();
  fl->Type = typ;
  fl->Body = ParseBody();
  expr_lev_--;
  return fl;
}

// An identifier, literal, parenthesized expression, function literal or
// type; for a type, trailing type arguments are not consumed.
Expr* Parser::ParseOperand() {
  switch (tok_) {
    case token::IDENT:
      return ParseIdent();
    case token::INT: case token::FLOAT: case token::IMAG: case token::CHAR: case token::STRING: {
      auto* x = N<BasicLit>();
      // Position, kind and text must be taken before Next, which replaces all three.
      x->ValuePos = pos_;
      x->Kind = tok_;
      x->Value = lit_;
      Next();
      return x;
    }
    case token::LPAREN: {
      auto* p = N<ParenExpr>();
      p->Lparen = pos_;
      Next();
      // Lets "if x == (T{1}) {" read T{1} as a literal although the clause itself forbids it.
      expr_lev_++;
      p->X = ParseRhsOrType();  // types may be parenthesized: (some type)
      expr_lev_--;
      p->Rparen = Expect(token::RPAREN);
      return p;
    }
    case token::FUNC:
      return ParseFuncTypeOrLit();
    default:
      break;
  }
  if (Expr* typ = TryIdentOrType()) return typ;  // not an identifier here
  // Saved because Advance moves pos_. The error comes first, since ErrorExpected names the token
  // found only while pos is still the current one.
  Pos pos = pos_;
  ErrorExpected(pos, "operand");
  Advance(kStmtStart);
  return Bad(pos, pos_);
}

Expr* Parser::ParseSelector(Expr* x) {
  auto* s = N<SelectorExpr>();
  s->X = x;
  s->Sel = ParseIdent();
  return s;
}

Expr* Parser::ParseTypeAssertion(Expr* x) {
  auto* t = N<TypeAssertExpr>();
  t->X = x;
  t->Lparen = Expect(token::LPAREN);
  if (tok_ == token::TYPE) {
    Next();  // x.(type): Type stays null
  } else {
    t->Type = ParseType();
  }
  t->Rparen = Expect(token::RPAREN);
  return t;
}

// Index, slice and instance look alike up to the token after the first item: ":" makes a slice,
// "," a list of type arguments, and anything else a single index.
Expr* Parser::ParseIndexOrSliceOrInstance(Expr* x) {
  Pos lbrack = Expect(token::LBRACK);
  if (tok_ == token::RBRACK) {
    // An empty index: report and go on.
    ErrorExpected(pos_, "operand");
    Pos rbrack = pos_;
    Next();
    auto* ix = N<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = Bad(rbrack, rbrack);
    ix->Rbrack = rbrack;
    return ix;
  }
  expr_lev_++;
  // index[n] holds what follows the nth colon, and an omitted part stays null: x[:5] gives Low
  // null, High 5, Max null.
  Expr* index[3] = {nullptr, nullptr, nullptr};
  Pos colons[2] = {token::NoPos, token::NoPos};
  Scratch<Expr> args(this);
  if (tok_ != token::COLON) index[0] = ParseRhsOrType();
  int ncolons = 0;
  if (tok_ == token::COLON) {
    // A slice expression.
    while (tok_ == token::COLON && ncolons < 2) {
      // At most two colons are taken; a third ends the loop and is reported by the Expect for "]".
      colons[ncolons] = pos_;
      ncolons++;
      Next();
      if (tok_ != token::COLON && tok_ != token::RBRACK && tok_ != token::EOF_)
        index[ncolons] = ParseRhs();
    }
  } else if (tok_ == token::COMMA) {
    // An instance with several type arguments.
    args.push(index[0]);
    while (tok_ == token::COMMA) {
      Next();
      // A trailing comma, as in x[A, B,], adds no argument.
      if (tok_ != token::RBRACK && tok_ != token::EOF_) args.push(ParseType());
    }
  }
  expr_lev_--;
  Pos rbrack = Expect(token::RBRACK);
  if (ncolons > 0) {
    auto* s = N<SliceExpr>();
    if (ncolons == 2) {
      s->Slice3 = true;
      // The 2nd and 3rd indices are required in a 3-index slice.
      if (!index[1]) {
        Error(colons[0], "2nd index required in 3-index slice");
        // For x[1::3] with colons at 10 and 11, this is an empty BadExpr from 11 to 11, so High is
        // not null in a 3-index slice.
        index[1] = Bad(colons[0] + 1, colons[1]);
      }
      if (!index[2]) {
        Error(colons[1], "3rd index required in 3-index slice");
        index[2] = Bad(colons[1] + 1, rbrack);
      }
    }
    s->X = x;
    s->Lbrack = lbrack;
    s->Low = index[0];
    s->High = index[1];
    s->Max = index[2];
    s->Rbrack = rbrack;
    return s;
  }
  // No comma was seen. x[i] and x[T] give the same IndexExpr, as syntax alone cannot tell them
  // apart.
  if (args.size() == 0) {
    auto* ix = N<IndexExpr>();
    ix->X = x;
    ix->Lbrack = lbrack;
    ix->Index = index[0];
    ix->Rbrack = rbrack;
    return ix;
  }
  return PackIndexExpr(x, lbrack, args, rbrack);
}

CallExpr* Parser::ParseCallOrConversion(Expr* fun) {
  auto* c = N<CallExpr>();
  c->Fun = fun;
  c->Lparen = Expect(token::LPAREN);
  expr_lev_++;
  Scratch<Expr> list(this);
  // An argument with "..." must be the last: in f(a..., b) the loop ends after the comma and
  // ExpectClosing reports b.
  while (tok_ != token::RPAREN && tok_ != token::EOF_ && !token::IsValid(c->Ellipsis)) {
    list.push(ParseRhsOrType());  // builtins may take a type: make(T, n)
    if (tok_ == token::ELLIPSIS) {
      c->Ellipsis = pos_;
      Next();
    }
    // AtComma also returns true for a missing comma, after reporting it, and Next then drops the
    // token in its place: f(a b) keeps only a and ends at ")".
    if (!AtComma("argument list", token::RPAREN)) break;
    Next();
  }
  expr_lev_--;
  c->Args = list.Done(arena_);
  c->Rparen = ExpectClosing(token::RPAREN, "argument list");
  return c;
}

Expr* Parser::ParseValue() {
  // An element may leave out its type, as in [][]int{{1}, {2}}; the inner literals then have a
  // null Type.
  if (tok_ == token::LBRACE) return ParseLiteralValue(nullptr);
  return CheckExpr(ParseExpr());
}

// Keys and values have the same syntax, so the first value becomes a key only once a colon follows
// it.
Expr* Parser::ParseElement() {
  Expr* x = ParseValue();
  if (tok_ == token::COLON) {
    auto* kv = N<KeyValueExpr>();
    kv->Key = x;
    kv->Colon = pos_;
    Next();
    kv->Value = ParseValue();
    return kv;
  }
  return x;
}

Expr* Parser::ParseLiteralValue(Expr* typ) {
  // Bare nested literals recurse through ParseElement and ParseValue without IncNestLev, so they
  // need their own count. The throw leaves lit_depth_ raised, which does no harm because Bailout
  // ends the parse.
  if (++lit_depth_ > kMaxLiteralDepth) {
    Error(pos_, "exceeded max nesting depth");
    throw Bailout{};
  }
  // Off in the second parse on the big stack, where the depth limit alone bounds this recursion.
  if (check_stack_) CheckStack();
  auto* c = N<CompositeLit>();
  c->Type = typ;
  c->Lbrace = Expect(token::LBRACE);
  expr_lev_++;
  Scratch<Expr> elts(this);
  if (tok_ != token::RBRACE) {
    while (tok_ != token::RBRACE && tok_ != token::EOF_) {
      elts.push(ParseElement());
      if (!AtComma("composite literal", token::RBRACE)) break;
      Next();
    }
  }
  expr_lev_--;
  c->Elts = elts.Done(arena_);
  c->Rbrace = ExpectClosing(token::RBRACE, "composite literal");
  lit_depth_--;
  return c;
}

// x must be an expression, not a type.
Expr* Parser::CheckExpr(Expr* x) {
  // Parentheses are looked through for the test only; x is returned with them. StarExpr passes
  // because *p may be a dereference or a pointer type.
  switch (Unparen(x)->kind) {
    case NodeKind::BadExpr: case NodeKind::Ident: case NodeKind::BasicLit:
    case NodeKind::FuncLit: case NodeKind::CompositeLit: case NodeKind::SelectorExpr:
    case NodeKind::IndexExpr: case NodeKind::IndexListExpr: case NodeKind::SliceExpr:
    case NodeKind::TypeAssertExpr: case NodeKind::CallExpr: case NodeKind::StarExpr:
    case NodeKind::UnaryExpr: case NodeKind::BinaryExpr:
      return x;
    default:
      ErrorExpected(x->Pos(), "expression");
      // The node's end may lie outside the file when input breaks off, so SafePos replaces it with
      // the end of the file.
      return Bad(x->Pos(), SafePos(x->End()));
  }
}

// x may be an expression or a type, but not [...]T.
Expr* Parser::CheckExprOrType(Expr* x) {
  Expr* t = Unparen(x);
  if (auto* a = t->As<ArrayType>()) {
    // [...]int{1, 2} arrives here as a CompositeLit and passes; only a bare [...]int is still an
    // ArrayType.
    if (a->Len && a->Len->kind == NodeKind::Ellipsis) {
      Error(a->Len->Pos(), "expected array length, found '...'");
      return Bad(x->Pos(), SafePos(x->End()));
    }
  }
  return x;
}

// Wraps x in one node per suffix, from left to right: a.b[i](c) becomes a selector, then an index,
// then a call. A caller that has already parsed the operand passes it as x; null means parse it
// here.
Expr* Parser::ParsePrimaryExpr(Expr* x) {
  if (!x) x = ParseOperand();
  int n = 1;
  // Each suffix deepens the tree without recursion, so each one counts as nesting. n matches the
  // number of IncNestLev calls, two for a.b, and the destructor takes them back on every way out.
  struct Dec { int& lev; int& n; ~Dec() { lev -= n; } } dec{nest_lev_, n};
  for (;; n++) {
    IncNestLev();
    switch (tok_) {
      case token::PERIOD:
        Next();
        switch (tok_) {
          case token::IDENT:
            // A type is allowed on the left for method expressions such as (*T).Name.
            x = ParseSelector(CheckExprOrType(x));
            break;
          case token::LPAREN:
            x = ParseTypeAssertion(CheckExpr(x));
            break;
          default: {
            Pos pos = pos_;
            ErrorExpected(pos, "selector or type assertion");
            // Make progress, but not past a "}" that may close a block.
            if (tok_ != token::RBRACE) Next();
            // The selector "_" at the offending token keeps x in the tree and Sel filled.
            auto* s = N<SelectorExpr>();
            s->X = x;
            s->Sel = NewIdent(pos, "_");
            x = s;
          }
        }
        break;
      case token::LBRACK:
        x = ParseIndexOrSliceOrInstance(CheckExpr(x));
        break;
      case token::LPAREN:
        // A type is allowed because conversions such as []byte(s) parse as calls.
        x = ParseCallOrConversion(CheckExprOrType(x));
        break;
      case token::LBRACE: {
        // A composite literal when x can be its type; in control clauses
        // (expr_lev_ < 0) a plain or qualified name or an instance starts
        // the block instead.
        Expr* t = Unparen(x);
        // Literal types such as []int cannot end a clause before its block, so they skip the
        // expr_lev_ test: "for range []int{1, 2} {" reads the first brace as a literal. After
        // other kinds, such as a call, the brace is left to the caller.
        switch (t->kind) {
          case NodeKind::BadExpr: case NodeKind::Ident: case NodeKind::SelectorExpr:
          case NodeKind::IndexExpr: case NodeKind::IndexListExpr:
            if (expr_lev_ < 0) return x;
            break;
          case NodeKind::ArrayType: case NodeKind::StructType: case NodeKind::MapType:
            break;
          default:
            return x;
        }
        // (T){1} is reported, yet the literal is still built so that its elements are parsed.
        if (t != x) Error(t->Pos(), "cannot parenthesize type in composite literal");
        x = ParseLiteralValue(x);
        break;
      }
      default:
        return x;
    }
  }
}

Expr* Parser::ParseUnaryExpr() {
  IncNestLev();
  struct Dec { int& n; ~Dec() { n--; } } dec{nest_lev_};
  switch (tok_) {
    case token::ADD: case token::SUB: case token::NOT: case token::XOR: case token::AND:
    case token::TILDE: {
      auto* u = N<UnaryExpr>();
      u->OpPos = pos_;
      u->Op = tok_;
      Next();
      // Operators nest to the right, and the operand ends before a binary operator: -a.b * c
      // negates a.b and leaves "*" to ParseBinaryExpr.
      u->X = CheckExpr(ParseUnaryExpr());
      return u;
    }
    case token::ARROW: {
      // A channel type (<-chan T) or a receive (<-x).
      Pos arrow = pos_;
      Next();
      Expr* x = ParseUnaryExpr();
      if (auto* typ = x->As<ChanType>()) {
        // <-chan T: move the arrow in; for (<-chan int)(x) and chains like
        // <-chan chan int, each level gets the arrow of the one before.
        ChanDir dir = SEND;
        // In "<-chan<- chan int" the operand is first read as a send channel of chan int. The
        // outer level takes the first arrow and becomes receive-only; its old arrow passes to the
        // inner chan, which becomes receive-only too.
        while (typ && dir == SEND) {
          if (typ->Dir == RECV) ErrorExpected(typ->Arrow, "'chan'");  // <-chan <-chan
          Pos a = typ->Arrow;
          typ->Begin = arrow;
          typ->Arrow = arrow;
          arrow = a;
          dir = typ->Dir;
          typ->Dir = RECV;
          typ = typ->Value ? typ->Value->As<ChanType>() : nullptr;
        }
        // The last arrow found no channel to belong to, as in "<-chan<- int".
        if (dir == SEND) ErrorExpected(arrow, "channel type");
        return x;
      }
      auto* u = N<UnaryExpr>();
      u->OpPos = arrow;
      u->Op = token::ARROW;
      u->X = CheckExpr(x);
      return u;
    }
    case token::MUL: {
      auto* s = N<StarExpr>();
      s->Star = pos_;
      Next();
      // A type is allowed because *T may be a pointer type.
      s->X = CheckExprOrType(ParseUnaryExpr());
      return s;
    }
    default:
      return ParsePrimaryExpr(nullptr);
  }
}

// Precedence climbing: takes operators that bind at least as tightly as prec1. In a + b*c - d, "+"
// has precedence 4, so its right side is parsed with 5, takes b*c and stops at "-"; the loop then
// builds (a + b*c) - d. A non-null x is a left operand already parsed.
Expr* Parser::ParseBinaryExpr(Expr* x, int prec1, bool check) {
  if (!x) x = ParseUnaryExpr();
  int n = 1;
  struct Dec { int& lev; int& n; ~Dec() { lev -= n; } } dec{nest_lev_, n};
  for (;; n++) {
    IncNestLev();
    Token op = tok_;
    if (in_rhs_ && op == token::ASSIGN) op = token::EQL;  // x = y == z is an error, reported below
    int oprec = token::Precedence(op);
    if (oprec < prec1) return x;
    // If "=" was turned into "==" above, the current token does not match, so this reports the
    // error and parsing goes on as a comparison.
    Pos pos = Expect(op);
    // The raised precedence makes equal operators group to the left: a - b - c is (a - b) - c.
    Expr* y = ParseBinaryExpr(nullptr, oprec + 1, check);
    // Without check, operands are kept as parsed, types included.
    if (check) {
      x = CheckExpr(x);
      y = CheckExpr(y);
    }
    auto* b = N<BinaryExpr>();
    b->X = x;
    b->OpPos = pos;
    b->Op = op;
    b->Y = y;
    x = b;
  }
}

Expr* Parser::ParseExpr() { return ParseBinaryExpr(nullptr, token::LowestPrec + 1, true); }

Expr* Parser::ParseRhs() {
  // Saved and restored rather than cleared, since these calls nest: an index inside a right-hand
  // side must not switch the flag off for the rest.
  bool old = in_rhs_;
  in_rhs_ = true;
  Expr* x = CheckExpr(ParseExpr());
  in_rhs_ = old;
  return x;
}

Expr* Parser::ParseRhsOrType() {
  bool old = in_rhs_;
  in_rhs_ = true;
  Expr* x = CheckExprOrType(ParseExpr());
  in_rhs_ = old;
  return x;
}

}  // namespace parser
