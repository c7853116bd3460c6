// Tags, selection rules, copyability, checks of user methods and the
// public names, on hand-built type graphs.
#include "examples/twinforge/generators/deepcopy.h"

#include <gtest/gtest.h>

#include "examples/twinforge/generators/testing_test.h"

namespace generators {
namespace {

using testing::Graph;
using testing::kPkg;

// The tag's value is split at commas: the first piece is the value, the rest are parameters. In
// "package,register,register=false" the later parameter does not clear the earlier one, so the
// result stays true. The key must match whole and follow a "+", so the longer interfaces key and
// the line without "+" both leave the tag absent.
TEST(DeepCopyEnabledTag, Values) {
  struct Case {
    std::vector<std::string> lines;
    bool present;
    std::string value;
    bool reg;
  } cases[] = {
      {{"Doc.", "+cvn:twinforge=package"}, true, "package", false},
      {{"  +cvn:twinforge=package,register  "}, true, "package", true},
      {{"+cvn:twinforge=package,register=false"}, true, "package", false},
      {{"+cvn:twinforge=package,register,register=false"}, true, "package", true},
      {{"+cvn:twinforge"}, true, "", false},
      {{"+cvn:twinforge:interfaces=a/b.I"}, false, "", false},
      {{"cvn:twinforge=true"}, false, "", false},
      {{}, false, "", false},
  };
  for (const Case& c : cases) {
    auto tag = extractEnabledTag(c.lines);
    ASSERT_EQ(tag.has_value(), c.present) << c.lines.size();
    // An absent tag ends the row here, because dereferencing an empty optional is undefined. The
    // value and reg columns of such rows are placeholders.
    if (!tag) continue;
    EXPECT_EQ(tag->value, c.value);
    EXPECT_EQ(tag->register_, c.reg);
  }
}

// The messages are regular expressions, hence the escaped brackets. "package," splits into
// "package" and an empty piece, and that empty piece is rejected as a parameter too. An unknown
// parameter is reported whole, as "foo=1", not just by its key.
TEST(DeepCopyEnabledTag, Fatal) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"+cvn:twinforge=true", "+cvn:twinforge=false"},
       R"(Found 2 cvn:twinforge tags: \["true" "false"\])"},
      {{"+cvn:twinforge=package,"}, R"(Unsupported cvn:twinforge param: "")"},
      {{"+cvn:twinforge=package,foo=1"}, R"(Unsupported cvn:twinforge param: "foo=1")"},
  };
  for (const Case& c : cases) {
    // EXPECT_EXIT runs the call in a child process, so the loop goes on to the next row after a
    // fatal exit.
    EXPECT_EXIT(extractEnabledTag(c.lines), ::testing::ExitedWithCode(255), c.message);
  }
}

// The two comment blocks are read as one list, second-closest first, which is why the message
// shows "true" before "false". One tag in either block is fine, but one in both counts as a
// repeated key.
TEST(DeepCopyTypeTag, SecondClosestLinesCount) {
  Graph g;
  types::Type* t = g.Named("T");
  t->SecondClosestCommentLines = {"+cvn:twinforge=true"};
  t->CommentLines = {"T is a type."};
  EXPECT_EQ(extractEnabledTypeTag(t)->value, "true");
  t->CommentLines.push_back("+cvn:twinforge=false");
  EXPECT_EXIT(extractEnabledTypeTag(t), ::testing::ExitedWithCode(255),
              R"(Found 2 cvn:twinforge tags: \["true" "false"\])");
}

// Pieces are gathered in reading order, second-closest lines first. "a/b.I,,c/d.J" gives two names
// because the empty piece is dropped, and the bare "=" line gives none. Duplicates and the space
// in " c/d.K" survive this stage, so a caller must not expect unique or trimmed names from it.
TEST(DeepCopyInterfacesTag, SplitsAndJoinsLines) {
  Graph g;
  types::Type* t = g.Named("T");
  t->SecondClosestCommentLines = {"+cvn:twinforge:interfaces=a/b.I,,c/d.J"};
  t->CommentLines = {"+cvn:twinforge:interfaces=", "+cvn:twinforge:interfaces=a/b.I, c/d.K"};
  EXPECT_EQ(extractInterfacesTag(t),
            (std::vector<std::string>{"a/b.I", "c/d.J", "a/b.I", " c/d.K"}));
}

