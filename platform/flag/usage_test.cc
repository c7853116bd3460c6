/*
 * Captures the text that PrintUsage writes for a PosixFlagSet and compares it with what is
 * expected. One test parses a few words on a full command and matches the output against a golden
 * file. The other registers flags by hand, merges in a standard FlagSet, sends the output to a
 * string stream and spells out each expected line. That makes visible which defaults are hidden,
 * how wide the prefix column is and where a second help line starts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/flag/fixture_test.h"
#include "tools/testing/oracle.h"

namespace flag {
namespace {

using testing_util::ReadFile;

TEST(FlagUsage, GoldenCommandUsage) {
  testing::Command cmd;
  // Words given earlier change no default shown.
  ASSERT_FALSE(cmd.set.Parse({"-v", "5", "--logtostderr=false", "-i", "x"}));
  cmd.set.PrintUsage();
  EXPECT_EQ(cmd.err.str(),
            ReadFile(TF_SOURCE_DIR "/platform/flag/testdata/usage.golden"));
}

// A value whose type name carries the usual suffix.
class DurationValue : public Value {
 public:
  std::string String() const override { return text; }
  // Accepts whatever it is given and leaves text alone; the empty Error it returns means success.
  errors::Error Set(std::string_view t) override { return {}; }
  std::string Type() const override { return "durationValue"; }
  std::string text = "0s";
};

TEST(FlagUsage, DefaultsColumnsAndLineBreaks) {
  PosixFlagSet set("/usr/bin/tool", ErrorHandling::kContinueOnError);
  std::string s0, s1, s2;
  bool b0 = false, b1 = false;
  std::vector<std::string> l0, l1;
  DurationValue d;
  set.StringVar(&s0, "zero", "", "empty text");
  set.StringVar(&s1, "nought", "0", "a zero digit is not empty");
  set.StringVarP(&s2, "quote", "q", "say \"hi\"\t", "quoted");
  set.BoolVar(&b0, "off", false, "false is zero");
  set.BoolVarP(&b1, "on", "n", true, "two lines\nof help");
  set.StringSliceVar(&l0, "none", {}, "empty list");
  // The default is shown as a CSV record: "b,c" needs quotes because of its comma, and the empty
  // last item leaves the trailing comma in [a,"b,c",].
  set.StringSliceVar(&l1, "B-list", {"a", "b,c", ""}, "list");
  set.VarP(&d, "d", "", "suffix dropped");
  FlagSet std_set("tool");
  std::string g0, g1;
  // Defaults taken in from a FlagSet follow the looser rule of IsZeroDefault, so this "0" is
  // hidden while the "0" of nought is shown.
  std_set.StringVar(&g0, "taken-zero", "0", "taken in: 0 is zero");
  std_set.StringVar(&g1, "taken-text", "x", "taken in: text is quoted");
  set.AddGoFlagSet(std_set);
  std::ostringstream err;
  set.SetOutput(&err, nullptr);
  set.PrintUsage();
  // The longest prefixes, those of taken-text and taken-zero, have 25 characters, so help text and
  // its continuation line start after 28.
  EXPECT_EQ(
      err.str(),
      "Usage of /usr/bin/tool:\n"
      "      --B-list strings      list (default [a,\"b,c\",])\n"
      "      --d duration          suffix dropped (default 0s)\n"
      "      --none strings        empty list\n"
      "      --nought string       a zero digit is not empty (default \"0\")\n"
      "      --off                 false is zero\n"
      "  -n, --on                  two lines\n"
      "                            of help (default true)\n"
      "  -q, --quote string        quoted (default \"say \\\"hi\\\"\\t\")\n"
      "      --taken-text string   taken in: text is quoted (default \"x\")\n"
      "      --taken-zero string   taken in: 0 is zero\n"
      "      --zero string         empty text\n");
}

}  // namespace
}  // namespace flag
