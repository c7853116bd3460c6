// Statements.
#include "platform/go/parser/parser_impl.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

// Parses statements by recursive descent: ParseStmt picks a parser by the current token, and
// nested bodies lead back to it. The parsers share tok_, lit_ and pos_, which Next moves on, so a
// position needed later is saved first. ParseSimpleStmt leaves the semicolon to its caller,
// because a header and a plain statement end differently. Headers of if, switch and for are read
// with expr_lev_ at -1, which is restored before the body. After an error parsing goes on with Bad
// nodes; kStmtStart holds the tokens at which it resumes after an unknown statement.
static constexpr TokenSet kStmtStart = {
    token::BREAK, token::CONST, token::CONTINUE, token::DEFER, token::FALLTHROUGH,
    token::FOR, token::GO, token::GOTO, token::IF, token::RETURN, token::SELECT,
    token::SWITCH, token::TYPE, token::VAR};

// In kRangeOk mode, *is_range tells whether a range clause was parsed; the
// statement is then an AssignStmt whose Rhs is one UnaryExpr with Op RANGE.
Stmt* Parser::ParseSimpleStmt(SimpleMode mode, bool* is_range) {
  if (is_range) *is_range = false;
  List<Expr*> x = ParseList(false);
  switch (tok_) {
    case token::DEFINE: case token::ASSIGN: case token::ADD_ASSIGN: case token::SUB_ASSIGN:
    case token::MUL_ASSIGN: case token::QUO_ASSIGN: case token::REM_ASSIGN:
    case token::AND_ASSIGN: case token::OR_ASSIGN: case token::XOR_ASSIGN:
    case token::SHL_ASSIGN: case token::SHR_ASSIGN: case token::AND_NOT_ASSIGN: {
      auto* as = N<AssignStmt>();
      as->Lhs = x;
      as->TokPos = pos_;
      as->Tok = tok_;
      Next();
      // A range clause follows := or = but no other assignment operator. "k, v := range m" yields
      // Lhs {k, v} and one RANGE node around m in Rhs, the shape ParseForStmt takes apart.
      if (mode == kRangeOk && tok_ == token::RANGE &&
          (as->Tok == token::DEFINE || as->Tok == token::ASSIGN)) {
        auto* u = N<UnaryExpr>();
        u->OpPos = pos_;
        u->Op = token::RANGE;
        Next();
        u->X = ParseRhs();
        as->Rhs = One<Expr>(u);
        if (is_range) *is_range = true;
      } else {
        as->Rhs = ParseList(true);
      }
      if (as->Tok == token::DEFINE) CheckAssignStmt(as);
      return as;
    }
    default:
      break;
  }
  // Only the assignments above take several operands on the left. "a, b++" is reported at a and
  // then parsed as a++.
  if (x.size() > 1) {
    ErrorExpected(x[0]->Pos(), "1 expression");
    // continue with the first expression
  }
  switch (tok_) {
    case token::COLON: {
      Pos colon = pos_;
      Next();
      if (Ident* label = x[0]->As<Ident>(); label && mode == kLabelOk) {
        auto* s = N<LabeledStmt>();
        s->Label = label;
        s->Colon = colon;
        // The labeled statement takes its own semicolon. Before a "}" ParseStmt returns an empty
        // statement, so a label may end a block.
        s->Stmt = ParseStmt();
        return s;
      }
      Error(colon, "illegal label declaration");
      auto* b = N<BadStmt>();
      b->From = x[0]->Pos();
      b->To = colon + 1;
      return b;
    }
    case token::ARROW: {
      auto* s = N<SendStmt>();
      s->Chan = x[0];
      s->Arrow = pos_;
      Next();
      s->Value = ParseRhs();
      return s;
    }
    case token::INC: case token::DEC: {
      auto* s = N<IncDecStmt>();
      s->X = x[0];
      s->TokPos = pos_;
      s->Tok = tok_;
      Next();
      return s;
    }
    default: {
      auto* s = N<ExprStmt>();
      s->X = x[0];
      return s;
    }
  }
}

// Reports each operand that is not a plain name and leaves the tree as it is: "a.b, c := 1, 2"
// gives one error, at a.b.
void Parser::CheckAssignStmt(AssignStmt* as) {
  for (Expr* x : as->Lhs)
    if (x->kind != NodeKind::Ident) ErrorExpected(x->Pos(), "identifier on left side of :=");
}

