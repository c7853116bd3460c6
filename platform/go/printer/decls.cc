// Declarations, specs, function bodies and the file.
#include "platform/go/printer/internal.h"

namespace printer {

namespace {

// For each spec of a const/var group, whether its type column must be
// kept: runs of specs with values keep it when any of them has a type.
std::vector<bool> KeepTypeColumn(const ast::List<ast::Spec*>& specs) {
  std::vector<bool> m(specs.size());
  auto populate = [&](size_t i, size_t j, bool keep) {
    if (keep)
      for (; i < j; i++) m[i] = true;
  };
  // Start of the current run of specs with values, or -1 outside one. For "a = 1", "b int = 2",
  // "c" the run covers entries 0 and 1; b's type sets keep, so both are marked when c ends the
  // run.
  long i0 = -1;
  bool keep = false;
  for (size_t i = 0; i < specs.size(); i++) {
    auto* t = specs[i]->Cast<ast::ValueSpec>();
    if (!t->Values.empty()) {
      if (i0 < 0) {
        i0 = long(i);
        keep = false;
      }
    } else if (i0 >= 0) {
      populate(size_t(i0), i, keep);
      i0 = -1;
    }
    if (t->Type) keep = true;
  }
  if (i0 >= 0) populate(size_t(i0), specs.size(), keep);
  return m;
}

// Refuses control characters, space, DEL and the listed punctuation. Quote and backslash must be
// among these, since Spec puts the path between double quotes without escaping.
bool IsGraphicPathChar(unsigned char c) {
  if (c < 0x21 || c == 0x7f) return false;
  static constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
  return kIllegal.find(char(c)) == std::string_view::npos;
}

}  // namespace

void Printer::Spec(const ast::Spec* spec, int n, bool do_indent) {
  switch (spec->kind) {
    case ast::NodeKind::ImportSpec: {
      auto* s = spec->Cast<ast::ImportSpec>();
      SetComment(s->Doc);
      if (s->Name) {
        Expr(s->Name);
        W(kBlank);
      }
      // A back-quoted path of plain characters is written double-quoted.
      std::string_view v = s->Path->Value;
      bool requote = v.size() >= 2 && v.front() == '`' && v.back() == '`' && v.size() > 2;
      for (size_t i = 1; requote && i + 1 < v.size(); i++)
        requote = (unsigned char)v[i] < 0x80 && IsGraphicPathChar(v[i]);
      if (requote) {
        At(s->Path->ValuePos);
        std::string q = "\"" + std::string(v.substr(1, v.size() - 2)) + "\"";
        last_tok_ = token::STRING;
        Str(q);
      } else {
        Expr(s->Path);
      }
      SetComment(s->Comment);
      At(s->EndPos);
      break;
    }
    case ast::NodeKind::ValueSpec: {
      auto* s = spec->Cast<ast::ValueSpec>();
      SetComment(s->Doc);
      IdentList(s->Names, do_indent);
      if (s->Type) {
        W(kBlank);
        Expr(s->Type);
      }
      if (!s->Values.empty()) {
        W(kBlank);
        Tok(token::ASSIGN);
        W(kBlank);
        ExprList(token::NoPos, s->Values, 1, 0, token::NoPos);
      }
      SetComment(s->Comment);
      break;
    }
    case ast::NodeKind::TypeSpec: {
      auto* s = spec->Cast<ast::TypeSpec>();
      SetComment(s->Doc);
      Expr(s->Name);
      if (s->TypeParams) Parameters(s->TypeParams, kTypeTParam);
      // Among several specs the tab lines the types up in a column; a lone spec needs just a
      // blank.
      W(n == 1 ? kBlank : kVtab);
      if (s->Assign != token::NoPos) {
        Tok(token::ASSIGN);
        W(kBlank);
      }
      Expr(s->Type);
      SetComment(s->Comment);
      break;
    }
    default:
      failed_ = true;
  }
}

namespace {

void ValueSpecInGroup(Printer* p, const ast::ValueSpec* s, bool keep_type) {
  p->SetComment(s->Doc);
  p->IdentList(s->Names, false);
  // Counts the cells still unopened before the comment column, so that comments line up across the
  // group. "a = 1" without a type column has used one, leaving two tabs; with a kept type column,
  // even an empty one, a single tab is left.
  int extra_tabs = 3;
  if (s->Type || keep_type) {
    p->W(kVtab);
    extra_tabs--;
  }
  if (s->Type) p->Expr(s->Type);
  if (!s->Values.empty()) {
    p->W(kVtab);
    p->Tok(token::ASSIGN);
    p->W(kBlank);
    p->ExprList(token::NoPos, s->Values, 1, 0, token::NoPos);
    extra_tabs--;
  }
  if (s->Comment) {
    for (; extra_tabs > 0; extra_tabs--) p->W(kVtab);
    p->SetComment(s->Comment);
  }
}

}  // namespace

// Any result above max_size means that the body does not go on one line. Braces on different
// source lines or more than five statements decide that without measuring.
int Printer::BodySize(const ast::BlockStmt* b, int max_size) {
  token::Pos pos1 = b->Pos(), pos2 = b->Rbrace;
  if (stab_) Rel(pos1, false, pos2, false);
  if (pos1 != token::NoPos && pos2 != token::NoPos && LineFor(pos1) != LineFor(pos2))
    return max_size + 1;
  if (b->List.size() > 5) return max_size + 1;
  int size = CommentSizeBefore(PosFor(pos2));
  for (size_t i = 0; i < b->List.size(); i++) {
    if (size > max_size) break;
    // Room for the semicolon and blank between two statements.
    if (i > 0) size += 2;
    size += NodeSize(b->List[i], max_size);
  }
  return size;
}

// A body that fits with its header in 100 columns and is simple enough is
// printed on the header's line.
void Printer::FuncBody(int header_size, Ws sep, const ast::BlockStmt* b) {
  if (!b) return;
  int saved_level = level_;
  // The body starts from level zero whatever surrounds it; both exits below must restore the saved
  // value.
  level_ = 0;
  constexpr int kMax = 100;
  // A header of 60 with a body of 38 makes 98 and stays on one line; a body of 41 makes 101 and
  // goes to Block. The braces and the blanks beside them are not counted.
  if (header_size + BodySize(b, kMax) <= kMax) {
    W(sep);
    At(b->Lbrace);
    Tok(token::LBRACE);
    if (!b->List.empty()) {
      W(kBlank);
      for (size_t i = 0; i < b->List.size(); i++) {
        if (i > 0) {
          Tok(token::SEMICOLON);
          W(kBlank);
        }
        Stmt(b->List[i], i == b->List.size() - 1);
      }
      W(kBlank);
    }
    // The two toggles form a pair around the closing brace; dropping one would leave the mode
    // switched for later output.
    Toggle(kNoExtraLinebreak);
    At(b->Rbrace);
    Tok(token::RBRACE);
    Toggle(kNoExtraLinebreak);
    level_ = saved_level;
    return;
  }
  if (sep != kIgnore) W(kBlank);
  Block(b, 1);
  level_ = saved_level;
}

// When the start and the current position are on different source lines the answer is kInfinity,
// so a function header broken over lines counts as too long for a one-line body.
int Printer::DistanceFrom(token::Pos start, int start_col) {
  RelPos(PosFor(start), false, pos_, pos_end_);
  if (start != token::NoPos && pos_.valid() && PosFor(start).line == pos_.line)
    return out_.column - start_col;
  return kInfinity;
}

void Printer::Decl(const ast::Decl* decl) {
  Nest nest(this);
  if (!nest.ok) return;
  switch (decl->kind) {
    case ast::NodeKind::BadDecl:
      At(decl->Pos());
      Str("BadDecl");
      break;
    case ast::NodeKind::GenDecl: {
      auto* d = decl->Cast<ast::GenDecl>();
      SetComment(d->Doc);
      At(d->Pos());
      Tok(d->Tok);
      W(kBlank);
      size_t n = d->Specs.size();
      // Several specs need parentheses even if the node has no position for them.
      if (d->Lparen != token::NoPos || n > 1) {
        At(d->Lparen);
        Tok(token::LPAREN);
        if (n > 0) {
          W(kIndent);
          W(kFormfeed);
          RecordedLine recorded(this);
          int& line = recorded.line;
          if (n > 1 && (d->Tok == token::CONST || d->Tok == token::VAR)) {
            std::vector<bool> keep = KeepTypeColumn(d->Specs);
            for (size_t i = 0; i < n; i++) {
              // The first spec already follows the formfeed above. The last argument tells whether
              // the previous spec took more than one line, measured from the line recorded before
              // it was printed.
              if (i > 0) Linebreak(LineFor(d->Specs[i]->Pos()), 1, kIgnore, LinesFrom(line) > 0);
              RecordLine(&line);
              ValueSpecInGroup(this, d->Specs[i]->Cast<ast::ValueSpec>(), keep[i]);
            }
          } else {
            for (size_t i = 0; i < n; i++) {
              if (i > 0) Linebreak(LineFor(d->Specs[i]->Pos()), 1, kIgnore, LinesFrom(line) > 0);
              RecordLine(&line);
              Spec(d->Specs[i], int(n), false);
            }
          }
          W(kUnindent);
          W(kFormfeed);
        }
        At(d->Rparen);
        Tok(token::RPAREN);
      } else if (n > 0) {
        Spec(d->Specs[0], 1, true);
      }
      break;
    }
    case ast::NodeKind::FuncDecl: {
      auto* d = decl->Cast<ast::FuncDecl>();
      SetComment(d->Doc);
      At(d->Pos());
      Tok(token::FUNC);
      W(kBlank);
      // Five is the length of "func ". The column is read after the keyword is written, because a
      // line break still pending before it would change the column.
      int start_col = out_.column - 5;
      if (d->Recv) {
        Parameters(d->Recv, kFuncParam);
        W(kBlank);
      }
      Expr(d->Name);
      Signature(d->Type);
      FuncBody(DistanceFrom(d->Pos(), start_col), kVtab, d->Body);
      break;
    }
    default:
      failed_ = true;
  }
}

namespace {

token::Token DeclToken(const ast::Decl* d) {
  if (auto* g = d->As<ast::GenDecl>()) return g->Tok;
  if (d->As<ast::FuncDecl>()) return token::FUNC;
  return token::ILLEGAL;
}

const ast::CommentGroup* DocOf(const ast::Decl* d) {
  if (auto* g = d->As<ast::GenDecl>()) return g->Doc;
  if (auto* f = d->As<ast::FuncDecl>()) return f->Doc;
  return nullptr;
}

}  // namespace

void Printer::DeclList(const ast::List<ast::Decl*>& list) {
  token::Token tok = token::ILLEGAL;
  for (const ast::Decl* d : list) {
    token::Token prev = tok;
    tok = DeclToken(d);
    if (!output_.empty()) {
      // Two line breaks leave a blank line, wanted where the kind of declaration changes or a doc
      // comment leads in. Neighbouring undocumented declarations of one kind may stay on adjacent
      // lines.
      int min = (prev != tok || DocOf(d)) ? 2 : 1;
      // Stays in force when a position is unknown, so such a function is treated like one of
      // several lines.
      int nlines = kInfinity;
      if (d->Pos() != token::NoPos && d->End() != token::NoPos)
        nlines = LineFor(d->End()) - LineFor(d->Pos()) + 1;
      if (stab_) Rel(d->Pos(), false, d->End(), true);
      Linebreak(LineFor(d->Pos()), min, kIgnore, tok == token::FUNC && nlines > 1);
    }
    Decl(d);
  }
}

}  // namespace printer
