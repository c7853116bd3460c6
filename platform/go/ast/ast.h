// Package ast: the syntax tree of Go source files.
//
// The node set and fields follow Go's go/ast, positions included. Nodes live
// in the Arena of their File and are never freed one by one; pointers
// between nodes are non-owning. Names and literal texts are string_views into
// the File's source bytes (or into its arena for synthesized text).
//
// Every node carries its NodeKind; walk with a switch and downcast with
// As<T>() / Cast<T>(), or use Inspect (ast/walk.h).
#ifndef TWINFORGE_PLATFORM_GO_AST_AST_H_
#define TWINFORGE_PLATFORM_GO_AST_AST_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/go/token/token.h"

namespace ast {

// ---------------------------------------------------------------------------
// Arena: bump allocation of trivially destructible objects.

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(size_t size, size_t align) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
    if (p + size <= reinterpret_cast<uintptr_t>(end_) && cur_) {
      cur_ = reinterpret_cast<char*>(p + size);
      used_ += size;
      return reinterpret_cast<void*>(p);
    }
    return AllocateSlow(size, align);
  }

  template <class T, class... A>
  T* New(A&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "arena objects are never destroyed");
    return new (Allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
  }
  // An uninitialized array of n elements.
  template <class T>
  T* NewArray(size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    return static_cast<T*>(Allocate(sizeof(T) * (n ? n : 1), alignof(T)));
  }
  // A copy of s that lives as long as the arena.
  std::string_view Intern(std::string_view s);
  size_t BytesUsed() const { return used_; }

 private:
  void* AllocateSlow(size_t size, size_t align);
  struct Block {
    std::unique_ptr<char[]> data;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  size_t used_ = 0;
};

// A fixed list of arena-held elements (Go's slice in a node).
template <class T>
struct List {
  T* data = nullptr;
  uint32_t len = 0;

  size_t size() const { return len; }
  bool empty() const { return len == 0; }
  T* begin() const { return data; }
  T* end() const { return data + len; }
  T& operator[](size_t i) const { return data[i]; }
  T& front() const { return data[0]; }
  T& back() const { return data[len - 1]; }

  static List Make(Arena& a, const T* src, size_t n) {
    List l;
    if (n == 0) return l;
    l.data = a.NewArray<T>(n);
    std::memcpy(static_cast<void*>(l.data), src, n * sizeof(T));
    l.len = uint32_t(n);
    return l;
  }
  static List Make(Arena& a, const std::vector<T>& v) { return Make(a, v.data(), v.size()); }
};

// ---------------------------------------------------------------------------
// Node kinds. Ranges group the interfaces: expressions, statements, specs,
// declarations.

enum class NodeKind : uint8_t {
  Comment,
  CommentGroup,
  Field,
  FieldList,
  // Expressions and types.
  BadExpr,
  Ident,
  Ellipsis,
  BasicLit,
  FuncLit,
  CompositeLit,
  ParenExpr,
  SelectorExpr,
  IndexExpr,
  IndexListExpr,
  SliceExpr,
  TypeAssertExpr,
  CallExpr,
  StarExpr,
  UnaryExpr,
  BinaryExpr,
  KeyValueExpr,
  ArrayType,
  StructType,
  FuncType,
  InterfaceType,
  MapType,
  ChanType,
  // Statements.
  BadStmt,
  DeclStmt,
  EmptyStmt,
  LabeledStmt,
  ExprStmt,
  SendStmt,
  IncDecStmt,
  AssignStmt,
  GoStmt,
  DeferStmt,
  ReturnStmt,
  BranchStmt,
  BlockStmt,
  IfStmt,
  CaseClause,
  SwitchStmt,
  TypeSwitchStmt,
  CommClause,
  SelectStmt,
  ForStmt,
  RangeStmt,
  // Specs.
  ImportSpec,
  ValueSpec,
  TypeSpec,
  // Declarations.
  BadDecl,
  GenDecl,
  FuncDecl,
  // The file.
  File,
};

std::string_view KindName(NodeKind k);

inline bool IsExprKind(NodeKind k) { return k >= NodeKind::BadExpr && k <= NodeKind::ChanType; }
inline bool IsStmtKind(NodeKind k) { return k >= NodeKind::BadStmt && k <= NodeKind::RangeStmt; }
inline bool IsSpecKind(NodeKind k) { return k >= NodeKind::ImportSpec && k <= NodeKind::TypeSpec; }
inline bool IsDeclKind(NodeKind k) { return k >= NodeKind::BadDecl && k <= NodeKind::FuncDecl; }

