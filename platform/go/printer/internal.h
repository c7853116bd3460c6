// The printer's state and its node printers. Output is a token stream with
// delayed white space; comments are interspersed by source position.
#ifndef TWINFORGE_PLATFORM_GO_PRINTER_INTERNAL_H_
#define TWINFORGE_PLATFORM_GO_PRINTER_INTERNAL_H_

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/go/ast/ast.h"
#include "platform/go/printer/printer.h"
#include "platform/go/token/token.h"

namespace printer {

constexpr int kInfinity = 1 << 30;
constexpr int kMaxNewlines = 2;
constexpr int kMaxNesting = 100000;  // deeper trees are refused, not recursed

// Pending white space and layout controls.
enum Ws : char {
  kIgnore = 0,
  kBlank = ' ',
  kVtab = '\v',
  kNewline = '\n',
  kFormfeed = '\f',
  kIndent = '>',
  kUnindent = '<',
};

// Mode bits toggled while printing.
enum PMode : int { kNoExtraBlank = 1, kNoExtraLinebreak = 2 };

// A comment as printed: original position, possibly rewritten text.
struct OutComment {
  token::Pos slash;
  std::string_view text;
};

// What the printer checks to tell that printing its own output again
// cannot change it: the output lines of the source offsets it wrote, the
// pairs of source positions whose line relation a decision read, and
// whether anything else (a rewritten comment) already rules it out.
struct Stability {
  struct Pair {
    SrcPos a, b;
    bool a_end, b_end;
  };
  // For each source offset, the output line where a token begins there
  // (even entries) and where one ends there (odd entries): kNone, or
  // kSeveral when tokens on different lines do. Reused by the thread.
  static constexpr int kNone = -1, kSeveral = -2;
  std::vector<int>& lines;
  std::vector<Pair>& pairs;  // also reused by the thread
  bool ok = true;

  explicit Stability(int size);
  void Mark(int offset, bool end, int line) {
    size_t i = 2 * size_t(offset) + end;
    if (offset < 0 || i >= lines.size()) {
      ok = false;
      return;
    }
    int& l = lines[i];
    l = (l == kNone || l == line) ? line : kSeveral;
  }
  // Whether each pair has the same relation in the output.
  bool Holds() const;
};

struct BinaryInfo {
  bool has4 = false, has5 = false;
  int max_problem = 0;
};

class Printer {
 public:
  Printer(const Config& cfg, const Lines* lines,
          std::unordered_map<const ast::Node*, int>* sizes);

  bool PrintFile(const ast::File& f);
  // Prints a node with node comments only (as a size probe does).
  bool PrintNode(const ast::Node* n);
  // Final pass: constraint lines, trimming and alignment.
  std::string Finish();
  bool failed() const { return failed_; }

  // --- the token stream (output.cc)
  void W(Ws ws);
  void At(token::Pos p);
  void Tok(token::Token t);
  void Name(const ast::Ident* id);
  void Lit(const ast::BasicLit* lit);
  void Str(std::string_view s);  // literal text (placeholders)
  void Toggle(int m);
  bool Flush(SrcPos next, token::Token tok, bool* dropped_ff);
  void FlushAll();

  // --- nodes (exprs.cc, stmts.cc, decls.cc)
  void Expr(const ast::Expr* x);
  void Expr0(const ast::Expr* x, int depth);
  void Expr1(const ast::Expr* x, int prec1, int depth);
  void Stmt(const ast::Stmt* s, bool next_is_rbrace);
  void Decl(const ast::Decl* d);
  void DeclList(const ast::List<ast::Decl*>& list);
  void Spec(const ast::Spec* s, int n, bool do_indent);

  // shared helpers
  SrcPos PosFor(token::Pos p) const { return lines_->At(p); }
  int LineFor(token::Pos p);
  int Linebreak(int line, int min, Ws ws, bool new_section);
  void SetComment(const ast::CommentGroup* g);
  int NodeSize(const ast::Node* n, int max_size);
  bool CommentBefore(SrcPos next) const;
  int CommentSizeBefore(SrcPos next);
  void RecordLine(int* p) { line_ptr_ = p; }
  void ForgetLine(const int* p) {
    if (line_ptr_ == p) line_ptr_ = nullptr;
  }
  // Notes that a decision compares the lines of a and b; each is where a
  // token begins or (with *_end) where one ends.
  void RelPos(SrcPos a, bool a_end, SrcPos b, bool b_end) {
    if (stab_ && a.valid() && b.valid()) stab_->pairs.push_back({a, b, a_end, b_end});
  }
  void Rel(token::Pos a, bool a_end, token::Pos b, bool b_end) {
    if (stab_) RelPos(PosFor(a), a_end, PosFor(b), b_end);
  }
  // The current position, and whether it is where the last token ended.
  void RelCur(token::Pos b) {
    if (stab_) RelPos(pos_, pos_end_, PosFor(b), false);
  }
  int LinesFrom(int line) const { return out_.line - line; }

