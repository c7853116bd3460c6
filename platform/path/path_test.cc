/*
 * Pins down the path functions with tables of input and expected output, printing the input when a
 * row fails.
 */
#include "platform/path/path.h"

#include <gtest/gtest.h>

namespace {

TEST(Path, Clean) {
  const char* cases[][2] = {
      {"", "."},          {"/", "/"},         {"//a//b/", "/a/b"}, {"a/./b", "a/b"},
      {"a/../b", "b"},    {"a/..", "."},      {"/..", "/"},        {"/../a/..", "/"},
      {"../../a", "../../a"}, {"a/../../b", "../b"}, {"./", "."},  {"..", ".."},
      {"a/b/../../..", ".."}, {"...", "..."}, {"a/.b/..c", "a/.b/..c"},
  };
  for (auto& c : cases) EXPECT_EQ(path::Clean(c[0]), c[1]) << c[0];
}

TEST(Path, JoinBaseDirExt) {
  EXPECT_EQ(path::Join("a", "b"), "a/b");
  EXPECT_EQ(path::Join("", ""), "");
  // Empty elements are skipped, so Clean gets "a/../b" and cancels the "a".
  EXPECT_EQ(path::Join({"", "a", "", "../b"}), "b");
  EXPECT_EQ(path::Join("/", "x"), "/x");
  const char* base[][2] = {{"", "."}, {"/", "/"}, {"//", "/"}, {"a/b/", "b"}, {"a", "a"}};
  for (auto& c : base) EXPECT_EQ(path::Base(c[0]), c[1]) << c[0];
  // In "a/b/" the final slash ends the directory part, so Dir drops no element, while Base of the
  // same path gives "b".
  const char* dir[][2] = {{"", "."}, {"/", "/"}, {"a", "."}, {"a/b/", "a/b"}, {"/a", "/"},
                          {"a//b", "a"}};
  for (auto& c : dir) EXPECT_EQ(path::Dir(c[0]), c[1]) << c[0];
  EXPECT_EQ(path::Ext("a/b.tar.gz"), ".gz");
  // This dot belongs to the directory; Ext stops at the slash before reaching it.
  EXPECT_EQ(path::Ext("a.b/c"), "");
  EXPECT_TRUE(path::IsAbs("/x"));
  EXPECT_FALSE(path::IsAbs("x"));
}

}  // namespace
