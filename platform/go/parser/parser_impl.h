// The parser's internals, shared by its source files.
#ifndef TWINFORGE_PLATFORM_GO_PARSER_PARSER_IMPL_H_
#define TWINFORGE_PLATFORM_GO_PARSER_PARSER_IMPL_H_

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/go/ast/ast.h"
#include "platform/go/ast/walk.h"
#include "platform/go/parser/parser.h"
#include "platform/go/scanner/scanner.h"

namespace parser {

// Thrown to abandon a parse (too many errors, too deep); caught in
// ParseFile, never outside.
struct Bailout {};
// Thrown when the native stack runs low; ParseFile retries on a thread
// with a large stack.
struct StackLow {};

// A set of tokens for error recovery.
struct TokenSet {
  bool has[token::kNumTokens] = {};
  constexpr TokenSet(std::initializer_list<token::Token> l) {
    for (auto t : l) has[t] = true;
  }
  bool operator[](token::Token t) const { return has[t]; }
};

// The position of a scope nested deeper than object resolution allows,
// or NoPos.
token::Pos DeepScope(ast::File* f);
// Reports the declaration errors of f (see DeclarationErrors).
void CheckDeclarations(ast::File* f, const std::function<void(token::Pos, std::string)>& report);

class Parser {
 public:
  Parser(token::FileSet* fset, ast::File* f, unsigned mode, bool check_stack);
  void ParseFile();
  void Finish();
  // Whether the package clause parsed without errors.
  bool Complete() const { return complete_; }
  // Whether scopes may nest deeper than object resolution allows.
  bool MayNestDeep() const { return max_scope_ + 1 > 1000; }
  scanner::ErrorList errors;

 private:
  using Pos = token::Pos;
  using Token = token::Token;

  // A list under construction on the shared scratch stack.
  template <class T>
  class Scratch {
   public:
    explicit Scratch(Parser* p) : v_(p->scratch_), mark_(p->scratch_.size()) {}
    ~Scratch() { v_.resize(mark_); }
    void push(T* x) { v_.push_back(static_cast<void*>(x)); }
    size_t size() const { return v_.size() - mark_; }
    T* operator[](size_t i) const { return static_cast<T*>(v_[mark_ + i]); }
    void truncate(size_t n) { v_.resize(mark_ + n); }
    ast::List<T*> Done(ast::Arena& a) {
      ast::List<T*> l;
      size_t n = size();
      if (n) {
        l.data = a.NewArray<T*>(n);
        for (size_t i = 0; i < n; i++) l.data[i] = static_cast<T*>(v_[mark_ + i]);
        l.len = uint32_t(n);
      }
      v_.resize(mark_);
      return l;
    }

   private:
    std::vector<void*>& v_;
    size_t mark_;
  };

  template <class T> T* N() { return arena_.New<T>(); }
  // A field list with its delimiters (parentheses, brackets or braces).
  ast::FieldList* NewFieldList(Pos opening, ast::List<ast::Field*> list, Pos closing) {
    auto* fl = N<ast::FieldList>();
    fl->Opening = opening;
    fl->List = list;
    fl->Closing = closing;
    return fl;
  }
  template <class T> ast::List<T*> One(T* x) { return ast::List<T*>::Make(arena_, &x, 1); }

  // Tokens and comments.
  void Next0() {
    tok_ = skip_depth_ ? sc_.SkipBlock(&skip_depth_, &pos_, &lit_, &skip_prev_line_)
                       : sc_.Scan(&pos_, &lit_);
  }
  // Advances to the next non-comment token; see NextComments.
  void Next() {
    lead_comment_ = nullptr;
    line_comment_ = nullptr;
    // The line of the previous token; none before the first one.
    int prev_line = pos_ == token::NoPos ? 0 : sc_.TokenLine();
    Next0();
    if (tok_ == token::COMMENT) NextComments(prev_line);
  }
  void NextComments(int prev_line);
  // Whether skipped body tokens lie before the current (comment) token.
  bool Skipped() const { return skip_depth_ && sc_.SkippedTokens(); }
  ast::Comment* ConsumeComment(int* endline);
  ast::CommentGroup* ConsumeCommentGroup(int n, int* endline);

