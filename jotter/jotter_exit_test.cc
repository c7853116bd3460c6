// Processes that end through the logger, run as a child (jotter_helper):
// the FATAL end, the exit on a log-file error, and a normal end with the
// flush thread running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "jotter/fixture_test.h"

extern char** environ;

namespace jotter {
namespace {


struct Outcome {
  int status = -1;  // exit status, or -1 when killed
  std::string out, err;
};

class JotterExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jotter_exit_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the helper with args; TMPDIR is tmpdir (default: the scratch
  // directory).
  Outcome Helper(std::vector<std::string> args, std::string tmpdir = "") {
    if (tmpdir.empty()) tmpdir = dir_;
    std::vector<std::string> env = {"TMPDIR=" + tmpdir, "TZ=UTC"};
    std::vector<char*> argv = {const_cast<char*>(JOTTER_HELPER)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string outPath = dir_ + "/.out", errPath = dir_ + "/.err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child;
    Outcome r;
    int rc = posix_spawn(&child, JOTTER_HELPER, &fa, nullptr, argv.data(),
                         envp.data());
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return r;
    int ws;
    waitpid(child, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    r.out = testing_util::ReadFile(outPath);
    r.err = testing_util::ReadFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
  }

  std::string dir_;
};

const char kRecord[] =
    R"(F\d{4} \d\d:\d\d:\d\d\.\d{6} [ \d]{7} jotter_helper\.cc:\d+\] boom 7\n)";

TEST_F(JotterExitTest, FatalToStderrOnly) {
  Outcome r = Helper({"stdout", "fatal"});
  EXPECT_EQ(r.status, 255);
  EXPECT_TRUE(std::regex_match(r.err, std::regex(kRecord))) << r.err;
  EXPECT_EQ(r.out, "buffered output\n");
}

TEST_F(JotterExitTest, FatalPrintStyle) {
  Outcome r = Helper({"--skip_headers=true", "fatalp"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "boom8\n");
}

// In per-severity mode a FATAL record makes all four files, goes to each and
// to standard error, followed by this thread's stack on standard error and
// the all-threads trace in every file.
TEST_F(JotterExitTest, FatalWithLogFiles) {
  std::string logs = dir_ + "/logs";
  std::filesystem::create_directories(logs);
  Outcome r = Helper({"--logtostderr=false", "--log_dir=" + logs, "fatal"});
  EXPECT_EQ(r.status, 255);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.err, m, std::regex(std::string("^") + kRecord)))
      << r.err;
  std::string stack = m.suffix();
  EXPECT_EQ(stack.rfind("thread ", 0), 0u) << stack;
  EXPECT_NE(stack.find("[running]:\n"), std::string::npos);
  EXPECT_NE(stack.find("jotter::internal::fatalf"), std::string::npos) << stack;
  for (const char* sev : {"FATAL", "ERROR", "WARNING", "INFO"}) {
    std::string f = testing_util::ReadFile(logs + "/jotter_helper." + sev);
    SCOPED_TRACE(sev);
    EXPECT_EQ(f.rfind("Log file created at: ", 0), 0u);
    ASSERT_TRUE(std::regex_search(f, m, std::regex(kRecord))) << f;
    std::string trace = m.suffix();
    EXPECT_EQ(trace.rfind("thread ", 0), 0u) << trace;
    // The flush thread is listed among all threads.
    EXPECT_NE(trace.find("(frames not available)"), std::string::npos) << trace;
  }
}

// Records a worker logs into a capture are written when the capture is
// replayed, in their order; a FATAL one stops the worker there and ends the
// process when it is replayed.
TEST_F(JotterExitTest, HeldRecordsReplayInOrder) {
  Outcome r = Helper({"--skip_headers=true", "held"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "main 2 2 false\nheld 1\nheld 2\nheld in outer\nheld in outer again\nmain after 0\n");
  r = Helper({"--skip_headers=true", "heldfatal"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "main 1 3 true\nheld 1\nheld 2\nheld boom\n");
}

TEST_F(JotterExitTest, LogFileErrors) {
  std::string victim = dir_ + "/victim", link = dir_ + "/planted.log";
  { std::ofstream(victim) << "victim\n"; }
  std::filesystem::create_symlink(victim, link);
  const std::string rec =
      R"([WF]\d{4} \d\d:\d\d:\d\d\.\d{6} [ \d]{7} jotter_helper\.cc:\d+\] (careful 1|boom 7)\n)";
  struct Case {
    std::vector<std::string> args;
    std::string tmpdir;
    int records;  // on standard error
    std::string error;
  } cases[] = {
      {{"--logtostderr=false", "--log_dir=/nonexistent/logs", "warning"},
       "/nonexistent/tmp", 1,
       "log: cannot create log: open /nonexistent/tmp/jotter_helper\\.[^ ]+: "
       "no such file or directory"},
      {{"--logtostderr=false", "--log_file=/nonexistent/one.log", "fatal"},
       "", 2,
       "log: unable to create log: open /nonexistent/one.log: no such file or "
       "directory"},
      {{"--logtostderr=false", "--log_file=" + link, "warning"}, "", 1,
       "log: unable to create log: open " + link +
           ": too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    Outcome r = Helper(c.args, c.tmpdir);
    SCOPED_TRACE(c.args.back() + " " + c.args[1]);
    EXPECT_EQ(r.status, 2);
    std::string want = "(" + rec + "){" + std::to_string(c.records) +
                       "}log: exiting because of error: " + c.error + "\n";
    EXPECT_TRUE(std::regex_match(r.err, std::regex(want))) << r.err;
  }
  EXPECT_EQ(testing_util::ReadFile(victim), "victim\n");
}

// A rotation that fails while the FATAL end writes the traces is only
// reported: the writer has no file then, and nothing is written through it.
TEST_F(JotterExitTest, FailedRotationDuringFatalEnd) {
  std::string logs = dir_ + "/logs", one = logs + "/one.log";
  std::filesystem::create_directories(logs);
  // The 1 MiB limit less the 7 bytes of the FATAL record and one: the record
  // fits, the trace after it rotates, and the directory is gone by then.
  Outcome r = Helper({"--logtostderr=false", "--log_file=" + one,
                      "--log_file_max_size=1", "--skip_headers=true",
                      "--skip_log_headers=true",
                      "bulk:" + std::to_string((1 << 20) - 8), "rmtree:" + logs,
                      "fatal"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err.rfind("boom 7\nthread ", 0), 0u) << r.err;
  std::string want = "log: exiting because of error: log: unable to create "
                     "log: open " + one + ": no such file or directory\n";
  EXPECT_TRUE(std::regex_search(r.err, std::regex(want + "$"))) << r.err;
}

// main returns while the flush thread sleeps: a clean exit, no
// std::terminate, no report, and the buffered records reach the file.
TEST_F(JotterExitTest, NormalEndWithFlushThread) {
  Outcome r = Helper({"--logtostderr=false", "--log_file=" + dir_ + "/one.log",
                      "--skip_headers=true", "--skip_log_headers=true", "info",
                      "warning"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing_util::ReadFile(dir_ + "/one.log"), "hello info\ncareful 1\n");
}

}  // namespace
}  // namespace jotter
