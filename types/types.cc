/*
 * Turns names into type objects that are created on first request, and answers questions about
 * those objects. A universe lookup finds or creates the package, which then finds or creates the
 * entry in one of its maps. The maps hold raw pointers into an arena, so asking again for a name
 * yields the same object, which callers can go on filling in. Builtin types are the exception: one
 * static table supplies them to the unnamed package of every universe. The predicates only read
 * the graph and must cope with null links and cycles in it.
 */
#include "types/types.h"

#include <new>
#include <unordered_map>
#include <utility>

namespace types {

std::string Name::String() const {
  if (Package.empty()) return Name;
  std::string s;
  s.reserve(Package.size() + 1 + Name.size());
  s.append(Package).append(".").append(Name);
  return s;
}

// The last dot separates the two, since package paths may hold dots themselves: "a.b/c.T" gives
// package "a.b/c" and name "T". Without a dot the package stays empty. A bare path is not
// recognised: "a.b/c" splits into "a" and "b/c".
Name ParseFullyQualifiedName(std::string_view fqn) {
  types::Name n;
  size_t dot = fqn.rfind('.');
  if (dot == std::string_view::npos) {
    n.Name = std::string(fqn);
  } else {
    n.Package = std::string(fqn.substr(0, dot));
    n.Name = std::string(fqn.substr(dot + 1));
  }
  return n;
}

std::string Member::String() const {
  std::string s = Name;
  s += ' ';
  if (Type) s += Type->String();
  return s;
}

// Looks through one alias only: an alias of an alias of a builtin is not primitive.
bool Type::IsPrimitive() const {
  if (IsKind(Kind, Builtin)) return true;
  return IsKind(Kind, Alias) && Underlying && IsKind(Underlying->Kind, Builtin);
}

namespace {

// What a member's type says about its struct's assignability: settled
// either way, or a nested struct that decides.
enum class Verdict { kYes, kNo, kNested };

// An alias of a struct counts as kNo, because only the member's own kind is looked at.
Verdict MemberVerdict(const types::Type* m) {
  if (!m) return Verdict::kNo;
  if (m->IsPrimitive()) return Verdict::kYes;
  return IsKind(m->Kind, Struct) ? Verdict::kNested : Verdict::kNo;
}

}  // namespace

bool Type::IsAssignable() const {
  if (IsPrimitive()) return true;
  if (!IsKind(Kind, Struct)) return false;
  // Most structs are settled by their own members, without the walk.
  bool nested = false;
  for (const Member& m : Members) {
    Verdict v = MemberVerdict(m.Type);
    if (v == Verdict::kNo) return false;
    nested |= v == Verdict::kNested;
  }
  if (!nested) return true;
  // Depth-first over nested struct members with an explicit stack, so that
  // deep nesting cannot exhaust the call stack. A struct met again while it
  // is still open contains itself by value: no finite copy exists.
  enum : char { kOpen = 1, kDone = 2 };
  std::vector<std::pair<const types::Type*, size_t>> open{{this, 0}};
  std::unordered_map<const types::Type*, char> state{{this, kOpen}};
  while (!open.empty()) {
    const types::Type* t = open.back().first;
    // The index advances before anything is pushed: emplace_back may move the stack's elements, so
    // no reference into it is kept.
    size_t i = open.back().second++;
    if (i == t->Members.size()) {
      state[t] = kDone;
      open.pop_back();
      continue;
    }
    const types::Type* m = t->Members[i].Type;
    Verdict v = MemberVerdict(m);
    if (v == Verdict::kNo) return false;
    if (v == Verdict::kYes) continue;
    // A struct reached twice is fine once finished: with A{B, B} the second B is kDone and
    // skipped. With A{B} and B{A}, A is still kOpen when met again, and the answer is false.
    auto [it, fresh] = state.try_emplace(m, kOpen);
    if (!fresh) {
      if (it->second == kOpen) return false;
      continue;
    }
    open.emplace_back(m, 0);
  }
  return true;
}

bool Type::IsAnonymousStruct() const {
  // Follows the alias chain; a cyclic chain (only type errors make one) is
  // detected by a second cursor moving at twice the speed.
  const types::Type* slow = this;
  const types::Type* fast = this;
  for (;;) {
    if (!IsKind(fast->Kind, Alias)) break;
    fast = fast->Underlying;
    if (!fast) return false;
    if (!IsKind(fast->Kind, Alias)) break;
    fast = fast->Underlying;
    if (!fast) return false;
    // Never null here, as fast has already passed this link. For the cycle A, B, A the cursors
    // stand at A and B after one round and both at A after the second, which ends the loop.
    slow = slow->Underlying;
    if (slow == fast) return false;
  }
  return IsKind(fast->Kind, Struct) && fast->Name.Name == "struct{}";
}

namespace {

struct Predeclared {
  // A deque keeps its elements in place as it grows, so the pointers stored in the package stay
  // valid.
  std::deque<types::Type> objects;
  types::Package package{"", nullptr};

