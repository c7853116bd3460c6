/*
 * Runs the Go type checker on small packages given as source text and compares printed types,
 * exact constant values and error messages with the expected ones. The usual test fills a World
 * with sources keyed by import path, loads one package, looks at the gathered errors, then looks
 * names up in the package scope. Loading parses the source and runs Check, whose importer calls
 * back into the same World, so dependencies are checked on demand and cached. A type error doesn't
 * stop a load: the package still comes back, so a test has to look at the error list as well as at
 * the result. Tests that need their own importer, file list or broken syntax tree call Check
 * directly.
 */
#include "platform/go/types/types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/go/parser/parser.h"

namespace gotypes {
namespace {

// The objects made by the thousand keep their one-byte members in the
// word of the kind.
static_assert(sizeof(Var) == 64 && sizeof(TypeName) == 56 && sizeof(Signature) == 88 &&
              sizeof(TypeParam) == 32);

// Checks in-memory packages; imports resolve among them by path.
struct World {
  token::FileSet fset;
  std::map<std::string, std::string> sources;  // path -> one file's source
  // Owns the checked packages by path. Types of one package can point into another, and Load hands
  // out raw pointers, so entries stay here for the life of the World.
  std::map<std::string, std::unique_ptr<Package>> done;
  // True while a path is being checked. A path that is in progress and asked for again is an
  // import cycle.
  std::map<std::string, bool> inProgress;
  // Syntax trees are held by pointer because Import is re-entered during a check: the vector may
  // grow while an outer Check still uses its own file, and the file itself must not move.
  std::vector<std::unique_ptr<ast::File>> files;
  // Messages from all packages loaded through this World, dependencies included, in the order they
  // were reported.
  std::vector<std::string> errors;
  std::string goarch = "amd64";

  // Gives null only when Import fails, that is for an unknown path, a parse error or a path
  // already being checked. A package with type errors is still returned, so a non-null result does
  // not mean the source was valid.
  Package* Load(const std::string& path) {
    auto r = Import(path);
    return r.ok() ? r.value() : nullptr;
  }

  // Returns the cached package or parses and checks it now. The order of the lookups matters:
  // finished packages are served first, then a path still in progress is refused, and only then is
  // the source parsed. A parse error leaves no trace in done or inProgress, so a later call parses
  // the source again.
  errors::Result<Package*> Import(const std::string& path) {
    if (auto it = done.find(path); it != done.end()) return it->second.get();
    if (inProgress[path]) return errors::Error("circular dependency for \"" + path + "\"");
    auto src = sources.find(path);
    if (src == sources.end()) return errors::Error("package " + path + " not found");
    parser::ParseResult pr = parser::ParseFile(&fset, path + ".go", src->second,
                                               parser::ParseComments | parser::SkipFuncBodies);
    if (!pr.Err().ok()) return pr.Err();
    files.push_back(std::move(pr.file));
    // Must be set before Check, which can come back here through the importer. For a package p
    // that imports "p", the inner call finds the flag and returns the circular dependency error
    // instead of recursing without end.
    inProgress[path] = true;
    Config conf;
    SetGcSizes(&conf, goarch);
    conf.importer = [this](const std::string& p) { return Import(p); };
    conf.error = [this](const errors::Error& e) { errors.push_back(e.Message()); };
    // The result carries a package even when errors were reported, which is why value() is used
    // below without asking ok(). The errors themselves have already gone through conf.error.
    auto checked = Check(conf, path, &fset, {files.back().get()});
    inProgress[path] = false;
    Package* p = checked.value().get();
    done[path] = std::move(checked.value());
    return p;
  }

