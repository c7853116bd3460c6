// Expressions, expression lists, parameters and field lists.
#include <cmath>

#include "platform/go/printer/internal.h"

namespace printer {

// Removes every layer of parentheses, so "((T))" gives T. It is used for parameter and result
// types, where the parentheses are not needed.
const ast::Expr* StripParensAlways(const ast::Expr* x) {
  while (auto* p = x->As<ast::ParenExpr>()) x = p->X;
  return x;
}

int Printer::Linebreak(int line, int min, Ws ws, bool new_section) {
  int n = std::min(line - pos_.line, kMaxNewlines);
  if (n < min) n = min;
  int nbreaks = 0;
  if (n > 0) {
    W(ws);
    if (new_section) {
      W(kFormfeed);
      n--;
      nbreaks = 2;
    }
    nbreaks += n;
    for (; n > 0; n--) W(kNewline);
  }
  return nbreaks;
}

void Printer::IdentList(const ast::List<ast::Ident*>& list, bool indent) {
  // ExprList wants an array of expression pointers, hence the copy. Without bracket positions it
  // skips the single-line path and the size comparison.
  std::vector<ast::Expr*> xs(list.begin(), list.end());
  ExprList(token::NoPos, xs.data(), xs.size(), 1, indent ? 0 : kNoIndent, token::NoPos);
}

// Prints a list of expressions; when it spans several source lines the
// source's line breaks between elements are kept, and key/value pairs of
// similar size are aligned in columns.
void Printer::ExprList(token::Pos prev0, ast::Expr* const* list, size_t n, int depth,
                       int mode, token::Pos next0) {
  if (n == 0) return;
  SrcPos prev = PosFor(prev0);
  SrcPos next = PosFor(next0);
  int line = LineFor(list[0]->Pos());
  int end_line = LineFor(list[n - 1]->End());
  if (stab_) Rel(prev0, false, list[0]->Pos(), false);
  if (stab_) Rel(list[0]->Pos(), false, list[n - 1]->End(), true);

  // Everything sits on the line of the opening bracket, so no breaks are needed. The closing
  // bracket's line is not examined, so no trailing comma is added here even if the bracket was on
  // a later line.
  if (prev.valid() && prev.line == line && line == end_line) {
    for (size_t i = 0; i < n; i++) {
      if (i > 0) {
        At(list[i]->Pos());
        Tok(token::COMMA);
        W(kBlank);
      }
      Expr0(list[i], depth);
    }
    return;
  }

  // ws is the indentation still to be written. Once a break has used it, it becomes kIgnore, which
  // tells the end of the method to unindent. With kNoIndent it starts as kIgnore, so the mode has
  // to be tested there as well.
  Ws ws = (mode & kNoIndent) ? kIgnore : kIndent;
  // Index of the last element that began on a new line, or -1 if there was none.
  int prev_break = -1;
  if (prev.valid() && prev.line < line) RelCur(list[0]->Pos());
  if (prev.valid() && prev.line < line && Linebreak(line, 0, ws, true) > 0) {
    ws = kIgnore;
    prev_break = 0;
  }
  int size = 0;
  // Sum of the logarithms of the sizes in the current alignment section; with count it yields
  // their geometric mean.
  double lnsum = 0;
  int count = 0;
  int prev_line = prev.line;
  for (size_t i = 0; i < n; i++) {
    const ast::Expr* x = list[i];
    line = LineFor(x->Pos());
    if (stab_) Rel(i == 0 ? prev0 : list[i - 1]->Pos(), false, x->Pos(), false);
    bool use_ff = true;
    int prev_size = size;
    constexpr int kInf = 1000000;
    // A size above kInf means the node doesn't fit on one line. Such nodes get size 0, which keeps
    // them out of the mean and out of column alignment.
    size = NodeSize(x, kInf);
    auto* pair = x->As<ast::KeyValueExpr>();
    if (size <= kInf && prev.valid() && next.valid()) {
      // For a pair the key alone is measured, since the key's width sets the column in which the
      // values start.
      if (pair) size = NodeSize(pair->Key, kInf);
    } else {
      size = 0;
    }
    if (prev_size > 0 && size > 0) {
      constexpr int kSmall = 40;
      // Testing count == 0 first also avoids dividing by zero below. Two sizes of at most 40 are
      // aligned whatever their ratio.
      if (count == 0 || (prev_size <= kSmall && size <= kSmall)) {
        use_ff = false;
      } else {
        constexpr double r = 2.5;
        double geomean = std::exp(lnsum / count);
        double ratio = double(size) / geomean;
        // Alignment breaks when a size is at least 2.5 times the mean or at most 1/2.5 of it.
        // After keys of mean size 10, a key of 45 has ratio 4.5 and starts a new section; after a
        // mean of 20 the ratio is 2.25 and it stays aligned.
        use_ff = r * ratio <= 1 || r <= ratio;
      }
    }
    // A line of 0 stands for an unknown position and forces no break.
    bool needs_linebreak = 0 < prev_line && prev_line < line;
    if (i > 0) {
      if (!needs_linebreak) At(x->Pos());
      Tok(token::COMMA);
      bool needs_blank = true;
      if (needs_linebreak) {
        if (stab_) RelCur(x->Pos());
        // The section also ends when the previous element did not start its own line. With
        // elements 0 and 1 on one line and 2 on the next, prev_break is at most 0 and 0 + 1 < 2
        // holds. No break comes back if the output has already reached the line, as after an
        // element that spans several lines; then a blank follows the comma instead.
        int nbreaks = Linebreak(line, 0, ws, use_ff || prev_break + 1 < int(i));
        if (nbreaks > 0) {
          ws = kIgnore;
          prev_break = int(i);
          needs_blank = false;
        }
        // A section break or an empty line starts a fresh group, so its sizes must not be compared
        // with the old ones.
        if (nbreaks > 1) {
          lnsum = 0;
          count = 0;
        }
      }
      if (needs_blank) W(kBlank);
    }
    // The value goes into an aligned column just when the pair starts its own line and its key has
    // a known size. Other pairs are printed with an ordinary blank after the colon.
    if (n > 1 && pair && size > 0 && needs_linebreak) {
      Expr(pair->Key);
      At(pair->Colon);
      Tok(token::COLON);
      W(kVtab);
      Expr(pair->Value);
    } else {
      Expr0(x, depth);
    }
    if (size > 0) {
      lnsum += std::log(double(size));
      count++;
    }
    prev_line = line;
  }
  RelPos(pos_, pos_end_, next, false);
  // Go would insert a semicolon after an element that ends a line, so a closing bracket on a later
  // line needs a comma before the break. Unindenting comes first so that the bracket lands on the
  // outer level.
  if ((mode & kCommaTerm) && next.valid() && pos_.line < next.line) {
    Tok(token::COMMA);
    if (ws == kIgnore && !(mode & kNoIndent)) W(kUnindent);
    W(kFormfeed);
    return;
  }
  if (ws == kIgnore && !(mode & kNoIndent)) W(kUnindent);
}

namespace {

// True for forms that can be nothing but types, including a union with such a part on either side.
// A plain name gives false because it might be a value.
bool IsTypeElem(const ast::Expr* x) {
  switch (x->kind) {
    case ast::NodeKind::ArrayType: case ast::NodeKind::StructType:
    case ast::NodeKind::FuncType: case ast::NodeKind::InterfaceType:
    case ast::NodeKind::MapType: case ast::NodeKind::ChanType:
      return true;
    case ast::NodeKind::UnaryExpr:
      return x->Cast<ast::UnaryExpr>()->Op == token::TILDE;
    case ast::NodeKind::BinaryExpr: {
      auto* b = x->Cast<ast::BinaryExpr>();
      return IsTypeElem(b->X) || IsTypeElem(b->Y);
    }
    case ast::NodeKind::ParenExpr:
      return IsTypeElem(x->Cast<ast::ParenExpr>()->X);
    default:
      return false;
  }
}

// Whether "name x" would read as an expression (name*T, name*T|U).
bool CombinesWithName(const ast::Expr* x) {
  // "P *T" could be a product, but "P *[]int" could not, since a slice type is no operand. In a
  // union the left part must be ambiguous and the right part must not be clearly a type.
  if (auto* s = x->As<ast::StarExpr>()) return !IsTypeElem(s->X);
  if (auto* b = x->As<ast::BinaryExpr>()) return CombinesWithName(b->X) && !IsTypeElem(b->Y);
  return false;
}

}  // namespace

void Printer::Parameters(const ast::FieldList* fields, int mode) {
  token::Token open = token::LPAREN, close = token::RPAREN;
  // Function parameters and results use parentheses; the two type parameter modes use brackets.
  if (mode != kFuncParam) open = token::LBRACK, close = token::RBRACK;
  At(fields->Opening);
  Tok(open);
  if (!fields->List.empty()) {
    int prev_line = LineFor(fields->Opening);
    token::Pos prev_end = fields->Opening;
    bool prev_is_end = false;
    // As in ExprList, ws turns into kIgnore once the indentation has been written, and the end of
    // the list then undoes it.
    Ws ws = kIndent;
    for (size_t i = 0; i < fields->List.size(); i++) {
      const ast::Field* par = fields->List[i];
      int beg = LineFor(par->Pos());
      int end = LineFor(par->End());
      if (stab_) Rel(prev_end, prev_is_end, par->Pos(), false);
      prev_end = par->End();
      prev_is_end = true;
      // prev_line is the line where the previous parameter ended, so a long function type does not
      // by itself cause a break before the next parameter.
      bool needs_linebreak = 0 < prev_line && prev_line < beg;
      if (i > 0) {
        if (!needs_linebreak) At(par->Pos());
        Tok(token::COMMA);
      }
      if (needs_linebreak) RelCur(par->Pos());
      if (needs_linebreak && Linebreak(beg, 0, ws, true) > 0) {
        ws = kIgnore;
      } else if (i > 0) {
        W(kBlank);
      }
      if (!par->Names.empty()) {
        // The names may indent on their own just while this list has not yet done so; otherwise a
        // wrapped name list would be indented twice.
        IdentList(par->Names, ws == kIndent);
        W(kBlank);
      }
      Expr(StripParensAlways(par->Type));
      prev_line = end;
    }
    int closing = LineFor(fields->Closing);
    if (stab_) Rel(prev_end, prev_is_end, fields->Closing, false);
    // A closing bracket on its own line needs a comma after the last parameter, for the same
    // semicolon rule as in ExprList.
    if (0 < prev_line && prev_line < closing) {
      Tok(token::COMMA);
      if (stab_) RelCur(fields->Closing);
      // Without the comma, a type declaration such as "type T[P *C] ..." would be read as an array
      // type with length P*C. Printing "[P *C,]" keeps it a type parameter list.
      Linebreak(closing, 0, kIgnore, true);
    } else if (mode == kTypeTParam && fields->NumFields() == 1 &&
               CombinesWithName(StripParensAlways(fields->List[0]->Type))) {
      Tok(token::COMMA);
    }
    if (ws == kIgnore) W(kUnindent);
  }
  At(fields->Closing);
  Tok(close);
}

// Prints parameters and results without the "func" keyword, so that interface methods can put
// their name in front instead. Missing parameters still give "()", and a missing result list
// counts as zero results.
void Printer::Signature(const ast::FuncType* sig) {
  if (sig->TypeParams) Parameters(sig->TypeParams, kFuncTParam);
  if (sig->Params) {
    Parameters(sig->Params, kFuncParam);
  } else {
    Tok(token::LPAREN);
    Tok(token::RPAREN);
  }
  const ast::FieldList* res = sig->Results;
  int n = res ? res->NumFields() : 0;
  if (n > 0) {
    W(kBlank);
    // A single unnamed result loses its parentheses: "(int)" becomes "int". Named results keep
    // them, since a name and type can't stand there bare.
    if (n == 1 && res->List[0]->Names.empty()) {
      Expr(StripParensAlways(res->List[0]->Type));
      return;
    }
    Parameters(res, kFuncParam);
  }
}

namespace {

// Counts characters, not bytes, by skipping UTF-8 continuation bytes, plus two for each ", ". "a,
// bc" gives 5. Counting stops once max_size is reached, so a result that large is just a lower
// bound.
int IdentListSize(const ast::List<ast::Ident*>& list, int max_size) {
  int size = 0;
  for (size_t i = 0; i < list.size(); i++) {
    if (i > 0) size += 2;
    for (unsigned char c : list[i]->Name) size += (c & 0xC0) != 0x80;
    if (size >= max_size) break;
  }
  return size;
}

}  // namespace

// Prints the body of a struct or interface. It stays on one line if the source had it so, no
// comment precedes the closing brace, and it is empty or has one small field without tag or
// comment. Anything else gets one field per line.
void Printer::FieldList(const ast::FieldList* fields, bool is_struct) {
  token::Pos lbrace = fields->Opening, rbrace = fields->Closing;
  const auto& list = fields->List;
  bool has_comments = CommentBefore(PosFor(rbrace));
  bool one_line = lbrace != token::NoPos && rbrace != token::NoPos &&
                  LineFor(lbrace) == LineFor(rbrace);
  if (stab_) Rel(lbrace, false, rbrace, false);
  if (!has_comments && one_line) {
    if (list.empty()) {
      At(lbrace);
      Tok(token::LBRACE);
      At(rbrace);
      Tok(token::RBRACE);
      return;
    }
    bool small = false;
    if (list.size() == 1 && !list[0]->Tag && !list[0]->Comment) {
      constexpr int kMax = 30;
      int names = IdentListSize(list[0]->Names, kMax);
      // Just the blank between names and type is counted, so the length of the names has no
      // effect: a type may take 29 columns after names and 30 without.
      if (names > 0) names = 1;
      small = names + NodeSize(list[0]->Type, kMax) <= kMax;
    }
    if (small) {
      At(lbrace);
      Tok(token::LBRACE);
      W(kBlank);
      const ast::Field* f = list[0];
      if (is_struct) {
        for (size_t i = 0; i < f->Names.size(); i++) {
          if (i > 0) {
            Tok(token::COMMA);
            W(kBlank);
          }
          Expr(f->Names[i]);
        }
        if (!f->Names.empty()) W(kBlank);
        Expr(f->Type);
      } else if (!f->Names.empty()) {
        Expr(f->Names[0]);
        Signature(f->Type->Cast<ast::FuncType>());
      } else {
        Expr(f->Type);
      }
      W(kBlank);
      At(rbrace);
      Tok(token::RBRACE);
      return;
    }
  }

  // This blank belongs to the multi-line form "struct {"; the one-line forms above print "struct{"
  // without it.
  W(kBlank);
  At(lbrace);
  Tok(token::LBRACE);
  W(kIndent);
  if (has_comments || !list.empty()) W(kFormfeed);
  if (is_struct) {
    // A single field has no neighbours to line up with, so it gets plain blanks instead of column
    // separators.
    Ws sep = list.size() == 1 ? kBlank : kVtab;
    RecordedLine recorded(this);
    int& line = recorded.line;
    for (size_t i = 0; i < list.size(); i++) {
      const ast::Field* f = list[i];
      // The minimum of 1 gives each field its own line, even when the source wrote "a int; b int".
      if (i > 0) Linebreak(LineFor(f->Pos()), 1, kIgnore, LinesFrom(line) > 0);
      // Separators still owed before a trailing comment. A named field has already written one
      // between name and type and owes one more; an embedded type has written none and owes two.
      // Both thus reach their comment after two separators. A tag clears the debt.
      int extra_tabs = 0;
      SetComment(f->Doc);
      RecordLine(&line);
      if (!f->Names.empty()) {
        IdentList(f->Names, false);
        W(sep);
        Expr(f->Type);
        extra_tabs = 1;
      } else {
        Expr(f->Type);
        extra_tabs = 2;
      }
      if (f->Tag) {
        if (!f->Names.empty() && sep == kVtab) W(sep);
        W(sep);
        Expr(f->Tag);
        extra_tabs = 0;
      }
      if (f->Comment) {
        for (; extra_tabs > 0; extra_tabs--) W(sep);
        SetComment(f->Comment);
      }
    }
  } else {
    RecordedLine recorded(this);
    int& line = recorded.line;
    for (size_t i = 0; i < list.size(); i++) {
      const ast::Field* f = list[i];
      if (i > 0) Linebreak(LineFor(f->Pos()), 1, kIgnore, LinesFrom(line) > 0);
      SetComment(f->Doc);
      RecordLine(&line);
      // A named entry is a method and must hold a function type. Its name replaces the "func"
      // keyword. Entries without a name are embedded types or unions.
      if (!f->Names.empty()) {
        Expr(f->Names[0]);
        Signature(f->Type->Cast<ast::FuncType>());
      } else {
        Expr(f->Type);
      }
      SetComment(f->Comment);
    }
  }
  // Unindenting before the break puts the closing brace on the level of the line that opened the
  // body.
  W(kUnindent);
  W(kFormfeed);
  At(rbrace);
  Tok(token::RBRACE);
}

// ---------------------------------------------------------------------------
// Binary expressions: blanks around an operator depend on the mix of
// precedences in the whole expression.

// The precedence levels of a binary expression's operators and the worst
// operator/operand clash, outside parenthesized parts. Results are kept per
// node, so a chain of n operators costs O(n) in all, without recursion.
BinaryInfo Printer::WalkBinary(const ast::BinaryExpr* root) {
  std::vector<std::pair<const ast::BinaryExpr*, bool>> stack{{root, false}};
  // Returns the left operand if it can be printed without parentheses, that is, with equal or
  // higher precedence. This has to match the test in the BinaryExpr method: an operand that gets
  // parentheses there is laid out on its own and must not affect this expression.
  auto left_of = [](const ast::BinaryExpr* e) -> const ast::BinaryExpr* {
    auto* l = e->X->As<ast::BinaryExpr>();
    return l && token::Precedence(l->Op) >= token::Precedence(e->Op) ? l : nullptr;
  };
  // On the right, equal precedence needs parentheses too, as in a - (b - c), so the comparison is
  // strict.
  auto right_of = [](const ast::BinaryExpr* e) -> const ast::BinaryExpr* {
    auto* r = e->Y->As<ast::BinaryExpr>();
    return r && token::Precedence(r->Op) > token::Precedence(e->Op) ? r : nullptr;
  };
  while (!stack.empty()) {
    // The entry is copied out of the stack because the pushes below may move its storage.
    auto [e, done] = stack.back();
    if (binary_info_.count(e)) {
      stack.pop_back();
      continue;
    }
    const ast::BinaryExpr* l = left_of(e);
    const ast::BinaryExpr* r = right_of(e);
    if (!done) {
      // Each node is visited twice: the first visit queues its operands, the second, with their
      // results stored, combines them. Operands already known are not queued again.
      stack.back().second = true;
      if (l && !binary_info_.count(l)) stack.push_back({l, false});
      if (r && !binary_info_.count(r)) stack.push_back({r, false});
      continue;
    }
    stack.pop_back();
    BinaryInfo info;
    int prec = token::Precedence(e->Op);
    // Precedence 4 is that of + and -, 5 that of * and /. Whether both occur decides the spacing
    // in Cutoff.
    info.has4 = prec == 4;
    info.has5 = prec == 5;
    for (const ast::BinaryExpr* c : {l, r}) {
      if (!c) continue;
      const BinaryInfo& ci = binary_info_[c];
      info.has4 |= ci.has4;
      info.has5 |= ci.has5;
      info.max_problem = std::max(info.max_problem, ci.max_problem);
    }
    if (!r) {
      // Without a blank, "a / *p" would open a comment, "a & &b" would read as && and "a & ^b" as
      // &^. These set 5, which makes operators up to that precedence take blanks. "a + +b" and "a
      // - -b" need it just up to precedence 4.
      if (e->Y->As<ast::StarExpr>()) {
        if (e->Op == token::QUO) info.max_problem = 5;
      } else if (auto* u = e->Y->As<ast::UnaryExpr>()) {
        std::string s = std::string(token::String(e->Op)) + std::string(token::String(u->Op));
        if (s == "/*" || s == "&&" || s == "&^") {
          info.max_problem = 5;
        } else if ((s == "++" || s == "--") && info.max_problem < 4) {
          info.max_problem = 4;
        }
      }
    }
    binary_info_[e] = info;
  }
  return binary_info_[root];
}

namespace {

// Operators with a precedence below the result get blanks. At depth 1, "a + b*c" mixes both levels
// and gets 5, so + is spaced and * is not, while "a * b" alone gets 6 and is spaced. Deeper down
// the limit is 4, which gives "a+b" but still spaces a comparison. A clash overrides these rules.
int Cutoff(const BinaryInfo& b, int depth) {
  if (b.max_problem > 0) return b.max_problem + 1;
  if (b.has4 && b.has5) return depth == 1 ? 5 : 4;
  return depth == 1 ? 6 : 4;
}

// Gives 0 for an operand of the same precedence, so a chain such as a + b + c stays at one depth
// and is spaced evenly.
int DiffPrec(const ast::Expr* x, int prec) {
  auto* b = x->As<ast::BinaryExpr>();
  return (!b || prec != token::Precedence(b->Op)) ? 1 : 0;
}

int ReduceDepth(int depth) { return depth > 1 ? depth - 1 : 1; }

}  // namespace

void Printer::BinaryExpr(const ast::BinaryExpr* x, int prec1, int cutoff, int depth) {
  int prec = token::Precedence(x->Op);
  // The operator binds less tightly than its surroundings allow, so parentheses are added. Expr0
  // then starts again from the lowest precedence, which keeps this branch from being taken a
  // second time for x.
  if (prec < prec1) {
    Tok(token::LPAREN);
    Expr0(x, ReduceDepth(depth));
    Tok(token::RPAREN);
    return;
  }
  bool print_blank = prec < cutoff;
  Ws ws = kIndent;
  // The left operand may have equal precedence without parentheses; the right one below is asked
  // for prec + 1, which keeps a - (b - c) intact.
  Expr1(x->X, prec, depth + DiffPrec(x->X, prec));
  if (print_blank) W(kBlank);
  // The left operand's end is taken from the output position and the right operand's start from
  // the source. If they differ, the source had a break around the operator.
  int xline = pos_.line;
  int yline = LineFor(x->Y->Pos());
  if (stab_) RelCur(x->Y->Pos());
  At(x->OpPos);
  Tok(x->Op);
  if (xline != yline && xline > 0 && yline > 0) {
    // The break comes after the operator, since Go would end the statement at a line that stops
    // with an operand. It also replaces the blank, so the line has no trailing space.
    if (Linebreak(yline, 1, ws, true) > 0) {
      ws = kIgnore;
      print_blank = false;
    }
  }
  if (print_blank) W(kBlank);
  Expr1(x->Y, prec + 1, depth + 1);
  if (ws == kIgnore) W(kUnindent);
}

// Returns true when the selected name was moved to a new line. The period stays at the end of the
// previous line so that Go inserts no semicolon there.
bool Printer::SelectorExpr(const ast::SelectorExpr* x, int depth, bool is_method) {
  Expr1(x->X, token::HighestPrec, depth);
  Tok(token::PERIOD);
  int line = LineFor(x->Sel->Pos());
  if (stab_) RelCur(x->Sel->Pos());
  if (pos_.valid() && pos_.line < line) {
    W(kIndent);
    W(kNewline);
    At(x->Sel->Pos());
    Name(x->Sel);
    // For a method call the indentation stays open, so that the arguments are indented as well.
    // The caller must then unindent, as the CallExpr case does.
    if (!is_method) W(kUnindent);
    return true;
  }
  At(x->Sel->Pos());
  Name(x->Sel);
  return false;
}

namespace {

// The child whose position is x's position, for left-recursive forms.
const ast::Expr* LeftChild(const ast::Expr* x) {
  switch (x->kind) {
    case ast::NodeKind::BinaryExpr: return x->Cast<ast::BinaryExpr>()->X;
    case ast::NodeKind::CallExpr: return x->Cast<ast::CallExpr>()->Fun;
    case ast::NodeKind::SelectorExpr: return x->Cast<ast::SelectorExpr>()->X;
    case ast::NodeKind::IndexExpr: return x->Cast<ast::IndexExpr>()->X;
    case ast::NodeKind::IndexListExpr: return x->Cast<ast::IndexListExpr>()->X;
    case ast::NodeKind::SliceExpr: return x->Cast<ast::SliceExpr>()->X;
    case ast::NodeKind::TypeAssertExpr: return x->Cast<ast::TypeAssertExpr>()->X;
    default: return nullptr;
  }
}

}  // namespace

// x->Pos(), remembered along left-recursive chains, whose Pos would
// otherwise walk the whole chain at every level.
token::Pos Printer::ExprPos(const ast::Expr* x) {
  const ast::Expr* c = LeftChild(x);
  if (!c) return x->Pos();
  // Short chains directly; long ones through the cache.
  const ast::Expr* n = c;
  // Up to 16 steps are taken without touching the cache, so ordinary expressions never add entries
  // to it.
  for (int i = 0; i < 16 && n; i++) {
    const ast::Expr* next = LeftChild(n);
    if (!next) return n->Pos();
    n = next;
  }
  if (auto it = pos_cache_.find(x); it != pos_cache_.end()) return it->second;
  std::vector<const ast::Expr*> chain{x};
  token::Pos p = token::NoPos;
  // Walks down to a cached node or the leftmost one. The nodes passed on the way share that
  // position and are all stored, so printing the inner levels later finds them at once.
  for (const ast::Expr* n = c;; n = LeftChild(n)) {
    if (auto it = pos_cache_.find(n); it != pos_cache_.end()) {
      p = it->second;
      break;
    }
    if (!LeftChild(n)) {
      p = n->Pos();
      break;
    }
    chain.push_back(n);
  }
  for (const ast::Expr* n : chain) pos_cache_[n] = p;
  return p;
}

void Printer::Expr(const ast::Expr* x) { Expr1(x, token::LowestPrec, 1); }
void Printer::Expr0(const ast::Expr* x, int depth) { Expr1(x, token::LowestPrec, depth); }

// prec1 is the lowest precedence that may appear here without parentheses; depth tells how deeply
// the expression is nested and reduces the blanks around binary operators.
void Printer::Expr1(const ast::Expr* expr, int prec1, int depth) {
  Nest nest(this);
  if (!nest.ok) return;
  At(ExprPos(expr));
  switch (expr->kind) {
    case ast::NodeKind::BadExpr:
      Str("BadExpr");
      break;
    case ast::NodeKind::Ident:
      Name(expr->Cast<ast::Ident>());
      break;
    case ast::NodeKind::BinaryExpr: {
      auto* x = expr->Cast<ast::BinaryExpr>();
      // Cutoff compares depth with exactly 1, so smaller values are raised to it.
      if (depth < 1) depth = 1;
      BinaryExpr(x, prec1, Cutoff(WalkBinary(x), depth), depth);
      break;
    }
    case ast::NodeKind::KeyValueExpr: {
      auto* x = expr->Cast<ast::KeyValueExpr>();
      Expr(x->Key);
      At(x->Colon);
      Tok(token::COLON);
      W(kBlank);
      Expr(x->Value);
      break;
    }
    case ast::NodeKind::StarExpr: {
      auto* x = expr->Cast<ast::StarExpr>();
      // Applies where the pointer expression is the operand of a selector, index or call: "(*p).x"
      // must not become "*p.x", which means something else.
      if (token::UnaryPrec < prec1) {
        Tok(token::LPAREN);
        Tok(token::MUL);
        Expr(x->X);
        Tok(token::RPAREN);
      } else {
        Tok(token::MUL);
        Expr(x->X);
      }
      break;
    }
    case ast::NodeKind::UnaryExpr: {
      auto* x = expr->Cast<ast::UnaryExpr>();
      if (token::UnaryPrec < prec1) {
        Tok(token::LPAREN);
        // Expr asks for the lowest precedence, so this second visit takes the other branch and
        // adds no more parentheses.
        Expr(x);
        Tok(token::RPAREN);
      } else {
        Tok(x->Op);
        // "range" is a word and would run into its operand without a blank.
        if (x->Op == token::RANGE) W(kBlank);
        Expr1(x->X, token::UnaryPrec, depth);
      }
      break;
    }
    case ast::NodeKind::BasicLit:
      Lit(expr->Cast<ast::BasicLit>());
      break;
    case ast::NodeKind::FuncLit: {
      auto* x = expr->Cast<ast::FuncLit>();
      At(x->Type->Pos());
      Tok(token::FUNC);
      // Steps back over the four letters of "func" to get the column where the literal began.
      int start_col = out_.column - 4;
      Signature(x->Type);
      FuncBody(DistanceFrom(x->Type->Pos(), start_col), kBlank, x->Body);
      break;
    }
    case ast::NodeKind::ParenExpr: {
      auto* x = expr->Cast<ast::ParenExpr>();
      // Doubled parentheses collapse: the outer pair is skipped, so "((x))" prints as "(x)".
      if (x->X->As<ast::ParenExpr>()) {
        Expr0(x->X, depth);
      } else {
        Tok(token::LPAREN);
        // Parentheses already group their content, so one level of depth is given back and the
        // inside can be spaced more widely.
        Expr0(x->X, ReduceDepth(depth));
        At(x->Rparen);
        Tok(token::RPAREN);
      }
      break;
    }
    case ast::NodeKind::SelectorExpr:
      SelectorExpr(expr->Cast<ast::SelectorExpr>(), depth, false);
      break;
    case ast::NodeKind::TypeAssertExpr: {
      auto* x = expr->Cast<ast::TypeAssertExpr>();
      Expr1(x->X, token::HighestPrec, depth);
      Tok(token::PERIOD);
      At(x->Lparen);
      Tok(token::LPAREN);
      // No type means the form "x.(type)" of a type switch.
      if (x->Type) {
        Expr(x->Type);
      } else {
        Tok(token::TYPE);
      }
      At(x->Rparen);
      Tok(token::RPAREN);
      break;
    }
    case ast::NodeKind::IndexExpr: {
      auto* x = expr->Cast<ast::IndexExpr>();
      Expr1(x->X, token::HighestPrec, 1);
      At(x->Lbrack);
      Tok(token::LBRACK);
      // The extra depth keeps index expressions compact: at depth 2 the cutoff for "i+1" is 4, so
      // + gets no blanks and the result is "a[i+1]".
      Expr0(x->Index, depth + 1);
      At(x->Rbrack);
      Tok(token::RBRACK);
      break;
    }
    case ast::NodeKind::IndexListExpr: {
      auto* x = expr->Cast<ast::IndexListExpr>();
      Expr1(x->X, token::HighestPrec, 1);
      At(x->Lbrack);
      Tok(token::LBRACK);
      ExprList(x->Lbrack, x->Indices, depth + 1, kCommaTerm, x->Rbrack);
      At(x->Rbrack);
      Tok(token::RBRACK);
      break;
    }
    case ast::NodeKind::SliceExpr: {
      auto* x = expr->Cast<ast::SliceExpr>();
      Expr1(x->X, token::HighestPrec, 1);
      At(x->Lbrack);
      Tok(token::LBRACK);
      const ast::Expr* idx[3] = {x->Low, x->High, x->Max};
      // The second colon belongs to the three-index form, so it is printed just when Max is
      // present.
      size_t n = x->Max ? 3 : 2;
      bool needs_blanks = false;
      if (depth <= 1) {
        int count = 0;
        bool binaries = false;
        for (size_t i = 0; i < n; i++) {
          if (idx[i]) {
            count++;
            if (idx[i]->As<ast::BinaryExpr>()) binaries = true;
          }
        }
        // With at least two indices, one of them a binary expression, blanks around the colon show
        // where each index ends: "s[a+1 : b]". "s[i+1:]" has one index and stays compact.
        needs_blanks = count > 1 && binaries;
      }
      for (size_t i = 0; i < n; i++) {
        if (i > 0) {
          if (idx[i - 1] && needs_blanks) W(kBlank);
          Tok(token::COLON);
          if (idx[i] && needs_blanks) W(kBlank);
        }
        if (idx[i]) Expr0(idx[i], depth + 1);
      }
      At(x->Rbrack);
      Tok(token::RBRACK);
      break;
    }
    case ast::NodeKind::CallExpr: {
      auto* x = expr->Cast<ast::CallExpr>();
      // Several arguments raise the depth so that the commas stand out: "f(a + b)" has blanks
      // around its operator, "f(a+b, c)" does not.
      if (x->Args.size() > 1) depth++;
      bool indented = false;
      auto fun = [&] {
        // The selector is printed directly rather than through Expr1 to learn whether it left an
        // indentation open, which is closed after the right parenthesis.
        if (auto* sel = x->Fun->As<ast::SelectorExpr>()) {
          indented = SelectorExpr(sel, depth, true);
        } else {
          Expr1(x->Fun, token::HighestPrec, depth);
        }
      };
      // Without parentheses, the arguments after a function type would read as its result list.
      if (x->Fun->As<ast::FuncType>()) {
        Tok(token::LPAREN);
        fun();
        Tok(token::RPAREN);
      } else {
        fun();
      }
      At(x->Lparen);
      Tok(token::LPAREN);
      // The list is printed without a trailing comma because "..." must directly follow the last
      // argument. If the right parenthesis is on a later line, the comma is added after the dots
      // instead.
      if (x->Ellipsis != token::NoPos) {
        ExprList(x->Lparen, x->Args, depth, 0, x->Ellipsis);
        At(x->Ellipsis);
        Tok(token::ELLIPSIS);
        if (stab_) Rel(x->Ellipsis, false, x->Rparen, false);
        if (x->Rparen != token::NoPos && LineFor(x->Ellipsis) < LineFor(x->Rparen)) {
          Tok(token::COMMA);
          W(kFormfeed);
        }
      } else {
        ExprList(x->Lparen, x->Args, depth, kCommaTerm, x->Rparen);
      }
      At(x->Rparen);
      Tok(token::RPAREN);
      if (indented) W(kUnindent);
      break;
    }
    case ast::NodeKind::CompositeLit: {
      auto* x = expr->Cast<ast::CompositeLit>();
      // The type is absent for inner literals whose type is implied, as in "[]T{{1, 2}}".
      if (x->Type) Expr1(x->Type, token::HighestPrec, depth);
      level_++;
      At(x->Lbrace);
      Tok(token::LBRACE);
      // Depth starts again at 1, so the spacing of elements does not depend on how deeply the
      // literal is nested.
      ExprList(x->Lbrace, x->Elts, 1, kCommaTerm, x->Rbrace);
      int mode = kNoExtraLinebreak;
      if (!x->Elts.empty()) mode |= kNoExtraBlank;
      W(kIndent);
      W(kUnindent);
      // Both Toggle calls need the same mode; together they enclose just the closing brace.
      Toggle(mode);
      At(x->Rbrace);
      Tok(token::RBRACE);
      Toggle(mode);
      level_--;
      break;
    }
    case ast::NodeKind::Ellipsis: {
      auto* x = expr->Cast<ast::Ellipsis>();
      Tok(token::ELLIPSIS);
      if (x->Elt) Expr(x->Elt);
      break;
    }
    case ast::NodeKind::ArrayType: {
      auto* x = expr->Cast<ast::ArrayType>();
      Tok(token::LBRACK);
      // A slice type has no length and prints as "[]T".
      if (x->Len) Expr(x->Len);
      Tok(token::RBRACK);
      Expr(x->Elt);
      break;
    }
    case ast::NodeKind::StructType: {
      auto* x = expr->Cast<ast::StructType>();
      Tok(token::STRUCT);
      FieldList(x->Fields, true);
      break;
    }
    case ast::NodeKind::FuncType:
      Tok(token::FUNC);
      Signature(expr->Cast<ast::FuncType>());
      break;
    case ast::NodeKind::InterfaceType:
      Tok(token::INTERFACE);
      FieldList(expr->Cast<ast::InterfaceType>()->Methods, false);
      break;
    case ast::NodeKind::MapType: {
      auto* x = expr->Cast<ast::MapType>();
      Tok(token::MAP);
      Tok(token::LBRACK);
      Expr(x->Key);
      Tok(token::RBRACK);
      Expr(x->Value);
      break;
    }
    case ast::NodeKind::ChanType: {
      auto* x = expr->Cast<ast::ChanType>();
      // The three forms are "chan T", "<-chan T" for receiving and "chan<- T" for sending.
      if (x->Dir == (ast::SEND | ast::RECV)) {
        Tok(token::CHAN);
      } else if (x->Dir == ast::RECV) {
        Tok(token::ARROW);
        Tok(token::CHAN);
      } else {
        Tok(token::CHAN);
        At(x->Arrow);
        Tok(token::ARROW);
      }
      W(kBlank);
      Expr(x->Value);
      break;
    }
    default:
      // An unknown kind prints nothing for this node and records the failure in failed_; printing
      // goes on with the rest.
      failed_ = true;
      break;
  }
}

}  // namespace printer