  types::Type* Add(std::string_view name) {
    types::Type& t = objects.emplace_back();
    t.Name.Name = std::string(name);
    t.Kind = Builtin;
    package.Types.emplace(t.Name.Name, &t);
    return &t;
  }

  // "uint8" is a second key for the object of "byte", so looking it up yields a type whose name
  // reads "byte".
  Predeclared() {
    for (std::string_view n : {"bool", "string", "int", "int64", "int32", "int16", "int8",
                               "uint", "uint64", "uint32", "uint16", "uintptr", "byte",
                               "float", "float64", "float32", "rune", "complex64",
                               "complex128"}) {
      Add(n);
    }
    package.Types.emplace("uint8", package.Types.find("byte")->second);
  }
};

}  // namespace

const Package& Builtins() {
  // Built in static storage on first use and never destroyed, so that it
  // outlives every universe, whatever the order of exit-time destruction.
  alignas(Predeclared) static unsigned char storage[sizeof(Predeclared)];
  static const Predeclared* table = ::new (storage) Predeclared();
  return table->package;
}

// One descent of the tree finds the entry or the place for a new one.
types::Type* Package::Type(std::string_view typeName) {
  auto it = Types.lower_bound(typeName);
  if (it != Types.end() && it->first == typeName) return it->second;
  return add(it, std::string(typeName));
}

// Takes over the caller's string only when an entry has to be made; on a hit it is left untouched.
types::Type* Package::ownedType(std::string&& typeName) {
  auto it = Types.lower_bound(typeName);
  if (it != Types.end() && it->first == typeName) return it->second;
  return add(it, std::move(typeName));
}

// The name must be absent from Types, and hint must be its lower bound.
types::Type* Package::add(StringMap<types::Type*>::iterator hint, std::string typeName) {
  // In the unnamed package a builtin name resolves to the shared object, so a change made through
  // it shows in every universe. Other names there get a type of their own.
  if (Path.empty()) {
    const auto& builtin = Builtins().Types;
    auto b = builtin.find(typeName);
    if (b != builtin.end()) {
      Types.emplace_hint(hint, std::move(typeName), b->second);
      return b->second;
    }
  }
  types::Type& t = arena_->types.emplace_back();
  t.Name.Package = Path;
  t.Name.Name = std::move(typeName);
  // The key is copied from the new type, because typeName has been moved from by now.
  Types.emplace_hint(hint, t.Name.Name, &t);
  return &t;
}

// Functions and variables have maps apart from Types, so a function may share its name with a
// type. Builtins are not consulted, and an existing declaration is returned unchanged.
types::Type* Package::NewDeclaration(StringMap<types::Type*>& m, std::string_view name) {
  auto it = m.lower_bound(name);
  if (it != m.end() && it->first == name) return it->second;
  types::Type& t = arena_->types.emplace_back();
  t.Name.Package = Path;
  t.Name.Name = std::string(name);
  t.Kind = DeclarationOf;
  m.emplace_hint(it, t.Name.Name, &t);
  return &t;
}

types::Type* Package::Function(std::string_view funcName) {
  return NewDeclaration(Functions, funcName);
}

types::Type* Package::Variable(std::string_view varName) {
  return NewDeclaration(Variables, varName);
}

// Two shortcuts avoid the map search: one for the unnamed package, one for the last named package.
// They are kept apart so that asking for "a", then "", then "a" again still hits the second.
types::Package* Universe::Package(std::string_view packagePath) {
  if (packagePath.empty() && unnamed_) return unnamed_;
  if (last_ && last_->first == packagePath) return last_->second;
  auto it = packages_.lower_bound(packagePath);
  if (it == packages_.end() || it->first != packagePath) {
    types::Package& p = arena_->packages.emplace_back(std::string(packagePath), arena_.get());
    it = packages_.emplace_hint(it, p.Path, &p);
  }
  if (packagePath.empty()) unnamed_ = it->second;
  else last_ = &*it;
  return it->second;
}

types::Type* Universe::Type(const types::Name& name) {
  return Package(name.Package)->Type(name.Name);
}

types::Type* Universe::Type(types::Name&& name) {
  return Package(name.Package)->ownedType(std::move(name.Name));
}

types::Type* Universe::Function(const types::Name& name) {
  return Package(name.Package)->Function(name.Name);
}

types::Type* Universe::Variable(const types::Name& name) {
  return Package(name.Package)->Variable(name.Name);
}

// Creates the importing package and each imported one when new, even if nothing else has named
// them. Repeating an import leaves a single entry.
void Universe::AddImports(std::string_view packagePath,
                          const std::vector<std::string>& importPaths) {
  types::Package* p = Package(packagePath);
  for (const auto& path : importPaths) {
    types::Package* imported = Package(path);
    p->Imports.insert_or_assign(path, imported);
  }
}

types::Signature* Universe::NewSignature() { return &arena_->signatures.emplace_back(); }

}  // namespace types