// Returns null when the expression is not a call, and the callers then build a BadStmt. A BadExpr
// gets no message here, so one mistake is not reported twice.
CallExpr* Parser::ParseCallExpr(const char* call_type) {
  Expr* x = ParseRhsOrType();  // could be a conversion: (some type)(x)
  if (auto* call = x->As<CallExpr>()) return call;
  if (x->kind != NodeKind::BadExpr)
    Error(SafePos(x->End()), "function must be invoked in " + std::string(call_type) + " statement");
  return nullptr;
}

Stmt* Parser::ParseGoStmt() {
  Pos pos = Expect(token::GO);
  CallExpr* call = ParseCallExpr("go");
  ExpectSemi();
  if (!call) {
    auto* b = N<BadStmt>();
    b->From = pos;
    b->To = pos + 2;  // len("go")
    return b;
  }
  auto* s = N<GoStmt>();
  s->Go = pos;
  s->Call = call;
  return s;
}

Stmt* Parser::ParseDeferStmt() {
  Pos pos = Expect(token::DEFER);
  CallExpr* call = ParseCallExpr("defer");
  ExpectSemi();
  if (!call) {
    auto* b = N<BadStmt>();
    b->From = pos;
    b->To = pos + 5;  // len("defer")
    return b;
  }
  auto* s = N<DeferStmt>();
  s->Defer = pos;
  s->Call = call;
  return s;
}

Stmt* Parser::ParseReturnStmt() {
  auto* s = N<ReturnStmt>();
  s->Return = pos_;
  Expect(token::RETURN);
  // A newline after return counts as a semicolon, so a value on the next line is not a result.
  if (tok_ != token::SEMICOLON && tok_ != token::RBRACE) s->Results = ParseList(true);
  ExpectSemi();
  return s;
}

Stmt* Parser::ParseBranchStmt(Token tok) {
  auto* s = N<BranchStmt>();
  s->TokPos = Expect(tok);
  s->Tok = tok;
  if (tok != token::FALLTHROUGH && tok_ == token::IDENT) s->Label = ParseIdent();
  ExpectSemi();
  return s;
}

// Turns a header statement into an expression. Null stays null, which lets switch and for leave
// out the tag or condition; an assignment, as in "if x = 1 {", is reported and becomes a Bad node
// over the same range.
Expr* Parser::MakeExpr(Stmt* s, std::string_view want) {
  if (!s) return nullptr;
  if (auto* es = s->As<ExprStmt>()) return CheckExpr(es->X);
  const char* found = s->kind == NodeKind::AssignStmt ? "assignment" : "simple statement";
  Error(s->Pos(), "expected " + std::string(want) + ", found " + found +
                      " (missing parentheses around composite literal?)");
  return Bad(s->Pos(), SafePos(s->End()));
}

void Parser::ParseIfHeader(Stmt** init, Expr** cond) {
  *init = nullptr;
  *cond = nullptr;
  if (tok_ == token::LBRACE) {
    Error(pos_, "missing condition in if statement");
    *cond = Bad(pos_, pos_);
    return;
  }
  int prev_lev = expr_lev_;
  // A negative level makes a "{" after an operand open the body instead of a composite literal, as
  // in "if x == T {". The old level must come back, since this header may sit inside another
  // expression.
  expr_lev_ = -1;
  if (tok_ != token::SEMICOLON) {
    // Accept a var declaration for better errors, and report it.
    if (tok_ == token::VAR) {
      Next();
      Error(pos_, "var declaration not allowed in 'IF' initializer");
    }
    *init = ParseSimpleStmt(kBasic, nullptr);
  }
  Stmt* cond_stmt = nullptr;
  Pos semi_pos = token::NoPos;
  std::string_view semi_lit;
  if (tok_ != token::LBRACE) {
    if (tok_ == token::SEMICOLON) {
      // Kept before Next overwrites them: a literal of "\n" marks a semicolon inserted at a line
      // end, which selects the message below.
      semi_pos = pos_;
      semi_lit = lit_;
      Next();
    } else {
      Expect(token::SEMICOLON);
    }
    if (tok_ != token::LBRACE) cond_stmt = ParseSimpleStmt(kBasic, nullptr);
  } else {
    // No semicolon came, so the first statement was the condition: "if ok {" ends with a null init
    // and ok as condition.
    cond_stmt = *init;
    *init = nullptr;
  }
  if (cond_stmt) {
    *cond = MakeExpr(cond_stmt, "boolean expression");
  } else if (token::IsValid(semi_pos)) {
    if (semi_lit == "\n") Error(semi_pos, "unexpected newline, expecting { after if clause");
    else Error(semi_pos, "missing condition in if statement");
  }
  // Keep the tree free of null conditions.
  if (!*cond) *cond = Bad(pos_, pos_);
  expr_lev_ = prev_lev;
}