  std::string TypeOf(const std::string& path, const std::string& name) {
    Package* p = done.at(path).get();
    Object* o = p->scope()->Lookup(name);
    return o ? TypeString(o->type) : "<none>";
  }
  std::string AllErrors() const {
    std::string s;
    for (auto& e : errors) s += e + "\n";
    return s;
  }
};

// Bad input: each source gets an error mentioning the text, and no crash.
TEST(TypesTest, BadInputIsReported) {
  auto deepAliases = [] {
    // A0 = A1, A1 = A2 and so on up to A5000, which is int. There is no cycle, but resolving A0
    // takes 5000 steps, so the checker has to stop at a depth limit instead of using up the stack.
    std::string s = "package p\n";
    for (int i = 0; i < 5000; i++) s += "type A" + std::to_string(i) + " = A" + std::to_string(i + 1) + "\n";
    return s + "type A5000 int\n";
  }();
  auto deepExpr = [] {
    std::string s = "package p\nconst c = ";
    for (int i = 0; i < 3000; i++) s += "(";
    s += "1";
    for (int i = 0; i < 3000; i++) s += ")";
    return s + "\n";
  }();
  struct Case {
    const char* name;
    std::string src;
    const char* want;
  } cases[] = {
      {"struct of itself", "package p\ntype T struct{ a T }\n", "invalid recursive type"},
      {"array of itself", "package p\ntype T [2]T\n", "invalid recursive type"},
      {"mutual definitions", "package p\ntype A B\ntype B A\n", "invalid recursive type"},
      {"alias cycle", "package p\ntype A = B\ntype B = A\n", "invalid recursive type"},
      {"import cycle", "package p\nimport \"p\"\nvar X = p.X\n", "circular dependency"},
      {"undefined type", "package p\nvar x Missing\n", "undefined: Missing"},
      {"undefined value", "package p\nvar x = missing + 1\n", "undefined: missing"},
      {"non-constant length", "package p\nvar n = 3\ntype A [n]int\n", "must be constant"},
      {"huge length", "package p\ntype A [1 << 70]int\n", "invalid array length"},
      {"negative length", "package p\ntype A [-1]int\n", "invalid array length"},
      {"constant cycle", "package p\nconst a = b\nconst b = a\n", "initialization cycle"},
      {"overflow", "package p\nconst x int8 = 200\n", "overflows"},
      {"division by zero", "package p\nconst x = 1 / 0\n", "division by zero"},
      {"huge shift", "package p\nconst x = 1 << 100000\n", "invalid shift count"},
      {"big constant", "package p\nconst x = 1 << 600\n", "constant overflow"},
      {"redeclared", "package p\nvar x int\nvar x string\n", "redeclared"},
      {"truncated", "package p\nconst x int = 1.5\n", "truncated"},
      {"iota outside", "package p\nvar x = iota\n", "iota"},
      {"deep alias chain", deepAliases, "nested too deeply"},
      {"deep expression", deepExpr, "nested too deeply"},
      {"not a type", "package p\nvar v int\nvar x v\n", "is not a type"},
      {"method on missing type", "package p\nfunc (Missing) M() {}\n", "undefined: Missing"},
      {"generic without arguments", "package p\ntype L[T any] []T\nvar x L\n", "without instantiation"},
      {"wrong type argument count", "package p\ntype L[T any] []T\nvar x L[int, int]\n", "type arguments"},
      {"interface embedding itself", "package p\ntype I interface{ J }\ntype J interface{ I }\n", "invalid recursive type"},
      {"struct embedding chain", "package p\ntype S4 struct{ S5 }\ntype S5 struct{ S6 }\ntype S6 S4\n", "invalid recursive type"},
      {"array chain", "package p\ntype A2 [10]A3\ntype A3 [10]A4\ntype A4 A2\n", "invalid recursive type"},
      {"init not a function", "package p\nconst init = 1\n", "cannot declare init"},
      {"import name taken", "package p\nimport \"q\"\nvar q = 1\n", "already declared through import"},
      {"long non-constant chain", [] {
         // A sum of 50001 operands groups to the left, so its tree is about 50000 levels deep.
         // Unlike the nested parentheses above, it must get the ordinary "is not constant" error,
         // not the one about nesting.
         std::string s = "package p\nvar v = \"\"\nconst c = v";
         for (int i = 0; i < 50000; i++) s += " + v";
         return s + "\n";
       }(), "is not constant"},
      {"deep embedding", [] {
         // Finding M in x means completing the method set of I0 through 3000 embedded interfaces.
         // The selector in y is what asks for that lookup.
         std::string s = "package p\n";
         for (int i = 0; i < 3000; i++) s += "type I" + std::to_string(i) + " interface{ I" + std::to_string(i + 1) + " }\n";
         return s + "type I3000 interface{ M() }\nvar x I0\nvar y = x.M\n";
       }(), "nested too deeply"},
  };
  for (const Case& c : cases) {
    World w;
    w.sources["p"] = c.src;
    // Present for each case, so that the one importing "q" fails on the clash of names and not on
    // a missing package.
    w.sources["q"] = "package q\n";
    Package* p = w.Load("p");
    ASSERT_NE(p, nullptr) << c.name;
    // One matching message is enough; follow-up errors from the same bad source are allowed. The
    // ASSERT before it requires that a package is returned even for these inputs.
    EXPECT_NE(w.AllErrors().find(c.want), std::string::npos) << c.name << ":\n" << w.AllErrors();
  }
}

// Recursion through pointers, slices and methods is valid, whatever the
// order of declarations; an alias may come before its target.
TEST(TypesTest, ValidRecursion) {
  World w;
  w.sources["p"] = R"(package p
type T6 T7
type T7 *T8
type T8 T6
type U V
type V *W
type W U
type aa = bb
type bb struct{ *aa }
type L []L
type F func(F) F
type I interface{ M() I }
type M map[string]M
)";
  ASSERT_NE(w.Load("p"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  Package* p = w.done["p"].get();
  // Underlying must follow a chain of names to the first type that isn't a name. T6 leads to T7
  // and T7 to *T8, so T6, T7 and T8 all end at *p.T8. The pointer's element keeps its name, which
  // is also what stops the printing of a recursive type.
  struct { const char* name; const char* under; } cases[] = {
      {"T6", "*p.T8"}, {"T7", "*p.T8"}, {"T8", "*p.T8"}, {"U", "*p.W"}, {"W", "*p.W"},
      {"bb", "struct{*p.bb}"}, {"L", "[]p.L"}, {"F", "func(p.F) p.F"}, {"I", "interface{M() p.I}"},
      {"M", "map[string]p.M"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(TypeString(Underlying(p->scope()->Lookup(c.name)->type)), c.under) << c.name;
  }
  EXPECT_EQ(w.TypeOf("p", "aa"), "p.bb");
}

// Imports reach the importer as written, unsafe and C included; C is
// only faked when asked.
TEST(TypesTest, ImportsAsWritten) {
  for (bool fake : {false, true}) {
    token::FileSet fset;
    auto f = parser::ParseFile(&fset, "a.go", "package p\nimport \"C\"\nimport u \"unsafe\"\n"
                               "import _ \"x/y\"\nvar X = C.f\nvar P u.Pointer\n", 0);
    std::vector<std::string> asked, errs;
    World w;
    // Only "unsafe" is served from this World. The other paths fail in the importer below, after
    // being recorded.
    w.sources["unsafe"] = "package unsafe\ntype ArbitraryType int\ntype Pointer *ArbitraryType\n";
    Config conf;
    conf.FakeImportC = fake;
    conf.importer = [&](const std::string& p) -> errors::Result<Package*> {
      asked.push_back(p);
      if (p == "unsafe") return w.Import(p);
      return errors::Error("no package " + p);
    };
    conf.error = [&](const errors::Error& e) { errs.push_back(e.Message()); };
    auto r = Check(conf, "p", &fset, {f.file.get()});
    ASSERT_TRUE(r.has_value());
    // The order is that of the import declarations. With FakeImportC set, "C" must not reach the
    // importer at all, while the blank import of "x/y" is still asked for.
    std::vector<std::string> want = fake ? std::vector<std::string>{"unsafe", "x/y"}
                                         : std::vector<std::string>{"C", "unsafe", "x/y"};
    EXPECT_EQ(asked, want) << fake;
    EXPECT_EQ(TypeString(r.value()->scope()->Lookup("P")->type), "unsafe.Pointer");
    // A failed import is an error of the package, and the check goes on.
    std::string all;
    for (auto& e : errs) all += e + "\n";
    EXPECT_NE(all.find("could not import x/y"), std::string::npos) << all;
    // The error about C must be absent exactly when C is faked.
    EXPECT_EQ(all.find("could not import C") == std::string::npos, fake) << all;
  }
}

// Files of another package are reported and left out of the check.
TEST(TypesTest, ForeignFilesLeftOut) {
  token::FileSet fset;
  auto a = parser::ParseFile(&fset, "a.go", "package p\nvar X int\n", 0);
  auto b = parser::ParseFile(&fset, "b.go", "package q\nvar X string\n", 0);
  std::vector<std::string> errs;
  Config conf;
  conf.error = [&](const errors::Error& e) { errs.push_back(e.Message()); };
  // Both files declare X with different types. If b.go were checked too, a redeclaration would add
  // a second error, so the single error and X being int together show that the file was left out.
  auto r = Check(conf, "p", &fset, {a.file.get(), b.file.get()});
  ASSERT_TRUE(r.has_value());
  // The result holds a package and is not ok at the same time: has_value() tells whether there is
  // something to use, ok() whether errors were reported.
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_NE(errs[0].find("package q; expected package p"), std::string::npos) << errs[0];
  EXPECT_EQ(TypeString(r.value()->scope()->Lookup("X")->type), "int");
  EXPECT_EQ(r.value()->Name(), "p");
}

// The printed forms of the kinds of type, with full import paths.
TEST(TypesTest, PrintedForms) {
  World w;
  w.sources["example.com/io"] = "package io\ntype Reader interface{ Read(p []byte) (n int, err error) }\n";
  w.sources["p"] = R"(package p
import "example.com/io"
type E interface{}
type A = any
var F func(a int, b int) (x int, err error)
var G func(int, ...string) error
var C chan (<-chan int)
var S chan<- []byte
var R <-chan rune
var T struct{A int "tag\x41"; io.Reader; b, c bool}
var M map[string]*[4]uint8
var I interface{ b(); A(x int) string; io.Reader }
type List[T any] struct{ next *List[T]; val T }
type Pair[K comparable, V any] struct{ k K; v V }
var L List[string]
var P Pair[int, List[bool]]
type Number interface{ ~int | ~float64 }
func Sum[T Number, U any](xs []T, u U) T
var Emb struct{ *List[int] }
)";
  ASSERT_NE(w.Load("p"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  // Printing normalizes the source. Methods of an interface are sorted by name, with capitals
  // before small letters, so A comes before b, and embedded types follow; struct fields keep their
  // order, but "b, c bool" is split in two. The tag is printed unquoted and quoted again, turning
  // \x41 into A. A generic type shows its parameters with constraints, an instance its arguments.
  struct { const char* name; const char* want; } cases[] = {
      {"E", "p.E"},
      {"A", "interface{}"},
      {"F", "func(a int, b int) (x int, err error)"},
      {"G", "func(int, ...string) error"},
      {"C", "chan (<-chan int)"},
      {"S", "chan<- []byte"},
      {"R", "<-chan rune"},
      {"T", "struct{A int \"tagA\"; example.com/io.Reader; b bool; c bool}"},
      {"M", "map[string]*[4]uint8"},
      {"I", "interface{A(x int) string; b(); example.com/io.Reader}"},
      {"List", "p.List[T interface{}]"},
      {"L", "p.List[string]"},
      {"P", "p.Pair[int, p.List[bool]]"},
      {"Sum", "func[T p.Number, U interface{}](xs []T, u U) T"},
      {"Emb", "struct{*p.List[int]}"},
  };
  for (auto& c : cases) EXPECT_EQ(w.TypeOf("p", c.name), c.want) << c.name;
  // Underlying types are never named; instances substitute their fields.
  Object* l = w.done["p"]->scope()->Lookup("L");
  // The field next must become *p.List[string], not *p.List[T]: substitution has to reach the
  // recursive use of List without expanding it for ever.
  EXPECT_EQ(TypeString(Underlying(l->type)), "struct{next *p.List[string]; val string}");
  Object* e = w.done["p"]->scope()->Lookup("E");
  EXPECT_EQ(TypeString(Underlying(e->type)), "interface{}");
}

// Constants: exact values, typed rounding, iota, unsafe sizes.
TEST(TypesTest, Constants) {
  World w;
  // Declared as plain functions without bodies, yet calls to them must give constants, as the
  // sizes below are used in const declarations.
  w.sources["unsafe"] = "package unsafe\ntype ArbitraryType int\ntype Pointer *ArbitraryType\n"
                        "func Sizeof(x ArbitraryType) uintptr\nfunc Offsetof(x ArbitraryType) uintptr\n"
                        "func Alignof(x ArbitraryType) uintptr\n";
  w.sources["p"] = R"(package p
import "unsafe"
type Weekday uint8
const (
	Sunday Weekday = iota
	Monday
	_
	Wednesday
)
const Mask = ^uint16(0)
const F float32 = 0.1
const Big = 1 << 100 >> 98
const S = "ab" + "c"
const N = len(S)
const R = 'x' + 1
const C = 2i * 2i
type T struct{ a bool; b int64; c [3]int16; d string }
const Size = unsafe.Sizeof(T{})
const Off = unsafe.Offsetof(T{}.d)
const Al = unsafe.Alignof(T{}.c)
var arr [N * 2]byte
const Conv = string(rune(65))
const Div = 7 / 2
const FDiv = 7 / 2.0
)";
  ASSERT_NE(w.Load("p"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  // Monday repeats the expression and type of Sunday with iota 1; the blank name uses up 2, so
  // Wednesday is 3. F is 0.1 rounded to float32 and kept as an exact fraction. Big passes through
  // 2^100 on its way to 4, which needs more than 64 bits. In T, b starts at 8, c takes bytes 16 to
  // 21, and d is aligned to 24 and is 16 bytes long, giving a size of 40.
  struct { const char* name; const char* type; const char* value; } cases[] = {
      {"Monday", "p.Weekday", "1"}, {"Wednesday", "p.Weekday", "3"},
      {"Mask", "uint16", "65535"}, {"F", "float32", "13421773/134217728"},
      {"Big", "untyped int", "4"}, {"S", "untyped string", "\"abc\""},
      {"N", "int", "3"}, {"R", "untyped rune", "121"}, {"C", "untyped complex", "(-4 + 0i)"},
      {"Size", "uintptr", "40"}, {"Off", "uintptr", "24"}, {"Al", "uintptr", "2"},
      {"Conv", "string", "\"A\""}, {"Div", "untyped int", "3"}, {"FDiv", "untyped float", "7/2"},
  };
  Package* p = w.done["p"].get();
  for (auto& c : cases) {
    Object* o = p->scope()->Lookup(c.name);
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_EQ(TypeString(o->type), c.type) << c.name;
    EXPECT_EQ(constant::ExactString(o->As<Const>()->val), c.value) << c.name;
  }
  EXPECT_EQ(w.TypeOf("p", "arr"), "[6]byte");
}

// Sizes and the ranges of int, uint and uintptr follow the target.
TEST(TypesTest, TargetSizes) {
  const char* src = "package p\nimport \"unsafe\"\ntype S struct{ a bool; b int64; c string }\n"
                    "const Size = unsafe.Sizeof(S{})\nconst Word = unsafe.Sizeof(uintptr(0))\n"
                    "const Big int = 1 << 40\nconst Max = ^uint(0)\n";
  // With 8-byte words, b is at 8 and c at 16, so S takes 32 bytes. On 386 an int64 is aligned to 4
  // only: b is at 4, c at 12 with two 4-byte words, 20 in all. There int has 32 bits, so 1 << 40
  // must overflow.
  struct { const char* arch; const char* size; const char* word; bool bigOk; const char* max; } cases[] = {
      {"amd64", "32", "8", true, "18446744073709551615"},
      {"386", "20", "4", false, "4294967295"},
  };
  for (auto& c : cases) {
    World w;
    w.goarch = c.arch;
    w.sources["unsafe"] = "package unsafe\ntype ArbitraryType int\ntype Pointer *ArbitraryType\n"
                          "func Sizeof(x ArbitraryType) uintptr\n";
    w.sources["p"] = src;
    Package* p = w.Load("p");
    ASSERT_NE(p, nullptr);
    auto val = [&](const char* n) { return constant::ExactString(p->scope()->Lookup(n)->As<Const>()->val); };
    EXPECT_EQ(val("Size"), c.size) << c.arch;
    EXPECT_EQ(val("Word"), c.word) << c.arch;
    EXPECT_EQ(val("Max"), c.max) << c.arch;
    EXPECT_EQ(w.AllErrors().find("overflows") == std::string::npos, c.bigOk) << c.arch << w.AllErrors();
  }
  Config conf;
  // An unknown architecture is refused, and the fresh Config still has a word size of 8
  // afterwards.
  EXPECT_FALSE(SetGcSizes(&conf, "pdp11"));
  EXPECT_EQ(conf.wordSize, 8);
}

// Variables take their types from initializers of the common forms.
TEST(TypesTest, InferredVariables) {
  World w;
  w.sources["p"] = R"(package p
type Inner struct{ X int }
func (i *Inner) Get() (string, error)
type Outer struct{ Inner; m map[string][]int }
func New() *Outer
func Two() (int, bool)
var (
	a = 1
	b = 1.5
	c = 'r'
	d = "s"
	e = 2i
	f = Outer{}
	g = &Inner{}
	h = New()
	i = New().X
	j = New().Get
	k, l = Two()
	m = New().m["k"]
	n, ok = New().m["k"]
	o = m[1:]
	p = func(x int) string { return "" }
	q = []int{1, 2}[0]
	r = [...]string{"a", "b", 5: "c"}
	s = int64(3)
	t = len(m)
	u = new(Outer)
	v = append([]byte(nil), 1)
	x interface{} = 3
	y = x.(fmt)
	z = a << 2
)
type fmt int
)";
  ASSERT_NE(w.Load("p"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  // X and Get are found through the embedded Inner, and the method value j has no receiver in its
  // type. The same map index gives one value for m and a value with a bool for n and ok. In r the
  // key 5 places "c" at index 5, so the length is 6. The assertion in y uses a type declared after
  // the var group.
  struct { const char* name; const char* want; } cases[] = {
      {"a", "int"}, {"b", "float64"}, {"c", "rune"}, {"d", "string"}, {"e", "complex128"},
      {"f", "p.Outer"}, {"g", "*p.Inner"}, {"h", "*p.Outer"}, {"i", "int"},
      {"j", "func() (string, error)"}, {"k", "int"}, {"l", "bool"}, {"m", "[]int"},
      {"n", "[]int"}, {"ok", "bool"}, {"o", "[]int"}, {"p", "func(x int) string"}, {"q", "int"},
      {"r", "[6]string"}, {"s", "int64"}, {"t", "int"}, {"u", "*p.Outer"}, {"v", "[]byte"},
      {"x", "interface{}"}, {"y", "p.fmt"}, {"z", "int"},
  };
  for (auto& c : cases) EXPECT_EQ(w.TypeOf("p", c.name), c.want) << c.name;
}

// Methods attach to their named types, value and pointer receivers alike;
// interfaces complete their method sets across packages.
TEST(TypesTest, MethodsAndInterfaces) {
  World w;
  w.sources["q"] = "package q\ntype Closer interface{ Close() error }\n";
  w.sources["p"] = R"(package p
import "q"
type T struct{}
func (T) A() {}
func (*T) B(x ...int) {}
type RC interface{ q.Closer; Read() }
type G[E any] struct{}
func (g *G[E]) Put(e E) []E
var use = (&G[string]{}).Put
)";
  ASSERT_NE(w.Load("p"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  Package* p = w.done["p"].get();
  Named* t = p->scope()->Lookup("T")->type->As<Named>();
  ASSERT_EQ(t->methods.size(), 2u);
  // The receiver is kept in the signature but is not part of the printed method type, so it has to
  // be checked separately.
  EXPECT_EQ(TypeString(t->methods[0]->sig()->recv->type), "p.T");
  EXPECT_EQ(TypeString(t->methods[1]->sig()->recv->type), "*p.T");
  EXPECT_EQ(TypeString(t->methods[1]->type), "func(x ...int)");
  auto* rc = Underlying(p->scope()->Lookup("RC")->type)->As<Interface>();
  std::vector<std::string> names;
  // CompleteMethods must include Close, which RC gets only by embedding an interface of another
  // package.
  for (Func* m : CompleteMethods(rc)) names.push_back(std::string(m->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Close", "Read"}));
  EXPECT_EQ(w.TypeOf("p", "use"), "func(e string) []string");
  Named* g = p->scope()->Lookup("G")->type->As<Named>();
  // Using the method on G[string] must not change the generic original, whose receiver still names
  // the parameter E.
  EXPECT_EQ(TypeString(g->methods[0]->sig()->recv->type), "*p.G[E]");
}

// A checked package keeps no reference into its syntax trees or sources:
// once they are overwritten and freed, its objects print as before, and a
// later package still instantiates its generic types and methods.
TEST(TypesTest, PackagesOutliveTheirFiles) {
  World w;
  w.sources["q"] = R"(package q
import fmtx "strings"
type Closer interface{ Close(force bool) (n int, err error) }
type List[T any] struct{ next *List[T]; Val T; fmtx.Builder }
func (l *List[T]) Get(i int) (v T, ok bool)
func (List[T]) Len() int
type Pair[K comparable, V any] struct{ M map[K]V }
const Big, Name = 1 << 70, "q" + "name"
var Default, count = &List[string]{}, 3
func New[E any](first E, rest ...E) *List[E]
)";
  w.sources["strings"] = "package strings\ntype Builder struct{ buf []byte }\n";
  // Prints everything reachable from the scope: types, constant values, underlying types and
  // methods. Comparing two dumps therefore catches a name or value that still pointed into freed
  // source text.
  auto dump = [](Package* p) {
    std::string out = p->Name() + "\n";
    for (std::string_view name : p->scope()->Names()) {
      Object* o = p->scope()->Lookup(name);
      out += std::string(name) + " " + TypeString(o->type);
      if (auto* c = o->As<Const>()) out += " = " + constant::ExactString(c->val);
      if (auto* n = o->type ? o->type->As<Named>() : nullptr) {
        out += " " + TypeString(Underlying(n));
        for (Func* m : n->methods) out += " " + std::string(m->name) + " " + TypeString(m->type);
      }
      out += "\n";
    }
    return out;
  };
  ASSERT_NE(w.Load("q"), nullptr);
  ASSERT_EQ(w.AllErrors(), "");
  std::string before = dump(w.done["q"].get());
  EXPECT_NE(before.find(" Get func(i int) (v T, ok bool) Len func() int"), std::string::npos) << before;
  // Overwriting in place comes before freeing. A name that is still a view of the source would
  // then read as '#' characters, whereas freed memory might happen to keep its old contents and
  // hide the mistake.
  for (auto& f : w.files) std::fill(f->source.begin(), f->source.end(), '#');
  w.files.clear();
  EXPECT_EQ(dump(w.done["q"].get()), before);
  // The import of q is answered from the cache, so the instances here are built from a package
  // whose syntax trees are gone. The untyped 1.5 makes E float64 in the call of New.
  w.sources["r"] = R"(package r
import "q"
var l q.List[int]
var get = l.Get
var n = q.New(1.5)
var p q.Pair[string, bool]
var m = p.M
)";
  ASSERT_NE(w.Load("r"), nullptr);
  EXPECT_EQ(w.AllErrors(), "");
  EXPECT_EQ(w.TypeOf("r", "get"), "func(i int) (v int, ok bool)");
  EXPECT_EQ(w.TypeOf("r", "n"), "*q.List[float64]");
  EXPECT_EQ(w.TypeOf("r", "m"), "map[string]bool");
}

// Mutated declarations (tokens dropped, repeated or inserted) are checked
// from the parser's partial trees: errors, never a crash or a hang.
TEST(TypesTest, MutatedSourcesNeverCrash) {
  const std::string base = R"(package p
type List[T any] struct{ next *List[T]; val T }
func (l *List[T]) Push(v T) *List[T]
type Number interface{ ~int | ~float64 }
func Sum[T Number](xs ...T) T
type Mode uint32
const ( A Mode = 1 << iota; B; C = A | B; D = ^uint8(0); E = "s" + "t"; F = len(E) * 2.0 )
type S struct{ a [F]int; b map[string][]*S; c chan<- func(int) (S, error); List[int] }
var x, y = Sum(1, 2), &S{}
var z = y.b["k"][0].Push
type I interface{ M(); N() I; Number }
)";
  std::vector<std::string> toks;
  // Splits at single spaces only, so line breaks stay inside tokens and the mutated text keeps
  // some of its line structure.
  for (size_t i = 0, j; i < base.size(); i = j + 1) {
    j = base.find(' ', i);
    if (j == std::string::npos) j = base.size();
    toks.push_back(base.substr(i, j - i));
  }
  const char* inserts[] = {"*", "[", "]", "(", ")", "{", "}", "T", "type", "=", "1<<99", "...", "chan",
                           "func", "interface{", "~", "|", ",", "iota", "x", "-", "S"};
  // A fixed seed makes the 400 mutated sources the same on every run, so a failure can be
  // repeated.
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {
    // Unsigned arithmetic wraps without harm. The low bits of such a generator repeat after few
    // steps, so they are shifted out before the remainder is taken.
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  int checkedFiles = 0;
  for (int round = 0; round < 400; round++) {
    std::vector<std::string> t = toks;
    for (uint32_t k = 0, n = 1 + rnd(4); k < n; k++) {
      // Index 0, the word "package", is never changed, as a source without it would hardly test
      // the checker. At most four tokens are dropped per round, so the list stays long enough for
      // the range not to become zero.
      uint32_t i = 1 + rnd(uint32_t(t.size() - 1));
      switch (rnd(3)) {
        case 0: t.erase(t.begin() + i); break;
        case 1: t.insert(t.begin() + i, inserts[rnd(std::size(inserts))]); break;
        default: t[i] = t[rnd(uint32_t(t.size()))]; break;
      }
    }
    std::string src;
    for (auto& w : t) src += w + " ";
    token::FileSet fset;
    parser::ParseResult pr = parser::ParseFile(&fset, "m.go", src, parser::SkipFuncBodies);
    // Parse errors are ignored on purpose here: any tree with a package name goes to the checker,
    // however incomplete.
    if (!pr.file || !pr.file->Name) continue;
    Config conf;
    conf.importer = [](const std::string& p) { return errors::Result<Package*>(errors::Error("no " + p)); };
    auto checked = Check(conf, "p", &fset, {pr.file.get()});
    // Errors are expected, so only the presence of a package is required. No conf.error is set, so
    // the check must also cope without a handler.
    ASSERT_TRUE(checked.has_value()) << src;
    checkedFiles++;
    for (std::string_view name : checked.value()->scope()->Names()) {
      TypeString(checked.value()->scope()->Lookup(name)->type);  // printable, too
    }
  }
  // Guards against a test that passes because nearly all sources were skipped before reaching
  // Check.
  EXPECT_GT(checkedFiles, 300);
}

}  // namespace
}  // namespace gotypes
