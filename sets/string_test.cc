/*
 * Checks the set through its public interface: building and listing, the null handle, the algebra,
 * and the variadic queries with PopAny. Expected members are compared through List where several
 * are involved, because the hash map's iteration order is unspecified.
 */
#include "sets/string.h"

#include <gtest/gtest.h>

namespace {

using sets::NewString;
using List = std::vector<std::string>;

TEST(StringSet, MakeInsertDeleteList) {
  EXPECT_EQ(NewString().Len(), 0u);
  EXPECT_TRUE(NewString().List().empty());
  sets::String s = NewString("x", "y", "x");
  EXPECT_EQ(s.Len(), 2u);
  sets::String alias = s;  // a handle: changes through one copy show in all
  alias.Insert("b", List{"ab", "abc"}, "B", "A", "a").Delete("y", "absent");
  // Byte order puts upper case before lower case and a prefix before the longer string, so "ab"
  // precedes "abc". The "y" deleted through alias is gone from s too.
  EXPECT_EQ(s.List(), (List{"A", "B", "a", "ab", "abc", "b", "x"}));
  EXPECT_EQ(NewString(List{"p", "q", "p"}).Len(), 2u);
  List unsorted = s.UnsortedList();
  std::sort(unsorted.begin(), unsorted.end());
  EXPECT_EQ(unsorted, s.List());
}

TEST(StringSet, NullHandleReadsEmpty) {
  sets::String null;
  EXPECT_EQ(null.Len(), 0u);
  EXPECT_FALSE(null.Has(""));
  EXPECT_TRUE(null.List().empty());
  EXPECT_EQ(null.PopAny(), std::make_pair(std::string(), false));
  null.Delete("a");
  // A handle without storage equals one with empty storage, since both lengths are 0.
  EXPECT_TRUE(null.Equal(NewString()));
  EXPECT_TRUE(NewString("a").IsSuperset(null));
  EXPECT_EQ(null.Union(NewString("a")).List(), List{"a"});
  EXPECT_EQ(null.Intersection(NewString("a")).Len(), 0u);
  null.Insert("z");  // makes its storage instead of failing
  EXPECT_TRUE(null.Has("z"));
}

TEST(StringSet, Algebra) {
  sets::String one = NewString("b");
  sets::String three = NewString("a", "b", "c");
  EXPECT_EQ(one.Intersection(three).List(), List{"b"});
  // With 3 members against 1 the operands are swapped inside, so both calls walk the one-member
  // set from opposite branches.
  EXPECT_EQ(three.Intersection(one).List(), List{"b"});
  EXPECT_EQ(three.Difference(one).List(), (List{"a", "c"}));
  EXPECT_TRUE(one.Difference(three).List().empty());
  EXPECT_EQ(one.Union(NewString("d")).List(), (List{"b", "d"}));
  EXPECT_EQ(one.List(), List{"b"});  // operands unchanged
  EXPECT_TRUE(three.IsSuperset(one));
  EXPECT_FALSE(one.IsSuperset(three));
  EXPECT_TRUE(one.IsSuperset(NewString()));
  EXPECT_TRUE(NewString().Equal(NewString()));
  EXPECT_FALSE(NewString("a").Equal(NewString("a", "b")));
  EXPECT_FALSE(NewString("a", "b").Equal(NewString("a")));
  // The lengths match here, so the result rests on the lookup of "c".
  EXPECT_FALSE(NewString("a", "b").Equal(NewString("a", "c")));
}

TEST(StringSet, HasAllHasAnyPopAny) {
  sets::String s = NewString("a", "b");
  sets::String empty = NewString();
  // With no arguments, a fold over && is true and one over || is false, whatever the set holds.
  EXPECT_TRUE(s.HasAll());
  EXPECT_TRUE(empty.HasAll());
  EXPECT_FALSE(s.HasAny());
  EXPECT_FALSE(empty.HasAny());
  EXPECT_TRUE(s.HasAll("a", "b"));
  EXPECT_FALSE(s.HasAll("a", "z"));
  EXPECT_TRUE(s.HasAny("z", "b"));
  EXPECT_FALSE(s.HasAny("y", "z"));
  sets::String single = NewString("only");
  EXPECT_EQ(single.PopAny(), std::make_pair(std::string("only"), true));
  EXPECT_EQ(single.Len(), 0u);
  // The storage still exists but is empty, a different path from the null handle's.
  EXPECT_EQ(single.PopAny(), std::make_pair(std::string(), false));
}

}  // namespace
