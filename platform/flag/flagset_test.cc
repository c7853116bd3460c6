/*
 * Checks the standard flag set on its own, without any command-line words. The first test
 * registers a hand-written Value beside three bound variables, then reads back defaults, visiting
 * order and lookups, and tries a duplicate name. The second sends a table of texts through
 * FlagSet::Set; its rows share one set and run in order, so what one row stores is still there for
 * the next.
 */
#include <gtest/gtest.h>

#include "platform/flag/flag.h"

namespace flag {
namespace {

// A value type of the kind a library registers itself.
class LevelValue : public Value {
 public:
  std::string String() const override { return std::to_string(level); }
  errors::Error Set(std::string_view text) override {
    if (text.empty() || text.find_first_not_of("-0123456789") != text.npos)
      return errors::Error("bad level");
    level = std::stoi(std::string(text));
    return {};
  }
  std::string Type() const override { return "Level"; }
  int level = 0;
};

TEST(FlagSet, RegistersValuesWithTheirDefaultText) {
  FlagSet fs("prog");
  LevelValue level;
  // Set before registration, since Var records the default text once: def_value becomes "4".
  level.level = 4;
  std::string dir = "old";
  bool to_stderr = false;
  uint64_t size = 0;
  EXPECT_TRUE(fs.Var(&level, "v", "verbosity").ok());
  EXPECT_TRUE(fs.StringVar(&dir, "log_dir", "", "dir").ok());
  EXPECT_TRUE(fs.BoolVar(&to_stderr, "logtostderr", true, "stderr").ok());
  EXPECT_TRUE(fs.Uint64Var(&size, "log_file_max_size", 1800, "size").ok());
  EXPECT_EQ(dir, "");
  EXPECT_TRUE(to_stderr);
  EXPECT_EQ(size, 1800u);

  std::vector<std::string> seen;
  fs.VisitAll(
      [&](const Flag& f) { seen.push_back(f.name + "=" + f.def_value); });
  // Flags come out sorted by name, not in order of registration: v went in first and is visited
  // last.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"log_dir=", "log_file_max_size=1800",
                                      "logtostderr=true", "v=4"}));
  EXPECT_TRUE(fs.Lookup("logtostderr")->value->IsBoolFlag());
  // LevelValue does not override IsBoolFlag, so this is the base class's answer.
  EXPECT_FALSE(fs.Lookup("v")->value->IsBoolFlag());
  EXPECT_EQ(fs.Lookup("log_file_max_size")->value->Type(), "uint");
  EXPECT_EQ(fs.Lookup("nosuch"), nullptr);

  // A second registration of a name is refused and the first one stays.
  std::string other = "x";
  errors::Error err = fs.StringVar(&other, "v", "y", "again");
  EXPECT_EQ(err.Message(), "prog flag redefined: v");
  EXPECT_EQ(other, "x");
  EXPECT_EQ(fs.Lookup("v")->value, &level);
}

TEST(FlagSet, SetParsesThroughTheValue) {
  FlagSet fs("prog");
  bool b = false;
  uint64_t n = 7;
  fs.BoolVar(&b, "b", false, "");
  fs.Uint64Var(&n, "n", 7, "");
  struct Case {
    const char* name;
    const char* text;
    const char* err;  // "" for success
  };
  const Case cases[] = {
      {"b", "true", ""},
      {"b", "yes", "parse error"},
      {"n", "0x10", ""},
      {"n", "1_000", ""},
      {"n", "18446744073709551616", "value out of range"},
      {"n", "-1", "parse error"},
      {"n", "1__0", "parse error"},
      {"nosuch", "1", "no such flag -nosuch"},
  };
  for (const Case& c : cases) {
    errors::Error err = fs.Set(c.name, c.text);
    EXPECT_EQ(err ? err.Message() : "", c.err) << c.name << "=" << c.text;
  }
  EXPECT_TRUE(b);
  // n goes from 7 to 16 with 0x10, then to 1000 with 1_000; the three refusals after that change
  // nothing.
  EXPECT_EQ(n, 1000u);  // rejected values leave the last good one
}

}  // namespace
}  // namespace flag
