// Package types: a type checker for Go package declarations.
//
// Check takes the parsed files of one package and an importer callback and
// builds the package's objects and their types. Function bodies are not
// checked. Every error goes to the error callback; the package is returned
// even when errors were reported. Types and objects live in their package's
// arena and are never freed while the package lives.
#ifndef TWINFORGE_PLATFORM_GO_TYPES_TYPES_H_
#define TWINFORGE_PLATFORM_GO_TYPES_TYPES_H_

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"
#include "platform/go/constant/constant.h"
#include "platform/go/token/token.h"

namespace gotypes {

class Package;
class Object;
class TypeName;
class Func;
class Var;

// ---------------------------------------------------------------------------
// Types.

enum class TypeKind : uint8_t {
  Basic, Pointer, Slice, Array, Map, Chan, Signature, Struct, Interface,
  Named, TypeParam, Tuple, Union,
};

// The one-byte (and four-byte) members of a type or an object come first in
// its class: they share the word that ends with the kind.
class Type {
 public:
  explicit Type(TypeKind k) : kind_(k) {}
  virtual ~Type() = default;
  TypeKind kind() const { return kind_; }
  template <class T> T* As() { return kind_ == T::kKind ? static_cast<T*>(this) : nullptr; }
  template <class T> const T* As() const {
    return kind_ == T::kKind ? static_cast<const T*>(this) : nullptr;
  }

 private:
  TypeKind kind_;
};

enum class BasicKind : uint8_t {
  Invalid, Bool, Int, Int8, Int16, Int32, Int64, Uint, Uint8, Uint16, Uint32,
  Uint64, Uintptr, Float32, Float64, Complex64, Complex128, String,
  UnsafePointer, UntypedBool, UntypedInt, UntypedRune, UntypedFloat,
  UntypedComplex, UntypedString, UntypedNil,
};

enum BasicInfo : uint8_t {
  IsBoolean = 1, IsInteger = 2, IsUnsigned = 4, IsFloat = 8, IsComplex = 16,
  IsString = 32, IsUntyped = 64,
  IsOrdered = IsInteger | IsFloat | IsString,
  IsNumeric = IsInteger | IsFloat | IsComplex,
  IsConstType = IsBoolean | IsNumeric | IsString,
};

class Basic : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Basic;
  Basic(BasicKind k, uint8_t info, std::string_view name)
      : Type(kKind), kind(k), info(info), name(name) {}
  BasicKind kind;
  uint8_t info;
  std::string_view name;
};

class Pointer : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Pointer;
  explicit Pointer(Type* e) : Type(kKind), elem(e) {}
  Type* elem;
};

class Slice : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Slice;
  explicit Slice(Type* e) : Type(kKind), elem(e) {}
  Type* elem;
};

class Array : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Array;
  Array(Type* e, int64_t n) : Type(kKind), elem(e), len(n) {}
  Type* elem;
  int64_t len;  // -1 when unknown
};

class Map : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Map;
  Map(Type* k, Type* v) : Type(kKind), key(k), elem(v) {}
  Type* key;
  Type* elem;
};

enum class ChanDir : uint8_t { SendRecv, SendOnly, RecvOnly };

class Chan : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Chan;
  Chan(ChanDir d, Type* e) : Type(kKind), dir(d), elem(e) {}
  ChanDir dir;
  Type* elem;
};

// An ordered list of variables: parameters, results.
class Tuple : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Tuple;
  Tuple() : Type(kKind) {}
  std::vector<Var*> vars;
  size_t Len() const { return vars.size(); }
};

class TypeParam;

class Signature : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Signature;
  Signature() : Type(kKind) {}
  bool variadic = false;
  Var* recv = nullptr;
  std::vector<TypeParam*> rparams;  // receiver type parameters
  std::vector<TypeParam*> tparams;
  Tuple* params = nullptr;   // never null once checked
  Tuple* results = nullptr;  // never null once checked
};

class Struct : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Struct;
  Struct() : Type(kKind) {}
  std::vector<Var*> fields;
  std::vector<std::string> tags;  // unquoted; empty when no field has one
  // The tag of field i, unquoted ("" when it has none).
  std::string_view Tag(size_t i) const { return i < tags.size() ? std::string_view(tags[i]) : ""; }
};

struct Term {
  bool tilde;
  Type* type;
};

class Union : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Union;
  Union() : Type(kKind) {}
  std::vector<Term> terms;
};

class Interface : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Interface;
  Interface() : Type(kKind) {}
  bool implicit = false;         // constraint written as a bare union or ~T
  bool isComparable = false;     // the predeclared comparable
  uint8_t state = 0;  // 0 incomplete, 1 completing, 2 complete
  bool hasTerms = false;  // some embedded element restricts the type set
  std::vector<Func*> methods;    // explicit methods, sorted by Id
  std::vector<Type*> embeddeds;  // embedded types and unions, in source order
  // The complete method set, sorted by Id; filled by Complete.
  std::vector<Func*> all;
};