  // Errors.
  void Error(Pos pos, std::string_view msg);
  void ErrorExpected(Pos pos, std::string_view msg);
  Pos Expect(Token tok) {
    Pos pos = pos_;
    if (tok_ != tok) ExpectFailed(tok);
    Next();  // make progress
    return pos;
  }
  void ExpectFailed(Token tok);
  Pos Expect2(Token tok);
  Pos ExpectClosing(Token tok, std::string_view context);
  void ExpectSemi();
  bool AtComma(std::string_view context, Token follow);
  void Advance(const TokenSet& to);
  Pos SafePos(Pos p) const;
  // The stack is looked at every 8 levels: the frames pushed between two
  // looks take a few kilobytes, far less than the reserve below the limit.
  void IncNestLev() {
    if (++nest_lev_ > kMaxNestLev) NestTooDeep();
    if ((nest_lev_ & 7) == 0 && check_stack_) CheckStack();
  }
  [[noreturn]] void NestTooDeep();
  void CheckStack() {
    char here;
    if (stack_limit_ && &here < stack_limit_) throw StackLow{};
  }

  // Identifiers, types.
  ast::Ident* NewIdent(Pos pos, std::string_view name) {
    auto* id = N<ast::Ident>();
    id->NamePos = pos;
    id->Name = name;
    return id;
  }
  ast::Ident* ParseIdent() {
    Pos pos = pos_;
    if (tok_ == token::IDENT) {
      std::string_view name = lit_;
      Next();
      return NewIdent(pos, name);
    }
    Expect(token::IDENT);  // for its error handling
    return NewIdent(pos, "_");
  }
  ast::List<ast::Ident*> ParseIdentList();
  ast::List<ast::Expr*> ParseExprList();
  ast::List<ast::Expr*> ParseList(bool in_rhs);
  ast::Expr* ParseType();
  ast::Expr* ParseQualifiedIdent(ast::Ident* ident);
  ast::Expr* ParseTypeName(ast::Ident* ident);
  ast::ArrayType* ParseArrayType(Pos lbrack, ast::Expr* len);
  ast::Expr* ParseArrayFieldOrTypeInstance(ast::Ident* x, ast::Ident** name_out);
  ast::Field* ParseFieldDecl();
  ast::StructType* ParseStructType();
  ast::StarExpr* ParsePointerType();
  ast::Ellipsis* ParseDotsType();
  struct ParamField {
    ast::Ident* name = nullptr;
    ast::Expr* typ = nullptr;
  };
  ParamField ParseParamDecl(ast::Ident* name, bool type_sets_ok);
  ast::List<ast::Field*> ParseParameterList(ast::Ident* name0, ast::Expr* typ0, Token closing);
  void ParseParameters(bool accept_tparams, ast::FieldList** tparams, ast::FieldList** params);
  ast::FieldList* ParseResult();
  ast::FuncType* ParseFuncType();
  ast::Field* ParseMethodSpec();
  ast::Expr* EmbeddedElem(ast::Expr* x);
  ast::Expr* EmbeddedTerm();
  ast::InterfaceType* ParseInterfaceType();
  ast::MapType* ParseMapType();
  ast::ChanType* ParseChanType();
  ast::Expr* ParseTypeInstance(ast::Expr* typ);
  ast::Expr* TryIdentOrType();
  ast::Expr* PackIndexExpr(ast::Expr* x, Pos lbrack, const Scratch<ast::Expr>& list, Pos rbrack);

  // Expressions.
  ast::List<ast::Stmt*> ParseStmtList();
  ast::BlockStmt* ParseBody();
  ast::BlockStmt* ParseBlockStmt();
  ast::Expr* ParseFuncTypeOrLit();
  ast::Expr* ParseOperand();
  ast::Expr* ParseSelector(ast::Expr* x);
  ast::Expr* ParseTypeAssertion(ast::Expr* x);
  ast::Expr* ParseIndexOrSliceOrInstance(ast::Expr* x);
  ast::CallExpr* ParseCallOrConversion(ast::Expr* fun);
  ast::Expr* ParseValue();
  ast::Expr* ParseElement();
  ast::Expr* ParseLiteralValue(ast::Expr* typ);
  ast::Expr* CheckExpr(ast::Expr* x);
  ast::Expr* CheckExprOrType(ast::Expr* x);
  ast::Expr* ParsePrimaryExpr(ast::Expr* x);
  ast::Expr* ParseUnaryExpr();
  ast::Expr* ParseBinaryExpr(ast::Expr* x, int prec1, bool check);
  ast::Expr* ParseExpr();
  ast::Expr* ParseRhs();
  ast::Expr* ParseRhsOrType();
  ast::BadExpr* Bad(Pos from, Pos to);

