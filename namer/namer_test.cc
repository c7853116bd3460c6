/*
 * Checks the two name systems against expected texts, using small type graphs built by hand.
 * NameStrategy and the raw namer are run over the same example types, so a change in the shared
 * caching or in the walk down a type's parts shows in both. Further tests pin what the texts rest
 * on: how package paths split into words, how affixes are stripped from nested names, how the
 * pointer-keyed cache holds its entries, and the order in which a tracker meets packages. The last
 * ones cover broken or very deep graphs, the exported-name rule and forking.
 */
#include "namer/namer.h"

#include <gtest/gtest.h>

#include "namer/testing_test.h"

namespace namer {
namespace {

using testing::Graph;
using types::Type;

// The separator goes between parts, not next to the affixes: prefix "P", parts "a" and "b" and
// suffix "S" give "Pa_bS".
std::string UnderscoreJoin(std::string_view prefix, const std::vector<std::string>& parts,
                           std::string_view suffix) {
  std::string s(prefix);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '_';
    s += parts[i];
  }
  return s.append(suffix);
}

// Gives the same text as CallJoin does when Join is absent.
std::string PlainJoin(std::string_view prefix, const std::vector<std::string>& parts,
                      std::string_view suffix) {
  std::string s(prefix);
  for (const auto& p : parts) s += p;
  return s.append(suffix);
}

// Prefix and Suffix stay empty, so Stripped passes nested names on unchanged and the expected
// texts show the bare parts.
NameStrategy Strategy(int prepend) {
  NameStrategy s;
  s.Join = UnderscoreJoin;
  s.PrependPackageNames = prepend;
  return s;
}

// The types of the worked examples, shared by the two name systems.
struct Examples : Graph {
  // Members are initialised in declaration order, so a type must stand below the parts it points
  // to.
  Type* intT = Builtin("int");
  Type* stringT = Builtin("string");
  Type* boolT = Builtin("bool");
  Type* pod = Named("repo/core/api", "Pod");
  Type* podPtr = Unnamed("*repo/core/api.Pod", types::Pointer, pod);
  Type* podPtrs = Unnamed("[]*repo/core/api.Pod", types::Slice, podPtr);
  Type* ints = Unnamed("[]int", types::Slice, intT);
  // The element type comes before the key in the arguments, the reverse of how a map type reads.
  Type* mapStringInt = Unnamed("map[string]int", types::Map, intT, stringT);
  Type* mapStringInts = Unnamed("map[string][]int", types::Map, ints, stringT);
  Type* func0 = Func("func()", {}, {});
  Type* func1 = Func("func(int) bool", {intT}, {boolT});
  Type* func2 = Func("func(int, string) bool", {intT, stringT}, {boolT});
  Type* func3 = Func("func(int, string) (bool, int)", {intT, stringT}, {boolT, intT});
  Type* structAB = Struct("struct{A int; B string}", {{"A", intT}, {"B", stringT}});
  Type* emptyStruct = Struct("struct{}", {});
  Type* chanInt = Unnamed("chan int", types::Chan, intT);
  // Neither namer has a branch for Array, so an unnamed one ends as "unnameable_" plus its kind,
  // whatever its element is.
  Type* arrayInt = Unnamed("[2]int", types::Array, intT);
  Type* iface = Unnamed("interface{Len() int}", types::Interface);
  Type* emptyIface = Unnamed("interface{}", types::Interface);
  Type* namedArray = Named("a/b", "Arr", types::Array);
  Type* unfilled = Named("a/b", "Later", types::Unknown);
  Type* alias = Unnamed("weird", types::Alias, nullptr);

