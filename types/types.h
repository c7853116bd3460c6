// Package types: the in-memory model of Go code. A Universe owns every
// package and type loaded in one run; Type pointers are stable, never owned
// by their holders, and the identity of a Type object is the identity of the
// type. Lookups create whatever they miss and never fail.
#ifndef TWINFORGE_TYPES_TYPES_H_
#define TWINFORGE_TYPES_TYPES_H_

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace types {

struct Type;
struct Signature;
class Package;
class Universe;

// A type's or top-level declaration's name.
struct Name {
  std::string Package;  // import path of the declaring package; "" if none
  std::string Name;     // simple name, or the printed form of an unnamed type
  std::string Path;     // on-disk import path when it differs from Package

  // Name alone when Package is empty, else Package + "." + Name.
  std::string String() const;

  friend bool operator==(const types::Name&, const types::Name&) = default;
};

// ParseFullyQualifiedName splits fqn at its last "." into package and name.
Name ParseFullyQualifiedName(std::string_view fqn);

// A type's category.
using Kind = std::string;

// The kinds, as constants that are ready before any dynamic initialisation.
inline constexpr char Builtin[] = "Builtin";
inline constexpr char Struct[] = "Struct";
inline constexpr char Map[] = "Map";
inline constexpr char Slice[] = "Slice";
inline constexpr char Pointer[] = "Pointer";
inline constexpr char Alias[] = "Alias";
inline constexpr char Interface[] = "Interface";
inline constexpr char Array[] = "Array";
inline constexpr char Chan[] = "Chan";
inline constexpr char Func[] = "Func";
inline constexpr char DeclarationOf[] = "DeclarationOf";
inline constexpr char Unsupported[] = "Unsupported";
inline constexpr char Unknown[] = "";  // created by a lookup, not yet filled

// Whether k is the kind named by kind (one of the constants above). Cheaper
// than comparing the string with the character array, which calls memcmp.
inline bool IsKind(const Kind& k, std::string_view kind) { return std::string_view(k) == kind; }

template <class V>
using StringMap = std::map<std::string, V, std::less<>>;

// One field of a struct, held by value inside its struct's Type.
struct Member {
  std::string Name;
  bool Embedded = false;
  std::vector<std::string> CommentLines;
  std::string Tags;
  types::Type* Type = nullptr;

  // Name + " " + the text form of Type.
  std::string String() const;
};

// The signature of a "Func" type.
struct Signature {
  types::Type* Receiver = nullptr;
  std::vector<types::Type*> Parameters;
  std::vector<types::Type*> Results;
  bool Variadic = false;
  std::vector<std::string> CommentLines;
};

// One node of the type graph. Never copied: a pointer to it is its identity.
struct Type {
  types::Name Name;
  types::Kind Kind;
  std::vector<std::string> CommentLines;
  std::vector<std::string> SecondClosestCommentLines;
  std::vector<Member> Members;
  types::Type* Elem = nullptr;
  types::Type* Key = nullptr;
  types::Type* Underlying = nullptr;
  StringMap<types::Type*> Methods;  // empty until the first method is added
  types::Signature* Signature = nullptr;

  Type() = default;
  Type(const Type&) = delete;
  Type& operator=(const Type&) = delete;

  std::string String() const { return Name.String(); }
  // Kind "Builtin", or an "Alias" whose Underlying is "Builtin" (one level).
  bool IsPrimitive() const;
  // Whether plain assignment copies the value completely. False for a
  // struct that contains itself by value (a graph only type errors produce).
  bool IsAssignable() const;
  // The empty unnamed struct "struct{}", also through any chain of aliases.
  bool IsAnonymousStruct() const;
};

// Records made in blocks of N at a time and never moved.
template <class T, size_t N>
class Blocks {
 public:
  T& emplace_back() {
    if (used_ == N) {
      blocks_.push_back(std::make_unique<T[]>(N));
      used_ = 0;
    }
    return blocks_.back()[used_++];
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t used_ = N;
};

// The storage of one universe; every record lives here for the whole run.
struct Arena {
  Blocks<types::Type, 64> types;
  Blocks<types::Signature, 64> signatures;
  std::deque<types::Package> packages;
};

// One package of a universe.
class Package {
 public:
  std::string Path;        // its import path, equal to its key in the universe
  std::string SourcePath;  // directory of its source files
  std::string Name;        // the name in its package clause
  std::vector<std::string> DocComments;
  std::vector<std::string> Comments;
  StringMap<types::Type*> Types;
  StringMap<types::Type*> Functions;  // each of kind "DeclarationOf"
  StringMap<types::Type*> Variables;  // each of kind "DeclarationOf"
  StringMap<types::Package*> Imports;

  Package(std::string path, Arena* arena) : Path(std::move(path)), arena_(arena) {}
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // The type under typeName; in the package with the empty path a missing
  // predeclared name yields the shared predeclared object; otherwise a new
  // type of empty kind is stored and returned.
  types::Type* Type(std::string_view typeName);
  types::Type* Function(std::string_view funcName);
  types::Type* Variable(std::string_view varName);
  // Whether Types holds name (creates nothing, ignores the predeclared table).
  bool Has(std::string_view name) const { return Types.find(name) != Types.end(); }
  bool HasImport(std::string_view packageName) const {
    return Imports.find(packageName) != Imports.end();
  }

 private:
  friend class Universe;
  // Type(), taking the name's string when it makes a new entry.
  types::Type* ownedType(std::string&& typeName);
  // A new entry under typeName at hint: the predeclared object, or a new type.
  types::Type* add(StringMap<types::Type*>::iterator hint, std::string typeName);
  types::Type* NewDeclaration(StringMap<types::Type*>& m, std::string_view name);
  Arena* arena_;  // null only for the read-only predeclared table
};

// Everything loaded in one run: import path to package.
class Universe {
 public:
  Universe() : arena_(std::make_unique<Arena>()) {}
  Universe(Universe&& o) noexcept { *this = std::move(o); }
  Universe& operator=(Universe&& o) noexcept {
    arena_ = std::move(o.arena_);
    packages_ = std::move(o.packages_);
    unnamed_ = std::exchange(o.unnamed_, nullptr);
    last_ = std::exchange(o.last_, nullptr);
    return *this;
  }

  // The package stored under packagePath, created empty when missing.
  types::Package* Package(std::string_view packagePath);
  types::Type* Type(const types::Name& name);
  // The same, taking the name's strings for a new entry.
  types::Type* Type(types::Name&& name);
  types::Type* Function(const types::Name& name);
  types::Type* Variable(const types::Name& name);
  // Package(packagePath), then links Package(p) into its Imports for each p.
  void AddImports(std::string_view packagePath, const std::vector<std::string>& importPaths);
  // A new, empty signature owned by this universe.
  types::Signature* NewSignature();

  const StringMap<types::Package*>& Packages() const { return packages_; }

 private:
  std::unique_ptr<Arena> arena_;
  StringMap<types::Package*> packages_;
  // The package of unnamed types, and the entry looked up last: most
  // lookups ask for one of these again.
  types::Package* unnamed_ = nullptr;
  const std::pair<const std::string, types::Package*>* last_ = nullptr;
};

// The process-wide predeclared table: a package with the empty path whose
// Types hold the shared "Builtin" objects. Built on first use; read-only.
const Package& Builtins();

}  // namespace types

#endif  // TWINFORGE_TYPES_TYPES_H_
