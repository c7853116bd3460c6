/*
 * Runs snippets through SnippetWriter and checks the text written and the error kept. Fixture
 * supplies a small type graph and two name systems, public and raw, which a writer turns into
 * template functions when it is built. Many checks use a fresh writer, because one failed snippet
 * silences the writer for good. The last test covers the merging rules of Args.
 */
#include "generator/snippet_writer.h"

#include <gtest/gtest.h>

#include "namer/namer.h"

namespace generator {
namespace {

// pod and slice point into u, and writers are given the addresses of c and out, so the fixture has
// to outlive them.
struct Fixture {
  types::Universe u;
  Context c;
  Buffer out;
  types::Type* pod;
  types::Type* slice;

  Fixture() {
    pod = u.Type({"repo/core/api", "Pod", ""});
    pod->Kind = types::Struct;
    slice = u.Type({"", "[]*repo/core/api.Pod", ""});
    slice->Kind = types::Slice;
    types::Type* ptr = u.Type({"", "*repo/core/api.Pod", ""});
    ptr->Kind = types::Pointer;
    ptr->Elem = pod;
    // The chain is slice to pointer to pod, linked by hand, so .Elem.Elem on the slice reaches
    // pod.
    slice->Elem = ptr;
    auto pub = std::make_shared<namer::NameStrategy>();
    pub->PrependPackageNames = 1;
    pub->Join = [](std::string_view pre, const std::vector<std::string>& parts,
                   std::string_view suf) {
      // Puts an underscore between parts but not before the first: api and Pod with empty pre and
      // suf give api_Pod.
      std::string s(pre);
      for (size_t i = 0; i < parts.size(); i++) s += (i ? "_" : "") + parts[i];
      return s + std::string(suf);
    };
    // With no tracker and no package of its own, the raw namer qualifies by the last path element,
    // as in api.Pod.
    c.Namers = {{"public", pub}, {"raw", namer::NewRawNamer("", nullptr)}};
  }
};

TEST(GeneratorSnippetWriter, Forms) {
  Fixture fx;
  SnippetWriter sw(&fx.out, &fx.c, "$", "$");
  struct Case {
    std::string format;
    tmpl::Value data;
    std::string want;
  };
  // With $ as both delimiters, double braces are plain text, as the first row shows. The second
  // row also checks With: unless it yields two entries, the data is empty and the row fails.
  const Case cases[] = {
      {"plain {{text}} . | stays\n", tmpl::Value(), "plain {{text}} . | stays\n"},
      {"func (in *$.type|raw$) X()", Args{{"type", TypeValue(fx.pod)}}.With("x", "y").size() == 2
                                         ? tmpl::Value::MakeMap({{"type", TypeValue(fx.pod)}})
                                         : tmpl::Value(),
       "func (in *api.Pod) X()"},
      {"$.|raw$ $.|public$", TypeValue(fx.slice), "[]*api.Pod Slice_Pointer_api_Pod"},
      {"$.Elem|raw$ $.Elem.Elem|raw$", TypeValue(fx.slice), "*api.Pod api.Pod"},
      {"$.name$=$.type2|raw$", tmpl::Value::MakeMap({{"name", "n"}, {"type2", TypeValue(fx.slice)}}),
       "n=[]*api.Pod"},
  };
  for (const auto& c : cases) {
    // A new writer for each row keeps an error in one from silencing the next.
    Buffer out;
    SnippetWriter w(&out, &fx.c, "$", "$");
    w.Do(c.format, c.data);
    EXPECT_FALSE(w.Error()) << c.format << ": " << w.Error().Message();
    EXPECT_EQ(out.str(), c.want) << c.format;
  }
  // The overloads for Args and a bare type reference.
  sw.Do("$.t|raw$;", Args{{"t", TypeValue(fx.pod)}}).Do("$.|raw$", fx.slice);
  EXPECT_EQ(fx.out.str(), "api.Pod;[]*api.Pod");
}

TEST(GeneratorSnippetWriter, FirstErrorIsKept) {
  struct Case {
    std::string bad;
    std::string wantInError;
  };
  // The text wanted in the last row matches the null check in the name system's function: a key
  // missing from the map arrives there as no type.
  const Case cases[] = {
      {"$.type|raw", "unclosed action"},
      {"$.type|nosuch$", "\"nosuch\" not defined"},
      {"$.name|raw$", "raw"},  // a string where a type is wanted
      {"$.none|raw$", "no type"},
  };
  for (const auto& c : cases) {
    Fixture fx;
    SnippetWriter sw(&fx.out, &fx.c, "$", "$");
    // The good snippet goes first, to show that output written before the error stays.
    sw.Do("ok;", tmpl::Value()).Do(c.bad, tmpl::Value::MakeMap({{"name", "n"}}));
    errors::Error first = sw.Error();
    ASSERT_TRUE(first) << c.bad;
    EXPECT_NE(first.Message().find(c.wantInError), std::string::npos) << first.Message();
    // Neither a valid snippet nor a second faulty one may add output or replace the kept error.
    sw.Do("later;", tmpl::Value()).Do("$.also|nosuch$", tmpl::Value());
    EXPECT_EQ(sw.Error(), first);
    EXPECT_EQ(fx.out.str(), "ok;") << c.bad;
  }
}

// Absent references (a null Elem or Key, no writer, no context) give
// errors or empty output, never a crash.
TEST(GeneratorSnippetWriter, AbsentReferences) {
  Fixture fx;
  types::Type* bare = fx.u.Type({"", "*broken", ""});
  bare->Kind = types::Pointer;  // Elem left null
  struct Case {
    std::string format;
    tmpl::Value data;
    bool wantErr;
  };
  // Passing a null reference to a name system or reading a field of it is an error, while just
  // printing it is not.
  const Case cases[] = {
      {"$.Elem|raw$", TypeValue(bare), true},
      {"$.Key|public$", TypeValue(bare), true},
      {"$.Elem.Elem|raw$", TypeValue(bare), true},
      {"$.|raw$", TypeValue(nullptr), true},
      {"$.Elem$", TypeValue(bare), false},
      {"$.$", TypeValue(nullptr), false},
      {"$.Name.Name$", TypeValue(nullptr), true},
  };
  // Types whose Elem, Key or Signature is missing still get names.
  types::Type* map = fx.u.Type({"", "map[?]?", ""});
  map->Kind = types::Map;
  types::Type* fn = fx.u.Type({"", "func?", ""});
  fn->Kind = types::Func;
  types::Type* slice = fx.u.Type({"", "[]?", ""});
  slice->Kind = types::Slice;
  // Here the type itself is present and only its parts are missing, so the name system's function
  // accepts it and the namer has to cope with the gap.
  for (const types::Type* t : std::vector<const types::Type*>{bare, map, fn, slice}) {
    Buffer out;
    SnippetWriter sw(&out, &fx.c, "$", "$");
    sw.Do("$.|raw$ $.|public$", t);
    EXPECT_FALSE(sw.Error()) << t->Name.Name << ": " << sw.Error().Message();
  }
  for (const auto& c : cases) {
    Buffer out;
    SnippetWriter sw(&out, &fx.c, "$", "$");
    sw.Do(c.format, c.data);
    EXPECT_EQ(static_cast<bool>(sw.Error()), c.wantErr) << c.format << ": " << sw.Error().Message();
  }
  // A null writer is accepted at construction and reported by the first Do.
  SnippetWriter nowhere(nullptr, &fx.c, "$", "$");
  nowhere.Do("text", tmpl::Value());
  EXPECT_TRUE(nowhere.Error());
  Buffer out;
  // Without a context the function table is empty: plain fields still work, but raw is unknown.
  SnippetWriter noContext(&out, nullptr, "$", "$");
  noContext.Do("a$.x$", tmpl::Value::MakeMap({{"x", "b"}}));
  EXPECT_FALSE(noContext.Error());
  EXPECT_EQ(out.str(), "ab");
  noContext.Do("$.|raw$", fx.pod);
  EXPECT_TRUE(noContext.Error());
}

// A name system whose name is not a template identifier fails the
// snippets of the writer instead of the process.
TEST(GeneratorSnippetWriter, NonIdentifierSystemName) {
  Fixture fx;
  fx.c.Namers["not-an-identifier"] = namer::NewRawNamer("", nullptr);
  Buffer out;
  SnippetWriter sw(&out, &fx.c, "$", "$");
  // The snippet calls no function, so the failure comes from the table itself and would hit
  // whatever this writer is given.
  sw.Do("x", tmpl::Value());
  EXPECT_TRUE(sw.Error());
  EXPECT_EQ(out.str(), "");
}

TEST(GeneratorSnippetWriter, WriteErrorIsKept) {
  class Dead : public Writer {
   public:
    errors::Error Write(std::string_view) override { return errors::Error("disk full"); }
  } dead;
  Fixture fx;
  SnippetWriter sw(&dead, &fx.c, "$", "$");
  // Even plain text has to go through Write, so this is enough to meet the failure.
  sw.Do("x", tmpl::Value());
  ASSERT_TRUE(sw.Error());
  // Searches for the text rather than comparing the whole message, which leaves room for context
  // around it.
  EXPECT_NE(sw.Error().Message().find("disk full"), std::string::npos);
}

TEST(GeneratorSnippetWriter, FunctionTableFixedAtConstruction) {
  Fixture fx;
  SnippetWriter sw(&fx.out, &fx.c, "$", "$");
  // Added after the writer was built, so it is missing from the table and calling it fails,
  // although the context now holds it.
  fx.c.Namers["late"] = namer::NewRawNamer("", nullptr);
  std::vector<std::string> names;
  for (const auto& [n, f] : sw.Funcs()) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"public", "raw"}));
  sw.Do("$.|late$", fx.pod);
  EXPECT_TRUE(sw.Error());
}