// Just the exact text "true" reads as true; "True" and "no" read as false without an error.
// Repeated tags are compared as booleans, so "no" followed by "true" reports a previous value of
// false rather than "no", while "true" given twice is accepted.
TEST(DeepCopyNonPointerInterfacesTag, Verdicts) {
  struct Case {
    std::vector<std::string> values;
    bool ok;
    bool result;
    std::string err;
  } cases[] = {
      {{}, true, false, ""},
      {{"true"}, true, true, ""},
      {{"True"}, true, false, ""},
      {{"true", "true"}, true, true, ""},
      {{"true", "false"}, false, false,
       R"(contradicting cvn:twinforge:nonpointer-interfaces value "false" found to previous value true)"},
      {{"no", "true"}, false, false,
       R"(contradicting cvn:twinforge:nonpointer-interfaces value "true" found to previous value false)"},
  };
  for (const Case& c : cases) {
    // A fresh graph per row keeps the tags of one row from adding up with those of the next and
    // causing a false contradiction.
    Graph g;
    types::Type* t = g.Named("T", types::Alias);
    for (const auto& v : c.values) t->CommentLines.push_back("+cvn:twinforge:nonpointer-interfaces=" + v);
    auto r = extractNonPointerInterfaces(t);
    ASSERT_EQ(r.ok(), c.ok) << r.error().Message();
    if (c.ok) EXPECT_EQ(r.value(), c.result);
    else EXPECT_EQ(r.error().Message(), c.err);
  }
}

// The name must start with an uppercase letter, and the two-byte UTF-8 initial shows that the test
// is not limited to ASCII. After that the kind decides: a struct passes unless it opts out, an
// alias of a slice or map passes, and an alias of string passes only if it brings its own DeepCopy
// or DeepCopyInto.
TEST(DeepCopyCopyable, ByNameKindAndMethods) {
  Graph g;
  types::Type* str = g.Builtin("string");
  types::Type* optOut = g.Named("OptOut");
  optOut->CommentLines = {"+cvn:twinforge=false"};
  types::Type* named = g.Alias("Name", str);
  // A separate alias for either method shows that one of them alone is enough. Both must differ
  // from the plain alias above, since adding a method changes the type it is added to.
  types::Type* withCopy = g.Alias("WithCopy", str);
  g.Method(withCopy, "DeepCopy", withCopy, {}, {withCopy});
  types::Type* withInto = g.Alias("WithInto", str);
  g.Method(withInto, "DeepCopyInto", g.Ptr(withInto), {g.Ptr(withInto)}, {});
  struct Case {
    types::Type* t;
    bool want;
  } cases[] = {
      {g.Named("Foo"), true},
      {g.Named("foo"), false},
      {g.Named("_Foo"), false},
      {g.Named("9x"), false},
      {g.Named(""), false},
      {g.Named("\xc3\x9cber"), true},
      {g.Named("Box[T interface{}]"), false},  // generic
      {g.Named("Box[int]"), false},            // an instance
      {optOut, false},
      {named, false},
      {withCopy, true},
      {withInto, true},
      {g.Alias("List", g.Slice(str)), true},
      {g.Alias("Dict", g.Map(str, str)), true},
      {g.Named("Iface", types::Interface), false},
      {g.Named("Ptr", types::Pointer), false},
      {g.Named("Arr", types::Array), false},
      {g.Named("Fn", types::Func), false},
      {g.Named("Decl", types::DeclarationOf), false},
      {str, false},
      {g.Slice(str), false},
  };
  for (const Case& c : cases) EXPECT_EQ(copyableType(c.t), c.want) << c.t->String();
}

// A method with the right name and a wrong signature is not treated as missing. Returning false
// here would quietly leave the type out, so the process ends with the reason instead.
TEST(DeepCopyCopyable, MalformedMethodOfAliasIsFatal) {
  Graph g;
  types::Type* t = g.Alias("Name", g.Builtin("string"));
  g.Method(t, "DeepCopy", t, {g.Builtin("int")}, {t});
  EXPECT_EXIT(copyableType(t), ::testing::ExitedWithCode(255),
              "type example.com/api.Name: invalid DeepCopy signature, expected no parameters");
}