// A node's one-byte member (a token, a flag) is declared first, so that it
// shares the first word with the kind instead of a word of its own.
struct Node {
  NodeKind kind;
  explicit Node(NodeKind k) : kind(k) {}

  // The position of the node's first character and of the character just
  // after it, as go/ast's Pos and End.
  token::Pos Pos() const;
  token::Pos End() const;

  // Checked downcasts: As returns nullptr on a kind mismatch.
  template <class T> T* As() { return kind == T::kKind ? static_cast<T*>(this) : nullptr; }
  template <class T> const T* As() const {
    return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
  template <class T> T* Cast() { return static_cast<T*>(this); }
  template <class T> const T* Cast() const { return static_cast<const T*>(this); }
};

struct Expr : Node { using Node::Node; };
struct Stmt : Node { using Node::Node; };
struct Spec : Node { using Node::Node; };
struct Decl : Node { using Node::Node; };

#define TF_AST_NODE(Name, Base) \
  static constexpr NodeKind kKind = NodeKind::Name; \
  Name() : ast::Base(NodeKind::Name) {}

// ---------------------------------------------------------------------------
// Comments.

// One // or /* */ comment. Text is the comment's source text, markers
// included; a trailing carriage return of a // comment is not part of it.
struct Comment : Node {
  TF_AST_NODE(Comment, Node)
  token::Pos Slash = token::NoPos;  // position of "/" starting the comment
  std::string_view Text;
};

// A run of comments with no tokens and no blank line between them.
struct CommentGroup : Node {
  TF_AST_NODE(CommentGroup, Node)
  ast::List<Comment*> List;  // len > 0

  // The text of the group: comment markers removed, the first space after
  // "//" removed, trailing white space of each line removed, leading and
  // repeated blank lines dropped; ends with a newline unless empty. A null
  // group has the empty text.
  std::string Text() const;
};
std::string Text(const CommentGroup* g);

// ---------------------------------------------------------------------------
// Fields.

// A struct field, interface method or embedded element, parameter or result.
struct Field : Node {
  TF_AST_NODE(Field, Node)
  CommentGroup* Doc = nullptr;
  ast::List<struct Ident*> Names;  // empty for embedded fields and unnamed parameters
  Expr* Type = nullptr;       // field/method/parameter type; or nullptr
  struct BasicLit* Tag = nullptr;
  CommentGroup* Comment = nullptr;
};

// A list of fields in parentheses, braces or brackets.
struct FieldList : Node {
  TF_AST_NODE(FieldList, Node)
  token::Pos Opening = token::NoPos;
  ast::List<Field*> List;
  token::Pos Closing = token::NoPos;