class Named;
class Arena;
// Resolves a named type's underlying type on demand (the checker).
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual void Resolve(Named* n) = 0;
};

class Named : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Named;
  Named() : Type(kKind) {}
  bool expanded = true;  // instance whose underlying and methods are substituted
  // Resolution of the underlying type: 0 not started, 1 in progress,
  // 2 done, 3 type parameters being declared, 4 those refer to the type.
  uint8_t state = 0;
  TypeName* obj = nullptr;
  Type* underlying = nullptr;  // null while unresolved
  std::vector<TypeParam*> tparams;
  std::vector<Func*> methods;  // declared methods, in source order
  // Instances: the generic origin and the type arguments.
  Named* origin = nullptr;
  std::vector<Type*> targs;
  Resolver* resolver = nullptr;  // set while the underlying is pending
  Arena* arena = nullptr;        // where an instance's expansion lives
  std::vector<Named*> instances;  // of a generic type, made so far
};

class TypeParam : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::TypeParam;
  TypeParam() : Type(kKind) {}
  int index = 0;
  TypeName* obj = nullptr;
  Type* bound = nullptr;  // the constraint (an interface, possibly implicit)
};

// ---------------------------------------------------------------------------
// Objects.

enum class ObjKind : uint8_t { PkgName, Const, TypeName, Var, Func, Builtin, Nil };

enum class BuiltinId : uint8_t {
  Append, Cap, Close, Complex, Copy, Delete, Imag, Len, Make, New, Panic,
  Print, Println, Real, Recover, Add, Alignof, Offsetof, Sizeof, Slice,
};

class Object {
 public:
  Object(ObjKind k, Package* pkg, std::string_view name, Type* t, token::Pos pos)
      : pkg(pkg), name(name), type(t), pos(pos), kind(k) {}
  virtual ~Object() = default;
  Package* pkg;  // null for predeclared objects
  std::string_view name;
  Type* type;
  token::Pos pos;
  ObjKind kind;  // last: the one-byte members of the kinds follow it in its word
  bool Exported() const { return token::IsExported(name); }
  // The unique name: exported names as they are, others qualified by path.
  std::string Id() const;
  template <class T> T* As() { return kind == T::kKind ? static_cast<T*>(this) : nullptr; }
  template <class T> const T* As() const {
    return kind == T::kKind ? static_cast<const T*>(this) : nullptr;
  }
};

class PkgName : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::PkgName;
  PkgName(Package* pkg, std::string_view name, Package* imported, token::Pos pos)
      : Object(kKind, pkg, name, nullptr, pos), imported(imported) {}
  bool used = false;
  Package* imported;
};

class Const : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Const;
  Const(Package* pkg, std::string_view name, Type* t, constant::Value v, token::Pos pos)
      : Object(kKind, pkg, name, t, pos), val(std::move(v)) {}
  constant::Value val;
};

class TypeName : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::TypeName;
  TypeName(Package* pkg, std::string_view name, Type* t, token::Pos pos)
      : Object(kKind, pkg, name, t, pos) {}
  bool isAlias = false;
};

class Var : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Var;
  Var(Package* pkg, std::string_view name, Type* t, token::Pos pos)
      : Object(kKind, pkg, name, t, pos) {}
  bool embedded = false;  // an embedded struct field
  bool isField = false;
  Var* origin = nullptr;  // for fields of instances
};

class Func : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Func;
  Func(Package* pkg, std::string_view name, Signature* sig, token::Pos pos)
      : Object(kKind, pkg, name, sig, pos) {}
  Signature* sig() const { return static_cast<Signature*>(type); }
  Func* origin = nullptr;
  // The declaration; valid only while the checked files live.
  const ast::FuncDecl* decl = nullptr;
};

class Builtin : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Builtin;
  Builtin(std::string_view name, BuiltinId id)
      : Object(kKind, nullptr, name, nullptr, token::NoPos), id(id) {}
  BuiltinId id;
};

class Nil : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Nil;
  explicit Nil(Type* t) : Object(kKind, nullptr, "nil", t, token::NoPos) {}
};

// ---------------------------------------------------------------------------
// Scopes and packages.

class Scope {
 public:
  explicit Scope(Scope* parent) : parent_(parent) {}
  Scope* parent() const { return parent_; }
  Object* Lookup(std::string_view name) const;
  // Looks name up here and in the enclosing scopes.
  Object* LookupParent(std::string_view name) const;
  // Inserts obj unless its name is taken; returns the earlier object or null.
  Object* Insert(Object* obj);
  // The names in ascending byte order.
  std::vector<std::string_view> Names() const;
  size_t Len() const { return len_; }

 private:
  // Open addressing over a power-of-two table, at most half full; a slot
  // keeps the name's hash, so a lookup through the enclosing scopes hashes
  // once and compares names only on equal hashes.
  struct Slot {
    uint64_t hash;
    Object* obj;  // null: empty
  };
  static uint64_t Hash(std::string_view s);
  Object* Find(std::string_view name, uint64_t h) const;
  Scope* parent_;
  std::vector<Slot> slots_;
  size_t len_ = 0;
};

