/*
 * Runs the long/short flag set from words to bound variables, output streams and exit code. The
 * first three tests parse through the fixture's Command, whose exit hook records the code and
 * returns, so a failed parse can be examined afterwards. Others build a set with kContinueOnError
 * and bind local variables. Table rows each get a fresh set, because values and changed marks
 * outlive a parse.
 */
#include <gtest/gtest.h>

#include "platform/flag/fixture_test.h"

namespace flag {
namespace {

using testing::Command;

// The flags that the words changed, as name=text, then the plain words.
std::string Summary(const PosixFlagSet& set,
                    const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) {
    // The result is used unchecked, so each name passed in must be registered.
    const PosixFlag* f = set.Lookup(n);
    if (f->changed) s += n + "=" + f->value->String() + " ";
  }
  // The bar is there even with no flags or words. Each plain word follows a space, so an empty
  // last word shows as a trailing space: "v=2 | x y - ".
  s += "|";
  for (const std::string& a : set.Args()) s += " " + a;
  return s;
}

// This order, not that of the command line, decides the order in a summary: --logtostderr=false
// --alsologtostderr lists alsologtostderr first. A changed flag missing from the list would go
// unseen.
const std::vector<std::string> kNames = {
    "add_dir_header",    "alsologtostderr", "bounding-dirs",
    "build-tag",         "go-header-file",  "input-dirs",
    "log_backtrace_at",  "log_dir",         "log_file",
    "log_file_max_size", "logtostderr",     "output-base",
    "output-file-base",  "output-package",  "skip_headers",
    "skip_log_headers",  "stderrthreshold", "v",
    "verify-only",       "vmodule"};

// One command line and what must come of it. The summary is checked in failing rows too, where it
// shows what was set before parsing stopped: -ix then -xyz leaves input-dirs=[x].
struct Case {
  std::vector<std::string> words;
  std::string summary;  // Summary() after parsing
  std::string error;    // "" when the words parse
};

TEST(FlagPosix, WordsGiveValuesOrErrors) {
  // Some rows need care. -o= gives the value "=", as no text follows the sign. -v -1 and -o
  // --verify-only take the next word whatever it starts with. -h is an ordinary flag with an
  // argument here, not a request for help. -test.v is skipped, but --test.v is unknown, since only
  // the single-dash form is let through. A list item that contains a comma gets its quotes back in
  // the text.
  const Case cases[] = {
      {{}, "|", ""},
      // Long flags: =value, next word, bare booleans.
      {{"--output-base=out"}, "output-base=out |", ""},
      {{"--output-base", "out"}, "output-base=out |", ""},
      {{"--output-base", "-i"}, "output-base=-i |", ""},
      {{"--output-base="}, "output-base= |", ""},
      {{"--output-package=a=b"}, "output-package=a=b |", ""},
      {{"--verify-only", "false"}, "verify-only=true | false", ""},
      {{"--verify-only=false"}, "verify-only=false |", ""},
      {{"--verify-only=T", "--verify-only=0"}, "verify-only=false |", ""},
      {{"--logtostderr=false", "--alsologtostderr"},
       "alsologtostderr=true logtostderr=false |",
       ""},
      {{"--log_file_max_size=0x10"}, "log_file_max_size=16 |", ""},
      {{"--stderrthreshold", "warning"}, "stderrthreshold=1 |", ""},
      // One-letter forms.
      {{"-v", "3"}, "v=3 |", ""},
      {{"-v=3"}, "v=3 |", ""},
      {{"--v=3"}, "v=3 |", ""},
      {{"--v", "3"}, "v=3 |", ""},
      {{"-v3"}, "v=3 |", ""},
      {{"-v", "-1"}, "v=-1 |", ""},
      {{"-o=dir"}, "output-base=dir |", ""},
      {{"-o="}, "output-base== |", ""},
      {{"-odir"}, "output-base=dir |", ""},
      {{"-o", "--verify-only"}, "output-base=--verify-only |", ""},
      {{"-O", ""}, "output-file-base= |", ""},
      {{"-o", "a", "-o", "b"}, "output-base=b |", ""},
      // String lists: CSV, the first set replaces, later ones append.
      {{"-i", "a,b", "--input-dirs", "c"}, "input-dirs=[a,b,c] |", ""},
      {{"-iabc"}, "input-dirs=[abc] |", ""},
      {{"--input-dirs="}, "input-dirs=[] |", ""},
      {{"-i", "\"a,b\",c"}, "input-dirs=[\"a,b\",c] |", ""},
      {{"-i", " a, b"}, "input-dirs=[\" a\",\" b\"] |", ""},
      {{"-i", "\"say \"\"hi\"\"\""}, "input-dirs=[\"say \"\"hi\"\"\"] |", ""},
      {{"--bounding-dirs=x", "--bounding-dirs="}, "bounding-dirs=[x] |", ""},
      // Plain words are kept, and flags after them still read.
      {{"x", "-v", "2", "y", "-", ""}, "v=2 | x y - ", ""},
      {{"--", "-i", "a", "--help"}, "| -i a --help", ""},
      {{"-test.v", "-test.run=X"}, "|", ""},
      // Errors: parsing stops at the first one.
      {{"-o"}, "|", "flag needs an argument: 'o' in -o"},
      {{"-v"}, "|", "flag needs an argument: 'v' in -v"},
      {{"-h"}, "|", "flag needs an argument: 'h' in -h"},
      {{"--output-base"}, "|", "flag needs an argument: --output-base"},
      {{"--log_backtrace_at"},
       "|",
       "flag needs an argument: --log_backtrace_at"},
      {{"--nosuch=1"}, "|", "unknown flag: --nosuch"},
      {{"--test.v"}, "|", "unknown flag: --test.v"},
      {{"-x"}, "|", "unknown shorthand flag: 'x' in -x"},
      {{"-ix", "-xyz"},
       "input-dirs=[x] |",
       "unknown shorthand flag: 'x' in -xyz"},
      {{"-\xc3\xa9t"}, "|", "unknown shorthand flag: '\xc3\xa9' in -\xc3\xa9t"},
      {{"---x"}, "|", "bad flag syntax: ---x"},
      {{"--=x"}, "|", "bad flag syntax: --=x"},
      {{"-v", "2", "--nosuch", "-v", "3"}, "v=2 |", "unknown flag: --nosuch"},
      {{"--v=abc"},
       "|",
       "invalid argument \"abc\" for \"-v, --v\" flag: invalid syntax"},
      {{"-vx"},
       "|",
       "invalid argument \"x\" for \"-v, --v\" flag: invalid syntax"},
      {{"--v=99999999999"},
       "|",
       "invalid argument \"99999999999\" for \"-v, --v\" flag: value out of "
       "range"},
      {{"--verify-only=yes"},
       "|",
       "invalid argument \"yes\" for \"--verify-only\" flag: parse error"},
      {{"--logtostderr=%d"},
       "|",
       "invalid argument \"%d\" for \"--logtostderr\" flag: parse error"},
      {{"--vmodule", "a b%s"},
       "|",
       "invalid argument \"a b%s\" for \"--vmodule\" flag: syntax error"},
      {{"-i", "\"a"},
       "|",
       "invalid argument \"\\\"a\" for \"-i, --input-dirs\" flag: parse error "
       "on "
       "line 1, column 3: extraneous or missing \" in quoted-field"},
      {{"--input-dirs=a\"b"},
       "|",
       "invalid argument \"a\\\"b\" for \"-i, --input-dirs\" flag: parse error "
       "on "
       "line 1, column 2: bare \" in non-quoted-field"},
  };
  for (const Case& c : cases) {
    std::string words;
    // Brackets make empty words and spaces visible in a failure report.
    for (const std::string& w : c.words) words += " [" + w + "]";
    SCOPED_TRACE(words);
    // A new fixture for each row, or changed marks from one row would show in the next summary.
    Command cmd;
    const std::string usage = "Usage of prog:\n" + cmd.set.FlagUsages();
    errors::Error err = cmd.set.Parse(c.words);
    EXPECT_EQ(Summary(cmd.set, kNames), c.summary);
    if (c.error.empty()) {
      EXPECT_FALSE(err) << err.Message();
      EXPECT_EQ(cmd.exit_code, -1);
      EXPECT_EQ(cmd.err.str(), "");
      EXPECT_EQ(cmd.out.str(), "");
    } else {
      EXPECT_EQ(err.Message(), c.error);
      EXPECT_EQ(cmd.exit_code, 2);
      // Fail writes the message and usage to the error stream, then the message alone to the
      // output stream before it calls the exit hook.
      EXPECT_EQ(cmd.err.str(), c.error + "\n" + usage);
      EXPECT_EQ(cmd.out.str(), c.error + "\n");
    }
  }
}

TEST(FlagPosix, HelpPrintsUsageAndExitsTwo) {
  // The text after '=' is ignored, even false: ParseLong cuts the key at '=' and finds no
  // registered flag called help.
  for (const char* word : {"--help", "--help=1", "--help=", "--help=false"}) {
    SCOPED_TRACE(word);
    Command cmd;
    errors::Error err = cmd.set.Parse({"-v", "4", word, "-v", "5"});
    EXPECT_TRUE(err.Is(kHelpKind));
    EXPECT_EQ(cmd.exit_code, 2);
    // No message line before the usage here, unlike the failing rows above; for help it goes to
    // the output stream only.
    EXPECT_EQ(cmd.err.str(), "Usage of prog:\n" + cmd.set.FlagUsages());
    EXPECT_EQ(cmd.out.str(), "flag: help requested\n");
    EXPECT_EQ(cmd.verbosity.level, 4);  // earlier words are set, later not
  }
}

TEST(FlagPosix, ValuesReachTheBoundVariables) {
  Command cmd;
  errors::Error err = cmd.set.Parse({"-i",
                                     "a,b",
                                     "-i",
                                     "c",
                                     "--bounding-dirs",
                                     "x",
                                     "-p",
                                     "pkg",
                                     "-O",
                                     "zz",
                                     "-h",
                                     "hdr",
                                     "--build-tag=t",
                                     "--verify-only",
                                     "--logtostderr=false",
                                     "--alsologtostderr",
                                     "--add_dir_header",
                                     "--skip_headers",
                                     "--skip_log_headers",
                                     "--log_dir=/d",
                                     "--log_file",
                                     "/f",
                                     "--log_file_max_size=1_000",
                                     "-v=7",
                                     "--stderrthreshold=FATAL",
                                     "--vmodule=a=1",
                                     "--log_backtrace_at=x.go:3"});
  ASSERT_FALSE(err) << err.Message();
  // The second -i appends to the first, so a,b and c end as three items.
  EXPECT_EQ(cmd.input_dirs, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cmd.bounding_dirs, (std::vector<std::string>{"x"}));
  // --output-base is not among the words, so this is the default, untouched by the parse.
  EXPECT_EQ(cmd.output_base, "./");
  EXPECT_EQ(cmd.output_package, "pkg");
  EXPECT_EQ(cmd.output_file_base, "zz");
  EXPECT_EQ(cmd.header, "hdr");
  EXPECT_EQ(cmd.build_tag, "t");
  EXPECT_TRUE(cmd.verify_only);
  EXPECT_FALSE(cmd.to_stderr);
  EXPECT_TRUE(cmd.also_to_stderr && cmd.add_dir_header && cmd.skip_headers &&
              cmd.skip_log_headers);
  EXPECT_EQ(cmd.log_dir, "/d");
  EXPECT_EQ(cmd.log_file, "/f");
  EXPECT_EQ(cmd.log_file_max_size, 1000u);
  EXPECT_EQ(cmd.verbosity.level, 7);
  // Severity names are stored as numbers: FATAL reads as 3, as warning gave 1 in the table above.
  EXPECT_EQ(cmd.threshold.level, 3);
  EXPECT_EQ(cmd.vmodule.text, "a=1");
  EXPECT_EQ(cmd.trace.text, "x.go:3");
  // The standard set sees the same values: they are one object.
  EXPECT_EQ(cmd.std_set.Lookup("v")->value->String(), "7");
}

// Combined one-letter booleans, and a boolean's own value.
TEST(FlagPosix, CombinedBooleanShorthands) {
  struct BoolCase {
    std::vector<std::string> words;
    std::string want;  // a b n, or the error
  };
  // In -abnx, a and b become true and n takes the rest, x. In -na, n takes a as its text, so the
  // flag a stays false. In -a=, nothing follows '=', so a becomes true and '=' is then looked up
  // as a letter. Messages quote only the letters still unread, hence "in -x" for -ax and "in -n"
  // for -bn.
  const BoolCase cases[] = {
      {{"-ab"}, "a=true b=true n="},
      {{"-abnx"}, "a=true b=true n=x"},
      {{"-ban", "y"}, "a=true b=true n=y"},
      {{"-a=false"}, "a=false b=false n="},
      {{"-na"}, "a=false b=false n=a"},
      {{"-a="}, "unknown shorthand flag: '=' in -="},
      {{"-ax"}, "unknown shorthand flag: 'x' in -x"},
      {{"-a=yes"},
       "invalid argument \"yes\" for \"-a, --all\" flag: parse error"},
      {{"-bn"}, "flag needs an argument: 'n' in -n"},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.words[0]);
    bool a = false, b = false;
    std::string n;
    std::ostringstream err, out;
    // With kContinueOnError, Fail returns the error without calling the exit hook, so none is
    // installed.
    PosixFlagSet set("p", ErrorHandling::kContinueOnError);
    set.SetOutput(&err, &out);
    ASSERT_FALSE(set.BoolVarP(&a, "all", "a", false, "all"));
    ASSERT_FALSE(set.BoolVarP(&b, "brief", "b", false, "brief"));
    ASSERT_FALSE(set.StringVarP(&n, "name", "n", "", "name"));
    errors::Error e = set.Parse(c.words);
    std::string got = e ? e.Message()
                        : std::string("a=") + (a ? "true" : "false") +
                              " b=" + (b ? "true" : "false") + " n=" + n;
    EXPECT_EQ(got, c.want);
    // Without exiting: message and usage on the error stream only.
    EXPECT_EQ(out.str(), "");
    if (e) {
      EXPECT_EQ(err.str(), e.Message() + "\nUsage of p:\n" + set.FlagUsages());
    }
  }
}