  // exprs.cc
  void ExprList(token::Pos prev0, ast::Expr* const* list, size_t n, int depth,
                int mode, token::Pos next0);
  void ExprList(token::Pos prev0, const ast::List<ast::Expr*>& list, int depth,
                int mode, token::Pos next0) {
    ExprList(prev0, list.data, list.size(), depth, mode, next0);
  }
  void IdentList(const ast::List<ast::Ident*>& list, bool indent);
  void Parameters(const ast::FieldList* fields, int mode);
  void Signature(const ast::FuncType* sig);
  void FieldList(const ast::FieldList* fields, bool is_struct);
  void FuncBody(int header_size, Ws sep, const ast::BlockStmt* b);
  int DistanceFrom(token::Pos start, int start_col);
  void Block(const ast::BlockStmt* b, int nindent);
  bool SelectorExpr(const ast::SelectorExpr* x, int depth, bool is_method);
  void BinaryExpr(const ast::BinaryExpr* x, int prec1, int cutoff, int depth);
  BinaryInfo WalkBinary(const ast::BinaryExpr* root);
  token::Pos ExprPos(const ast::Expr* x);
  bool IndentList(const ast::List<ast::Expr*>& list);
  void ControlClause(bool is_for, const ast::Stmt* init, const ast::Expr* expr,
                     const ast::Stmt* post);
  int BodySize(const ast::BlockStmt* b, int max_size);
  void StmtList(const ast::List<ast::Stmt*>& list, int nindent, bool next_is_rbrace);

  // state (public to the node printers)
  Config cfg_;
  const Lines* lines_;
  std::unordered_map<const ast::Node*, int>* sizes_;
  std::string output_;
  int indent_ = 0;
  int level_ = 0;
  int mode_ = 0;
  bool end_alignment_ = false;
  bool implied_semi_ = false;
  token::Token last_tok_ = token::ILLEGAL;
  token::Token prev_open_ = token::ILLEGAL;
  std::vector<Ws> wsbuf_;
  std::vector<size_t> go_build_, plus_build_;
  SrcPos pos_{0, 1, 1};
  SrcPos out_{0, 1, 1};
  SrcPos last_{};
  int* line_ptr_ = nullptr;
  int depth_ = 0;  // nesting guard
  int max_depth_ = kMaxNesting;
  bool failed_ = false;
  bool too_deep_ = false;  // the nesting limit was reached, here or in a probe
  Stability* stab_ = nullptr;  // shared with size probes
  bool probe_ = false;         // a size probe: no output marks
  int write_col_ = 0;          // output column where the last text began
  int write_line_ = 0;         // and its line
  bool pos_end_ = false;       // pos_ is where the last token ended
  // Own-line comments of the last group: their source and output columns,
  // compared with the next token's when it is written.
  struct PendingComment {
    bool active = false;
    bool noted = false;     // the group's first comment is written
    bool col1 = false;      // first comment in column 1
    bool adjacent = false;  // the next token starts right after its line
    int end_line = 0;       // output line of the group's end
    std::vector<std::pair<int, int>> cols;
  } pending_;

  // comments
  std::vector<const ast::CommentGroup*> comments_;
  bool use_node_comments_ = false;
  size_t cindex_ = 0;
  const ast::CommentGroup* comment_ = nullptr;
  int comment_offset_ = kInfinity;
  bool comment_newline_ = false;
  std::deque<std::string> rewritten_;
  std::unordered_map<const ast::BinaryExpr*, BinaryInfo> binary_info_;
  std::unordered_map<const ast::Expr*, token::Pos> pos_cache_;  // texts of reformatted doc comments

 private:
  void Item(std::string_view data, bool is_lit, token::Token tok, bool implied_semi);
  void UpdatePrevOpen();
  void NextComment();
  bool CommentsHaveNewline(const ast::CommentGroup* g);
  void WriteIndent();
  void WriteByte(char ch, int n);
  void WriteString(SrcPos pos, std::string_view s, bool is_lit);
  void WriteCommentPrefix(SrcPos pos, SrcPos next, const OutComment* prev, token::Token tok);
  void WriteComment(const OutComment& c);
  bool WriteCommentSuffix(bool needs_linebreak, bool* dropped_ff);
  void WriteWhitespace(size_t n);
  bool IntersperseComments(SrcPos next, token::Token tok, bool* dropped_ff);
  bool ContainsLinebreak() const;
  void Mark(int offset, bool end, int line) {
    if (stab_ && !probe_) stab_->Mark(offset, end, line);
  }
  void CheckPending(SrcPos next);
  void NoteComment(SrcPos pos);
  void FixGoBuildLines();
};

// Doc comment reformatting (doccomment.cc): the comments to print for a
// top-level doc comment group; texts live in *store.
std::vector<OutComment> FormatDocComment(const ast::CommentGroup* g,
                                         std::deque<std::string>* store);

// Expression list modes.
enum ListMode : int { kCommaTerm = 1, kNoIndent = 2 };
// Parameter list kinds.
enum ParamMode : int { kFuncParam, kFuncTParam, kTypeTParam };

const ast::Expr* StripParensAlways(const ast::Expr* x);

// A local of a node printer that the next item printed writes its line
// into (RecordLine). The printer forgets it when the local goes: after a
// subtree too deep to print nothing may follow it, and the next item would
// write into a frame that is gone.
struct RecordedLine {
  Printer* p;
  int line = 0;
  explicit RecordedLine(Printer* pr) : p(pr) {}
  ~RecordedLine() { p->ForgetLine(&line); }
  RecordedLine(const RecordedLine&) = delete;
  RecordedLine& operator=(const RecordedLine&) = delete;
};

// RAII nesting guard for recursive node printers.
struct Nest {
  Printer* p;
  bool ok;
  explicit Nest(Printer* pr) : p(pr), ok(++pr->depth_ <= pr->max_depth_) {
    if (!ok) p->failed_ = p->too_deep_ = true;
  }
  ~Nest() { --p->depth_; }
};

}  // namespace printer

#endif  // TWINFORGE_PLATFORM_GO_PRINTER_INTERNAL_H_