// The receiver and the result must agree in DeepCopy: *T goes with *T and T with T. DeepCopyInto
// takes a *T parameter whichever of the two its receiver is. A null receiver is accepted for
// DeepCopy returning T but refused for DeepCopyInto.
TEST(DeepCopyUserMethods, SignatureChecks) {
  Graph g;
  types::Type* t = g.Named("T");
  types::Type* pt = g.Ptr(t);
  types::Type* other = g.Named("U");
  types::Type* i = g.Builtin("int");
  // Both methods share this prefix, so the DeepCopyInto rows expect the word DeepCopy in their
  // messages as well.
  const std::string p = "type example.com/api.T: invalid DeepCopy signature, expected ";
  struct Case {
    const char* method;
    types::Type* recv;
    std::vector<types::Type*> params, results;
    std::string err;  // empty: well-formed
  } cases[] = {
      {"DeepCopy", pt, {}, {pt}, ""},
      {"DeepCopy", t, {}, {t}, ""},
      {"DeepCopy", nullptr, {}, {t}, ""},
      {"DeepCopy", pt, {i}, {pt}, p + "no parameters"},
      {"DeepCopy", pt, {}, {}, p + "exactly one result"},
      {"DeepCopy", pt, {}, {pt, i}, p + "exactly one result"},
      {"DeepCopy", pt, {}, {other}, p + "to return T or *T"},
      {"DeepCopy", pt, {}, {t}, p + "a *T result for a *T receiver"},
      {"DeepCopy", t, {}, {pt}, p + "a T result for a T receiver"},
      {"DeepCopyInto", pt, {pt}, {}, ""},
      {"DeepCopyInto", t, {pt}, {}, ""},
      {"DeepCopyInto", pt, {}, {}, p + "exactly one parameter"},
      {"DeepCopyInto", pt, {pt}, {i}, p + "no result type"},
      {"DeepCopyInto", pt, {t}, {}, p + "parameter of type *T"},
      {"DeepCopyInto", other, {pt}, {}, p + "a receiver of type T or *T"},
      {"DeepCopyInto", nullptr, {pt}, {}, p + "a receiver of type T or *T"},
  };
  for (const Case& c : cases) {
    // The rows share one T, because the messages and the pointer type refer to it. Its methods are
    // therefore cleared, or a lookup could find the method of an earlier row.
    t->Methods.clear();
    g.Method(t, c.method, c.recv, c.params, c.results);
    methodCheck m = std::string(c.method) == "DeepCopy" ? deepCopyMethod(t) : deepCopyIntoMethod(t);
    // An empty error prints as "<nil>", which is what a well-formed row has to produce.
    EXPECT_EQ(m.err.Message(), c.err.empty() ? "<nil>" : c.err) << c.method;
    EXPECT_EQ(m.sig != nullptr, c.err.empty()) << c.err;
  }
  // With no method there is neither a signature nor an error. Callers have to tell this third
  // state apart from a malformed method, which has an error and a null signature.
  t->Methods.clear();
  EXPECT_FALSE(deepCopyMethod(t).sig || deepCopyMethod(t).err);
  EXPECT_FALSE(deepCopyIntoMethod(t).sig || deepCopyIntoMethod(t).err);
}

// A vendored package takes its source path with the base cut off: "/src/a/vendor/b/c" below "/src"
// leaves "/a/vendor/b/c", and a base ending in a slash leaves no leading one. The base must end at
// a path boundary, so "/src/a" does not match "/src/ab/vendor/x". Sources outside the base and
// packages that are not vendored keep their import path.
TEST(DeepCopyOutputPackage, PathAndName) {
  types::Arena arena;
  struct Case {
    std::string path, src, base, want;
  } cases[] = {
      {"a/vendor/b/c", "/src/a/vendor/b/c", "/src", "/a/vendor/b/c"},
      {"vendor/b", "/src/vendor/b", "/src/", "vendor/b"},
      {"x/vendor/y", "/elsewhere/vendor/y/z", "/src", "x/vendor/y"},
      {"ab/vendor/x", "/src/ab/vendor/x", "/src/a", "ab/vendor/x"},
      {"a/vendor/x", "/src/a/vendor/x", "/src/a", "/vendor/x"},
      {"q/vendor/x", "/src/a/q/vendor/x", "/src/a", "/q/vendor/x"},
      {"a/b", "/src/a/b", "/src", "a/b"},
  };
  for (const Case& c : cases) {
    types::Package p(c.path, &arena);
    p.SourcePath = c.src;
    EXPECT_EQ(outputPackagePath(p, c.base), c.want) << c.src;
  }
  // Without a declared name the last path element is used, cut at its first dot: "a/b/api.beta"
  // gives "api". A dash is kept.
  struct NameCase {
    std::string path, declared, want;
  } names[] = {
      {"a/b/api.beta", "", "api"},
      {"a/foo-bar", "", "foo-bar"},
      {"a/foo-bar", "api", "api"},  // the declared name wins
      {"a/v1", "api", "api"},
      {"core", "core", "core"},
  };
  for (const NameCase& c : names) {
    types::Package p(c.path, &arena);
    p.Name = c.declared;
    EXPECT_EQ(outputPackageName(p), c.want) << c.path;
  }
}

// Asking the raw namer for a name is what records an import, so the names must be requested before
// Imports is called. The target package is matched by its full path: "a/x" is left out, while
// "other/a/x", which merely ends the same way, is imported. The lines come back sorted, not in the
// order of the requests.
TEST(DeepCopyGenerator, ImportsLeaveOutTheTarget) {
  Graph g;
  auto gen = NewGenDeepCopy("deepcopy_generated", "a/x", {}, true, false);
  auto c = testing::ContextFor(g, *gen);
  // The name systems are a temporary here, so the entry is copied out; a reference to it would
  // dangle after this statement.
  auto raw = (*gen->Namers(c.get()))["raw"];
  raw->Name(g.u->Type({"a/x", "Own", ""}));
  raw->Name(g.u->Type({"other/a/x", "Far", ""}));
  raw->Name(g.u->Type({"b/y", "Near", ""}));
  std::vector<std::string> lines = gen->Imports(c.get());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"b/y\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"other/a/x\""), std::string::npos);
  EXPECT_EQ(gen->Name(), "deepcopy_generated");
  EXPECT_EQ(gen->Filename(), "deepcopy_generated.go");
  EXPECT_EQ(gen->FileType(), "golang");
}

