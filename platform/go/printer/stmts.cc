// Statements and blocks.
#include "platform/go/printer/internal.h"

namespace printer {

// Prints statements one per line and drops empty ones, so stray semicolons leave no blank lines. A
// caller passes nindent 0 for switch and select bodies, whose clauses then line up with the
// keyword, and 1 for bodies that sit one level deeper. next_is_rbrace says that a closing brace
// follows the list.
void Printer::StmtList(const ast::List<ast::Stmt*>& list, int nindent, bool next_is_rbrace) {
  if (nindent > 0) W(kIndent);
  RecordedLine recorded(this);
  int& line = recorded.line;
  size_t i = 0;
  for (const ast::Stmt* s : list) {
    if (s->As<ast::EmptyStmt>()) continue;
    // At the very start of the output there is no line to break. Later the last argument is true
    // for the first statement, for lists without indentation, and when LinesFrom counts line
    // breaks since the previous statement began.
    if (!output_.empty())
      Linebreak(LineFor(s->Pos()), 1, kIgnore, i == 0 || nindent == 0 || LinesFrom(line) > 0);
    // The address is handed over after the line break and before Stmt prints, so line belongs to
    // this statement and the next round can measure from it.
    RecordLine(&line);
    // i counts printed statements, not list positions, because the skip above bypasses the
    // increment.
    Stmt(s, next_is_rbrace && i == list.size() - 1);
    // A label is printed on a line of its own, so the recorded line is moved past it to where the
    // labeled statement itself starts. Two nested labels move it by two.
    for (const ast::Stmt* t = s; auto* lt = t->As<ast::LabeledStmt>(); t = lt->Stmt) line++;
    i++;
  }
  if (nindent > 0) W(kUnindent);
}

// Both braces are positioned with At before they are written. The closing one starts a new line
// even for an empty list; the select case in Stmt avoids Block when it wants {} on one line.
void Printer::Block(const ast::BlockStmt* b, int nindent) {
  At(b->Lbrace);
  Tok(token::LBRACE);
  StmtList(b->List, nindent, true);
  Linebreak(LineFor(b->Rbrace), 1, kIgnore, true);
  At(b->Rbrace);
  Tok(token::RBRACE);
}

namespace {

// Accepts T and pkg.T, and also a.b.c through the recursion. Types such as []T or map[K]V are
// rejected, as their literals do not begin with a bare name before the brace.
bool IsTypeName(const ast::Expr* x) {
  if (x->As<ast::Ident>()) return true;
  if (auto* s = x->As<ast::SelectorExpr>()) return IsTypeName(s->X);
  return false;
}

// Whether x holds, outside parentheses, a composite literal whose type is
// a type name: such parentheses must stay (if (T{}) ...).
bool HasBareTypedLiteral(const ast::Node* n, int depth) {
  // A null node or too deep a nesting answers true, the answer that keeps the parentheses and so
  // leaves the meaning of the source alone.
  if (!n || depth > kMaxNesting) return true;
  switch (n->kind) {
    case ast::NodeKind::ParenExpr:
      // Whatever is inside inner parentheses is already shielded from the block's brace, so the
      // search stops here.
      return false;
    case ast::NodeKind::CompositeLit: {
      auto* c = n->Cast<ast::CompositeLit>();
      // A literal without a type, or with a type like []int, does not count. Its elements are not
      // searched, since they stand between the literal's own braces.
      return c->Type && IsTypeName(c->Type);
    }
    case ast::NodeKind::BinaryExpr: {
      auto* b = n->Cast<ast::BinaryExpr>();
      return HasBareTypedLiteral(b->X, depth + 1) || HasBareTypedLiteral(b->Y, depth + 1);
    }
    case ast::NodeKind::UnaryExpr:
      return HasBareTypedLiteral(n->Cast<ast::UnaryExpr>()->X, depth + 1);
    case ast::NodeKind::StarExpr:
      return HasBareTypedLiteral(n->Cast<ast::StarExpr>()->X, depth + 1);
    case ast::NodeKind::SelectorExpr:
      return HasBareTypedLiteral(n->Cast<ast::SelectorExpr>()->X, depth + 1);
    case ast::NodeKind::IndexExpr: {
      auto* x = n->Cast<ast::IndexExpr>();
      return HasBareTypedLiteral(x->X, depth + 1) || HasBareTypedLiteral(x->Index, depth + 1);
    }
    case ast::NodeKind::IndexListExpr: {
      auto* x = n->Cast<ast::IndexListExpr>();
      if (HasBareTypedLiteral(x->X, depth + 1)) return true;
      for (auto* e : x->Indices)
        if (HasBareTypedLiteral(e, depth + 1)) return true;
      return false;
    }
    case ast::NodeKind::SliceExpr: {
      auto* x = n->Cast<ast::SliceExpr>();
      for (const ast::Expr* e : {x->X, x->Low, x->High, x->Max})
        if (e && HasBareTypedLiteral(e, depth + 1)) return true;
      return false;
    }
    case ast::NodeKind::TypeAssertExpr: {
      auto* x = n->Cast<ast::TypeAssertExpr>();
      return HasBareTypedLiteral(x->X, depth + 1) ||
             (x->Type && HasBareTypedLiteral(x->Type, depth + 1));
    }
    case ast::NodeKind::CallExpr: {
      auto* x = n->Cast<ast::CallExpr>();
      if (HasBareTypedLiteral(x->Fun, depth + 1)) return true;
      for (auto* e : x->Args)
        if (HasBareTypedLiteral(e, depth + 1)) return true;
      return false;
    }
    case ast::NodeKind::KeyValueExpr: {
      auto* x = n->Cast<ast::KeyValueExpr>();
      return HasBareTypedLiteral(x->Key, depth + 1) || HasBareTypedLiteral(x->Value, depth + 1);
    }
    case ast::NodeKind::FuncLit:
      // Walk would look into the body; literal bodies are statements whose
      // composite literals also count.
      return true;
    default:
      return false;
  }
}

// Peels redundant parentheses from a header expression one layer at a time. ((T{})) becomes (T{}):
// the outer pair goes because its content is itself parenthesized, and the inner pair stays
// because a bare T{ would be read as the start of the block.
const ast::Expr* StripParens(const ast::Expr* x) {
  for (int guard = 0; guard < kMaxNesting; guard++) {
    auto* px = x->As<ast::ParenExpr>();
    if (!px || HasBareTypedLiteral(px->X, 0)) return x;
    x = px->X;
  }
  return x;
}

}  // namespace

// Prints what stands between the keyword and the opening brace, including the blank on both sides.
// needs_blank tracks whether the last thing written still lacks a blank; for a plain "for {" the
// first blank already serves.
void Printer::ControlClause(bool is_for, const ast::Stmt* init, const ast::Expr* expr,
                            const ast::Stmt* post) {
  W(kBlank);
  bool needs_blank = false;
  // With neither init nor post no semicolons are needed, so a loop with a condition alone comes
  // out as "for x {".
  if (!init && !post) {
    if (expr) {
      Expr(StripParens(expr));
      needs_blank = true;
    }
  } else {
    if (init) Stmt(init, false);
    Tok(token::SEMICOLON);
    W(kBlank);
    if (expr) {
      Expr(StripParens(expr));
      needs_blank = true;
    }
    // A loop needs its second semicolon even when the condition or post is missing. In "for i :=
    // 0; i < n; {" the blank after that semicolon is also the one before the brace, hence the
    // reset.
    if (is_for) {
      Tok(token::SEMICOLON);
      W(kBlank);
      needs_blank = false;
      if (post) {
        Stmt(post, false);
        needs_blank = true;
      }
    }
  }
  if (needs_blank) W(kBlank);
}

// Decides whether return results need an extra indentation level. That is so when an element
// starts on a later line than the previous one ended, or when at least two elements span several
// lines. A single multi-line function literal gives n == 1 and is not indented.
bool Printer::IndentList(const ast::List<ast::Expr*>& list) {
  if (list.size() < 2) return false;
  int b = LineFor(list[0]->Pos());
  int e = LineFor(list.back()->End());
  if (stab_) Rel(list[0]->Pos(), false, list.back()->End(), true);
  // Unknown lines (0) and lists that fit on one line need no indentation.
  if (!(0 < b && b < e)) return false;
  int n = 0, line = b;
  token::Pos prev_end = list[0]->Pos();
  bool prev_is_end = false;
  for (const ast::Expr* x : list) {
    int xb = LineFor(x->Pos()), xe = LineFor(x->End());
    if (stab_) Rel(prev_end, prev_is_end, x->Pos(), false);
    if (stab_) Rel(x->Pos(), false, x->End(), true);
    prev_end = x->End();
    prev_is_end = true;
    if (line < xb) return true;
    if (xb < xe) n++;
    line = xe;
  }
  return n > 1;
}

// Central dispatch, which calls itself for nested statements and reaches Block and StmtList for
// bodies. next_is_rbrace matters to labels and is passed down through clauses. If nest.ok is false
// the statement is left out.
void Printer::Stmt(const ast::Stmt* stmt, bool next_is_rbrace) {
  Nest nest(this);
  if (!nest.ok) return;
  At(stmt->Pos());
  switch (stmt->kind) {
    case ast::NodeKind::BadStmt:
      Str("BadStmt");
      break;
    case ast::NodeKind::DeclStmt:
      Decl(stmt->Cast<ast::DeclStmt>()->Decl);
      break;
    case ast::NodeKind::EmptyStmt:
      break;
    case ast::NodeKind::LabeledStmt: {
      auto* s = stmt->Cast<ast::LabeledStmt>();
      // The label stands one level left of the statements around it; the indentation is restored
      // before the labeled statement is printed.
      W(kUnindent);
      Expr(s->Label);
      At(s->Colon);
      Tok(token::COLON);
      W(kIndent);
      // Go lets a label stand directly before a closing brace, so nothing more is printed there.
      // Elsewhere the empty statement must appear as an explicit semicolon, or the label would
      // attach to the next statement.
      if (auto* e = s->Stmt->As<ast::EmptyStmt>()) {
        if (!next_is_rbrace) {
          W(kNewline);
          At(e->Pos());
          Tok(token::SEMICOLON);
          break;
        }
      } else {
        Linebreak(LineFor(s->Stmt->Pos()), 1, kIgnore, true);
      }
      Stmt(s->Stmt, next_is_rbrace);
      break;
    }
    case ast::NodeKind::ExprStmt:
      Expr0(stmt->Cast<ast::ExprStmt>()->X, 1);
      break;
    case ast::NodeKind::SendStmt: {
      auto* s = stmt->Cast<ast::SendStmt>();
      Expr0(s->Chan, 1);
      W(kBlank);
      At(s->Arrow);
      Tok(token::ARROW);
      W(kBlank);
      Expr0(s->Value, 1);
      break;
    }
    case ast::NodeKind::IncDecStmt: {
      auto* s = stmt->Cast<ast::IncDecStmt>();
      Expr0(s->X, 2);
      At(s->TokPos);
      Tok(s->Tok);
      break;
    }
    case ast::NodeKind::AssignStmt: {
      auto* s = stmt->Cast<ast::AssignStmt>();
      int depth = 1;
      // With several expressions on both sides, as in a, b = x, y, both lists are printed one
      // depth deeper. With one expression on either side the depth stays 1.
      if (s->Lhs.size() > 1 && s->Rhs.size() > 1) depth++;
      ExprList(s->Pos(), s->Lhs, depth, 0, s->TokPos);
      W(kBlank);
      At(s->TokPos);
      Tok(s->Tok);
      W(kBlank);
      ExprList(s->TokPos, s->Rhs, depth, 0, token::NoPos);
      break;
    }
    case ast::NodeKind::GoStmt:
      Tok(token::GO);
      W(kBlank);
      Expr(stmt->Cast<ast::GoStmt>()->Call);
      break;
    case ast::NodeKind::DeferStmt:
      Tok(token::DEFER);
      W(kBlank);
      Expr(stmt->Cast<ast::DeferStmt>()->Call);
      break;
    case ast::NodeKind::ReturnStmt: {
      auto* s = stmt->Cast<ast::ReturnStmt>();
      Tok(token::RETURN);
      if (!s->Results.empty()) {
        W(kBlank);
        // The indentation is written here around the whole list, so ExprList is told with
        // kNoIndent to add none itself.
        if (IndentList(s->Results)) {
          W(kIndent);
          ExprList(token::NoPos, s->Results, 1, kNoIndent, token::NoPos);
          W(kUnindent);
        } else {
          ExprList(token::NoPos, s->Results, 1, 0, token::NoPos);
        }
      }
      break;
    }
    case ast::NodeKind::BranchStmt: {
      auto* s = stmt->Cast<ast::BranchStmt>();
      Tok(s->Tok);
      if (s->Label) {
        W(kBlank);
        Expr(s->Label);
      }
      break;
    }
    case ast::NodeKind::BlockStmt:
      Block(stmt->Cast<ast::BlockStmt>(), 1);
      break;
    case ast::NodeKind::IfStmt: {
      auto* s = stmt->Cast<ast::IfStmt>();
      Tok(token::IF);
      ControlClause(false, s->Init, s->Cond, nullptr);
      Block(s->Body, 1);
      if (s->Else) {
        W(kBlank);
        Tok(token::ELSE);
        W(kBlank);
        // Go's grammar takes just a block or another if after else. Other statements are wrapped
        // in braces so that the output still parses, and true is passed since that brace follows
        // directly.
        if (s->Else->As<ast::BlockStmt>() || s->Else->As<ast::IfStmt>()) {
          Stmt(s->Else, next_is_rbrace);
        } else {
          Tok(token::LBRACE);
          W(kIndent);
          W(kFormfeed);
          Stmt(s->Else, true);
          W(kUnindent);
          W(kFormfeed);
          Tok(token::RBRACE);
        }
      }
      break;
    }
    case ast::NodeKind::CaseClause: {
      auto* s = stmt->Cast<ast::CaseClause>();
      if (!s->List.empty()) {
        Tok(token::CASE);
        W(kBlank);
        ExprList(s->Pos(), s->List, 1, 0, s->Colon);
      } else {
        Tok(token::DEFAULT);
      }
      At(s->Colon);
      Tok(token::COLON);
      // In the last clause of a switch the closing brace follows the body, so the flag received
      // from the enclosing StmtList is handed on.
      StmtList(s->Body, 1, next_is_rbrace);
      break;
    }
    case ast::NodeKind::SwitchStmt: {
      auto* s = stmt->Cast<ast::SwitchStmt>();
      Tok(token::SWITCH);
      ControlClause(false, s->Init, s->Tag, nullptr);
      Block(s->Body, 0);
      break;
    }
    case ast::NodeKind::TypeSwitchStmt: {
      auto* s = stmt->Cast<ast::TypeSwitchStmt>();
      Tok(token::SWITCH);
      // ControlClause takes an expression, while the guard of a type switch is a statement such as
      // x := y.(type), so the header is printed by hand.
      if (s->Init) {
        W(kBlank);
        Stmt(s->Init, false);
        Tok(token::SEMICOLON);
      }
      W(kBlank);
      Stmt(s->Assign, false);
      W(kBlank);
      Block(s->Body, 0);
      break;
    }
    case ast::NodeKind::CommClause: {
      auto* s = stmt->Cast<ast::CommClause>();
      if (s->Comm) {
        Tok(token::CASE);
        W(kBlank);
        Stmt(s->Comm, false);
      } else {
        Tok(token::DEFAULT);
      }
      At(s->Colon);
      Tok(token::COLON);
      StmtList(s->Body, 1, next_is_rbrace);
      break;
    }
    case ast::NodeKind::SelectStmt: {
      auto* s = stmt->Cast<ast::SelectStmt>();
      Tok(token::SELECT);
      W(kBlank);
      const ast::BlockStmt* body = s->Body;
      // An empty select is kept on one line as "select {}", unless a comment waits before the
      // closing brace and needs room inside.
      if (body->List.empty() && !CommentBefore(PosFor(body->Rbrace))) {
        At(body->Lbrace);
        Tok(token::LBRACE);
        At(body->Rbrace);
        Tok(token::RBRACE);
      } else {
        Block(body, 0);
      }
      break;
    }
    case ast::NodeKind::ForStmt: {
      auto* s = stmt->Cast<ast::ForStmt>();
      Tok(token::FOR);
      ControlClause(true, s->Init, s->Cond, s->Post);
      Block(s->Body, 1);
      break;
    }
    case ast::NodeKind::RangeStmt: {
      auto* s = stmt->Cast<ast::RangeStmt>();
      Tok(token::FOR);
      W(kBlank);
      // Without a key the assignment token is left out too, giving "for range x". A value is
      // looked at only when there is a key.
      if (s->Key) {
        Expr(s->Key);
        if (s->Value) {
          At(s->Value->Pos());
          Tok(token::COMMA);
          W(kBlank);
          Expr(s->Value);
        }
        W(kBlank);
        At(s->TokPos);
        Tok(s->Tok);
        W(kBlank);
      }
      Tok(token::RANGE);
      W(kBlank);
      Expr(StripParens(s->X));
      W(kBlank);
      Block(s->Body, 1);
      break;
    }
    default:
      // An unknown statement kind prints nothing and marks the whole print as failed.
      failed_ = true;
      break;
  }
}

}  // namespace printer
