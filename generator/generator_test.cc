/*
 * Checks the default package, the default generator, the error tracker and the context on small
 * hand-built values, without running any packages. Namers with fixed answers let the context tests
 * tell which name system a derived context holds. A writer that fails after a set number of writes
 * drives the error tests, and a fake loader serves the test that adds directories.
 */
#include "generator/generator.h"

#include <gtest/gtest.h>

#include "generator/default_generator.h"
#include "generator/default_package.h"
#include "generator/error_tracker.h"
#include "generator/testing_test.h"

namespace generator {
namespace {

// Ignores the type it is asked about, so NameOf can pass null and the answer identifies the namer
// itself.
class FixedNamer : public namer::Namer {
 public:
  explicit FixedNamer(std::string s) : s_(std::move(s)) {}
  std::string Name(const types::Type*) override { return s_; }

 private:
  std::string s_;
};

std::shared_ptr<namer::Namer> N(const std::string& s) { return std::make_shared<FixedNamer>(s); }

std::string NameOf(const Context& c, const std::string& system) {
  auto it = c.Namers.find(system);
  return it == c.Namers.end() ? "<none>" : it->second->Name(nullptr);
}

TEST(GeneratorDefaultPackage, Header) {
  DefaultPackage p;
  p.HeaderText = "H\n";
  p.PackageDocumentation = "D\n";
  // Only the exact name "doc.go" gets the documentation after the header; a longer name, a doubled
  // suffix or a leading directory does not match.
  const std::pair<std::string, std::string> cases[] = {
      {"doc.go", "H\nD\n"},   {"x.go", "H\n"},      {"mydoc.go", "H\n"},
      {"doc.go.go", "H\n"},   {"a/doc.go", "H\n"}, {"", "H\n"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(p.Header(name), want) << name;
}

TEST(GeneratorDefaultPackage, GeneratorsAndFilter) {
  auto fromList = std::make_shared<DefaultGen>("list");
  auto fromFunc = std::make_shared<DefaultGen>("func");
  DefaultPackage p;
  Context c;
  EXPECT_TRUE(p.Generators(&c).empty());
  p.GeneratorList = {fromList};
  ASSERT_EQ(p.Generators(&c).size(), 1u);
  EXPECT_EQ(p.Generators(&c)[0], fromList);
  Context* given = nullptr;
  p.GeneratorFunc = [&](Context* ctx) -> std::vector<std::shared_ptr<Generator>> {
    given = ctx;
    return {fromFunc};
  };
  // GeneratorList is still set, so this shows that the function takes precedence over the list and
  // is given the caller's context.
  EXPECT_EQ(p.Generators(&c).at(0), fromFunc);
  EXPECT_EQ(given, &c);

  types::Universe u;
  types::Type* t = u.Type({"a", "T", ""});
  // With neither FilterFunc nor TypesOf set, the type is kept.
  EXPECT_TRUE(p.Filter(&c, t));
  p.FilterFunc = [](Context*, const types::Type* t) { return t->Name.Package == "b"; };
  EXPECT_FALSE(p.Filter(&c, t));

  // TypesOf keeps the types of one package, unless FilterFunc overrides it.
  types::Type* ab = u.Type({"a/b", "T", ""});
  p.FilterFunc = nullptr;
  p.TypesOf = "a";
  EXPECT_TRUE(p.Filter(&c, t));
  // "a/b" merely begins with "a": package paths are compared whole, not by prefix.
  EXPECT_FALSE(p.Filter(&c, ab));
  EXPECT_EQ(p.TypesOfPackage(), std::optional<std::string>("a"));
  p.FilterFunc = [](Context*, const types::Type*) { return false; };
  EXPECT_FALSE(p.Filter(&c, t));
  // A package path here would let ExecutePackages take the types from its index without calling
  // Filter, and FilterFunc would be bypassed. So none is returned while FilterFunc is set.
  EXPECT_EQ(p.TypesOfPackage(), std::nullopt);
}

TEST(GeneratorDefaultGen, Defaults) {
  DefaultGen g;
  Context c;
  EXPECT_EQ(g.Name(), "");
  // The file name is the generator's name plus ".go", so an empty name leaves just the suffix.
  EXPECT_EQ(g.Filename(), ".go");
  EXPECT_EQ(g.FileType(), "golang");
  // None differs from an empty map: addNameSystems returns the context itself for none but makes a
  // copy for an empty map.
  EXPECT_FALSE(g.Namers(&c).has_value());
  EXPECT_TRUE(g.Imports(&c).empty());
  EXPECT_TRUE(g.PackageVars(&c).empty());
  EXPECT_TRUE(g.PackageConsts(&c).empty());

  DefaultGen named("deepcopy_generated", "// body\n");
  EXPECT_EQ(named.Filename(), "deepcopy_generated.go");
  Buffer b;
  EXPECT_FALSE(named.Init(&c, &b));
  EXPECT_EQ(b.str(), "// body\n");
}

// A writer that fails from its n-th write on.
class FailingWriter : public Writer {
 public:
  explicit FailingWriter(int okWrites) : left_(okWrites) {}
  errors::Error Write(std::string_view p) override {
    calls++;
    // With okWrites 1 the first call compares 1 and passes; the second compares 0 and fails as
    // "write failed 2". The number counts failed calls too.
    if (left_-- <= 0) return errors::Error("write failed " + std::to_string(calls));
    data += p;
    return {};
  }
  int calls = 0;
  std::string data;

 private:
  int left_;
};

TEST(GeneratorErrorTracker, KeepsFirstError) {
  FailingWriter w(1);
  ErrorTracker et(&w);
  EXPECT_FALSE(et.Write("a"));
  EXPECT_FALSE(et.Error());
  EXPECT_EQ(et.Write("b").Message(), "write failed 2");
  EXPECT_EQ(et.Write("c").Message(), "write failed 2");  // not passed on
  // The third write got the stored error without reaching the writer, so the count stays at two.
  EXPECT_EQ(w.calls, 2);
  EXPECT_EQ(w.data, "a");
  EXPECT_EQ(et.Error().Message(), "write failed 2");
  // A tracker over no writer reports an error from its first write on instead of dereferencing
  // null.
  ErrorTracker nowhere(nullptr);
  EXPECT_TRUE(nowhere.Write("x"));
  EXPECT_TRUE(nowhere.Error());

  // DefaultGen's Init reports its writer's error.
  DefaultGen g("x", "body");
  Context c;
  FailingWriter dead(0);
  EXPECT_EQ(g.Init(&c, &dead).Message(), "write failed 1");
}

TEST(GeneratorContext, FilteredBy) {
  types::Universe u;
  Context root;
  root.Namers = {{"public", N("P")}};
  root.Universe = std::make_shared<types::Universe>();
  // The types belong to u and not to root.Universe; filteredBy looks only at Order, so this makes
  // no difference here.
  for (const char* n : {"A", "B", "C", "D"}) root.Order.push_back(u.Type({"p", n, ""}));

  std::vector<const Context*> given;
  std::vector<size_t> orderSeen;
  Context kept = root.filteredBy([&](Context* c, const types::Type*) {
    given.push_back(c);
    orderSeen.push_back(c->Order.size());
    return true;
  });
  EXPECT_EQ(kept.Order, root.Order);
  EXPECT_NE(&kept.Order, &root.Order);
  // Each call sees the parent with its whole Order.
  EXPECT_EQ(given, std::vector<const Context*>(4, &root));
  EXPECT_EQ(orderSeen, std::vector<size_t>(4, 4));

  Context some = root.filteredBy([](Context*, const types::Type* t) {
    return t->Name.Name == "B" || t->Name.Name == "D";
  });
  ASSERT_EQ(some.Order.size(), 2u);
  EXPECT_EQ(some.Order[0]->Name.Name, "B");
  EXPECT_EQ(some.Order[1]->Name.Name, "D");
  EXPECT_EQ(root.Order.size(), 4u);
  EXPECT_EQ(some.Universe, root.Universe);  // shared
  EXPECT_EQ(NameOf(some, "public"), "P");
}

TEST(GeneratorContext, AddNameSystems) {
  Context root;
  root.Namers = {{"public", N("P")}, {"raw", N("R1")}};
  std::unique_ptr<Context> copy;
  EXPECT_EQ(root.addNameSystems(std::nullopt, &copy), &root);
  // No copy is made when there is nothing to lay over the context.
  EXPECT_EQ(copy, nullptr);

  // copy owns the returned context, so over is valid only as long as copy keeps it.
  Context* over = root.addNameSystems(namer::NameSystems{{"raw", N("R2")}}, &copy);
  ASSERT_NE(over, &root);
  EXPECT_EQ(over, copy.get());
  EXPECT_EQ(over->Namers.size(), 2u);
  EXPECT_EQ(NameOf(*over, "public"), "P");
  EXPECT_EQ(NameOf(*over, "raw"), "R2");
  // The new system went into the copy's own Namers map, and the parent keeps its R1.
  EXPECT_EQ(NameOf(root, "raw"), "R1");

  std::unique_ptr<Context> empty;
  Context* same = root.addNameSystems(namer::NameSystems{}, &empty);
  EXPECT_NE(same, &root);  // an empty map still gives a copy
  EXPECT_EQ(same->Namers.size(), 2u);
}

TEST(GeneratorContext, AddDirLoadsIntoSharedUniverse) {
  auto loader = std::make_shared<testing::FakeLoader>();
  auto c = NewContext(loader, {}, "public");
  ASSERT_TRUE(c.ok()) << c.error().Message();
  // The filtered copy has its own Order but the same loader and universe, so what it loads is
  // visible through the parent.
  Context copy = (*c)->filteredBy([](Context*, const types::Type*) { return true; });
  EXPECT_FALSE(copy.AddDir("x/y"));
  EXPECT_TRUE((*c)->Universe->Package("x/y")->Has("T"));
  EXPECT_TRUE((*c)->Order.empty());  // not recomputed
  EXPECT_EQ(copy.AddDir("bad/z").Message(), "cannot find package bad/z");
  auto pkg = copy.AddDirectory("x/w");
  ASSERT_TRUE(pkg.ok());
  EXPECT_EQ((*pkg)->Path, "x/w");
  // A context without a loader reports, rather than crashing.
  Context bare;
  // The loader is checked before the universe is touched; this context has neither.
  EXPECT_TRUE(bare.AddDir("x"));
}

}  // namespace
}  // namespace generator
