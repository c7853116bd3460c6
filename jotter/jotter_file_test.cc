// Routing to standard error and log files, file names, links, header
// lines, size limits and rotation.
#include "jotter/jotter_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "jotter/fixture_test.h"
#include "jotter/jotter.h"

namespace jotter {
namespace {

using testing::JotterTest;
using testing::StderrCapture;

// Drives the process-wide logger, and in some tests a syncBuffer directly, then compares directory
// listings, file contents and link targets with exact expectations. That works because the clock
// and process id are fixed, so a file name such as the one below is known in advance. Records wait
// in a buffer, so tests flush before they read a file back. Settings, open files and the list of
// log directories live in shared state, which is why tests that loop over directory setups call
// resetForTest() before configuring the next one.
const char kInfoName[] = "twinforge.build1.builder.log.INFO.20190822-140307.4242";
const char kWarningName[] =
    "twinforge.build1.builder.log.WARNING.20190822-140307.4242";

// Uses the error_code overload, so a missing path or one that is not a link yields an empty string
// and a failed comparison instead of an exception. The target comes back as stored, unresolved,
// which lets callers check that links hold bare file names.
std::string linkTarget(const std::string& p) {
  std::error_code ec;
  return std::filesystem::read_symlink(p, ec).string();
}

TEST_F(JotterTest, NamesAndHeaderLines) {
  logNames n = logName("INFO", testing::fixedTime());
  EXPECT_EQ(n.name, kInfoName);
  EXPECT_EQ(n.link, "twinforge.INFO");
  std::string h = fileHeader(testing::fixedTime());
  std::string first = "Log file created at: 2019/08/22 14:03:07\n"
                      "Running on machine: build1\n"
                      "Binary: Built with ";
  // Only the start and the end are compared, because the text between "Built with " and " for
  // linux/amd64" depends on the toolchain.
  EXPECT_EQ(h.substr(0, first.size()), first);
  std::string last =
      " for linux/amd64\n"
      "Log line format: [IWEF]mmdd hh:mm:ss.uuuuuu threadid file:line] msg\n";
  // Guards the subtraction below: with a shorter header the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GT(h.size(), last.size());
  EXPECT_EQ(h.substr(h.size() - last.size()), last);
}

// One WARNING record under every combination of the four routing flags.
TEST_F(JotterTest, RoutingCombinations) {
  for (int bits = 0; bits < 16; bits++) {
    // Each bit of the counter is one flag. For example, bits = 6 sets alsologtostderr and
    // log_file: "w" must appear on standard error and in one.log, and neither directory may
    // receive a file.
    bool toStderr = bits & 1, also = bits & 2, single = bits & 4, dir = bits & 8;
    SCOPED_TRACE(fmt::Sprintf("logtostderr=%t alsologtostderr=%t log_file=%t log_dir=%t",
                              toStderr, also, single, dir));
    // A root per case keeps the listings below free of files from earlier combinations.
    std::string root = dir_ + fmt::Sprintf("/case%d", bits);
    std::string tmp = root + "/tmp", logs = root + "/logs", one = root + "/one.log";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(logs);
    resetForTest();
    // Must come before the first record, since the list of directories is fixed when it is first
    // used.
    setenv("TMPDIR", tmp.c_str(), 1);
    loggingT& l = logging();
    l.skipHeaders = true;
    l.skipLogHeaders = true;
    l.toStderr = toStderr;
    l.alsoToStderr = also;
    if (single) l.logFile = one;
    if (dir) l.logDir = logs;
    StderrCapture cap;
    Warningf("w");
    Flush();
    // The record is a WARNING, below the default threshold of ERROR, so only the two flags can
    // bring it to standard error.
    EXPECT_EQ(cap.Stop(), toStderr || also ? "w\n" : "");

    std::string perSeverity = dir ? logs : tmp;
    std::string other = dir ? tmp : logs;
    // logtostderr outranks the other three flags: even with log_file or log_dir set, nothing may
    // be created on disk.
    if (toStderr) {
      EXPECT_EQ(List(tmp).size() + List(logs).size(), 0u);
      EXPECT_FALSE(std::filesystem::exists(one));
    } else if (single) {
      EXPECT_EQ(testing_util::ReadFile(one), "w\n");
      EXPECT_EQ(List(tmp).size() + List(logs).size(), 0u);
    } else {
      // A WARNING record is also written to the INFO file, hence two files and two links. The
      // order is byte order: the capitals in "twinforge.INFO" sort before the "b" of
      // "twinforge.build1".
      std::vector<std::string> want = {"twinforge.INFO", "twinforge.WARNING",
                                       kInfoName, kWarningName};
      EXPECT_EQ(List(perSeverity), want);
      EXPECT_EQ(List(other).size(), 0u);
      EXPECT_EQ(testing_util::ReadFile(perSeverity + "/" + kInfoName), "w\n");
      EXPECT_EQ(testing_util::ReadFile(perSeverity + "/" + kWarningName), "w\n");
      // The link holds a bare name without its directory, so it stays valid if the directory is
      // moved as a whole.
      EXPECT_EQ(linkTarget(perSeverity + "/twinforge.WARNING"), kWarningName);
      EXPECT_EQ(linkTarget(perSeverity + "/twinforge.INFO"), kInfoName);
    }
  }
}

TEST_F(JotterTest, ThresholdSendsRecordsToStderrToo) {
  loggingT& l = logging();
  l.skipHeaders = true;
  l.toStderr = false;
  l.logFile = dir_ + "/one.log";
  // A record is copied to standard error when its severity is at or above the threshold. "2" lets
  // only the ERROR through, "warning" also the WARNING, and "7" lies above the severities logged
  // here, so nothing is copied.
  struct Case {
    const char* threshold;
    const char* want;
  } cases[] = {{"2", "e\n"}, {"warning", "w\ne\n"}, {"7", ""}, {"0", "i\nw\ne\n"}};
  for (const Case& c : cases) {
    // There is no reset between the cases, so the one file stays open and gathers the records of
    // the whole loop.
    ASSERT_TRUE(setSeverity(c.threshold).ok());
    StderrCapture cap;
    V(0).Infof("i");
    Warningf("w");
    Errorf("e");
    EXPECT_EQ(cap.Stop(), c.want) << c.threshold;
  }
  // Every severity went to the one file as well.
  Flush();
  // With a single file a record is stored once, not once per severity: one header, then three
  // lines for each of the four cases.
  std::string all = fileHeader(testing::fixedTime());
  for (size_t i = 0; i < std::size(cases); i++) all += "i\nw\ne\n";
  EXPECT_EQ(testing_util::ReadFile(l.logFile), all);
}

// A log_dir that cannot take the files: they and their links go to the
// temporary directory.
TEST_F(JotterTest, UnusableLogDirFallsBackToTmpdir) {
  std::string notDir = dir_ + "/plain";
  { std::ofstream(notDir) << "x"; }
  // The first directory does not exist and the second is a regular file. Neither may be created or
  // overwritten, and the final check covers the regular file's content.
  for (std::string logDir : {dir_ + "/missing", notDir}) {
    SCOPED_TRACE(logDir);
    resetForTest();
    loggingT& l = logging();
    l.toStderr = false;
    l.skipHeaders = true;
    l.skipLogHeaders = true;
    l.logDir = logDir;
    Warningf("w");
    Flush();
    EXPECT_EQ(testing_util::ReadFile(dir_ + "/" + kWarningName), "w\n");
    EXPECT_EQ(linkTarget(dir_ + "/twinforge.WARNING"), kWarningName);
    EXPECT_EQ(linkTarget(dir_ + "/twinforge.INFO"), kInfoName);
    resetForTest();
    // Both cases produce the same names, so leftovers from the first would let the second pass
    // without writing anything.
    for (const char* f : {kInfoName, kWarningName, "twinforge.INFO", "twinforge.WARNING"}) {
      std::filesystem::remove(dir_ + "/" + f);
    }
  }
  EXPECT_EQ(testing_util::ReadFile(notDir), "x");
}

TEST_F(JotterTest, LaterSeveritiesMakeOnlyTheirOwnFiles) {
  loggingT& l = logging();
  l.toStderr = false;
  l.skipHeaders = true;
  StderrCapture cap;
  Warningf("first");
  // Static, so that the lambda assigned to timeNow can read it without a capture.
  static Time later;
  later = testing::fixedTime() + std::chrono::seconds(1);
  timeNow = [] { return later; };
  // The ERROR file is created only by this first ERROR record, one second later, so its name ends
  // in 140308 and its header carries the later time. The INFO and WARNING files are already open
  // and keep their names and headers while receiving this record too.
  Errorf("second");
  Flush();
  std::string errorName = "twinforge.build1.builder.log.ERROR.20190822-140308.4242";
  std::vector<std::string> want = {errorName, kInfoName, kWarningName,
                                   "twinforge.ERROR", "twinforge.INFO",
                                   "twinforge.WARNING"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(List(dir_), want);
  std::string h = fileHeader(testing::fixedTime());
  EXPECT_EQ(testing_util::ReadFile(dir_ + "/" + kInfoName), h + "first\nsecond\n");
  EXPECT_EQ(testing_util::ReadFile(dir_ + "/" + kWarningName), h + "first\nsecond\n");
  EXPECT_EQ(testing_util::ReadFile(dir_ + "/" + errorName), fileHeader(later) + "second\n");
  EXPECT_EQ(cap.Stop(), "second\n");  // ERROR meets the default threshold
}

TEST_F(JotterTest, LogDirs) {
  // A non-empty log_dir comes first and the temporary directory follows as the fallback. An empty
  // TMPDIR counts the same as an unset one: both give /tmp.
  struct Case {
    const char* logDir;
    const char* tmpdir;  // null: unset
    std::vector<std::string> want;
  } cases[] = {
      {"", "/x/tmp", {"/x/tmp"}},
      {"/logs", "/x/tmp", {"/logs", "/x/tmp"}},
      {"", "", {"/tmp"}},
      {"/logs", nullptr, {"/logs", "/tmp"}},
  };
  for (const Case& c : cases) {
    // Without the reset, the list fixed by the previous case would be returned again.
    resetForTest();
    logging().logDir = c.logDir;
    if (c.tmpdir) {
      setenv("TMPDIR", c.tmpdir, 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(logDirs(), c.want);
    // Fixed at the first use.
    logging().logDir = "/changed";
    EXPECT_EQ(logDirs(), c.want);
  }
}

TEST_F(JotterTest, MaxSizeSaturates) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Megabytes become bytes by a shift of 20: 1800 gives 1887436800. The largest value that still
  // fits is 2^44 - 1; at 2^44 the product would be 2^64 and wrap to 0, so the result saturates.
  // Zero means no limit and gives the same maximum.
  struct Case {
    uint64_t mb;
    uint64_t want;
  } cases[] = {
      {0, kMax},
      {1, 1u << 20},
      {1800, 1887436800},
      {(uint64_t{1} << 44) - 1, ((uint64_t{1} << 44) - 1) << 20},
      {uint64_t{1} << 44, kMax},
      {kMax, kMax},
  };
  logging().logFile = dir_ + "/one.log";
  for (const Case& c : cases) {
    logging().logFileMaxSizeMB = c.mb;
    EXPECT_EQ(CalculateMaxSize(), c.want) << c.mb;
  }
  // The megabyte setting applies only to the single log file. Without one, the limit is MaxSize,
  // taken as bytes.
  logging().logFile.clear();
  MaxSize.store(12345);
  EXPECT_EQ(CalculateMaxSize(), 12345u);
}

// The single log file: opened for appending; at the limit the records so
// far are moved aside (never truncated), also twice in the same second.
TEST_F(JotterTest, SingleFileRotationKeepsRecords) {
  loggingT& l = logging();
  l.logFile = dir_ + "/one.log";
  l.skipLogHeaders = true;
  { std::ofstream(l.logFile) << "old\n"; }
  syncBuffer sb(&l, infoLog, 100);
  // A new syncBuffer has no open file, so this call must precede the first Write. Passing true for
  // startup opens the file for appending, which keeps "old".
  ASSERT_TRUE(sb.rotateFile(timeNow(), true).ok());
  // With their newlines the records are 60, 40 and 150 bytes long, against a limit of 100.
  std::string a(59, 'a'), b(39, 'b'), c(149, 'c');
  a += '\n';
  b += '\n';
  c += '\n';
  ASSERT_TRUE(sb.Write(a).ok());
  ASSERT_TRUE(sb.Write(b).ok());  // 60 + 40 reaches 100: rotates first
  EXPECT_EQ(sb.nbytes(), 40u);
  ASSERT_TRUE(sb.Write(c).ok());  // longer than the limit: written whole
  // The current file already holds 150 bytes, so this write causes the third rotation and "d"
  // starts a fresh file.
  ASSERT_TRUE(sb.Write("d\n").ok());
  ASSERT_TRUE(sb.Flush().ok());
  // The clock stands still, so all three rotations ask for this name. The first gets it as it is,
  // the later ones get .1 and .2.
  std::string aside = l.logFile + ".20190822-140307.4242";
  EXPECT_EQ(List(dir_), (std::vector<std::string>{
                            "one.log", "one.log.20190822-140307.4242",
                            "one.log.20190822-140307.4242.1",
                            "one.log.20190822-140307.4242.2"}));
  EXPECT_EQ(testing_util::ReadFile(aside), "old\n" + a);
  EXPECT_EQ(testing_util::ReadFile(aside + ".1"), b);
  EXPECT_EQ(testing_util::ReadFile(aside + ".2"), c);
  EXPECT_EQ(testing_util::ReadFile(l.logFile), "d\n");
}

TEST_F(JotterTest, HeaderLinesCountTowardTheLimit) {
  loggingT& l = logging();
  l.logFile = dir_ + "/one.log";
  const uint64_t h = fileHeader(timeNow()).size();
  // Leaves room for ten bytes after the header. The first record brings the count to h + 5; the
  // second would bring it to h + 10, which already counts as reaching the limit.
  syncBuffer sb(&l, infoLog, h + 10);
  ASSERT_TRUE(sb.rotateFile(timeNow(), true).ok());
  EXPECT_EQ(sb.nbytes(), h);
  ASSERT_TRUE(sb.Write("1234\n").ok());
  ASSERT_TRUE(sb.Write("5678\n").ok());  // h + 10: rotates
  ASSERT_TRUE(sb.Flush().ok());
  // The file opened by the rotation gets its own header, so the header is charged against the
  // limit again.
  EXPECT_EQ(testing_util::ReadFile(l.logFile), fileHeader(timeNow()) + "5678\n");
  EXPECT_EQ(List(dir_).size(), 2u);
}

TEST_F(JotterTest, NoLimitNeverRotates) {
  loggingT& l = logging();
  l.logFile = dir_ + "/one.log";
  l.logFileMaxSizeMB = 0;
  l.skipLogHeaders = true;
  syncBuffer sb(&l, infoLog, CalculateMaxSize());
  ASSERT_TRUE(sb.rotateFile(timeNow(), true).ok());
  // Seven bytes more than the buffer holds, so no single record fits in it.
  std::string big(bufferSize + 7, 'x');
  for (int i = 0; i < 5; i++) ASSERT_TRUE(sb.Write(big).ok());
  ASSERT_TRUE(sb.Flush().ok());
  EXPECT_EQ(List(dir_), std::vector<std::string>{"one.log"});
  EXPECT_EQ(std::filesystem::file_size(l.logFile), 5 * big.size());
}

// Per-severity files: each rotation makes a new file and moves the link;
// two in the same second get distinct names.
TEST_F(JotterTest, PerSeverityRotationMakesNewNames) {
  loggingT& l = logging();
  l.toStderr = false;
  l.skipHeaders = true;
  l.skipLogHeaders = true;
  // A record is nine bytes with its newline. The first fits under ten, and each later one would
  // make eighteen, so every record ends up in its own file. Header lines are switched off above
  // because they would count too.
  MaxSize.store(10);
  V(0).Infof("12345678");
  V(0).Infof("abcdefgh");
  V(0).Infof("ABCDEFGH");
  Flush();
  std::string base = dir_ + "/" + kInfoName;
  EXPECT_EQ(List(dir_), (std::vector<std::string>{
                            "twinforge.INFO", kInfoName, std::string(kInfoName) + ".1",
                            std::string(kInfoName) + ".2"}));
  EXPECT_EQ(testing_util::ReadFile(base), "12345678\n");
  EXPECT_EQ(testing_util::ReadFile(base + ".1"), "abcdefgh\n");
  EXPECT_EQ(testing_util::ReadFile(base + ".2"), "ABCDEFGH\n");
  // The link follows the newest file; the older ones remain reachable only by their full names.
  EXPECT_EQ(linkTarget(dir_ + "/twinforge.INFO"), std::string(kInfoName) + ".2");
}

// Links planted in the log directory are never followed: not at the file
// name (the file goes to the next directory) and not at the link name
// (replaced, not written through).
TEST_F(JotterTest, PlantedSymlinksAreNotFollowed) {
  std::string logs = dir_ + "/logs", victim = dir_ + "/victim";
  std::filesystem::create_directories(logs);
  { std::ofstream(victim) << "victim\n"; }
  std::filesystem::create_symlink(victim, logs + "/" + kWarningName);
  std::filesystem::create_symlink(victim, logs + "/twinforge.INFO");
  loggingT& l = logging();
  l.toStderr = false;
  l.skipHeaders = true;
  l.skipLogHeaders = true;
  l.logDir = logs;
  Warningf("w");
  Flush();
  // Neither the open at the file name nor the replacement of the link may have written through to
  // the target.
  EXPECT_EQ(testing_util::ReadFile(victim), "victim\n");
  // INFO went into the log directory; WARNING fell back to TMPDIR.
  EXPECT_EQ(testing_util::ReadFile(logs + "/" + kInfoName), "w\n");
  EXPECT_EQ(linkTarget(logs + "/twinforge.INFO"), kInfoName);
  EXPECT_EQ(testing_util::ReadFile(dir_ + "/" + kWarningName), "w\n");
  // The fallback is decided per file, and the link is created beside the file that was really
  // opened.
  EXPECT_EQ(linkTarget(dir_ + "/twinforge.WARNING"), kWarningName);
}

TEST_F(JotterTest, OpenFlags) {
  std::string p = dir_ + "/f";
  { std::ofstream(p) << "keep\n"; }
  errors::Result<int> fd = openOrCreate(p, true);
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(::write(*fd, "more\n", 5), 5);
  // Close-on-exec keeps the descriptor from leaking into programs the process starts.
  EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
  ::close(*fd);
  EXPECT_EQ(testing_util::ReadFile(p), "keep\nmore\n");
  // Outside start-up an existing file is emptied on opening, unlike above.
  fd = openOrCreate(p, false);
  ASSERT_TRUE(fd.ok());
  ::close(*fd);
  EXPECT_EQ(testing_util::ReadFile(p), "");
  std::filesystem::create_symlink(p, dir_ + "/link");
  // The link's target exists and was opened without trouble just before, so the failure can come
  // only from the link itself.
  fd = openOrCreate(dir_ + "/link", true);
  ASSERT_FALSE(fd.ok());
  EXPECT_EQ(fd.error().Message(),
            "open " + dir_ + "/link: too many levels of symbolic links");
}

TEST_F(JotterTest, FlushWithoutFilesDoesNothing) {
  StderrCapture cap;
  // With no record logged there is no open file, and flushing must not create one.
  Flush();
  EXPECT_EQ(cap.Stop(), "");
  EXPECT_TRUE(List(dir_).empty());
}

// Threads logging to one file while another changes the verbosity, the
// rules and flushes: every record arrives whole, none is lost.
TEST_F(JotterTest, ConcurrentRecordsAndSettings) {
  loggingT& l = logging();
  l.toStderr = false;
  l.skipHeaders = true;
  l.skipLogHeaders = true;
  l.logFile = dir_ + "/one.log";
  constexpr int kThreads = 4, kRecords = 500;
  std::atomic<bool> done{false};
  std::thread settings([&] {
    for (int i = 0; !done.load(); i++) {
      // Alternates between a rule that enables V(3) in this file and one that does not, so "maybe"
      // lines come and go unpredictably.
      ASSERT_TRUE(setModuleSpec(i % 2 ? "jotter_file_test=3" : "other=3").ok());
      // Both levels keep V(0) enabled and V(3) disabled by verbosity alone, so the numbered
      // records are never filtered out.
      ASSERT_TRUE(setLevel(i % 3 ? "0" : "1").ok());
      if (i % 16 == 0) Flush();
    }
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; t++) {
    loggers.emplace_back([t] {
      for (int i = 0; i < kRecords; i++) {
        V(0).Infof("t%d r%d", t, i);
        V(3).Infof("maybe");
      }
    });
  }
  // The loggers are joined before the flag is raised, so settings keep changing for as long as
  // records are being written.
  for (std::thread& t : loggers) t.join();
  done.store(true);
  settings.join();
  Flush();
  std::istringstream in(testing_util::ReadFile(l.logFile));
  int records = 0;
  for (std::string line; std::getline(in, line);) {
    if (line != "maybe") records++;
    // An empty line fails here without undefined behavior, since line[0] of an empty string is the
    // null character.
    EXPECT_TRUE(line == "maybe" || (line[0] == 't' && line.find(" r") != line.npos))
        << line;
  }
  // The count leaves out "maybe", whose number varies: 4 threads times 500 records make 2000.
  EXPECT_EQ(records, kThreads * kRecords);
}

}  // namespace
}  // namespace jotter
