/*
 * Checks universe lookups, the shared predeclared table, name text forms and the type predicates,
 * mainly by comparing pointers, since a Type's address is its identity. Tests build local
 * universes, so entries made in one cannot reach another; the objects behind Builtins() are the
 * exception, being shared by the whole process. Tests may therefore fill in types they created,
 * but must leave predeclared ones unchanged. The predicate tests build their graphs by name
 * through the Graph helper, which creates a type on first mention and so allows forward references
 * and cycles.
 */
#include "types/types.h"

#include <gtest/gtest.h>

#include <set>

namespace types {
namespace {

TEST(TypesPredeclared, LookupsInTheEmptyPackage) {
  struct Case {
    std::string name;
    std::string object;  // Name.Name of the shared object
  };
  // The key asked for and the object's own name differ in one row: "uint8" yields the object named
  // "byte".
  const Case cases[] = {
      {"bool", "bool"},       {"string", "string"},   {"int", "int"},
      {"int64", "int64"},     {"int32", "int32"},     {"int16", "int16"},
      {"int8", "int8"},       {"uint", "uint"},       {"uint64", "uint64"},
      {"uint32", "uint32"},   {"uint16", "uint16"},   {"uint8", "byte"},
      {"uintptr", "uintptr"}, {"byte", "byte"},       {"float", "float"},
      {"float64", "float64"}, {"float32", "float32"}, {"rune", "rune"},
      {"complex64", "complex64"}, {"complex128", "complex128"},
  };
  Universe u1, u2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type* t = u1.Type({"", c.name, ""});
    EXPECT_EQ(t->Kind, Builtin);
    EXPECT_EQ(t->Name, (Name{"", c.object, ""}));
    EXPECT_EQ(t, Builtins().Types.at(c.name));
    EXPECT_EQ(t, u1.Type({"", c.name, ""}));  // asked again
    EXPECT_EQ(t, u2.Type({"", c.name, ""}));  // another universe
    EXPECT_TRUE(t->IsPrimitive());
    EXPECT_TRUE(t->IsAssignable());
    EXPECT_TRUE(t->Members.empty() && !t->Elem && !t->Key && !t->Underlying &&
                t->Methods.empty() && !t->Signature && t->CommentLines.empty());
  }
  // A set of pointers collapses keys that share an object, so 20 table keys leave 19 entries.
  std::set<const Type*> objects;
  for (const auto& [k, v] : Builtins().Types) objects.insert(v);
  EXPECT_EQ(Builtins().Types.size(), 20u);
  EXPECT_EQ(objects.size(), 19u);  // "uint8" and "byte" share one
}

TEST(TypesPredeclared, ByteAndUint8ShareOneObjectInBothOrders) {
  for (bool uint8First : {true, false}) {
    // A new universe for each round keeps the entries of one lookup order from serving the other.
    Universe u;
    Type* a = u.Type({"", uint8First ? "uint8" : "byte", ""});
    Type* b = u.Type({"", uint8First ? "byte" : "uint8", ""});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Name.Name, "byte");
    Package* p = u.Package("");
    // Each spelling gets its own map entry although both point at one object, so two lookups leave
    // two keys.
    EXPECT_EQ(p->Types.size(), 2u);
    EXPECT_EQ(p->Types.at("uint8"), p->Types.at("byte"));
  }
}

TEST(TypesPredeclared, EachUniverseStartsWithAnEmptyPackageAndTheTableNeverChanges) {
  {
    Universe u;
    u.Type({"", "int", ""});
    // Writing Kind is harmless here because the object belongs to u. The same write on "int" would
    // change the object that other universes share.
    u.Type({"", "error", ""})->Kind = Struct;  // not predeclared here: a local entry
    EXPECT_TRUE(u.Package("")->Has("int"));
    EXPECT_TRUE(u.Package("")->Has("error"));
  }
  // Created after the first universe is gone, so an "int" or "error" found here could only have
  // leaked through shared state. The Unknown kind below shows that the Struct written earlier
  // stayed behind.
  Universe fresh;
  Package* empty = fresh.Package("");
  EXPECT_TRUE(empty->Types.empty());
  EXPECT_FALSE(empty->Has("int"));  // Has does not consult the table
  EXPECT_FALSE(empty->Has("error"));
  EXPECT_EQ(Builtins().Types.count("error"), 0u);
  EXPECT_EQ(Builtins().Types.size(), 20u);
  Type* e = fresh.Type({"", "error", ""});
  EXPECT_EQ(e->Kind, Unknown);
  EXPECT_TRUE(empty->Has("error"));
}

