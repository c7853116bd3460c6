/*
 * Converts small Go packages and compares the resulting universe with literal expectations. Each
 * test first writes Go sources with WriteSrc, then names the directories to load, and last looks
 * packages and types up in the universe by path and name. Two helpers flatten comment lines and
 * types into strings, so that one comparison covers a whole type, while pointer comparisons show
 * where two places must share a single entry. The tests of failing conversions and imports drive a
 * Builder directly and read what was logged to stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/fixture_test.h"
#include "parser/parse.h"

namespace parser {
namespace {

// Empty lines stay visible between the separators: {"a", "", "b"} gives "a||b". An empty list and
// a list of one empty line both give "", so a test that cares about the difference must check
// empty() itself.
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) out += (i ? "|" : "") + lines[i];
  return out;
}

// One line per type: kind, name, and the names of what it links to.
std::string describe(const types::Type* t) {
  // Only the outer pointer may be null. The types of members, parameters and results are
  // dereferenced below and must be set.
  if (!t) return "<null>";
  // Linked types are printed by name and not described in turn, so a type that leads back to
  // itself ends after one level.
  std::string s = t->Kind + " " + t->String();
  if (t->Elem) s += " elem=" + t->Elem->String();
  if (t->Key) s += " key=" + t->Key->String();
  if (t->Underlying) s += " underlying=" + t->Underlying->String();
  for (const auto& m : t->Members) {
    s += " {" + m.Name + (m.Embedded ? " embedded" : "") + " " + m.Type->String();
    if (!m.Tags.empty()) s += " tag=" + m.Tags;
    s += "}";
  }
  // The expected strings rely on Methods iterating in name order: m.T declares Value before
  // DeepCopy, yet DeepCopy is expected first.
  for (const auto& [name, mt] : t->Methods) {
    s += " " + name + "()";
    if (mt->Signature && mt->Signature->Receiver) s += " recv=" + mt->Signature->Receiver->String();
  }
  if (t->Signature) {
    s += " (";
    // Every parameter is followed by a comma, the last one too, while results are set off by
    // spaces: func(x int, rest ...string) (bool, error) gives "(int,[]string,) bool error
    // variadic". The variadic parameter shows as a slice, and only the flag at the end tells it
    // from a plain one.
    for (auto* p : t->Signature->Parameters) s += p->String() + ",";
    s += ")";
    for (auto* r : t->Signature->Results) s += " " + r->String();
    if (t->Signature->Variadic) s += " variadic";
  }
  return s;
}

class ConvertTest : public GopathFixture {
 protected:
  // Loads each of dirs as user-requested and converts everything.
  types::Universe Load(const std::vector<std::string>& dirs) {
    b_ = New();
    for (const auto& d : dirs) {
      errors::Error err = b_->AddDir(d);
      // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void and
      // Load returns a universe.
      EXPECT_FALSE(err) << err.Message();
    }
    auto u = b_->FindTypes();
    EXPECT_TRUE(u.ok()) << u.error().Message();
    // After a failure the test goes on with an empty universe, because value() must not be taken
    // from an error.
    return u.ok() ? std::move(u.value()) : types::Universe();
  }
  // Kept after Load so that a test can convert the same loaded packages again, or into a second
  // universe, or ask which packages were requested.
  std::unique_ptr<Builder> b_;
};

TEST_F(ConvertTest, CommentLines) {
  WriteSrc({{"c/c.go", R"(package c

// None has no comment of its own.

type None int

// Upper.

// Lower one.
// Lower two.
type Both int

// Far.


// Near.
type TooFar int

// Group.
type (
	// Own.
	First int
	Second int
	Third int
)

type S struct {
	A int // trails A
	B int
	//	tabbed
	//   spaced
	//
	//
	// after blanks
	//
	C int
}

// Line doc.
type OneLine struct{ X int }

// F is a function.
func F() {}

/* Block
   comment */
type Blocked int