TEST(FlagPosix, RegistrationRefusesClashes) {
  PosixFlagSet set("p", ErrorHandling::kContinueOnError);
  std::string a = "keep", b;
  bool c = false;
  ASSERT_FALSE(set.StringVarP(&b, "beta", "b", "x", ""));
  EXPECT_EQ(set.StringVarP(&a, "beta", "", "y", "").Message(),
            "p flag redefined: beta");
  EXPECT_EQ(set.StringVarP(&a, "alpha", "b", "y", "").Message(),
            "flag alpha: shorthand b is already used for flag beta");
  // An errors::Error is true when it holds an error, so this expects the two-letter shorthand to
  // be refused.
  EXPECT_TRUE(set.BoolVarP(&c, "gamma", "gg", true, ""));
  EXPECT_EQ(a, "keep");  // refused registrations leave the variable alone
  // BoolVarP had put true here before registering, and restored the old false on the refusal.
  EXPECT_FALSE(c);
  // The letter clash was found before alpha was added, so no half-registered flag is left.
  EXPECT_EQ(set.Lookup("alpha"), nullptr);
  EXPECT_EQ(set.ShorthandLookup('b')->name, "beta");

  // Taking in a standard set skips names already here and letters in use.
  FlagSet std_set("p");
  std::string s1, s2;
  std_set.StringVar(&s1, "beta", "std", "");
  std_set.StringVar(&s2, "b", "one", "letter b");
  set.AddGoFlagSet(std_set);
  EXPECT_EQ(set.Lookup("beta")->def_value, "x");
  ASSERT_NE(set.Lookup("b"), nullptr);
  // The letter b already stands for beta, so the taken-in flag b can be reached as --b only.
  EXPECT_EQ(set.Lookup("b")->shorthand, "");
  EXPECT_FALSE(set.Parse({"--b=two"}));
  // The parse wrote through the value that std_set owns, so the variable bound there changed.
  EXPECT_EQ(s2, "two");
}