TEST(GeneratorSnippetWriter, TemplatesNamedByCallerLine) {
  Fixture fx;
  SnippetWriter a(&fx.out, &fx.c, "$", "$");
  SnippetWriter b(&fx.out, &fx.c, "$", "$");
  // The +1 assumes that the call stands on the very next line; anything put between them, even a
  // comment, breaks the match. The same holds for lineB.
  const int lineA = __LINE__ + 1;
  a.Do("$.x|raw$", tmpl::Value::MakeMap({{"x", "s"}}));
  const int lineB = __LINE__ + 1;
  b.Do("$.x|raw$", tmpl::Value::MakeMap({{"x", "s"}}));
  // x holds a string where raw wants a type, so both calls fail and their messages carry the
  // template name, which is file:line.
  const std::string file = __FILE__;
  EXPECT_NE(a.Error().Message().find(file + ":" + std::to_string(lineA)), std::string::npos)
      << a.Error().Message();
  EXPECT_NE(b.Error().Message().find(file + ":" + std::to_string(lineB)), std::string::npos)
      << b.Error().Message();
}

TEST(GeneratorSnippetArgs, WithKeepsReceiverValues) {
  Args a{{"k", "old"}, {"a", "1"}};
  // Each With returns a new copy: the first leaves k as old, the second adds z, and a keeps its
  // two entries.
  Args w = a.With("k", "new").With("z", "2");
  EXPECT_EQ(w.at("k").str(), "old");
  EXPECT_EQ(w.at("z").str(), "2");
  EXPECT_EQ(a.size(), 2u);
  Args rhs{{"k", "rhs"}, {"b", "3"}};
  Args m = a.WithArgs(rhs);
  // The keys are a, b and k; the shared k counts once and keeps the value from a.
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(m.at("k").str(), "old");
  EXPECT_EQ(m.at("b").str(), "3");
  EXPECT_EQ(rhs.at("k").str(), "rhs");
}

}  // namespace
}  // namespace generator