// Opens a group.
type (
	Alone int
)
)"}});
  types::Universe u = Load({"c"});
  types::Package* p = u.Package("c");
  // The closest group ends on the line right above the declaration. The second closest ends two
  // lines above the start of the closest, or above the declaration itself if there is no closest.
  // For Both, "Upper." is one blank line above "Lower one." and counts; for TooFar, "Far." is two
  // blank lines above "Near." and does not.
  const struct { const char* name; const char* closest; const char* second; } cases[] = {
      {"None", "", "None has no comment of its own."},
      {"Both", "Lower one.|Lower two.", "Upper."},
      {"TooFar", "Near.", ""},
      {"First", "Own.", "Group."},
      // Purely positional: the group above First counts for Second too.
      {"Second", "", "Own."},
      {"Third", "", ""},
      {"Blocked", " Block|   comment", ""},
      // The group above the opening line ends two lines above Alone.
      {"Alone", "", "Opens a group."},
  };
  for (const auto& c : cases) {
    // Asserted first, because the entry is dereferenced right below.
    ASSERT_TRUE(p->Has(c.name)) << c.name;
    types::Type* t = p->Types[c.name];
    EXPECT_EQ(join(t->CommentLines), c.closest) << c.name;
    EXPECT_EQ(join(t->SecondClosestCommentLines), c.second) << c.name;
    // Without a group the lines are one empty line, not an empty list.
    EXPECT_FALSE(t->CommentLines.empty()) << c.name;
    EXPECT_FALSE(t->SecondClosestCommentLines.empty()) << c.name;
  }
  const types::Type* s = p->Types["S"];
  ASSERT_EQ(s->Members.size(), 3u);
  EXPECT_EQ(s->Members[0].CommentLines, std::vector<std::string>{""});
  // Position decides here as well: the comment trailing A ends on the line above B, so it goes to
  // B and not to A.
  EXPECT_EQ(join(s->Members[1].CommentLines), "trails A");
  // One space after the slashes is dropped but a tab is kept, so three spaces leave two. The two
  // blank comment lines in a row fold into one, and the one at the end disappears.
  EXPECT_EQ(join(s->Members[2].CommentLines), "\ttabbed|  spaced||after blanks");
  // X stands on the same line as its type, so the group above the type is also the group above X.
  EXPECT_EQ(join(p->Types["OneLine"]->Members[0].CommentLines), "Line doc.");
  ASSERT_TRUE(p->Functions.count("F"));
  EXPECT_EQ(join(p->Functions["F"]->CommentLines), "F is a function.");
  // The package has no doc.go, so none of the comments in c.go reach the package itself.
  EXPECT_TRUE(p->Comments.empty());
  EXPECT_TRUE(p->DocComments.empty());
}

TEST_F(ConvertTest, PackageCommentsComeFromDocGo) {
  WriteSrc({{"d/doc.go", "// Licence.\n\n// Package d does things.\n// +cvn:twinforge=package\npackage d\n\n"
                         "type T struct {\n\t// inside\n\tA int\n}\n"},
            {"d/other.go", "// Not read.\npackage d\n"}});
  types::Universe u = Load({"d"});
  types::Package* p = u.Package("d");
  // Comments takes every group of doc.go in order, even the one inside the struct. DocComments
  // takes only the group touching the package clause; the blank line after "Licence." keeps that
  // line out.
  EXPECT_EQ(join(p->Comments), "Licence.|Package d does things.|+cvn:twinforge=package|inside");
  EXPECT_EQ(join(p->DocComments), "Package d does things.|+cvn:twinforge=package");
  EXPECT_EQ(p->Name, "d");
  EXPECT_EQ(p->Path, "d");
  EXPECT_EQ(p->SourcePath, gopath_ + "/src/d");
}