IfStmt* Parser::ParseIfStmt() {
  ScopeGuard scope(this, 2);
  // An else-if chain calls this method directly and not through ParseStmt, so it counts its own
  // nesting. The destructor of dec undoes the count on return.
  IncNestLev();
  struct Dec { int& n; ~Dec() { n--; } } dec{nest_lev_};
  auto* s = N<IfStmt>();
  s->If = Expect(token::IF);
  ParseIfHeader(&s->Init, &s->Cond);
  s->Body = ParseBlockStmt();
  if (tok_ == token::ELSE) {
    Next();
    switch (tok_) {
      case token::IF:
        // The nested if takes the semicolon that ends the chain, so none is expected here.
        s->Else = ParseIfStmt();
        break;
      case token::LBRACE:
        s->Else = ParseBlockStmt();
        ExpectSemi();
        break;
      default: {
        ErrorExpected(pos_, "if statement or block");
        auto* b = N<BadStmt>();
        b->From = pos_;
        b->To = pos_;
        s->Else = b;
      }
    }
  } else {
    ExpectSemi();
  }
  return s;
}

// The switch kind must be known beforehand, since the entries are read as types or as expressions.
// List stays empty for default.
CaseClause* Parser::ParseCaseClause(bool type_switch) {
  ScopeGuard scope(this, 2);
  auto* c = N<CaseClause>();
  c->Case = pos_;
  if (tok_ == token::CASE) {
    Next();
    if (type_switch) {
      Scratch<Expr> list(this);
      list.push(ParseType());
      while (tok_ == token::COMMA) {
        Next();
        list.push(ParseType());
      }
      c->List = list.Done(arena_);
    } else {
      c->List = ParseList(true);
    }
  } else {
    Expect(token::DEFAULT);
  }
  c->Colon = Expect(token::COLON);
  c->Body = ParseStmtList();
  return c;
}

// A null Type stands for ".(type)"; x.(int) has a type and is an ordinary assertion.
static bool IsTypeSwitchAssert(Expr* x) {
  auto* a = x->As<TypeAssertExpr>();
  return a && !a->Type;
}

bool Parser::IsTypeSwitchGuard(Stmt* s) {
  if (!s) return false;
  if (auto* es = s->As<ExprStmt>()) return IsTypeSwitchAssert(es->X);  // x.(type)
  if (auto* as = s->As<AssignStmt>()) {
    // v := x.(type)
    if (as->Lhs.size() == 1 && as->Rhs.size() == 1 && IsTypeSwitchAssert(as->Rhs[0])) {
      // Reported but still treated as a guard, so that the case entries are read as types.
      if (as->Tok == token::ASSIGN) {
        Error(as->TokPos, "expected ':=', found '='");
        return true;
      }
      if (as->Tok == token::DEFINE) return true;
    }
  }
  return false;
}

Stmt* Parser::ParseSwitchStmt() {
  ScopeGuard scope(this, 2);
  Pos pos = Expect(token::SWITCH);
  Stmt *s1 = nullptr, *s2 = nullptr;
  if (tok_ != token::LBRACE) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (tok_ != token::SEMICOLON) s2 = ParseSimpleStmt(kBasic, nullptr);
    if (tok_ == token::SEMICOLON) {
      Next();
      // The statement before the semicolon was the init. For "switch x := f(); y {" s1 becomes the
      // assignment and s2 y; for "switch y {" s1 stays null.
      s1 = s2;
      s2 = nullptr;
      if (tok_ != token::LBRACE) s2 = ParseSimpleStmt(kBasic, nullptr);
    }
    expr_lev_ = prev_lev;
  }
  bool type_switch = IsTypeSwitchGuard(s2);
  auto* body = N<BlockStmt>();
  body->Lbrace = Expect(token::LBRACE);
  Scratch<Stmt> list(this);
  while (tok_ == token::CASE || tok_ == token::DEFAULT) list.push(ParseCaseClause(type_switch));
  body->List = list.Done(arena_);
  body->Rbrace = Expect(token::RBRACE);
  ExpectSemi();
  if (type_switch) {
    auto* s = N<TypeSwitchStmt>();
    s->Switch = pos;
    s->Init = s1;
    s->Assign = s2;
    s->Body = body;
    return s;
  }
  auto* s = N<SwitchStmt>();
  s->Switch = pos;
  s->Init = s1;
  // The tag is converted after the body has been read, so its error comes after those of the
  // clauses. A missing tag stays null.
  s->Tag = MakeExpr(s2, "switch expression");
  s->Body = body;
  return s;
}