  Examples() {
    // Both namers write the Name.Name of the method's function type and skip the map key, so
    // "func() int" appears in the expected names and "Len" does not.
    iface->Methods["Len"] = Func("func() int", {}, {intT});
    // Neither namer reads Underlying: an unnamed alias stays unnameable even with a usable type
    // behind it.
    alias->Underlying = intT;
  }
};

TEST(NamerNameStrategy, WorkedExamples) {
  Examples g;
  NameStrategy s = Strategy(1);
  // One strategy serves all rows, so later rows may reuse parts cached by earlier ones. For
  // podPtrs the walk goes down to "api_Pod", then builds "Pointer_api_Pod" and
  // "Slice_Pointer_api_Pod" on the way back. "Returns" is written even for a function without
  // results.
  const std::pair<Type*, std::string> cases[] = {
      {g.pod, "api_Pod"},
      {g.podPtrs, "Slice_Pointer_api_Pod"},
      {g.mapStringInt, "Map_string_To_int"},
      {g.func2, "Func_int_string_Returns_bool"},
      {g.func3, "Func_int_string_Returns_bool_int"},
      {g.func0, "Func_Returns"},
      {g.structAB, "Struct_int_string"},
      {g.emptyStruct, "Struct"},
      {g.chanInt, "Chan_int"},
      {g.arrayInt, "unnameable_Array"},
      {g.alias, "unnameable_Alias"},
      {g.iface, "Interface_func() int"},
      {g.emptyIface, "Interface"},
      {g.namedArray, "b_Arr"},  // a named type's kind plays no part
      {g.unfilled, "b_Later"},
      {g.Named("my-org/x.y", "T"), "xy_T"},
      {g.Named("a/", "T"), "_T"},
      {g.Named("/a//b", "T"), "b_T"},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(s.Name(t), want) << t->String();
}

TEST(NamerNameStrategy, PackageWords) {
  Graph g;
  struct Case {
    std::string pkg;
    int prepend;
    std::map<std::string, bool, std::less<>> ignore;
    std::string want;
  };
  // Words are taken from the end of the path, and an ignored element does not use up the count.
  // "a//b" with 2 yields "b", then the empty element, which reversed give "_b_T". A negative count
  // is raised to 0, a count beyond the path stops at its first element, and an IgnoreWords entry
  // set to false ignores nothing.
  const Case cases[] = {
      {"my-org/x.y", 2, {}, "my_org_xy_T"},
      {"a/b", 0, {}, "T"},
      {"a/b", -3, {}, "T"},
      {"a/b", 9, {}, "a_b_T"},
      {"a/", 1, {}, "_T"},
      {"a//b", 2, {}, "_b_T"},
      {"x/pkg/api", 5, {{"pkg", true}}, "x_api_T"},
      {"x/pkg/api", 5, {{"pkg", false}}, "x_pkg_api_T"},
      {"q/x.y/z", 5, {{"x.y", true}}, "q_z_T"},   // tested before sanitizing
      {"q/x.y/z", 5, {{"xy", true}}, "q_xy_z_T"},
  };
  for (const auto& c : cases) {
    // The cache is keyed on the type pointer and not on the settings, so a shared strategy could
    // return a name made under another count or ignore list.
    NameStrategy s = Strategy(c.prepend);
    s.IgnoreWords = c.ignore;
    EXPECT_EQ(s.Name(g.Named(c.pkg, "T")), c.want) << c.pkg << " " << c.prepend;
  }
}

TEST(NamerNameStrategy, FilterDirs) {
  using Words = std::vector<std::string>;
  NameStrategy s;
  s.IgnoreWords = {{"pkg", true}, {"keep", false}, {"x.y", true}};
  // An empty path still holds one empty element, and each slash adds another, so "/" gives two.
  // Ignored words are matched on the raw element: "x.y" is dropped, while "xy" is kept although
  // "x.y" would sanitize to the same text.
  const std::pair<std::string, Words> cases[] = {
      {"", {""}},
      {"/", {"", ""}},
      {"a/", {"a", ""}},
      {"/a//b", {"", "a", "", "b"}},
      {"my-org/v1.2/api", {"my_org", "v12", "api"}},
      {"pkg/a/pkg/keep", {"a", "keep"}},
      {"pkg", {}},
      {"q/x.y/xy", {"q", "xy"}},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(s.filterDirs(path), want) << path;
}

TEST(NamerNameStrategy, PrefixAndSuffix) {
  Examples g;
  NameStrategy s;
  s.Join = PlainJoin;
  s.Prefix = "Deep";
  s.Suffix = "Copy";
  EXPECT_EQ(s.Name(g.intT), "DeepintCopy");
  // The element is named "DeepintCopy", stripped back to "int", then joined once more; without the
  // strip the affixes would pile up at every level.
  EXPECT_EQ(s.Name(g.ints), "DeepSliceintCopy");  // nested name stripped first

  // Stripping ignores case; a name carrying neither is kept whole.
  Type* strings = g.Unnamed("[]string", types::Slice, g.stringT);
  Type* bools = g.Unnamed("[]bool", types::Slice, g.boolT);
  Type* chans = g.Unnamed("[]chan int", types::Slice, g.chanInt);
  // Names planted in the cache stand in for computed ones. This must happen before the slices are
  // named, since a slice's own name is cached the first time it is asked for.
  s.Names[g.stringT] = "deepstringcopy";
  s.Names[g.boolT] = "bool";
  s.Names[g.chanInt] = "DeepCopy";  // nothing between prefix and suffix
  EXPECT_EQ(s.Name(strings), "DeepSlicestringCopy");
  EXPECT_EQ(s.Name(bools), "DeepSliceboolCopy");
  EXPECT_EQ(s.Name(chans), "DeepSliceCopy");

  s.Prefix = "ab";
  s.Suffix = "bc";
  // In "abc" the prefix ends at 2 but the suffix starts at 1, so the two overlap and the result is
  // empty; in "abbc" both fall at 2, with the same outcome.
  const std::pair<std::string, std::string> strip[] = {
      {"abXbc", "X"}, {"ABxBC", "x"}, {"abc", ""}, {"abbc", ""}, {"b", "b"},
      {"", ""},       {"xab", "xab"}, {"bcx", "bcx"}, {"ab", ""}, {"bc", ""},
  };
  for (const auto& [in, want] : strip) EXPECT_EQ(s.removePrefixAndSuffix(in), want) << in;
}

TEST(NamerNameStrategy, CachesByIdentity) {
  Graph g;
  int joins = 0;
  NameStrategy s;
  s.Join = [&](std::string_view p, const std::vector<std::string>& parts, std::string_view x) {
    // Naming a packaged type calls Join once, so the counter tells a computed name from a cached
    // one.
    ++joins;
    return UnderscoreJoin(p, parts, x);
  };
  Type* t = g.Named("a/b", "T");
  EXPECT_EQ(s.Name(t), "T");
  // A rename after the first call goes unnoticed, because the cache looks at the pointer and not
  // at the contents.
  t->Name.Name = "Changed";
  EXPECT_EQ(s.Name(t), "T");
  EXPECT_EQ(joins, 1);
  // A second object with an equal name is computed on its own.
  Type* twin = g.u.Package("other")->Type("T");
  // Now two distinct objects carry the same package and name, and the cache must keep them apart.
  twin->Name = types::Name{"a/b", "Changed", ""};
  EXPECT_EQ(s.Name(twin), "Changed");
  EXPECT_EQ(joins, 2);
}

TEST(NamerNames, Table) {
  // Enough entries to grow the table many times; references handed out
  // before a growth stay valid, and a copy is independent of its source.
  Graph g;
  std::vector<Type*> types;
  for (int i = 0; i < 20000; ++i) {
    // The running number makes every name different, so each type is a separate key.
    types.push_back(g.Named("p" + std::to_string(i % 7), std::to_string(i)));
  }
  Names names;
  std::vector<std::string*> slots;
  for (Type* t : types) {
    auto [slot, fresh] = names.Slot(t);
    EXPECT_TRUE(fresh);
    *slot = t->Name.Name;
    slots.push_back(slot);
  }
  EXPECT_FALSE(names.Slot(types[5]).second);
  EXPECT_EQ(names.Find(g.Named("q", "absent")), nullptr);
  // Looking up null makes no entry. The next line makes one, held outside the table, which is why
  // size() then counts one more than the types.
  EXPECT_EQ(names.Find(nullptr), nullptr);
  names[nullptr] = "null";
  EXPECT_EQ(names.size(), types.size() + 1);
  // Taken before the change to the first entry, so the copy must still hold the old text there.
  Names copy = names;
  names[types[0]] = "changed";
  for (size_t i = 0; i < types.size(); ++i) {
    // Holds for the first type too: assigning through operator[] changes the text in place, not
    // its address.
    ASSERT_EQ(names.Find(types[i]), slots[i]);
    ASSERT_EQ(*copy.Find(types[i]), types[i]->Name.Name);
  }
  EXPECT_EQ(*slots[0], "changed");
  EXPECT_EQ(*copy.Find(nullptr), "null");
  Names moved = std::move(names);
  EXPECT_EQ(moved.Find(types[7]), slots[7]);  // a move keeps the names in place
}

TEST(NamerRawNamer, WorkedExamples) {
  Examples g;
  // With an empty package of its own, the namer qualifies every named type. Lacking a tracker, it
  // uses the last path element after dropping trailing slashes, so "a/b/" gives "b".
  auto raw = NewRawNamer("", nullptr);
  const std::pair<Type*, std::string> cases[] = {
      {g.pod, "api.Pod"},
      {g.podPtrs, "[]*api.Pod"},
      {g.mapStringInts, "map[string][]int"},
      {g.func0, "func()"},
      {g.func1, "func(int) bool"},
      {g.Func("func(int)", {g.intT}, {}), "func(int)"},
      {g.func3, "func(int,string) (bool,int)"},
      {g.structAB, "struct{A int; B string}"},
      {g.emptyStruct, "struct{}"},
      {g.chanInt, "chan int"},
      {g.arrayInt, "unnameable_Array"},
      {g.alias, "unnameable_Alias"},
      {g.iface, "interface{func() int}"},
      {g.emptyIface, "interface{}"},
      {g.namedArray, "b.Arr"},
      {g.Named("a/b/", "T"), "b.T"},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(raw->Name(t), want) << t->String();
  EXPECT_EQ(NewRawNamer("repo/core/api", nullptr)->Name(g.podPtrs), "[]*Pod");
}

// Counts AddType calls and names each path by its text with "/" dropped.
class CountingTracker : public DefaultImportTracker {
 public:
  CountingTracker() {
    // Both packages used below end in "api"; keeping the whole path gives them different local
    // names.
    LocalName = [](const types::Name& n) {
      std::string s;
      for (char c : n.Package) {
        if (c != '/') s += c;
      }
      return s;
    };
  }
  void AddType(const Type* t) override {
    ++added[t];
    order.push_back(t->Name.Package);
    // Without the call to the base nothing would be registered, and LocalNameOf would have no name
    // to give.
    DefaultImportTracker::AddType(t);
  }
  std::map<const Type*, int> added;
  std::vector<std::string> order;  // the package of each AddType, in call order
};

TEST(NamerRawNamer, QualifiesThroughTheTracker) {
  Examples g;
  auto tracker = std::make_shared<CountingTracker>();
  auto raw = NewRawNamer("repo/core/api", tracker);
  Type* status = g.Named("repo/apps/api", "Status");
  Type* statusMap = g.Unnamed("map[repo/apps/api.Status]*repo/core/api.Pod", types::Map,
                              g.podPtr, status);
  EXPECT_EQ(raw->Name(statusMap), "map[repoappsapi.Status]*Pod");
  EXPECT_EQ(raw->Name(g.pod), "Pod");
  EXPECT_EQ(raw->Name(status), "repoappsapi.Status");
  EXPECT_EQ(raw->Name(statusMap), "map[repoappsapi.Status]*Pod");
  // Four calls to Name, yet one AddType for each named type: the tracker is told on a cache miss,
  // and later calls are answered from the cache.
  EXPECT_EQ(tracker->added, (std::map<const Type*, int>{{g.pod, 1}, {status, 1}}));
  // The tracker is told of a type before its package is compared with the namer's own, so even an
  // unqualified name registers its package.
  EXPECT_EQ(tracker->LocalNameOf("repo/core/api"), "repocoreapi");  // its own package too
}

TEST(NamerRawNamer, MeetsPackagesInWritingOrder) {
  // The tracker hands out local names first come, first served, so the
  // parts of a type must be named in the order the text reads.
  Graph g;
  Type* a = g.Named("p/a", "A");
  Type* b = g.Named("p/b", "B");
  Type* c = g.Named("p/c", "C");
  struct Case {
    Type* t;
    std::string text, met;  // met: the packages in the order first met
  };
  // The first row passes B as element and A as key; a namer that visited the element first would
  // meet "ba". In the function "func(A,B) (C,A)" the second A comes from the cache, so it is met
  // once.
  const Case cases[] = {
      {g.Unnamed("map[A]B", types::Map, b, a), "map[a.A]b.B", "ab"},
      {g.Unnamed("map[B]A", types::Map, a, b), "map[b.B]a.A", "ba"},
      {g.Func("func(A,B) (C,A)", {a, b}, {c, a}), "func(a.A,b.B) (c.C,a.A)", "abc"},
      {g.Func("func(C) B", {c}, {b}), "func(c.C) b.B", "cb"},
      {g.Struct("struct{X B; Y C; Z A}", {{"X", b}, {"Y", c}, {"Z", a}}),
       "struct{X b.B; Y c.C; Z a.A}", "bca"},
  };
  for (const auto& cs : cases) {
    // A namer kept from the previous row would have A, B and C cached and would report no packages
    // at all.
    auto tracker = std::make_shared<CountingTracker>();
    tracker->LocalName = [](const types::Name& n) { return n.Package.substr(2); };
    auto raw = NewRawNamer("", tracker);
    EXPECT_EQ(raw->Name(cs.t), cs.text);
    std::string met;
    for (const auto& p : tracker->order) met += p.substr(2);
    EXPECT_EQ(met, cs.met) << cs.text;
  }
}

TEST(NamerNameSystems, SurviveBrokenGraphs) {
  // Missing parts, unnamed types nested in themselves (only type errors make
  // them) and very deep nesting end with "unnameable_" parts, not a crash.
  Graph g;
  Type* nullMap = g.Unnamed("map[?]?", types::Map);
  Type* nullSlice = g.Unnamed("[]?", types::Slice);
  Type* nullFunc = g.Unnamed("func?", types::Func);
  Type* nullMember = g.Struct("struct{A ?}", {{"A", nullptr}});
  Type* nullMethod = g.Unnamed("interface{M}", types::Interface);
  nullMethod->Methods["M"] = nullptr;
  Type* self = g.Unnamed("[]self", types::Slice);
  // While the slice is being named it is marked open, so meeting it again as its own element
  // yields "unnameable_Slice" and ends the descent.
  self->Elem = self;
  Type* ping = g.Unnamed("*ping", types::Pointer);
  Type* pong = g.Struct("struct{P *ping}", {{"P", ping}});
  ping->Elem = pong;
  Type* deep = g.Builtin("int");
  // Cutting the previous label to 8 bytes keeps each label short; carried over whole, the labels
  // would grow with every one of the 20000 levels.
  for (int i = 0; i < 20000; ++i) deep = g.Unnamed("[]" + deep->Name.Name.substr(0, 8) +
                                                       std::to_string(i), types::Slice, deep);
  struct Case {
    Type* t;
    std::string strategy, raw;
  };
  const Case cases[] = {
      {nullptr, "unnameable_", "unnameable_"},
      {nullMap, "Map_unnameable__To_unnameable_", "map[unnameable_]unnameable_"},
      {nullSlice, "Slice_unnameable_", "[]unnameable_"},
      {nullFunc, "Func_Returns", "func()"},
      {nullMember, "Struct_unnameable_", "struct{A unnameable_}"},
      {nullMethod, "Interface_", "interface{}"},
      {self, "Slice_unnameable_Slice", "[]unnameable_Slice"},
      {ping, "Pointer_Struct_unnameable_Pointer", "*struct{P unnameable_Pointer}"},
  };
  for (const auto& c : cases) {
    // Naming ping also caches pong as "Struct_unnameable_Pointer", a text that depends on where
    // the walk began. Fresh namers keep such entries out of other rows.
    NameStrategy s = Strategy(1);
    auto raw = NewRawNamer("", nullptr);
    EXPECT_EQ(s.Name(c.t), c.strategy);
    EXPECT_EQ(raw->Name(c.t), c.raw);
  }
  NameStrategy s = Strategy(1);
  auto raw = NewRawNamer("", nullptr);
  std::string deepName = raw->Name(deep);
  EXPECT_EQ(deepName.substr(deepName.size() - 20), "[][]unnameable_Slice");
  // Depths 0 to 1000 each write "[]", which is 1001 times 2 bytes, and the type at depth 1001
  // becomes the 16 bytes of "unnameable_Slice": 2018 in total.
  EXPECT_EQ(deepName.size(), size_t(2 * (kMaxNameDepth + 1)) + 16);
  EXPECT_EQ(s.Name(deep).substr(0, 12), "Slice_Slice_");
}

TEST(NamerIsPrivateGoName, Table) {
  // Only the first byte decides. The two accented letters, lower and upper case, start with the
  // same byte 0xc3, so both count as exported. The "t" after each hex escape also ends it, not
  // being a hex digit.
  const std::pair<std::string, bool> cases[] = {
      {"", true},  {"foo", true},  {"_x", true},  {"1x", true},     {"[]int", true},
      {"*T", true}, {"Foo", false}, {"Z", false}, {"\xc3\xa9t\xc3\xa9", false},
      {"\xc3\x89t\xc3\xa9", false},  {"\x80", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(IsPrivateGoName(name), want) << name;
}


// A fork names as its origin does, with a cache of its own; a namer with
// shared state (a raw namer's tracker) or a subclass gives none.
TEST(NamerFork, SameNamesOwnState) {
  testing::Graph g;
  types::Type* t = g.Named("example.com/a/b", "T");
  types::Type* str = g.Builtin("string");
  types::Type* m = g.Unnamed("map[string]*example.com/a/b.T", types::Map,
                             g.Unnamed("*example.com/a/b.T", types::Pointer, t), str);
  // Each setting leaves a mark, so a fork that lost one would differ: t becomes
  // "Pre_examplecom_b_T", with "a" ignored, the dot removed and two package words kept.
  auto s = std::make_shared<NameStrategy>();
  s->Prefix = "Pre";
  s->PrependPackageNames = 2;
  s->IgnoreWords["a"] = true;
  s->Join = [](std::string_view pre, const std::vector<std::string>& parts, std::string_view) {
    std::string out(pre);
    for (const auto& p : parts) out += "_" + p;
    return out;
  };
  std::vector<std::shared_ptr<Namer>> origins = {s, NewRawNamer("example.com/a/b", nullptr)};
  for (const auto& origin : origins) {
    std::shared_ptr<Namer> fork = origin->Fork();
    // Must stop the test on null, since the loop below calls through the fork.
    ASSERT_TRUE(fork);
    for (const types::Type* x : {t, m, str}) EXPECT_EQ(fork->Name(x), origin->Name(x));
  }
  // The four entries are t, the pointer to it, the map and the string; the pointer was cached
  // while the map was being named.
  EXPECT_EQ(s->Names.size(), 4u);  // the fork filled its own cache
  EXPECT_EQ(std::static_pointer_cast<NameStrategy>(s->Fork())->Names.size(), 0u);
  EXPECT_FALSE(NewRawNamer("p", std::make_shared<DefaultImportTracker>())->Fork());
  // Sub changes nothing, but its dynamic type is not NameStrategy itself, and that alone makes
  // Fork return null.
  struct Sub : NameStrategy {};
  EXPECT_FALSE(Sub().Fork());
}

}  // namespace
}  // namespace namer