TEST(TypesUniverse, LookupsCreateWhatTheyMiss) {
  Universe u;
  // Predeclared names mean nothing outside the empty path.
  Type* local = u.Type({"a/b", "int", "ignored"});
  EXPECT_NE(local, Builtins().Types.at("int"));
  // The third part of the requested name, "ignored", is not stored: the new entry has an empty
  // Path.
  EXPECT_EQ(local->Name, (Name{"a/b", "int", ""}));
  EXPECT_EQ(local->Kind, Unknown);
  EXPECT_EQ(local, u.Type({"a/b", "int", ""}));
  EXPECT_EQ(u.Package("a/b")->Types.size(), 1u);

  // Types, functions and variables are separate name spaces.
  Type* fn = u.Function({"a/b", "int", ""});
  Type* var = u.Variable({"a/b", "int", ""});
  EXPECT_NE(fn, local);
  EXPECT_NE(var, local);
  EXPECT_NE(var, fn);
  EXPECT_EQ(fn->Kind, DeclarationOf);
  EXPECT_EQ(var->Kind, DeclarationOf);
  EXPECT_EQ(fn->Name, (Name{"a/b", "int", ""}));
  EXPECT_EQ(fn, u.Function({"a/b", "int", ""}));
  EXPECT_EQ(var, u.Variable({"a/b", "int", ""}));
  // Here the function comes first, the reverse of the order above, so a type lookup must not pick
  // up an existing declaration either.
  Type* onlyFunc = u.Function({"a/b", "F", ""});
  Type* asType = u.Type({"a/b", "F", ""});
  EXPECT_NE(onlyFunc, asType);
  EXPECT_EQ(asType->Kind, Unknown);

  // Pointers stay valid while the universe grows.
  for (int i = 0; i < 10000; ++i) u.Type({"p" + std::to_string(i % 50), std::to_string(i), ""});
  // The loop added 200 names to each of 50 packages, many times the 64 types one block holds. New
  // blocks must leave earlier records at their addresses.
  EXPECT_EQ(local, u.Package("a/b")->Types.at("int"));
  EXPECT_EQ(local->Name.Name, "int");
}

TEST(TypesUniverse, AddImports) {
  Universe u;
  // An empty import list still creates the package itself.
  u.AddImports("x", {});
  ASSERT_EQ(u.Packages().count("x"), 1u);
  EXPECT_TRUE(u.Package("x")->Imports.empty());

  // "b" does not exist yet, so linking it must create it, while "x" must be reused. That gives the
  // three packages counted at the end.
  u.AddImports("a", {"b", "x"});
  Package* a = u.Package("a");
  Package* b = u.Package("b");
  EXPECT_TRUE(a->HasImport("b"));
  EXPECT_TRUE(a->HasImport("x"));
  EXPECT_FALSE(a->HasImport("a"));
  EXPECT_EQ(a->Imports.at("b"), b);
  EXPECT_EQ(a->Imports.at("x"), u.Package("x"));
  EXPECT_EQ(b->Path, "b");
  EXPECT_TRUE(b->Types.empty() && b->Functions.empty() && b->Variables.empty() &&
              b->Imports.empty() && b->Name.empty() && b->SourcePath.empty());
  EXPECT_EQ(u.Packages().size(), 3u);
}

// Lookups go by the key a package was stored under, whatever its Path
// field holds later, and the same key always gives the same package.
TEST(TypesUniverse, RepeatedLookupsKeepTheirPackage) {
  Universe u;
  Package* a = u.Package("a");
  Package* none = u.Package("");
  // Path is a public field, so it can drift from the map key. A lookup that compared Path would
  // now return a when asked for "b".
  a->Path = "b";
  Package* b = u.Package("b");
  EXPECT_NE(a, b);
  EXPECT_EQ(u.Package("a"), a);
  EXPECT_EQ(u.Package("b"), b);
  EXPECT_EQ(u.Package(""), none);
  Type* t = u.Type({"", "T", ""});
  EXPECT_EQ(t, none->Types.at("T"));
  EXPECT_EQ(u.Packages().size(), 3u);
}