// With allTypes a copyable type passes unless its tag says false; without it the tag must be
// exactly "true". The tag cannot rescue the lowercase name. The value "yes" passes Filter in the
// first mode, and needsGeneration is what then ends the process over it.
TEST(DeepCopyGenerator, FilterAndNeedsGeneration) {
  Graph g;
  types::Type* plain = g.Named("Plain");
  types::Type* in = g.Named("In");
  in->CommentLines = {"+cvn:twinforge=true"};
  types::Type* out = g.Named("Out");
  out->CommentLines = {"+cvn:twinforge=false"};
  types::Type* yes = g.Named("Yes");
  yes->CommentLines = {"+cvn:twinforge=yes"};
  types::Type* priv = g.Named("priv");
  priv->CommentLines = {"+cvn:twinforge=true"};
  auto all = NewGenDeepCopy("d", kPkg, {}, true, false);
  auto some = NewGenDeepCopy("d", kPkg, {}, false, false);
  struct Case {
    types::Type* t;
    bool allFilter, someFilter;
  } cases[] = {
      {plain, true, false}, {in, true, true},     {out, false, false},
      {yes, true, false},   {priv, false, false},
  };
  for (const Case& c : cases) {
    // These decisions rest on the type and the generator's own settings, so the rows do without a
    // context.
    EXPECT_EQ(all->Filter(nullptr, c.t), c.allFilter) << c.t->String();
    EXPECT_EQ(some->Filter(nullptr, c.t), c.someFilter) << c.t->String();
  }
  EXPECT_TRUE(all->needsGeneration(plain));
  EXPECT_FALSE(all->needsGeneration(out));
  EXPECT_FALSE(some->needsGeneration(plain));
  EXPECT_TRUE(some->needsGeneration(in));
  EXPECT_EXIT(all->needsGeneration(yes), ::testing::ExitedWithCode(255),
              R"(Type example.com/api.Yes: unsupported cvn:twinforge value: "yes")");
}

// Dashes in the package element become underscores and dots vanish: "my-pkg" gives "my_pkg", "x.y"
// gives "xy". Just the last path element counts, so the Pods of "acme/api/core" and "core" share
// one public name. Composite names are built from their parts: a slice of pointers to Pod becomes
// "Slice_Pointer_core_Pod". Arrays get a fixed placeholder.
TEST(DeepCopyPublicNames, WorkedExamples) {
  Graph g;
  types::Type* pod = g.Named("Pod", types::Struct, "acme/api/core");
  types::Type* i = g.Builtin("int");
  types::Type* s = g.Builtin("string");
  types::Type* st = g.Unnamed("struct{int; string}", types::Struct);
  // The member names A and B do not reach the public name, which lists the member types in order.
  g.Members(st, {{"A", i}, {"B", s}});
  types::Type* fn = g.Unnamed("func(int) string", types::Func);
  fn->Signature = g.u->NewSignature();
  fn->Signature->Parameters = {i};
  fn->Signature->Results = {s};
  struct Case {
    types::Type* t;
    std::string want;
  } cases[] = {
      {pod, "core_Pod"},
      {g.Named("Widget", types::Struct, "acme/my-pkg"), "my_pkg_Widget"},
      {g.Named("Node", types::Struct, "acme/x.y"), "xy_Node"},
      {g.Named("Pod", types::Struct, "core"), "core_Pod"},
      {s, "string"},
      {g.Slice(g.Ptr(pod)), "Slice_Pointer_core_Pod"},
      {g.Map(s, i), "Map_string_To_int"},
      {st, "Struct_int_string"},
      {fn, "Func_int_Returns_string"},
      {g.Unnamed("chan int", types::Chan, i), "Chan_int"},
      {g.Unnamed("[4]int", types::Array, i), "unnameable_Array"},
  };
  for (const Case& c : cases) EXPECT_EQ(deepCopyNamer()->Name(c.t), c.want) << c.t->String();
  auto systems = NameSystems();
  EXPECT_EQ(systems.size(), 2u);
  // The raw system writes Go source syntax, with the package as a qualifier, where the public one
  // writes a single identifier for the same type.
  EXPECT_EQ(systems["raw"]->Name(g.Slice(g.Ptr(pod))), "[]*core.Pod");
}

}  // namespace
}  // namespace generators