  // Statements.
  enum SimpleMode { kBasic, kLabelOk, kRangeOk };
  ast::Stmt* ParseSimpleStmt(SimpleMode mode, bool* is_range);
  void CheckAssignStmt(ast::AssignStmt* as);
  ast::CallExpr* ParseCallExpr(const char* call_type);
  ast::Stmt* ParseGoStmt();
  ast::Stmt* ParseDeferStmt();
  ast::Stmt* ParseReturnStmt();
  ast::Stmt* ParseBranchStmt(Token tok);
  ast::Expr* MakeExpr(ast::Stmt* s, std::string_view want);
  void ParseIfHeader(ast::Stmt** init, ast::Expr** cond);
  ast::IfStmt* ParseIfStmt();
  ast::CaseClause* ParseCaseClause(bool type_switch);
  bool IsTypeSwitchGuard(ast::Stmt* s);
  ast::Stmt* ParseSwitchStmt();
  ast::CommClause* ParseCommClause();
  ast::Stmt* ParseSelectStmt();
  ast::Stmt* ParseForStmt();
  ast::Stmt* ParseStmt();

  // Declarations.
  enum SpecKind { kImportSpec, kValueSpec, kTypeSpec };
  ast::Spec* ParseImportSpec(ast::CommentGroup* doc);
  ast::Spec* ParseValueSpec(ast::CommentGroup* doc, Token keyword, int iota);
  ast::Spec* ParseTypeSpec(ast::CommentGroup* doc);
  bool IsTypeElem(ast::Expr* x);
  void ParseGenericType(ast::TypeSpec* spec, Pos open, ast::Ident* name0, ast::Expr* typ0);
  ast::GenDecl* ParseGenDecl(Token keyword, SpecKind kind);
  ast::FuncDecl* ParseFuncDecl();
  ast::BlockStmt* SkipBody();
  ast::Decl* ParseDecl(const TokenSet& sync);

  ast::File* f_;
  ast::Arena& arena_;
  token::File* file_;
  scanner::Scanner sc_;
  unsigned mode_;
  bool check_stack_;
  const char* stack_limit_ = nullptr;

  std::vector<ast::CommentGroup*> comments_;
  ast::CommentGroup* lead_comment_ = nullptr;
  ast::CommentGroup* line_comment_ = nullptr;

  Pos pos_ = token::NoPos;
  Token tok_ = token::ILLEGAL;
  std::string_view lit_;

  Pos sync_pos_ = token::NoPos;
  int sync_cnt_ = 0;
  int expr_lev_ = 0;
  bool in_rhs_ = false;
  int nest_lev_ = 0;
  int lit_depth_ = 0;
  bool complete_ = false;
  // An upper bound of the scope nesting that object resolution would see:
  // each construct that may open scopes counts 2 while it is parsed.
  int scope_ = 0;
  int max_scope_ = 0;
  int type_param_scopes_ = 0;
  struct ScopeGuard {
    Parser* p;
    int n;
    ScopeGuard(Parser* parser, int add) : p(parser), n(add) {
      p->scope_ += n;
      if (p->scope_ > p->max_scope_) p->max_scope_ = p->scope_;
    }
    ~ScopeGuard() { p->scope_ -= n; }
  };
  int skip_depth_ = 0;      // > 0 while skipping a body: the open braces
  int skip_prev_line_ = 0;  // while skipping: line of the last skipped token

  std::vector<ast::ImportSpec*> imports_;
  std::vector<ast::Decl*> decls_;
  std::vector<void*> scratch_;
};

}  // namespace parser

#endif  // TWINFORGE_PLATFORM_GO_PARSER_PARSER_IMPL_H_