// The arena sits behind a unique_ptr, so a move hands over the pointer and the records keep their
// addresses. Each package's raw arena pointer stays valid for the same reason.
TEST(TypesUniverse, SurvivesAMove) {
  Universe u;
  Type* t = u.Type({"a", "T", ""});
  Universe moved = std::move(u);
  EXPECT_EQ(moved.Type({"a", "T", ""}), t);
  Type* t2 = moved.Package("a")->Type("U");  // still allocates into the moved arena
  EXPECT_EQ(moved.Type({"a", "U", ""}), t2);
  Universe again;
  // Gives the target a package "a" of its own before the assignment. The lookup afterwards must
  // find the moved one, not a remembered entry of the old map.
  again.Package("a");
  again = std::move(moved);
  EXPECT_EQ(again.Type({"a", "T", ""}), t);
  EXPECT_EQ(again.Packages().size(), 1u);
}

TEST(TypesName, ParseFullyQualifiedName) {
  // Only the last dot splits, so dots inside a path survive. A trailing dot gives an empty name,
  // and a leading dot gives the same result as no dot.
  const std::pair<std::string, Name> cases[] = {
      {"a/b.c/d.T", {"a/b.c/d", "T", ""}},
      {"T", {"", "T", ""}},
      {"", {"", "", ""}},
      {"a.b.", {"a.b", "", ""}},
      {".T", {"", "T", ""}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ParseFullyQualifiedName(in), want) << in;
}

TEST(TypesName, TextForms) {
  EXPECT_EQ((Name{"", "int", ""}).String(), "int");
  // The third part, "c", takes no part in the text.
  EXPECT_EQ((Name{"a/b", "T", "c"}).String(), "a/b.T");
  Universe u;
  Type* spec = u.Type({"a/b", "Spec", ""});
  EXPECT_EQ(spec->String(), "a/b.Spec");
  EXPECT_EQ((Member{"Spec", false, {}, "", spec}).String(), "Spec a/b.Spec");
  // A null Type prints as nothing, which leaves the separating space at the end.
  EXPECT_EQ((Member{"X", false, {}, "", nullptr}).String(), "X ");
}

// Builds small graphs by name: "S:int,P" is a struct S with members of the
// types int and P. Other forms: "P*" pointer, "L[]" slice, "A=int" alias.
class Graph {
 public:
  // An empty name stands for a null pointer, which lets callers build members and aliases without
  // a target. "int" and "string" resolve to the shared predeclared objects, and other names live
  // in package "g".
  Type* Get(const std::string& name) {
    if (name.empty()) return nullptr;
    return u.Package(name == "int" || name == "string" ? "" : "g")->Type(name);
  }
  // Members are appended, so a second call for the same name would extend the struct. A member not
  // defined yet is created with an empty kind and filled in by a later call.
  Type* Struct(const std::string& name, std::vector<std::string> members) {
    Type* t = Get(name);
    // Qualified because inside Graph the plain name Struct means this method.
    t->Kind = types::Struct;
    for (auto& m : members) t->Members.push_back({m, false, {}, "", Get(m)});
    return t;
  }
  // An alias stores its target in Underlying and other kinds store it in Elem. Key is never set,
  // so a Map built here has only its value type.
  Type* Of(const std::string& name, const Kind& kind, const std::string& to) {
    Type* t = Get(name);
    t->Kind = kind;
    (kind == Alias ? t->Underlying : t->Elem) = Get(to);
    return t;
  }
  Universe u;
};

TEST(TypesType, IsAssignable) {
  Graph g;
  g.Struct("Empty", {});
  g.Struct("Flat", {"int", "string"});
  g.Of("Sl", Slice, "int");
  g.Of("Ptr", Pointer, "int");
  g.Of("Mp", Map, "int");
  g.Struct("WithSlice", {"int", "Sl"});
  g.Struct("WithPtr", {"Ptr"});
  // "Flat" appears twice without any cycle, so meeting a type again must not by itself count as
  // self-containment.
  g.Struct("Nested", {"Flat", "Empty", "Flat"});
  g.Struct("DeepBad", {"Nested", "WithPtr"});
  g.Of("AInt", Alias, "int");
  // An alias of an alias: its Underlying has kind Alias, not Builtin, so the one-level rule makes
  // it neither primitive nor assignable.
  g.Of("AAInt", Alias, "AInt");
  g.Of("AFlat", Alias, "Flat");
  g.Struct("WithAlias", {"AInt"});
  g.Struct("WithAAlias", {"AAInt"});
  g.Struct("WithNull", {""});
  g.Of("ANull", Alias, "");
  // Self-containing structs: only type errors produce these.
  g.Struct("Self", {"int", "Self"});
  g.Struct("Ping", {"Pong"});
  g.Struct("Pong", {"int", "Ping"});
  // Stands outside the Ping and Pong cycle but reaches it, and must be false as well.
  g.Struct("HoldsPing", {"int", "Ping"});
  g.Of("Loop", Alias, "Loop");
  const std::pair<std::string, bool> cases[] = {
      {"int", true},        {"Empty", true},       {"Flat", true},
      {"Nested", true},     {"WithSlice", false},  {"WithPtr", false},
      {"DeepBad", false},   {"Sl", false},         {"Ptr", false},
      {"Mp", false},        {"AInt", true},        {"AAInt", false},
      {"AFlat", false},     {"WithAlias", true},   {"WithAAlias", false},
      {"WithNull", false},  {"ANull", false},      {"Self", false},
      {"Ping", false},      {"Pong", false},       {"HoldsPing", false},
      {"Loop", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(g.Get(name)->IsAssignable(), want) << name;
}

TEST(TypesType, IsAssignableOnLargeGraphs) {
  // A chain of 200000 nested structs must not exhaust the call stack, and a
  // ladder where each level holds the next one twice must not take 2^60 steps.
  Graph g;
  Type* prev = g.Get("int");
  for (int i = 0; i < 200000; ++i) {
    Type* s = g.Get("C" + std::to_string(i));
    s->Kind = Struct;
    s->Members.push_back({"m", false, {}, "", prev});
    prev = s;
  }
  EXPECT_TRUE(prev->IsAssignable());
  prev = g.Get("int");
  for (int i = 0; i < 60; ++i) {
    Type* s = g.Get("D" + std::to_string(i));
    s->Kind = Struct;
    s->Members.push_back({"a", false, {}, "", prev});
    s->Members.push_back({"b", false, {}, "", prev});
    prev = s;
  }
  EXPECT_TRUE(prev->IsAssignable());
  // D0 is the innermost level, changed after prev has already answered true. The answer must turn
  // false, so a result remembered from the first call would fail here.
  g.Get("D0")->Members.push_back({"p", false, {}, "", g.Of("P", Pointer, "int")});
  EXPECT_FALSE(prev->IsAssignable());
}

TEST(TypesType, IsPrimitiveAndIsAnonymousStruct) {
  Graph g;
  Type* anon = g.u.Type({"", "struct{}", ""});
  anon->Kind = Struct;
  // No Members are added, so only the name tells this type from the empty struct above.
  Type* fields = g.u.Type({"", "struct{A int}", ""});
  fields->Kind = Struct;
  g.Struct("Named", {});
  Type* a1 = g.Get("A1");
  a1->Kind = Alias;
  // Linked by hand because Of would look the target up in package "g", while anon lives in the
  // package with the empty path.
  a1->Underlying = anon;
  g.Of("A2", Alias, "A1");
  g.Of("A3", Alias, "A2");
  g.Of("AInt", Alias, "int");
  g.Of("AAInt", Alias, "AInt");
  g.Of("Sl", Slice, "int");
  // Three aliases in a ring, so following Underlying never reaches a struct. The walk must notice
  // the loop, even one longer than a self-reference, and answer false.
  g.Of("Loop1", Alias, "Loop2");
  g.Of("Loop2", Alias, "Loop3");
  g.Of("Loop3", Alias, "Loop1");
  g.Of("Self", Alias, "Self");
  g.Of("ANull", Alias, "");
  struct Case {
    Type* t;
    bool primitive, anonymous;
  };
  const Case cases[] = {
      {anon, false, true},          {fields, false, false},
      {g.Get("Named"), false, false}, {a1, false, true},
      {g.Get("A2"), false, true},   {g.Get("A3"), false, true},
      {g.Get("int"), true, false},  {g.Get("AInt"), true, false},
      {g.Get("AAInt"), false, false}, {g.Get("Sl"), false, false},
      {g.Get("Loop1"), false, false}, {g.Get("Loop2"), false, false},
      {g.Get("Self"), false, false}, {g.Get("ANull"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t->IsPrimitive(), c.primitive) << c.t->String();
    EXPECT_EQ(c.t->IsAnonymousStruct(), c.anonymous) << c.t->String();
  }
}

}  // namespace
}  // namespace types
