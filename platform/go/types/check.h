// The checker's internal state, shared by its source files.
#ifndef TWINFORGE_PLATFORM_GO_TYPES_CHECK_H_
#define TWINFORGE_PLATFORM_GO_TYPES_CHECK_H_

#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/go/types/types.h"

namespace gotypes {

// Where a package-level object is declared.
struct DeclInfo {
  Scope* fileScope = nullptr;
  const ast::Expr* typ = nullptr;      // const/var: declared type
  const ast::Expr* init = nullptr;     // const/var: initializer
  std::vector<Var*> lhs;               // var: all names sharing one initializer
  int64_t iota = -1;                   // const: iota of the spec
  const ast::TypeSpec* tspec = nullptr;
  const ast::FuncDecl* fdecl = nullptr;
  uint8_t color = 0;                   // 0 new, 1 in progress, 2 done
  bool cycle = false;                  // an alias met itself while resolving
};

struct Operand {
  enum Mode : uint8_t {
    Invalid, NoValue, BuiltinMode, TypeExpr, Constant, Variable, MapIndex, Value, CommaOk,
  };
  Mode mode = Invalid;
  Type* type = nullptr;
  constant::Value val;
  BuiltinId builtin = BuiltinId::Len;
  const ast::Expr* expr = nullptr;
  bool IsInvalid() const { return mode == Invalid; }
};

// A map from pointers to non-null pointers: open addressing over a
// power-of-two table, at most half full.
template <class K, class V>
class PtrMap {
 public:
  V* Find(const K* k) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(k) & mask;; i = (i + 1) & mask) {
      if (slots_[i].first == k) return slots_[i].second;
      if (!slots_[i].first) return nullptr;
    }
  }
  void Set(const K* k, V* v) {
    if (2 * (len_ + 1) > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    size_t i = Hash(k) & mask;
    while (slots_[i].first && slots_[i].first != k) i = (i + 1) & mask;
    if (!slots_[i].first) len_++;
    slots_[i] = {k, v};
  }

 private:
  static size_t Hash(const void* p) {
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9e3779b97f4a7c15ull;
    return size_t(x >> 29);
  }
  void Grow() {
    std::vector<std::pair<const K*, V*>> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, {nullptr, nullptr});
    size_t mask = slots_.size() - 1;
    for (auto& e : old) {
      if (!e.first) continue;
      size_t i = Hash(e.first) & mask;
      while (slots_[i].first) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }
  std::vector<std::pair<const K*, V*>> slots_;
  size_t len_ = 0;
};

class Checker : public Resolver {
 public:
  Checker(const Config& conf, Package* pkg, token::FileSet* fset)
      : conf_(conf), pkg_(pkg), fset_(fset), arena_(pkg->arena) {}

  void Files(const std::vector<ast::File*>& files);
  void Resolve(Named* n) override;
  const errors::Error& FirstError() const { return first_; }

  // decl.cc
  DeclInfo* NewDecl(Scope* fileScope) {
    declStore_.emplace_back();
    declStore_.back().fileScope = fileScope;
    return &declStore_.back();
  }
  void CollectObjects(const std::vector<ast::File*>& files);
  void AliasReceivers();
  void ObjDecl(Object* obj);
  void ConstDecl(Const* obj, DeclInfo* d);
  void VarDecl(Var* obj, DeclInfo* d);
  void TypeDecl(TypeName* obj, DeclInfo* d);
  void FuncDecl(Func* obj, DeclInfo* d);
  void MethodSig(Func* m);
  void CollectTypeParams(std::vector<TypeParam*>* out, const ast::FieldList* list);
  void ValidType(Named* n);

  // typexpr.cc
  Type* TypExpr(const ast::Expr* e);
  Type* GenericType(const ast::Expr* e);  // allows uninstantiated generic types
  Type* VarType(const ast::Expr* e) { return TypExpr(e); }
  Signature* FuncType(const ast::FieldList* recv, const ast::FuncType* ft, Named* recvBase);
  Signature* FuncTypeIn(const ast::FieldList* recv, const ast::FuncType* ft);
  Type* StructType(const ast::StructType* st);
  Type* InterfaceType(const ast::InterfaceType* it, Named* def);
  Type* BoundType(const ast::Expr* e);
  Type* InstantiatedType(const ast::Expr* x, const std::vector<const ast::Expr*>& args);
  int64_t ArrayLength(const ast::Expr* e);
  Object* LookupIdent(const ast::Ident* id);
  Object* Qualified(const ast::SelectorExpr* sel, bool* isPkg);

