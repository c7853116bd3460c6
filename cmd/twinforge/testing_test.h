// Runs the real twinforge binary and the Go toolchain on fixture trees.
#ifndef TWINFORGE_CMD_TWINFORGE_TESTING_TEST_H_
#define TWINFORGE_CMD_TWINFORGE_TESTING_TEST_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace twinforge_test {

namespace fs = std::filesystem;

struct Result {
  // The exit status, or -1 when the shell did not end by a normal exit.
  int status = -1;
  std::string out, err;
};

// A missing or unreadable file gives empty text, not an error.
inline std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& p, const std::string& text) {
  fs::create_directories(fs::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Single quotes stop all shell expansion. A quote within s closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Removes the scratch directories and files of the process at its end.
struct Cleanup {
  // May hold a path twice; remove_all on one already gone does nothing, and with ec it reports
  // errors without throwing from the destructor.
  std::vector<std::string> paths;
  ~Cleanup() {
    std::error_code ec;
    for (const std::string& p : paths) fs::remove_all(p, ec);
  }
};
inline Cleanup& Scratches() {
  static Cleanup c;
  return c;
}

// A fresh directory for one test.
inline std::string Scratch(const std::string& name) {
  // The process id keeps test processes that run at the same time apart.
  std::string d = ::testing::TempDir() + "/w3-" + name + "-" + std::to_string(getpid());
  fs::remove_all(d);
  fs::create_directories(d);
  Scratches().paths.push_back(d);
  return d;
}

// Runs argv in dir with GOPATH=gopath and the Go toolchain in GOPATH mode.
inline Result Exec(const std::vector<std::string>& argv, const std::string& gopath,
                   const std::string& dir = ".") {
  // Each call overwrites the same two files, which are read back before it returns; calls within
  // one process must therefore not overlap.
  std::string base = ::testing::TempDir() + "/w3-exec-" + std::to_string(getpid());
  Scratches().paths.push_back(base + ".out");
  Scratches().paths.push_back(base + ".err");
  // Clearing GOFLAGS and putting the Go root's bin first in PATH keep the caller's environment
  // from changing which Go tools run and how.
  std::string cmd = "cd " + ShellQuote(dir) + " && env GOPATH=" + ShellQuote(gopath) +
                    " GO111MODULE=off GOFLAGS= GOCACHE=" +
                    ShellQuote(std::string(TF_BINARY_DIR) + "/gocache-w3") +
                    " PATH=" + ShellQuote(std::string(TF_GOROOT) + "/bin:" + getenv("PATH"));
  for (const std::string& a : argv) cmd += " " + ShellQuote(a);
  cmd += " >" + base + ".out 2>" + base + ".err";
  Result r;
  int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadFile(base + ".out");
  r.err = ReadFile(base + ".err");
  return r;
}

inline Result Twinforge(std::vector<std::string> args, const std::string& gopath) {
  args.insert(args.begin(), TWINFORGE_BIN);
  return Exec(args, gopath);
}

}  // namespace twinforge_test

#endif  // TWINFORGE_CMD_TWINFORGE_TESTING_TEST_H_
