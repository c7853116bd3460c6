#include "namer/order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "namer/testing_test.h"

namespace namer {
namespace {

std::vector<std::string> Names(const std::vector<types::Type*>& list) {
  std::vector<std::string> out;
  auto raw = NewRawNamer("", nullptr);
  for (const auto* t : list) out.push_back(raw->Name(t));
  return out;
}

TEST(NamerOrderer, OrderUniverse) {
  Orderer empty(NewRawNamer("", nullptr));
  EXPECT_TRUE(empty.OrderUniverse(types::Universe()).empty());

  testing::Graph g;
  g.Named("b/x", "T");
  g.Named("a/z", "T");
  g.Named("a/z", "B");
  g.u.Function({"a/z", "A", ""});
  g.u.Variable({"a/z", "C", ""});
  g.u.Function({"a/z", "T", ""});  // a function and a type of one name
  g.Builtin("byte");
  g.Builtin("uint8");  // the same object under a second name
  g.Builtin("int");
  g.u.Package("empty/pkg");
  Orderer byFullName(NewRawNamer("", nullptr));
  auto order = byFullName.OrderUniverse(g.u);
  EXPECT_EQ(Names(order), (std::vector<std::string>{"byte", "byte", "int", "x.T", "z.A",
                                                     "z.B", "z.C", "z.T", "z.T"}));
  EXPECT_EQ(order[0], order[1]);
  EXPECT_NE(order[7], order[8]);
  EXPECT_EQ(order[7]->Name, order[8]->Name);

  std::vector<types::Type*> some = {order[4], order[2], order[3]};
  byFullName.OrderTypes(some);
  EXPECT_EQ(Names(some), (std::vector<std::string>{"int", "x.T", "z.A"}));
  EXPECT_EQ(byFullName.Name(order[3]), "x.T");
}

TEST(NamerOrderer, ComparesBytes) {
  testing::Graph g;
  for (const char* n : {"b", "B", "_", "\xc3\xa9", "a", "A", "1"}) g.Named("p", n);
  auto order = Orderer(NewRawNamer("", nullptr)).OrderUniverse(g.u);
  EXPECT_EQ(Names(order), (std::vector<std::string>{"p.1", "p.A", "p.B", "p._", "p.a", "p.b",
                                                     "p.\xc3\xa9"}));
}

// Names alike in their first eight bytes, a name that is another's start,
// bytes above 0x7f and a NUL all sort as the bytes do, through the plain
// name strategy (whose names are borrowed) and through a raw namer.
TEST(NamerOrderer, SortsLongAndLookalikeNames) {
  const std::vector<std::string> names = {
      "abcdefgh1", "abcdefgh",  "abcdefg", "abcdefgh0", "abcdefgz", "\xff",
      "\x7f\x01", "a",        "ab\xc3\xa9", "abcdefghabcdefgh2", "abcdefghabcdefgh1",
      std::string("abc\0d", 5), std::string("abc\0", 4), "abc"};
  testing::Graph g;
  for (const auto& n : names) g.Named("p", n);
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end());
  auto strategy = std::make_shared<NameStrategy>();
  std::vector<std::string> got;
  for (const auto* t : Orderer(strategy).OrderUniverse(g.u)) got.push_back(strategy->Name(t));
  EXPECT_EQ(got, want);
  std::vector<std::string> raw = Names(Orderer(NewRawNamer("", nullptr)).OrderUniverse(g.u));
  for (auto& n : want) n = "p." + n;
  EXPECT_EQ(raw, want);
}


// A list long enough to be named and sorted in shares on workers comes out
// as a stable sort of its names: names alike far into their bytes, equal
// names (a function and a type of one name) and an object under two names.
TEST(NamerOrderer, LongListSortsAsStableSortOfNames) {
  testing::Graph g;
  for (int i = 0; i < 12000; i++) {
    std::string pkg = "example.com/a/b/pkg" + std::to_string(i % 37);
    std::string name = "TypeWithALongCommonStart" + std::to_string((i * 7919) % 5003);
    g.Named(pkg, name);
    if (i % 11 == 0) g.u.Function({pkg, name, ""});
  }
  g.Builtin("byte");
  g.Builtin("uint8");
  auto strategy = std::make_shared<NameStrategy>();
  strategy->PrependPackageNames = 1;
  std::vector<types::Type*> list;
  for (const auto& [path, p] : g.u.Packages()) {
    for (const auto& [name, t] : p->Types) list.push_back(t);
    for (const auto& [name, t] : p->Functions) list.push_back(t);
    for (const auto& [name, t] : p->Variables) list.push_back(t);
  }
  auto reference = std::make_shared<NameStrategy>(*strategy);
  std::vector<types::Type*> want = list;
  std::stable_sort(want.begin(), want.end(), [&](const types::Type* a, const types::Type* b) {
    return reference->Name(a) < reference->Name(b);
  });
  ASSERT_GT(list.size(), 10000u);
  EXPECT_EQ(Orderer(strategy).OrderUniverse(g.u), want);
  std::vector<types::Type*> again = list;
  std::reverse(again.begin(), again.end());
  std::vector<types::Type*> wantReversed = again;
  std::stable_sort(wantReversed.begin(), wantReversed.end(),
                   [&](const types::Type* a, const types::Type* b) {
                     return reference->Name(a) < reference->Name(b);
                   });
  Orderer(strategy).OrderTypes(again);
  EXPECT_EQ(again, wantReversed);
}

// Maps long enough to be walked in parts (cut where the first byte of
// their names changes) give the list a walk in turn gives: a package of
// unnamed types of many shapes, one object under two names, and a long
// package of named types.
TEST(NamerOrderer, LongMapsWalkedInPartsKeepTheirOrder) {
  testing::Graph g;
  g.Builtin("byte");
  g.Builtin("uint8");
  const char* shapes[] = {"*", "[]", "map[string]", "chan ", "func() ", "[4]", "\x01", "\xfe"};
  for (int i = 0; i < 20000; i++) {
    std::string elem = "example.com/p" + std::to_string(i % 97) + ".T" + std::to_string(i);
    g.u.Type({"", shapes[i % 8] + elem, ""});
    if (i < 9000) g.Named("example.com/long", "T" + std::to_string((i * 7919) % 9000));
  }
  std::vector<types::Type*> list;
  for (const auto& [path, p] : g.u.Packages()) {
    for (const auto& [name, t] : p->Types) list.push_back(t);
    for (const auto& [name, t] : p->Functions) list.push_back(t);
    for (const auto& [name, t] : p->Variables) list.push_back(t);
  }
  ASSERT_GT(g.u.Package("")->Types.size(), 20000u);
  for (auto inner : {std::shared_ptr<Namer>(std::make_shared<NameStrategy>()),
                     std::shared_ptr<Namer>(NewRawNamer("", nullptr))}) {
    std::vector<types::Type*> want = list;
    std::stable_sort(want.begin(), want.end(), [&](const types::Type* a, const types::Type* b) {
      return inner->Name(a) < inner->Name(b);
    });
    EXPECT_TRUE(Orderer(inner).OrderUniverse(g.u) == want);
  }
}

}  // namespace
}  // namespace namer
