// Headers, formatting styles, V with the vmodule rules, and the logging
// flags' parsers and registration.
#include "jotter/jotter.h"

#include <gtest/gtest.h>

#include "jotter/fixture_test.h"
#include "jotter/internal.h"
#include "platform/flag/flag.h"

namespace jotter {
namespace {

using testing::JotterTest;
using testing::StderrCapture;

// Checks the exact text of headers and messages, which calls V lets through, how flag text is
// parsed, and the record counters. Most tests change the shared logger, log while StderrCapture
// holds standard error, and compare the captured text; the flag tests go through a FlagSet of
// their own. The helper here builds a clock value from seconds and nanoseconds since the Unix
// epoch, for header times the fixed clock does not cover.
Time at(int64_t sec, int64_t nsec) {
  return Time(std::chrono::duration_cast<Time::duration>(
      std::chrono::seconds(sec) + std::chrono::nanoseconds(nsec)));
}

TEST_F(JotterTest, HeaderBytes) {
  // Fractions are cut to microseconds, not rounded: 999999999 ns prints as .999999. The process id
  // fills seven columns, padded with spaces, and keeps only its last seven digits: 123456789
  // prints as 3456789, and 0 leaves the columns blank. A negative line number prints as 0. Half a
  // second before the epoch still gives December 31, 23:59:59.5.
  struct Case {
    severity s;
    Time t;
    int pid;
    const char* file;
    int line;
    const char* want;
  } cases[] = {
      {infoLog, testing::fixedTime(), 4242, "parse.go", 42,
       "I0822 14:03:07.000005    4242 parse.go:42] "},
      {warningLog, testing::fixedTime(), 12345, "parse.go", 7,
       "W0822 14:03:07.000005   12345 parse.go:7] "},
      {errorLog, at(1566482587, 999999999), 123456789, "a.cc", 1234567,
       "E0822 14:03:07.999999 3456789 a.cc:1234567] "},
      {fatalLog, at(0, 0), 1, "x", -5, "F0101 00:00:00.000000       1 x:0] "},
      {infoLog, at(-1, 500000000), 0, "", 0,
       "I1231 23:59:59.500000         :0] "},
      {infoLog, at(1577836799, 1000), 7654321, "parser/parse.go", 9,
       "I1231 23:59:59.000001 7654321 parser/parse.go:9] "},
  };
  for (const Case& c : cases) {
    // Static, so that the lambda can read it without a capture.
    static Time now;
    now = c.t;
    timeNow = [] { return now; };
    pid = c.pid;
    buffer b;
    logging().formatHeader(&b, c.s, c.file, c.line);
    EXPECT_EQ(b.text, c.want);
  }
}

TEST_F(JotterTest, RecordNamesTheCallingStatement) {
  StderrCapture cap;
  // Tied to the layout: the Warningf call must stay on the very next line, and the Infof call
  // directly above the later __LINE__ - 1.
  int line = __LINE__ + 1;
  Warningf("took %d tries for %q", 3, "x");
  // Puts the name of the containing directory before the file name, so the second record reads
  // jotter/jotter_test.cc.
  logging().addDirHeader = true;
  V(0).Infof("dir");
  int line2 = __LINE__ - 1;
  logging().addDirHeader = false;
  std::string want =
      fmt::Sprintf("W0822 14:03:07.000005    4242 jotter_test.cc:%d] took 3 "
                   "tries for \"x\"\n"
                   "I0822 14:03:07.000005    4242 jotter/jotter_test.cc:%d] dir\n",
                   line, line2);
  EXPECT_EQ(cap.Stop(), want);
}

TEST_F(JotterTest, FormattingStyles) {
  logging().skipHeaders = true;
  errors::Error err = errors::New("bad");
  // Info puts a space between two operands only when neither is a string, so 1 and 2 are separated
  // but "b" and true are not. Infoln separates its operands in any case. A newline is added only
  // if the text does not already end in one, so "ends\n" stays a single line and an empty message
  // becomes a bare newline.
  struct Case {
    std::function<void()> log;
    const char* want;
  } cases[] = {
      {[&] { V(0).Info("a", 1, 2, "b", true, err, 3); }, "a1 2btrue bad 3\n"},
      {[&] { V(0).Infoln("a", 1, "b"); }, "a 1 b\n"},
      {[&] { V(0).Infoln(); }, "\n"},
      {[&] { V(0).Infof("ends\n"); }, "ends\n"},
      {[&] { V(0).Infof(""); }, "\n"},
      {[&] { Warning("w", 5); }, "w5\n"},
      {[&] { V(0).Infof("%d%%", 50); }, "50%\n"},
  };
  for (const Case& c : cases) {
    StderrCapture cap;
    c.log();
    EXPECT_EQ(cap.Stop(), c.want);
  }
}

TEST_F(JotterTest, DisabledLevelsWriteNothing) {
  StderrCapture cap;
  EXPECT_TRUE(V(0).Enabled());
  // The verbosity is 0 here, so levels from 1 up are off, and both calls on a disabled level must
  // write nothing.
  for (Level l = 1; l <= 6; l++) {
    EXPECT_FALSE(V(l).Enabled());
    V(l).Infof("no %d", l);
    V(l).Info("no");
  }
  // A negative verbosity switches off even V(0).
  ASSERT_TRUE(setLevel("-1").ok());
  EXPECT_FALSE(V(0).Enabled());
  EXPECT_EQ(cap.Stop(), "");
}

TEST_F(JotterTest, VmoduleRules) {
  // Calls come from this file, which the rules see as "jotter_test".
  struct Case {
    // A pattern must match the whole module name, which has neither directory nor extension; that
    // is why "jotter/jotter_test" and "jotter_test.cc" do not apply. The first matching rule wins:
    // with "jotter_test=1,jotter_test=3" V(3) stays off. The unclosed bracket in "jotter_[" is
    // accepted by the parser but matches nothing.
    const char* spec;
    Level level;
    bool want;
  } cases[] = {
      {"jotter_test=5", 5, true},
      {"jotter_test=5", 6, false},
      {"jotter_tes*=5", 5, true},
      {"j?tter_test=4", 4, true},
      {"[h-k]otter_test=2", 2, true},
      {"[^j]otter_test=2", 2, false},
      {"*=3", 3, true},
      {"*=3", 4, false},
      {"jotter/jotter_test=5", 5, false},
      {"jotter_test.cc=5", 5, false},
      {"other=5,jotter_test=2", 2, true},
      {"jotter_test=1,jotter_test=3", 3, false},
      {"jotter_test=1,jotter_test=3", 1, true},
      {"jotter_test=0", 1, false},
      {"jotter_[=5", 5, false},
      {"", 1, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(setModuleSpec(c.spec).ok()) << c.spec;
    // This one statement serves all the cases, so setModuleSpec must drop the level cached for it;
    // otherwise later cases would get the first case's answer.
    EXPECT_EQ(V(c.level).Enabled(), c.want) << c.spec << " V(" << c.level << ")";
  }
  // A negative verbosity is overridden by a rule for this file.
  ASSERT_TRUE(setLevel("-1").ok());
  ASSERT_TRUE(setModuleSpec("jotter_test=1").ok());
  EXPECT_TRUE(V(0).Enabled());
  EXPECT_TRUE(V(1).Enabled());
}

TEST_F(JotterTest, VmoduleCacheSurvivesVerbosityChanges) {
  ASSERT_TRUE(setModuleSpec("jotter_test=3").ok());
  // Wrapped in a lambda so that repeated calls come from the same statement and share one cache
  // entry.
  auto site = [] { return V(3).Enabled(); };
  EXPECT_TRUE(site());
  EXPECT_EQ(logging().vmap.size(), 1u);
  ASSERT_TRUE(setLevel("1").ok());
  // Verbosity is not part of the cached result, so changing it leaves the entry in place.
  EXPECT_EQ(logging().vmap.size(), 1u);
  EXPECT_TRUE(site());
  ASSERT_TRUE(setModuleSpec("other=3").ok());
  EXPECT_EQ(logging().vmap.size(), 0u);
  // The new rule names another module, and the verbosity of 1 is below 3.
  EXPECT_FALSE(site());
}

TEST(JotterModuleName, StripsDirectoryAndExtension) {
  EXPECT_EQ(moduleName("/src/parser/parse.go"), "parse");
  EXPECT_EQ(moduleName("jotter/jotter_file.cc"), "jotter_file");
  // Only the last extension is removed.
  EXPECT_EQ(moduleName("x.pb.h"), "x.pb");
  // A leading dot does not start an extension; otherwise the name would be empty.
  EXPECT_EQ(moduleName("/a/.hidden"), ".hidden");
  EXPECT_EQ(moduleName("plain"), "plain");
}

// Each flag is first set to prev; then text either succeeds and the flag
// reads want, or fails with err and still reads prev's value.
TEST_F(JotterTest, FlagValueParsers) {
  struct Case {
    // Accepted text may read back in another form: "+7" becomes "7", severity names become numbers
    // whatever their case, and vmodule loses its empty entries and those with level 0, so
    // "a=1,,b=2,c=0" reads "a=1,b=2". One bad entry rejects the whole vmodule list: "a=1,b" leaves
    // "x=4" in force.
    const char* flag;
    const char* text;
    const char* err;   // "" for success
    const char* want;  // String() afterwards
  } cases[] = {
      {"v", "3", "", "3"},
      {"v", "+7", "", "7"},
      {"v", "-1", "", "-1"},
      {"v", "-2147483648", "", "-2147483648"},
      {"v", "2147483648", "strconv.ParseInt: parsing \"2147483648\": value out of range", "2"},
      {"v", "x", "strconv.ParseInt: parsing \"x\": invalid syntax", "2"},
      {"v", "", "strconv.ParseInt: parsing \"\": invalid syntax", "2"},
      {"v", "1_0", "strconv.ParseInt: parsing \"1_0\": invalid syntax", "2"},
      {"stderrthreshold", "warning", "", "1"},
      {"stderrthreshold", "Warning", "", "1"},
      {"stderrthreshold", "FATAL", "", "3"},
      {"stderrthreshold", "\u0131nfo", "", "0"},  // dotless i upper-cases to I
      {"stderrthreshold", "INFO\xC4", "strconv.ParseInt: parsing \"INFO\\xc4\": invalid syntax", "1"},
      {"stderrthreshold", "0", "", "0"},
      {"stderrthreshold", "7", "", "7"},
      {"stderrthreshold", "-9", "", "-9"},
      {"stderrthreshold", "bogus", "strconv.ParseInt: parsing \"bogus\": invalid syntax", "1"},
      {"vmodule", "a=1,,b=2,c=0", "", "a=1,b=2"},
      {"vmodule", "", "", ""},
      {"vmodule", " a =1,p*=2", "", " a =1,p*=2"},
      {"vmodule", "a=1,b", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "=1", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "a=", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "a=1=2", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "a=x", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "a=99999999999", "syntax error: expect comma-separated list of filename=N", "x=4"},
      {"vmodule", "a=1,b=-1", "negative value for vmodule level", "x=4"},
      {"log_backtrace_at", "parse.go:120", "", "parse.go:120"},
      {"log_backtrace_at", "", "", ":0"},
      {"log_backtrace_at", "parse:120", "syntax error: expect file.go:234", "a.go:9"},
      {"log_backtrace_at", "parse.go", "syntax error: expect file.go:234", "a.go:9"},
      {"log_backtrace_at", "parse.go:1:2", "syntax error: expect file.go:234", "a.go:9"},
      {"log_backtrace_at", "parse.go:x", "syntax error: expect file.go:234", "a.go:9"},
      {"log_backtrace_at", "parse.go:0", "negative or zero value for level", "a.go:9"},
      {"log_backtrace_at", "parse.go:-3", "negative or zero value for level", "a.go:9"},
  };
  // A private set keeps the test away from the process's own command line flags.
  flag::FlagSet fs("test");
  InitFlags(&fs);
  const std::map<std::string, std::string> prev = {
      {"v", "2"}, {"stderrthreshold", "1"}, {"vmodule", "x=4"},
      {"log_backtrace_at", "a.go:9"}};
  for (const Case& c : cases) {
    // Starting from a known value shows whether a failed Set changed anything before it returned
    // its error.
    ASSERT_TRUE(fs.Set(c.flag, prev.at(c.flag)).ok());
    errors::Error err = fs.Set(c.flag, c.text);
    std::string got = err ? err.Message() : "";
    EXPECT_EQ(got, c.err) << c.flag << "=" << c.text;
    EXPECT_EQ(fs.Lookup(c.flag)->value->String(), c.want) << c.flag << "=" << c.text;
  }
}

TEST_F(JotterTest, InitFlagsRegistersTheTwelveFlags) {
  struct Case {
    const char* name;
    const char* def;
    const char* help;
  } cases[] = {
      {"log_dir", "", "If non-empty, write log files in this directory"},
      {"log_file", "", "If non-empty, use this log file"},
      {"log_file_max_size", "1800",
       "Defines the maximum size a log file can grow to. Unit is megabytes. If "
       "the value is 0, the maximum file size is unlimited."},
      {"logtostderr", "true", "log to standard error instead of files"},
      {"alsologtostderr", "false", "log to standard error as well as files"},
      {"v", "0", "number for the log level verbosity"},
      {"add_dir_header", "false", "If true, adds the file directory to the header"},
      {"skip_headers", "false", "If true, avoid header prefixes in the log messages"},
      {"skip_log_headers", "false", "If true, avoid headers when opening log files"},
      {"stderrthreshold", "2", "logs at or above this threshold go to stderr"},
      {"vmodule", "",
       "comma-separated list of pattern=N settings for file-filtered logging"},
      {"log_backtrace_at", ":0", "when logging hits line file:N, emit a stack trace"},
  };
  flag::FlagSet fs("test");
  InitFlags(&fs);
  int count = 0;
  // Looking flags up by name would not reveal an extra one, so the total is checked as well.
  fs.VisitAll([&](const flag::Flag&) { count++; });
  EXPECT_EQ(count, 12);
  for (const Case& c : cases) {
    const flag::Flag* f = fs.Lookup(c.name);
    // An assertion rather than an expectation, because f is dereferenced next.
    ASSERT_NE(f, nullptr) << c.name;
    // The defaults are the logger's values at registration, so this also pins the settings a test
    // starts with.
    EXPECT_EQ(f->def_value, c.def) << c.name;
    EXPECT_EQ(f->usage, c.help) << c.name;
  }
  EXPECT_EQ(fs.Lookup("v")->value->Type(), "Level");
  EXPECT_EQ(fs.Lookup("stderrthreshold")->value->Type(), "severity");
  EXPECT_EQ(fs.Lookup("vmodule")->value->Type(), "moduleSpec");
  EXPECT_EQ(fs.Lookup("log_backtrace_at")->value->Type(), "traceLocation");
  EXPECT_TRUE(fs.Lookup("logtostderr")->value->IsBoolFlag());
  // The flags are bound to the logger.
  ASSERT_TRUE(fs.Set("logtostderr", "false").ok());
  ASSERT_TRUE(fs.Set("log_file_max_size", "7").ok());
  ASSERT_TRUE(fs.Set("log_dir", "/x").ok());
  EXPECT_FALSE(logging().toStderr);
  EXPECT_EQ(logging().logFileMaxSizeMB, 7u);
  EXPECT_EQ(logging().logDir, "/x");
}

TEST_F(JotterTest, BacktraceAtLineAppendsStackAndCountsIt) {
  logging().skipHeaders = true;
  // Must give the line of the "here" call below; inserting or removing a line between them breaks
  // the test.
  int line = __LINE__ + 4;
  ASSERT_TRUE(setTraceLocation(fmt::Sprintf("jotter_test.cc:%d", line)).ok());
  // The counters run for the life of the process, so only differences are meaningful.
  int64_t bytes = Stats.Info.Bytes(), lines = Stats.Info.Lines();
  StderrCapture cap;
  V(0).Infof("here");
  V(0).Infof("elsewhere");
  std::string out = cap.Stop();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(out.rfind("here\nthread ", 0), 0u) << out;
  EXPECT_NE(out.find("[running]:\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 10), "elsewhere\n");
  // A record counts as one line however long its stack trace is, while the byte count includes the
  // trace and so equals the length of the whole output.
  EXPECT_EQ(Stats.Info.Lines() - lines, 2);
  EXPECT_EQ(Stats.Info.Bytes() - bytes, static_cast<int64_t>(out.size()));
}

TEST_F(JotterTest, StatsCountPerSeverity) {
  logging().skipHeaders = true;
  int64_t w = Stats.Warning.Lines(), wb = Stats.Warning.Bytes();
  int64_t e = Stats.Error.Lines();
  StderrCapture cap;
  Warningf("abc");
  Errorf("e");
  cap.Stop();
  EXPECT_EQ(Stats.Warning.Lines() - w, 1);
  // Three letters and the newline. The ERROR record that follows adds nothing to the WARNING
  // counters.
  EXPECT_EQ(Stats.Warning.Bytes() - wb, 4);
  EXPECT_EQ(Stats.Error.Lines() - e, 1);
}

TEST_F(JotterTest, TimeoutFlushReportsASlowFlush) {
  StderrCapture cap;
  {
    // Holding the logger's mutex blocks the flush, so timeoutFlush must give up after 20 ms and
    // return. If it waited for the flush to end, this thread would never reach the point where it
    // releases the lock.
    std::lock_guard<std::mutex> held(logging().mu);  // the flush must wait
    timeoutFlush(std::chrono::milliseconds(20));
  }
  // The lock is free again, so the flush ends well within its limit and adds no second message.
  timeoutFlush(std::chrono::seconds(10));
  EXPECT_EQ(cap.Stop(), "jotter: Flush took longer than 20ms\n");
}

}  // namespace
}  // namespace jotter
