/*
 * Checks tag extraction by comparing whole maps, so a stray key or a lost duplicate fails as
 * surely as a wrong value. One test varies the lines under the marker "+", the other varies the
 * marker over fixed lines.
 */
#include "types/comments.h"

#include <gtest/gtest.h>

namespace types {
namespace {

using Tags = std::map<std::string, std::vector<std::string>>;

TEST(TypesCommentTags, Lines) {
  struct Case {
    std::vector<std::string> lines;
    Tags want;
  };
  const Case cases[] = {
      {{"+a=b"}, {{"a", {"b"}}}},
      {{"   +a=b   "}, {{"a", {"b"}}}},
      {{"\t+a=b"}, {}},                      // a tab is not trimmed
      {{"+a=b\t"}, {{"a", {"b\t"}}}},
      {{"+a = b"}, {{"a ", {" b"}}}},
      {{"+a=b=c"}, {{"a", {"b=c"}}}},
      {{"+a"}, {{"a", {""}}}},
      {{"+a="}, {{"a", {""}}}},
      {{"+"}, {{"", {""}}}},
      {{"+=v"}, {{"", {"v"}}}},
      {{"+a=1", "x", "+a=2"}, {{"a", {"1", "2"}}}},
      {{"+a=1", "+a=1"}, {{"a", {"1", "1"}}}},
      {{"+A=1", "+a=1"}, {{"A", {"1"}}, {"a", {"1"}}}},
      {{}, {}},
      {{"", "   ", "a+b=c", "- +x"}, {}},
      {{"+cvn:twinforge=true", "+cvn:twinforge:interfaces=a/b.I"},
       {{"cvn:twinforge", {"true"}}, {"cvn:twinforge:interfaces", {"a/b.I"}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractCommentTags("+", c.lines), c.want)
        << ::testing::PrintToString(c.lines);
  }
}

TEST(TypesCommentTags, Markers) {
  const std::vector<std::string> lines = {"", "  ", "x=1", "+y", "++z=2", "+"};
  // An empty marker matches every line that is not blank, so "+y" keeps its plus in the key.
  EXPECT_EQ(ExtractCommentTags("", lines),
            (Tags{{"x", {"1"}}, {"+y", {""}}, {"++z", {"2"}}, {"+", {""}}}));
  // "++z=2" loses both pluses and yields z with 2; "+y" and the lone "+" do not match.
  EXPECT_EQ(ExtractCommentTags("++", lines), (Tags{{"z", {"2"}}}));
  EXPECT_EQ(ExtractCommentTags("+++", lines), Tags{});
}

}  // namespace
}  // namespace types
