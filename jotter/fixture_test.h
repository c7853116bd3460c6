// Shared pieces of the jotter tests: a fixed clock and pid, captured
// standard error, a scratch directory and a clean logger per test.
#ifndef TWINFORGE_JOTTER_FIXTURE_TEST_H_
#define TWINFORGE_JOTTER_FIXTURE_TEST_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jotter/internal.h"
#include "tools/testing/oracle.h"

namespace jotter::testing {

// 2019-08-22 14:03:07.000005 UTC.
inline Time fixedTime() {
  return Time(std::chrono::seconds(1566482587)) +
         std::chrono::microseconds(5);
}

// Standard error redirected into a file while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    path_ = "/tmp/jotter_stderr_" + std::to_string(::getpid());
    std::fflush(stderr);
    saved_ = ::dup(2);
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Stop(); }
  std::string Stop() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
      text_ = testing_util::ReadFile(path_);
      std::filesystem::remove(path_);
    }
    return text_;
  }

 private:
  std::string path_;
  int saved_ = -1;
  std::string text_;
};

// Every test starts from the logger's start-up state, in UTC, with a fixed
// clock and pid and its own scratch directory (also TMPDIR).
class JotterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    char tmpl[] = "/tmp/jotter_test_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", dir_.c_str(), 1);
    resetForTest();
    timeNow = fixedTime;
    pid_ = pid;
    pid = 4242;
    program = "twinforge";
    host = "build1";
    userName = "builder";
    MaxSize.store(1887436800);
  }
  void TearDown() override {
    resetForTest();
    pid = pid_;
    if (old_tmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    std::filesystem::remove_all(dir_);
  }
  // The names in a directory, sorted.
  std::vector<std::string> List(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  std::string old_tmpdir_;
  int pid_ = 0;
};

}  // namespace jotter::testing

#endif  // TWINFORGE_JOTTER_FIXTURE_TEST_H_