// Registrations commonly pass a field's current value as its default.
TEST(FlagPosix, DefaultMayBeTheBoundVariable) {
  PosixFlagSet set("p", ErrorHandling::kContinueOnError);
  std::string s = "./out";
  std::vector<std::string> l = {"a", "b"};
  // The default is a view of s itself; reading it after s was overwritten or moved from would lose
  // the text.
  ASSERT_FALSE(set.StringVarP(&s, "s", "", s, ""));
  ASSERT_FALSE(set.StringSliceVarP(&l, "l", "", l, ""));
  EXPECT_EQ(s, "./out");
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b"}));
  // The text is recorded while l holds the default, so an empty list here would mean that l was
  // moved from too early.
  EXPECT_EQ(set.Lookup("l")->def_value, "[a,b]");
  // A refused registration with an aliased default leaves it too.
  EXPECT_TRUE(set.StringSliceVarP(&l, "l", "", l, ""));
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b"}));
  FlagSet std_set("p");
  std::string t = "keep";
  ASSERT_FALSE(std_set.StringVar(&t, "t", t, ""));
  EXPECT_EQ(t, "keep");
}

TEST(FlagPosix, ProcessSetIsNamedAfterTheProgramPath) {
  // Only the end is compared, as the name is the path the program was started with. The test
  // binary's own name must therefore end in platform_flag_test.
  EXPECT_TRUE(PosixCommandLine().Name().ends_with("platform_flag_test"))
      << PosixCommandLine().Name();
  EXPECT_EQ(CommandLine().Name(), PosixCommandLine().Name());
}

}  // namespace
}  // namespace flag