  // expr.cc
  Operand Expr(const ast::Expr* e);
  Operand RawExpr(const ast::Expr* e);
  Operand Unary(const ast::UnaryExpr* e);
  Operand Binary(const ast::BinaryExpr* e);
  Operand BinaryOperands(const ast::BinaryExpr* e, Operand x, Operand y);
  Operand Selector(const ast::SelectorExpr* e);
  Operand Index(const ast::Expr* e, const ast::Expr* x, const std::vector<const ast::Expr*>& idx);
  Operand SliceOf(const ast::SliceExpr* e);
  Operand Call(const ast::CallExpr* e);
  Operand CallBuiltin(const ast::CallExpr* e, BuiltinId id);
  Operand Conversion(Type* t, const ast::CallExpr* e);
  Operand CompositeLit(const ast::CompositeLit* e);
  // Converts an untyped operand to t in place; false (with an error) when
  // it cannot be.
  bool Assignable(Operand* x, Type* t, const char* context);
  bool Representable(Operand* x, Basic* t, bool report);
  void DefaultOperand(Operand* x);

  // lookup.cc
  // Finds field or method name in t; *index set to the field or method.
  Object* LookupFieldOrMethod(Type* t, bool addressable, std::string_view name, Package* pkg,
                              bool* indirect, Type** foundIn = nullptr, bool* ambiguous = nullptr);
  Signature* MethodSignature(Func* m, Type* recv);
  int64_t Sizeof(Type* t, int depth = 0);
  int64_t Alignof(Type* t, int depth = 0);
  int64_t Offsetof(Struct* s, Var* f);

  // Reports an error at pos.
  void Error(token::Pos pos, const std::string& msg);
  void Errorf(const ast::Node* n, const std::string& msg) {
    Error(n ? n->Pos() : token::NoPos, msg);
  }
  std::string ExprString(const ast::Expr* e);
  void ExprStringTo(std::string* out, const ast::Expr* e, int depth);
  std::string ExprLeaf(const ast::Expr* e);
  Type* Invalid() { return Typ(BasicKind::Invalid); }
  Tuple* NewTuple() { return arena_.New<Tuple>(); }

  const Config& conf_;
  Package* pkg_;
  token::FileSet* fset_;
  Arena& arena_;
  errors::Error first_;
  Scope* scope_ = nullptr;  // innermost scope for lookups
  int64_t iota_ = -1;
  bool hasCallOrRecv_ = false;  // the expression has a function call or a receive
  int depth_ = 0;           // nesting of expression and type checking
  PtrMap<Object, DeclInfo> decls_;
  std::deque<DeclInfo> declStore_;
  std::vector<Object*> order_;  // package objects in source order
  std::vector<Scope*> fileScopes_;
  std::vector<PkgName*> pkgNames_;
  std::vector<Named*> chains_;  // declared as a named type that was pending
  std::deque<Scope> scopes_;
  // Methods by receiver base type name, in source order.
  std::map<std::string_view, std::vector<Func*>> methods_;
  std::vector<Func*> allMethods_;
  std::unordered_map<std::string, Package*> imported_;
  PtrMap<Named, DeclInfo> namedDecls_;
};

// Bounds the nesting of type and expression checking; deeper sources get
// an error instead of exhausting the stack.
constexpr int kMaxNesting = 400;

struct DepthGuard {
  int* d;
  explicit DepthGuard(int* d) : d(d) { ++*d; }
  ~DepthGuard() { --*d; }
  bool Exceeded() const { return *d > kMaxNesting; }
};

inline Operand Bad() { return Operand(); }

inline Operand MakeConst(Type* t, constant::Value v, const ast::Expr* e) {
  Operand x;
  x.mode = Operand::Constant;
  x.type = t;
  x.val = std::move(v);
  x.expr = e;
  return x;
}

inline Operand MakeValue(Operand::Mode m, Type* t, const ast::Expr* e) {
  Operand x;
  x.mode = m;
  x.type = t;
  x.expr = e;
  return x;
}

bool IsUnsafePointer(Type* t);
bool IsTypedType(Type* t);
bool IsUntypedType(Type* t);
Basic* AsBasic(Type* t);  // the underlying Basic, or null
inline bool HasInfo(Type* t, uint8_t info) {
  Basic* b = AsBasic(t);
  return b && (b->info & info);
}

}  // namespace gotypes

#endif  // TWINFORGE_PLATFORM_GO_TYPES_CHECK_H_