CommClause* Parser::ParseCommClause() {
  ScopeGuard scope(this, 2);
  auto* c = N<CommClause>();
  c->Case = pos_;
  if (tok_ == token::CASE) {
    Next();
    // The operands are read first, because the token after them tells a send, an assigned receive
    // and a bare expression apart.
    List<Expr*> lhs = ParseList(false);
    if (tok_ == token::ARROW) {
      // A send.
      if (lhs.size() > 1) ErrorExpected(lhs[0]->Pos(), "1 expression");
      auto* s = N<SendStmt>();
      s->Chan = lhs[0];
      s->Arrow = pos_;
      Next();
      s->Value = ParseRhs();
      c->Comm = s;
    } else if (tok_ == token::ASSIGN || tok_ == token::DEFINE) {
      // A receive with assignment: lhs = <-x or lhs := <-x.
      if (lhs.size() > 2) {
        ErrorExpected(lhs[0]->Pos(), "1 or 2 expressions");
        lhs.len = 2;
      }
      auto* as = N<AssignStmt>();
      as->Lhs = lhs;
      as->TokPos = pos_;
      as->Tok = tok_;
      Next();
      as->Rhs = One<Expr>(ParseRhs());
      if (as->Tok == token::DEFINE) CheckAssignStmt(as);
      c->Comm = as;
    } else {
      if (lhs.size() > 1) ErrorExpected(lhs[0]->Pos(), "1 expression");
      auto* es = N<ExprStmt>();
      es->X = lhs[0];
      c->Comm = es;
    }
  } else {
    Expect(token::DEFAULT);
  }
  c->Colon = Expect(token::COLON);
  c->Body = ParseStmtList();
  return c;
}

// Takes no ScopeGuard; each clause opens its own in ParseCommClause, which matches the scopes that
// CheckDeclarations opens.
Stmt* Parser::ParseSelectStmt() {
  auto* s = N<SelectStmt>();
  s->Select = Expect(token::SELECT);
  auto* body = N<BlockStmt>();
  body->Lbrace = Expect(token::LBRACE);
  Scratch<Stmt> list(this);
  while (tok_ == token::CASE || tok_ == token::DEFAULT) list.push(ParseCommClause());
  body->List = list.Done(arena_);
  body->Rbrace = Expect(token::RBRACE);
  ExpectSemi();
  s->Body = body;
  return s;
}