TEST_F(ConvertTest, KindsAndPrintedForms) {
  WriteSrc({{"k/k.go", R"(package k

import "k/dep"

type Int int
type Ints []int
type Ptr *int
type Fn func(x int, rest ...string) (bool, error)
type Arr [4]byte
type M map[string]dep.T
type Empty struct{}
type Any interface{}
type Ch chan (<-chan int)

var NestedChan chan (<-chan int)

type S struct {
	Bytes []byte
	Uint8s []uint8
	R rune
	C complex128
	Bad undefinedType
	dep.T "json:\"t,omitempty\""
	*dep.U
	Send chan<- int
	Anon struct{}
	Iface interface{ M() dep.T }
	A any
	E interface{}
}
)"},
            {"k/dep/dep.go", "package dep\n\ntype T int\n\ntype U struct{}\n"}});
  types::Universe u = Load({"k"});
  types::Package* p = u.Package("k");
  // A named type over a basic type, slice or map becomes an Alias that links to its underlying
  // type. Over a pointer, function, array, struct, interface or channel it takes that kind itself:
  // Ints is an Alias of []int, but Arr is an Array with an element.
  const struct { const char* name; const char* want; } cases[] = {
      {"Int", "Alias k.Int underlying=int"},
      {"Ints", "Alias k.Ints underlying=[]int"},
      {"Ptr", "Pointer k.Ptr elem=int"},
      {"Fn", "Func k.Fn (int,[]string,) bool error variadic"},
      {"Arr", "Array k.Arr elem=byte"},
      {"M", "Alias k.M underlying=map[string]k/dep.T"},
      {"Empty", "Struct k.Empty"},
      {"Any", "Interface k.Any"},
      {"Ch", "Chan k.Ch elem=<-chan int"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(p->Has(c.name)) << c.name;
    EXPECT_EQ(describe(p->Types[c.name]), c.want);
  }
  // Compares pointers: the universe links to the very entry of the builtin table, not to a copy.
  EXPECT_EQ(p->Types["Int"]->Underlying, types::Builtins().Types.at("int"));
  const types::Type* s = p->Types["S"];
  ASSERT_EQ(s->Members.size(), 12u);
  // Whether rune and complex128 are supported is read from the builtin table, so the expectation
  // follows that table. The undefined type of Bad does not fail the load; its member gets an
  // Unsupported entry instead.
  std::string members[] = {
      "Slice []byte elem=byte",
      "Slice []uint8 elem=byte",
      types::Builtins().Types.count("rune") ? "Builtin rune" : "Unsupported rune",
      types::Builtins().Types.count("complex128") ? "Builtin complex128" : "Unsupported complex128",
      "Unsupported invalid type",
      "Alias k/dep.T underlying=int",
      "Pointer *k/dep.U elem=k/dep.U",
      "Chan chan<- int elem=int",
      "Struct struct{}",
      "Interface interface{M() k/dep.T} M() recv=interface{M() k/dep.T}",
  };
  for (size_t i = 0; i < 10; i++) EXPECT_EQ(describe(s->Members[i].Type), members[i]) << i;
  // any and interface{} are one entry, printed "interface{}".
  EXPECT_EQ(describe(s->Members[10].Type), "Interface interface{}");
  EXPECT_EQ(s->Members[10].Type, s->Members[11].Type);
  // byte and uint8 are one predeclared object under two names.
  EXPECT_EQ(s->Members[0].Type->Elem, s->Members[1].Type->Elem);
  // Same element, yet two slice entries, because "[]byte" and "[]uint8" are different printed
  // forms.
  EXPECT_NE(s->Members[0].Type, s->Members[1].Type);
  // An embedded member is named after its type without package or star: dep.T gives "T" and *dep.U
  // gives "U".
  EXPECT_EQ(s->Members[5].Name, "T");
  EXPECT_TRUE(s->Members[5].Embedded);
  // The tag is the value of the Go string literal, with its quotes and escapes resolved.
  EXPECT_EQ(s->Members[5].Tags, "json:\"t,omitempty\"");
  EXPECT_EQ(s->Members[6].Name, "U");
  EXPECT_TRUE(s->Members[6].Embedded);
  EXPECT_EQ(s->Members[0].Tags, "");
  // Unnamed types are filed under their printed forms.
  EXPECT_TRUE(u.Package("")->Has("struct{}"));
  EXPECT_TRUE(u.Package("")->Has("interface{}"));
  EXPECT_EQ(describe(p->Variables["NestedChan"]),
            "DeclarationOf k.NestedChan underlying=chan (<-chan int)");
  EXPECT_TRUE(u.Package("")->Has("chan (<-chan int)"));
  // The printed form of this interface is cut at its dot, which lies inside the braces:
  // "interface{M() k/dep.T}" is filed as package "interface{M() k/dep" and name "T}". Forms
  // without a dot, such as "interface{}", stay under the empty path.
  EXPECT_TRUE(u.Package("interface{M() k/dep")->Has("T}"));
  // The imported package is present by path, with its types, but unnamed.
  types::Package* dep = u.Package("k/dep");
  EXPECT_TRUE(dep->Has("T"));
  EXPECT_EQ(dep->Name, "");
  EXPECT_TRUE(p->HasImport("k/dep"));
}

TEST_F(ConvertTest, MethodsKeepTheirOwnReceivers) {
  WriteSrc({{"m/m.go", R"(package m

type Inner struct{}

func (Inner) Promoted() {}

type T struct {
	Inner
	Hook func() *T
}

func (t T) Value() int    { return 0 }
func (t *T) DeepCopy() *T { return nil }

type U struct{}

func (u *U) DeepCopy() *U { return nil }
func (u *U) Other() *T    { return nil }
)"}});
  types::Universe u = Load({"m"});
  types::Package* p = u.Package("m");
  EXPECT_EQ(describe(p->Types["T"]), "Struct m.T {Inner embedded m.Inner} {Hook func() *m.T} "
                                     "DeepCopy() recv=*m.T Value() recv=m.T");
  // U.Other and T.DeepCopy both print as func() *m.T. Each must still have a signature of its own,
  // or the receiver of one would show up on the other.
  EXPECT_EQ(describe(p->Types["U"]), "Struct m.U DeepCopy() recv=*m.U Other() recv=*m.U");
  // The function-typed field of the same printed form as T.DeepCopy's
  // signature (func() *m.T) carries no receiver.
  const types::Type* hook = p->Types["T"]->Members[1].Type;
  ASSERT_TRUE(hook->Signature);
  EXPECT_EQ(hook->Signature->Receiver, nullptr);
  // Go promotes the method through the embedded Inner, but Methods holds only what is declared on
  // T itself.
  EXPECT_EQ(p->Types["T"]->Methods.count("Promoted"), 0u);
}

TEST_F(ConvertTest, TypeParametersAreUnsupportedWithAWarning) {
  WriteSrc({{"g/g.go", "package g\n\ntype Box[T any] struct{ V T }\n"}});
  testing::internal::CaptureStderr();
  types::Universe u = Load({"g"});
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Contains(log, "Making unsupported type entry \"T\" for: "));
  // The struct is found by its kind, so the test does not depend on how Box is printed with its
  // type parameter. The flag makes the test fail if the loop meets no struct at all.
  bool found = false;
  for (const auto& [name, t] : u.Package("g")->Types) {
    if (t->Kind != types::Struct) continue;
    found = true;
    ASSERT_EQ(t->Members.size(), 1u);
    EXPECT_EQ(t->Members[0].Type->Kind, types::Unsupported);
  }
  EXPECT_TRUE(found);
}

TEST_F(ConvertTest, SelfReferentialTypesEnd) {
  WriteSrc({{"s/s.go", R"(package s

type List struct{ Next *List }
type Slice []Slice
type Map map[string]Map
type F func(F) F
type I interface{ Self() I }
)"}});
  types::Universe u = Load({"s"});
  types::Package* p = u.Package("s");
  // These compare pointers: each cycle must close on the entry it started from. That works only if
  // an entry exists before its parts are walked; otherwise the walk would not end or would make a
  // second entry.
  EXPECT_EQ(p->Types["List"]->Members[0].Type->Elem, p->Types["List"]);
  EXPECT_EQ(p->Types["Slice"]->Underlying->Elem, p->Types["Slice"]);
  EXPECT_EQ(p->Types["Map"]->Underlying->Elem, p->Types["Map"]);
  EXPECT_EQ(p->Types["F"]->Signature->Parameters[0], p->Types["F"]);
  EXPECT_EQ(p->Types["I"]->Methods["Self"]->Signature->Results[0], p->Types["I"]);
}

TEST_F(ConvertTest, AnonymousStructsWrittenAlikeShareTheFirstEntry) {
  WriteSrc({{"an/an.go", R"(package an

type A struct {
	X struct {
		// first
		N int `json:"n"`
	}
}

type B struct {
	Y struct {
		// second
		N int `json:"n"`
	}
}
)"}});
  types::Universe u = Load({"an"});
  types::Package* p = u.Package("an");
  const types::Type* x = p->Types["A"]->Members[0].Type;
  // Comments are not part of the printed form, so both structs lead to one entry. The first one
  // converted fills it, which is why "second" appears nowhere.
  EXPECT_EQ(x, p->Types["B"]->Members[0].Type);
  // The tag does belong to the printed form, quoted and escaped, so structs with different tags
  // would not share an entry. Tags itself holds the plain text.
  EXPECT_EQ(x->String(), "struct{N int \"json:\\\"n\\\"\"}");
  ASSERT_EQ(x->Members.size(), 1u);
  EXPECT_EQ(join(x->Members[0].CommentLines), "first");
  EXPECT_EQ(x->Members[0].Tags, "json:\"n\"");
}

TEST_F(ConvertTest, AliasCommentsStayOffTheirTarget) {
  WriteSrc({{"a/a.go", R"(package a

// Target's own comment.
type Target struct{}

// Alias of Target.
type Other = Target

// Alias of a predeclared type.
type Str = string
)"}});
  types::Universe u = Load({"a"});
  types::Package* p = u.Package("a");
  EXPECT_EQ(join(p->Types["Target"]->CommentLines), "Target's own comment.");
  // The entry for string is shared through the builtin table, so a comment stored on it would show
  // in other universes too.
  EXPECT_TRUE(types::Builtins().Types.at("string")->CommentLines.empty());
  // The alias declaration makes no entry of its own; its type is that of Target.
  EXPECT_FALSE(p->Has("Other"));
}

TEST_F(ConvertTest, VendoredTypesAreKeyedByCanonicalPath) {
  WriteSrc({{"app/app.go", "package app\n\nimport \"lib\"\n\ntype A struct{ L lib.T }\n"},
            {"app/vendor/lib/lib.go", "package lib\n\ntype T struct{ V int }\n"}});
  std::filesystem::current_path(gopath_ + "/src/app");
  types::Universe u = Load({"app"});
  EXPECT_EQ(describe(u.Package("app")->Types["A"]), "Struct app.A {L lib.T}");
  EXPECT_EQ(describe(u.Package("lib")->Types["T"]), "Struct lib.T {V int}");
  // The vendored package is filed under the path it is imported by. A second entry under its
  // directory path would split one package in two.
  EXPECT_EQ(u.Packages().count("app/vendor/lib"), 0u);
  // Only app was asked for; lib came in through the import.
  EXPECT_EQ(b_->FindPackages(), std::vector<std::string>{"app"});
}

TEST_F(ConvertTest, PathsWithSpacesAndParenthesesSplitCorrectly) {
  // Spaces and parentheses also occur in a Go declaration such as func F(a int), so cutting at the
  // first of them would end the path at "odd".
  WriteSrc({{"odd (pkg) x/o.go", "package o\n\nfunc F(a int) {}\n\nvar V []int\n\ntype T int\n"}});
  types::Universe u = Load({"odd (pkg) x"});
  types::Package* p = u.Package("odd (pkg) x");
  ASSERT_TRUE(p->Functions.count("F"));
  // A function takes two entries: the declaration under its own name, and the function type it
  // links to.
  EXPECT_EQ(p->Functions["F"]->Kind, types::DeclarationOf);
  EXPECT_EQ(p->Functions["F"]->Underlying->Kind, types::Func);
  ASSERT_TRUE(p->Variables.count("V"));
  EXPECT_EQ(describe(p->Variables["V"]), "DeclarationOf odd (pkg) x.V underlying=[]int");
  EXPECT_TRUE(p->Has("T"));
}

TEST_F(ConvertTest, ConvertingAgainGivesTheSameUniverse) {
  WriteSrc({{"r/doc.go", "// Package r.\npackage r\n"},
            {"r/r.go", "package r\n\n// T doc.\ntype T struct{ A []int }\n"}});
  types::Universe u = Load({"r"});
  // Taken as text, since the second conversion works on the same universe and the same entries.
  std::string before = describe(u.Package("r")->Types["T"]) + join(u.Package("r")->Comments);
  ASSERT_FALSE(b_->AddDirTo("r", &u));
  auto p = b_->AddDirectoryTo("r", &u);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(*p, u.Package("r"));
  // Comment lines appended instead of replaced would show here as "Package r.|Package r.".
  std::string after = describe(u.Package("r")->Types["T"]) + join(u.Package("r")->Comments);
  EXPECT_EQ(before, after);
  EXPECT_EQ(join(u.Package("r")->Types["T"]->CommentLines), "T doc.");
}

TEST_F(ConvertTest, PointersSlicesAndMapsWrittenAgainShareOneEntry) {
  const std::string deep = "[][][][][][][][][][][]*int";  // deeper than any shape key
  WriteSrc({{"w/w.go", "package w\n\nimport \"w/dep\"\n\ntype A struct {\n"
                       "\tM map[string][]byte\n\tN map[string][]uint8\n\tP *dep.T\n"
                       "\tD " + deep + "\n}\n\ntype B struct {\n"
                       "\tM map[string][]byte\n\tN map[string][]uint8\n\tP *dep.T\n"
                       "\tD " + deep + "\n\tQ **dep.T\n}\n"},
            {"w/dep/dep.go", "package dep\n\ntype T int\n"}});
  types::Universe u = Load({"w"});
  const auto& a = u.Package("w")->Types["A"]->Members;
  const auto& b = u.Package("w")->Types["B"]->Members;
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 5u);
  const char* want[] = {"map[string][]byte", "map[string][]uint8", "*w/dep.T", deep.c_str()};
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_EQ(a[i].Type->String(), want[i]);
    // D is too deep for a shape key, so its two spellings are keyed as separate objects. They
    // still meet in one entry because both have the same printed form.
    EXPECT_EQ(a[i].Type, b[i].Type) << want[i];
    EXPECT_EQ(a[i].Type, u.Type(types::Name{"", want[i], ""})) << want[i];
  }
  EXPECT_EQ(describe(a[0].Type), "Map map[string][]byte elem=[]byte key=string");
  // The two maps must not be merged, although byte and uint8 name the same predeclared type.
  EXPECT_EQ(describe(a[1].Type), "Map map[string][]uint8 elem=[]uint8 key=string");
  EXPECT_EQ(describe(b[4].Type), "Pointer **w/dep.T elem=*w/dep.T");
  // The inner pointer of Q is the same entry as field P, so parts of a type are shared as well as
  // whole types.
  EXPECT_EQ(b[4].Type->Elem, a[2].Type);
}

TEST_F(ConvertTest, AnotherUniverseGetsItsOwnEntries) {
  WriteSrc({{"r/r.go", "package r\n\ntype T struct{ A []int; B *T }\n"}});
  types::Universe first = Load({"r"});
  types::Universe second;
  ASSERT_FALSE(b_->AddDirTo("r", &second));
  types::Type* t = second.Package("r")->Types["T"];
  ASSERT_EQ(t->Members.size(), 2u);
  // An entry taken over from the first universe would print the same, so only comparing pointers
  // with the second universe's own lookup tells them apart.
  EXPECT_EQ(t->Members[0].Type, second.Type(types::Name{"", "[]int", ""}));
  EXPECT_EQ(t->Members[1].Type, second.Type(types::Name{"", "*r.T", ""}));
  EXPECT_EQ(t->Members[1].Type->Elem, t);
  EXPECT_NE(t, first.Package("r")->Types["T"]);
}

TEST_F(ConvertTest, NotUserRequestedPackagesGetNoCommentsOrName) {
  WriteSrc({{"top/t.go", "package top\n\nimport \"low\"\n\nvar X low.T\n"},
            {"low/l.go", "package low\n\n// T doc.\ntype T struct {\n\t// F doc.\n\tF int\n}\n"}});
  types::Universe u = Load({"top"});
  types::Package* low = u.Package("low");
  ASSERT_TRUE(low->Has("T"));
  // The list is really empty here, unlike the single empty line that an uncommented type of a
  // requested package gets.
  EXPECT_TRUE(low->Types["T"]->CommentLines.empty());
  EXPECT_EQ(low->Name, "");
  // Member comment lines are taken for every struct converted.
  EXPECT_EQ(join(low->Types["T"]->Members[0].CommentLines), "F doc.");
}

TEST_F(ConvertTest, DeepInputIsAnErrorNotACrash) {
  // A chain of named types, each pointing to the next, declared last link
  // first so that the checker meets each one already resolved.
  const int n = kMaxTypeDepth + 50;
  std::string src = "package deep\n\ntype T" + std::to_string(n) + " int\n";
  for (int i = n - 1; i >= 0; i--)
    src += "type T" + std::to_string(i) + " struct{ N *T" + std::to_string(i + 1) + " }\n";
  WriteSrc({{"deep/d.go", src}});
  // Made directly, since Load expects the conversion to succeed.
  auto b = New();
  SetVerbosity("2");
  testing::internal::CaptureStderr();
  ASSERT_FALSE(b->AddDir("deep"));
  std::string log = testing::internal::GetCapturedStderr();
  SetVerbosity("0");
  // Shows that the checker accepted the source, so the error below comes from the conversion and
  // its depth limit.
  ASSERT_FALSE(Contains(log, "type checker:"));
  auto u = b->FindTypes();
  ASSERT_FALSE(u.ok());
  EXPECT_TRUE(StartsWith(u.error().Message(), "findTypesIn(deep): types nested more than"));
}

TEST_F(ConvertTest, DeepImportChainIsAnErrorNotACrash) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < kMaxImportDepth + 10; i++)
    files["p" + std::to_string(i) + "/p.go"] =
        "package p" + std::to_string(i) + "\n\nimport _ \"p" + std::to_string(i + 1) + "\"\n";
  // The chain ends in a package that exists, so a missing import cannot be what fails.
  files["p" + std::to_string(kMaxImportDepth + 10) + "/p.go"] = "package last\n";
  WriteSrc(files);
  auto b = New();
  SetVerbosity("2");
  testing::internal::CaptureStderr();
  // Adding p0 succeeds although an import far down the chain is refused, so the limit can be
  // observed only in the captured log.
  errors::Error err = b->AddDir("p0");
  std::string log = testing::internal::GetCapturedStderr();
  SetVerbosity("0");
  EXPECT_FALSE(err) << err.Message();  // a failed import is the importer's type error
  EXPECT_TRUE(Contains(log, "imports nested more than"));
}

}  // namespace
}  // namespace parser