// Types and objects whose destructors do nothing but the virtual call:
// their members are pointers and scalars, so the arena need not run them.
template <class T>
inline constexpr bool kNoCleanup =
    std::is_same_v<T, Basic> || std::is_same_v<T, Pointer> || std::is_same_v<T, Slice> ||
    std::is_same_v<T, Array> || std::is_same_v<T, Map> || std::is_same_v<T, Chan> ||
    std::is_same_v<T, TypeParam> || std::is_same_v<T, PkgName> || std::is_same_v<T, TypeName> ||
    std::is_same_v<T, Var> || std::is_same_v<T, Func> || std::is_same_v<T, Builtin> ||
    std::is_same_v<T, Nil>;

// Owns the types, objects and strings made while checking one package:
// bump allocation in blocks, destructors run in reverse order at the end.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  template <class T, class... A>
  T* New(A&&... args) {
    T* p = new (Allocate(sizeof(T), alignof(T))) T(std::forward<A>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T> && !kNoCleanup<T>) {
      dtors_.push_back({p, [](void* q) { static_cast<T*>(q)->~T(); }});
    }
    return p;
  }
  std::string_view Intern(std::string s) {
    strings_.push_back(std::move(s));
    return strings_.back();
  }
  // A copy of s in the arena's blocks: object names outlive the syntax
  // trees and sources they were read from.
  std::string_view Name(std::string_view s) {
    if (s.empty()) return {};
    char* d = static_cast<char*>(Allocate(s.size(), 1));
    std::memcpy(d, s.data(), s.size());
    return std::string_view(d, s.size());
  }

 private:
  void* Allocate(size_t size, size_t align) {
    uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
    if (cur_ && p + size <= reinterpret_cast<uintptr_t>(end_)) {
      cur_ = reinterpret_cast<char*>(p + size);
      return reinterpret_cast<void*>(p);
    }
    return AllocateSlow(size, align);
  }
  void* AllocateSlow(size_t size, size_t align);
  struct Dtor {
    void* p;
    void (*fn)(void*);
  };
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::vector<Dtor> dtors_;
  std::deque<std::string> strings_;
};

class Package {
 public:
  Package(std::string path, std::string name);
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  Scope* scope() { return &scope_; }
  const Scope* scope() const { return &scope_; }
  std::vector<Package*>& Imports() { return imports_; }
  bool complete = false;
  Arena arena;
  std::string name_;

 private:
  std::string path_;
  Scope scope_;
  std::vector<Package*> imports_;
};

// The scope of the predeclared names.
Scope* Universe();
// The predeclared basic type of kind k (Typ[k]).
Basic* Typ(BasicKind k);
Basic* UniverseByte();
Basic* UniverseRune();
Type* UniverseError();
Interface* UniverseAny();

// ---------------------------------------------------------------------------
// Checking.

// Finds the package of an import path, as written in the importing file.
using Importer = std::function<errors::Result<Package*>(const std::string& path)>;

struct Config {
  bool IgnoreFuncBodies = true;
  bool FakeImportC = false;  // true: import "C" is not asked of the importer
  Importer importer;
  // Called with every error as it is found; may be empty.
  std::function<void(const errors::Error&)> error;
  // Target word size and maximum alignment (gc on amd64 by default).
  int64_t wordSize = 8;
  int64_t maxAlign = 8;
};

// Sets the gc compiler's sizes for the target architecture (word size and
// maximum alignment); false, leaving conf unchanged, for an unknown one.
bool SetGcSizes(Config* conf, std::string_view goarch);

// Checks the files of the package with the given import path. The package
// is returned even when errors were reported; the error is the first one.
errors::Result<std::unique_ptr<Package>> Check(const Config& conf, const std::string& path,
                                               token::FileSet* fset,
                                               const std::vector<ast::File*>& files);

// ---------------------------------------------------------------------------
// Queries.

// The underlying type: never a Named type (Invalid for a cycle).
Type* Underlying(Type* t);
bool Identical(Type* x, Type* y);
// The default type of an untyped type; others unchanged.
Type* Default(Type* t);
bool IsInterface(Type* t);
// The complete method set of an interface, sorted by Id.
const std::vector<Func*>& CompleteMethods(Interface* t);

// t with the type parameters of tparams replaced by targs; new types go to
// arena. Returns t itself when nothing changes.
Type* Subst(Type* t, const std::vector<TypeParam*>& tparams, const std::vector<Type*>& targs,
            Arena* arena);
// The instance of a generic named type for targs (made in arena).
Named* Instantiate(Named* origin, const std::vector<Type*>& targs, Arena* arena);

// The printed form of t, each named type qualified by its full import path.
std::string TypeString(Type* t);
void WriteType(std::string* out, Type* t);
// The printed form of a signature without "func".
std::string SignatureString(Signature* s);

}  // namespace gotypes

#endif  // TWINFORGE_PLATFORM_GO_TYPES_TYPES_H_