Stmt* Parser::ParseForStmt() {
  ScopeGuard scope(this, 2);
  Pos pos = Expect(token::FOR);
  Stmt *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
  bool is_range = false;
  if (tok_ != token::LBRACE) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (tok_ != token::SEMICOLON) {
      if (tok_ == token::RANGE) {
        // for range x
        auto* u = N<UnaryExpr>();
        u->OpPos = pos_;
        u->Op = token::RANGE;
        Next();
        u->X = ParseRhs();
        // Same shape as from ParseSimpleStmt, with an empty Lhs, so the code after the body
        // handles both forms.
        auto* as = N<AssignStmt>();
        as->Rhs = One<Expr>(u);
        s2 = as;
        is_range = true;
      } else {
        s2 = ParseSimpleStmt(kRangeOk, &is_range);
      }
    }
    if (!is_range && tok_ == token::SEMICOLON) {
      Next();
      // The first part turns out to be the init. "for i := 0; i < n; i++ {" fills s1, s2 and s3,
      // "for ;; {" leaves all three null, and "for ok {" keeps ok in s2 as the condition.
      s1 = s2;
      s2 = nullptr;
      if (tok_ != token::SEMICOLON) s2 = ParseSimpleStmt(kBasic, nullptr);
      ExpectSemi();
      if (tok_ != token::LBRACE) s3 = ParseSimpleStmt(kBasic, nullptr);
    }
    expr_lev_ = prev_lev;
  }
  // The body is read before the range operands are counted, so with three of them the parser is
  // already past the loop when the BadStmt is returned.
  BlockStmt* body = ParseBlockStmt();
  ExpectSemi();
  if (is_range) {
    auto* as = s2->Cast<AssignStmt>();
    Expr *key = nullptr, *value = nullptr;
    switch (as->Lhs.size()) {
      case 0: break;
      case 1: key = as->Lhs[0]; break;
      case 2: key = as->Lhs[0]; value = as->Lhs[1]; break;
      default: {
        ErrorExpected(as->Lhs.back()->Pos(), "at most 2 expressions");
        auto* b = N<BadStmt>();
        b->From = pos;
        b->To = SafePos(body->End());
        return b;
      }
    }
    auto* r = N<RangeStmt>();
    r->For = pos;
    r->Key = key;
    r->Value = value;
    r->TokPos = as->TokPos;
    r->Tok = as->Tok;
    // The casts rely on is_range: it is set only where Rhs holds one RANGE node. Just its operand
    // goes into the RangeStmt.
    r->X = as->Rhs[0]->Cast<UnaryExpr>()->X;
    r->Body = body;
    return r;
  }
  auto* f = N<ForStmt>();
  f->For = pos;
  f->Init = s1;
  f->Cond = MakeExpr(s2, "boolean or range expression");
  f->Post = s3;
  f->Body = body;
  return f;
}

Stmt* Parser::ParseStmt() {
  IncNestLev();
  struct Dec { int& n; ~Dec() { n--; } } dec{nest_lev_};
  switch (tok_) {
    case token::CONST: case token::TYPE: case token::VAR: {
      auto* s = N<DeclStmt>();
      s->Decl = ParseDecl(kStmtStart);
      return s;
    }
    // operands, composite types, unary operators
    case token::IDENT: case token::INT: case token::FLOAT: case token::IMAG: case token::CHAR:
    case token::STRING: case token::FUNC: case token::LPAREN: case token::LBRACK:
    case token::STRUCT: case token::MAP: case token::CHAN: case token::INTERFACE:
    case token::ADD: case token::SUB: case token::MUL: case token::AND: case token::XOR:
    case token::ARROW: case token::NOT: {
      Stmt* s = ParseSimpleStmt(kLabelOk, nullptr);
      // A labeled statement's own statement took care of its semicolon.
      if (s->kind != NodeKind::LabeledStmt) ExpectSemi();
      return s;
    }
    case token::GO: return ParseGoStmt();
    case token::DEFER: return ParseDeferStmt();
    case token::RETURN: return ParseReturnStmt();
    case token::BREAK: case token::CONTINUE: case token::GOTO: case token::FALLTHROUGH:
      return ParseBranchStmt(tok_);
    case token::LBRACE: {
      Stmt* s = ParseBlockStmt();
      // ParseBlockStmt leaves the semicolon alone, because in ParseIfStmt an else may follow the
      // block.
      ExpectSemi();
      return s;
    }
    case token::IF: return ParseIfStmt();
    case token::SWITCH: return ParseSwitchStmt();
    case token::SELECT: return ParseSelectStmt();
    case token::FOR: return ParseForStmt();
    case token::SEMICOLON: {
      // An explicit ";" or one inserted at a newline.
      auto* s = N<EmptyStmt>();
      s->Semicolon = pos_;
      s->Implicit = lit_ == "\n";
      Next();
      return s;
    }
    case token::RBRACE: {
      // The ";" before a closing "}" may be left out.
      auto* s = N<EmptyStmt>();
      s->Semicolon = pos_;
      s->Implicit = true;
      return s;
    }
    default: {
      Pos pos = pos_;
      ErrorExpected(pos, "statement");
      // Skips to a token that can start a statement; pos was saved so that the BadStmt covers the
      // skipped part.
      Advance(kStmtStart);
      auto* b = N<BadStmt>();
      b->From = pos;
      b->To = pos_;
      return b;
    }
  }
}

}  // namespace parser
