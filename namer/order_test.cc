#include "namer/order.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace namer