  // The number of parameters or fields: names, or 1 per unnamed field.
  int NumFields() const;
};

// ---------------------------------------------------------------------------
// Expressions and types.

struct BadExpr : Expr {
  TF_AST_NODE(BadExpr, Expr)
  token::Pos From = token::NoPos, To = token::NoPos;
};

struct Ident : Expr {
  TF_AST_NODE(Ident, Expr)
  token::Pos NamePos = token::NoPos;
  std::string_view Name;
  bool IsExported() const { return token::IsExported(Name); }
};

// "..." in a parameter list or an array literal's length.
struct Ellipsis : Expr {
  TF_AST_NODE(Ellipsis, Expr)
  token::Pos EllipsisPos = token::NoPos;  // go/ast's Ellipsis.Ellipsis
  Expr* Elt = nullptr;  // element type; or nullptr
};

struct BasicLit : Expr {
  TF_AST_NODE(BasicLit, Expr)
  token::Token Kind = token::ILLEGAL;  // INT, FLOAT, IMAG, CHAR or STRING
  token::Pos ValuePos = token::NoPos;
  std::string_view Value;              // source text, e.g. 42, 'a', "foo" or `\m\n\o`
};

struct FuncLit : Expr {
  TF_AST_NODE(FuncLit, Expr)
  struct FuncType* Type = nullptr;
  struct BlockStmt* Body = nullptr;
};

struct CompositeLit : Expr {
  TF_AST_NODE(CompositeLit, Expr)
  bool Incomplete = false;  // source expressions are missing in Elts
  Expr* Type = nullptr;  // or nullptr
  token::Pos Lbrace = token::NoPos;
  List<Expr*> Elts;
  token::Pos Rbrace = token::NoPos;
};

struct ParenExpr : Expr {
  TF_AST_NODE(ParenExpr, Expr)
  token::Pos Lparen = token::NoPos;
  Expr* X = nullptr;
  token::Pos Rparen = token::NoPos;
};

struct SelectorExpr : Expr {
  TF_AST_NODE(SelectorExpr, Expr)
  Expr* X = nullptr;
  Ident* Sel = nullptr;
};

struct IndexExpr : Expr {
  TF_AST_NODE(IndexExpr, Expr)
  Expr* X = nullptr;
  token::Pos Lbrack = token::NoPos;
  Expr* Index = nullptr;
  token::Pos Rbrack = token::NoPos;
};

// An instantiation with more than one type argument: X[A, B].
struct IndexListExpr : Expr {
  TF_AST_NODE(IndexListExpr, Expr)
  Expr* X = nullptr;
  token::Pos Lbrack = token::NoPos;
  List<Expr*> Indices;
  token::Pos Rbrack = token::NoPos;
};

struct SliceExpr : Expr {
  TF_AST_NODE(SliceExpr, Expr)
  bool Slice3 = false;   // X[Low:High:Max]
  Expr* X = nullptr;
  token::Pos Lbrack = token::NoPos;
  Expr* Low = nullptr;   // or nullptr
  Expr* High = nullptr;  // or nullptr
  Expr* Max = nullptr;   // or nullptr
  token::Pos Rbrack = token::NoPos;
};

struct TypeAssertExpr : Expr {
  TF_AST_NODE(TypeAssertExpr, Expr)
  Expr* X = nullptr;
  token::Pos Lparen = token::NoPos;
  Expr* Type = nullptr;  // nullptr means x.(type)
  token::Pos Rparen = token::NoPos;
};

struct CallExpr : Expr {
  TF_AST_NODE(CallExpr, Expr)
  Expr* Fun = nullptr;
  token::Pos Lparen = token::NoPos;
  List<Expr*> Args;
  token::Pos Ellipsis = token::NoPos;  // position of "..." (NoPos if none)
  token::Pos Rparen = token::NoPos;
};

// *X: a pointer type or an indirection.
struct StarExpr : Expr {
  TF_AST_NODE(StarExpr, Expr)
  token::Pos Star = token::NoPos;
  Expr* X = nullptr;
};

// A unary expression; also ~T in a constraint.
struct UnaryExpr : Expr {
  TF_AST_NODE(UnaryExpr, Expr)
  token::Token Op = token::ILLEGAL;
  token::Pos OpPos = token::NoPos;
  Expr* X = nullptr;
};

// A binary expression; also A | B in a constraint.
struct BinaryExpr : Expr {
  TF_AST_NODE(BinaryExpr, Expr)
  token::Token Op = token::ILLEGAL;
  Expr* X = nullptr;
  token::Pos OpPos = token::NoPos;
  Expr* Y = nullptr;
};

struct KeyValueExpr : Expr {
  TF_AST_NODE(KeyValueExpr, Expr)
  Expr* Key = nullptr;
  token::Pos Colon = token::NoPos;
  Expr* Value = nullptr;
};

// Channel direction, a bit set.
enum ChanDir : uint8_t { SEND = 1, RECV = 2 };

struct ArrayType : Expr {
  TF_AST_NODE(ArrayType, Expr)
  token::Pos Lbrack = token::NoPos;
  Expr* Len = nullptr;  // Ellipsis for [...]T; nullptr for slices
  Expr* Elt = nullptr;
};

struct StructType : Expr {
  TF_AST_NODE(StructType, Expr)
  bool Incomplete = false;
  token::Pos Struct = token::NoPos;
  FieldList* Fields = nullptr;
};

struct FuncType : Expr {
  TF_AST_NODE(FuncType, Expr)
  token::Pos Func = token::NoPos;     // NoPos when there is no "func" keyword
  FieldList* TypeParams = nullptr;   // or nullptr
  FieldList* Params = nullptr;
  FieldList* Results = nullptr;      // or nullptr
};

struct InterfaceType : Expr {
  TF_AST_NODE(InterfaceType, Expr)
  bool Incomplete = false;
  token::Pos Interface = token::NoPos;
  FieldList* Methods = nullptr;  // methods, embedded types and unions
};

struct MapType : Expr {
  TF_AST_NODE(MapType, Expr)
  token::Pos Map = token::NoPos;
  Expr* Key = nullptr;
  Expr* Value = nullptr;
};

struct ChanType : Expr {
  TF_AST_NODE(ChanType, Expr)
  ChanDir Dir = ChanDir(SEND | RECV);
  token::Pos Begin = token::NoPos;  // "chan" keyword or "<-", whichever is first
  token::Pos Arrow = token::NoPos;  // "<-" (NoPos if none)
  Expr* Value = nullptr;
};

// ---------------------------------------------------------------------------
// Statements.

struct BadStmt : Stmt {
  TF_AST_NODE(BadStmt, Stmt)
  token::Pos From = token::NoPos, To = token::NoPos;
};

struct DeclStmt : Stmt {
  TF_AST_NODE(DeclStmt, Stmt)
  ast::Decl* Decl = nullptr;  // a GenDecl of CONST, TYPE or VAR
};

struct EmptyStmt : Stmt {
  TF_AST_NODE(EmptyStmt, Stmt)
  bool Implicit = false;  // the ";" was omitted in the source
  token::Pos Semicolon = token::NoPos;
};

struct LabeledStmt : Stmt {
  TF_AST_NODE(LabeledStmt, Stmt)
  Ident* Label = nullptr;
  token::Pos Colon = token::NoPos;
  ast::Stmt* Stmt = nullptr;
};

struct ExprStmt : Stmt {
  TF_AST_NODE(ExprStmt, Stmt)
  Expr* X = nullptr;
};

struct SendStmt : Stmt {
  TF_AST_NODE(SendStmt, Stmt)
  Expr* Chan = nullptr;
  token::Pos Arrow = token::NoPos;
  Expr* Value = nullptr;
};

struct IncDecStmt : Stmt {
  TF_AST_NODE(IncDecStmt, Stmt)
  token::Token Tok = token::ILLEGAL;  // INC or DEC
  Expr* X = nullptr;
  token::Pos TokPos = token::NoPos;
};

struct AssignStmt : Stmt {
  TF_AST_NODE(AssignStmt, Stmt)
  token::Token Tok = token::ILLEGAL;  // assignment token, DEFINE
  List<Expr*> Lhs;
  token::Pos TokPos = token::NoPos;
  List<Expr*> Rhs;
};

struct GoStmt : Stmt {
  TF_AST_NODE(GoStmt, Stmt)
  token::Pos Go = token::NoPos;
  CallExpr* Call = nullptr;
};

struct DeferStmt : Stmt {
  TF_AST_NODE(DeferStmt, Stmt)
  token::Pos Defer = token::NoPos;
  CallExpr* Call = nullptr;
};

struct ReturnStmt : Stmt {
  TF_AST_NODE(ReturnStmt, Stmt)
  token::Pos Return = token::NoPos;
  List<Expr*> Results;
};

// break, continue, goto or fallthrough.
struct BranchStmt : Stmt {
  TF_AST_NODE(BranchStmt, Stmt)
  token::Token Tok = token::ILLEGAL;
  token::Pos TokPos = token::NoPos;
  Ident* Label = nullptr;  // or nullptr
};

struct BlockStmt : Stmt {
  TF_AST_NODE(BlockStmt, Stmt)
  token::Pos Lbrace = token::NoPos;
  ast::List<Stmt*> List;
  token::Pos Rbrace = token::NoPos;
};

struct IfStmt : Stmt {
  TF_AST_NODE(IfStmt, Stmt)
  token::Pos If = token::NoPos;
  Stmt* Init = nullptr;  // or nullptr
  Expr* Cond = nullptr;
  BlockStmt* Body = nullptr;
  Stmt* Else = nullptr;  // or nullptr
};

// A case of an expression or type switch.
struct CaseClause : Stmt {
  TF_AST_NODE(CaseClause, Stmt)
  token::Pos Case = token::NoPos;  // "case" or "default"
  ast::List<Expr*> List;           // empty means default
  token::Pos Colon = token::NoPos;
  ast::List<Stmt*> Body;
};

struct SwitchStmt : Stmt {
  TF_AST_NODE(SwitchStmt, Stmt)
  token::Pos Switch = token::NoPos;
  Stmt* Init = nullptr;  // or nullptr
  Expr* Tag = nullptr;   // or nullptr
  BlockStmt* Body = nullptr;  // CaseClauses only
};

struct TypeSwitchStmt : Stmt {
  TF_AST_NODE(TypeSwitchStmt, Stmt)
  token::Pos Switch = token::NoPos;
  Stmt* Init = nullptr;    // or nullptr
  Stmt* Assign = nullptr;  // x := y.(type) or y.(type)
  BlockStmt* Body = nullptr;  // CaseClauses only
};

// A case of a select.
struct CommClause : Stmt {
  TF_AST_NODE(CommClause, Stmt)
  token::Pos Case = token::NoPos;  // "case" or "default"
  Stmt* Comm = nullptr;            // send or receive; nullptr means default
  token::Pos Colon = token::NoPos;
  List<Stmt*> Body;
};

struct SelectStmt : Stmt {
  TF_AST_NODE(SelectStmt, Stmt)
  token::Pos Select = token::NoPos;
  BlockStmt* Body = nullptr;  // CommClauses only
};

struct ForStmt : Stmt {
  TF_AST_NODE(ForStmt, Stmt)
  token::Pos For = token::NoPos;
  Stmt* Init = nullptr;  // or nullptr
  Expr* Cond = nullptr;  // or nullptr
  Stmt* Post = nullptr;  // or nullptr
  BlockStmt* Body = nullptr;
};

struct RangeStmt : Stmt {
  TF_AST_NODE(RangeStmt, Stmt)
  token::Token Tok = token::ILLEGAL;  // ILLEGAL if Key == nullptr; ASSIGN, DEFINE
  token::Pos For = token::NoPos;
  Expr* Key = nullptr;    // or nullptr
  Expr* Value = nullptr;  // or nullptr
  token::Pos TokPos = token::NoPos;  // invalid if Key == nullptr
  Expr* X = nullptr;
  BlockStmt* Body = nullptr;
};

// ---------------------------------------------------------------------------
// Specs.

struct ImportSpec : Spec {
  TF_AST_NODE(ImportSpec, Spec)
  CommentGroup* Doc = nullptr;
  Ident* Name = nullptr;  // local package name (including "." and "_"); or nullptr
  BasicLit* Path = nullptr;
  CommentGroup* Comment = nullptr;
  token::Pos EndPos = token::NoPos;  // end of spec (overrides Path->End() if set)
};

// A constant or variable declaration's spec.
struct ValueSpec : Spec {
  TF_AST_NODE(ValueSpec, Spec)
  CommentGroup* Doc = nullptr;
  List<Ident*> Names;
  Expr* Type = nullptr;  // or nullptr
  List<Expr*> Values;
  CommentGroup* Comment = nullptr;
};

struct TypeSpec : Spec {
  TF_AST_NODE(TypeSpec, Spec)
  CommentGroup* Doc = nullptr;
  Ident* Name = nullptr;
  FieldList* TypeParams = nullptr;  // or nullptr
  token::Pos Assign = token::NoPos;  // position of '=', if any
  Expr* Type = nullptr;
  CommentGroup* Comment = nullptr;
};

// ---------------------------------------------------------------------------
// Declarations.

struct BadDecl : Decl {
  TF_AST_NODE(BadDecl, Decl)
  token::Pos From = token::NoPos, To = token::NoPos;
};

// import, const, type or var declaration; Lparen is valid for a group.
struct GenDecl : Decl {
  TF_AST_NODE(GenDecl, Decl)
  token::Token Tok = token::ILLEGAL;  // IMPORT, CONST, TYPE, or VAR
  CommentGroup* Doc = nullptr;
  token::Pos TokPos = token::NoPos;
  token::Pos Lparen = token::NoPos;
  List<Spec*> Specs;
  token::Pos Rparen = token::NoPos;
};

struct FuncDecl : Decl {
  TF_AST_NODE(FuncDecl, Decl)
  CommentGroup* Doc = nullptr;
  FieldList* Recv = nullptr;  // receiver (methods); or nullptr (functions)
  Ident* Name = nullptr;
  FuncType* Type = nullptr;   // signature: type and value parameters, results, "func"
  BlockStmt* Body = nullptr;  // or nullptr (external function, or body skipped)
};

// ---------------------------------------------------------------------------
// The file.

// A parsed source file. It owns its arena and its source bytes, so every
// node and name in the tree lives as long as the File. Not movable: nodes
// point into it.
struct File : Node {
  static constexpr NodeKind kKind = NodeKind::File;
  File() : Node(NodeKind::File) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  CommentGroup* Doc = nullptr;  // the package doc comment; or nullptr
  token::Pos Package = token::NoPos;  // position of "package"
  Ident* Name = nullptr;             // package name
  List<Decl*> Decls;                 // top-level declarations; or empty
  List<ImportSpec*> Imports;         // imports in this file
  List<CommentGroup*> Comments;      // every comment group, in source order

  token::File* TokFile = nullptr;  // the position table entry; or nullptr
  Arena arena;
  std::string source;  // the file's bytes; names point into it

  // A new node in this file's arena.
  template <class T> T* New() { return arena.New<T>(); }
};

// ---------------------------------------------------------------------------
// Helpers.

// Strips parentheses: ((x)) -> x.
inline Expr* Unparen(Expr* e) {
  while (e && e->kind == NodeKind::ParenExpr) e = static_cast<ParenExpr*>(e)->X;
  return e;
}
// Whether name starts with an upper-case letter.
inline bool IsExported(std::string_view name) { return token::IsExported(name); }

}  // namespace ast

#endif  // TWINFORGE_PLATFORM_GO_AST_AST_H_
