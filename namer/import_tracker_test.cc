/*
 * Tests the tracker by adding small made-up types and reading back names, paths and import lines.
 * Most tests share a tracker whose naming rule and line format make the results easy to predict;
 * the last one leaves all functions unset.
 */
#include "namer/import_tracker.h"

#include <gtest/gtest.h>

#include "namer/testing_test.h"

namespace namer {
namespace {

// The local name is "n", the length of the package and its first letter, so "b/x" becomes n3b. The
// counter behind asked is used at each naming and must outlive the tracker.
DefaultImportTracker Tracker(int* asked = nullptr) {
  DefaultImportTracker t;
  t.LocalName = [asked](const types::Name& n) {
    if (asked) ++*asked;
    return "n" + std::to_string(n.Package.size()) + n.Package.substr(0, 1);
  };
  t.PrintImport = [](std::string_view path, std::string_view name) {
    return std::string(name) + " <" + std::string(path) + ">";
  };
  return t;
}

TEST(NamerDefaultImportTracker, AddType) {
  testing::Graph g;
  int asked = 0;
  DefaultImportTracker t = Tracker(&asked);
  EXPECT_TRUE(t.ImportLines().empty());
  t.AddTypes({g.Builtin("int"), g.Unnamed("[]int", types::Slice, g.Builtin("int")), nullptr});
  EXPECT_TRUE(t.ImportLines().empty());
  EXPECT_EQ(asked, 0);

  t.AddTypes({g.Named("b/x", "T"), g.Named("b/x", "U"), g.Named("a/z", "T"),
              g.Named("B/y", "T")});
  // Four types but three packages: b/x is named once.
  EXPECT_EQ(asked, 3);
  // Byte order puts the capital B before a, whatever the order of adding.
  EXPECT_EQ(t.ImportLines(), (std::vector<std::string>{"n3B <B/y>", "n3a <a/z>", "n3b <b/x>"}));
  EXPECT_EQ(t.LocalNameOf("b/x"), "n3b");
  EXPECT_EQ(t.LocalNameOf("c/d"), "");
  EXPECT_EQ(t.PathOf("n3a"), "a/z");
  EXPECT_EQ(t.PathOf("nope"), std::nullopt);

  // The on-disk path is preferred when set.
  types::Type* vendored = g.Named("v/q", "T");
  // The name still comes from Package, hence n3v, while Path becomes the key; v/q itself is
  // therefore not tracked.
  vendored->Name.Path = "x/vendor/v/q";
  t.AddType(vendored);
  EXPECT_EQ(t.LocalNameOf("x/vendor/v/q"), "n3v");
  EXPECT_EQ(t.LocalNameOf("v/q"), "");
  EXPECT_EQ(t.PathOf("n3v"), "x/vendor/v/q");
}

TEST(NamerDefaultImportTracker, LocalAndInvalidTypes) {
  testing::Graph g;
  DefaultImportTracker t = Tracker();
  t.local.Package = "p/q";
  t.IsInvalidType = [](const types::Type* x) {
    return x->Kind == types::Struct || x->Kind == types::Builtin;
  };
  // A pointer passes IsInvalidType, so only the comparison with local keeps it out.
  t.AddType(g.Named("p/q", "Own", types::Pointer));  // the local package
  t.AddType(g.Named("r/s", "Bad"));                   // invalid: reserved, no line
  t.AddType(g.Builtin("int"));                        // invalid builtin: nothing
  t.AddType(g.Named("r/s", "Ok", types::Pointer));    // valid type, same package
  // The valid type took the name n3r, which leaves the reserved name r/s untouched.
  EXPECT_EQ(t.PathOf("r/s"), "");
  // A builtin reserves nothing, unlike the other invalid types.
  EXPECT_EQ(t.PathOf("int"), std::nullopt);
  EXPECT_EQ(t.PathOf(""), std::nullopt);
  EXPECT_EQ(t.LocalNameOf("p/q"), "");
  EXPECT_EQ(t.ImportLines(), (std::vector<std::string>{"n3r <r/s>"}));
}

// A reservation shows up in PathOf alone, and a later valid type of the same package does not lift
// it.
TEST(NamerDefaultImportTracker, InvalidTypeReservesItsPath) {
  testing::Graph g;
  DefaultImportTracker t = Tracker();
  t.IsInvalidType = [](const types::Type* x) { return x->Kind == types::Struct; };
  t.AddType(g.Named("p/q", "S"));
  EXPECT_EQ(t.PathOf("p/q"), "");
  EXPECT_TRUE(t.ImportLines().empty());
  EXPECT_EQ(t.LocalNameOf("p/q"), "");
  t.AddType(g.Named("p/q", "P", types::Pointer));  // a valid type still imports
  EXPECT_EQ(t.ImportLines(), std::vector<std::string>{"n3p <p/q>"});
  EXPECT_EQ(t.PathOf("p/q"), "");  // the reservation stays
}

// The path then serves as local name and as import line, and no type counts as invalid.
TEST(NamerDefaultImportTracker, WithoutFunctions) {
  testing::Graph g;
  DefaultImportTracker t;
  t.AddType(g.Named("a/b", "T"));
  EXPECT_EQ(t.LocalNameOf("a/b"), "a/b");
  EXPECT_EQ(t.ImportLines(), std::vector<std::string>{"a/b"});
}

}  // namespace
}  // namespace namer
