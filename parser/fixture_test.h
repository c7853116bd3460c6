// Test fixtures: GOPATH trees written to a temporary directory, access to
// the Builder's caches, and capture of the loader's traces.
#ifndef TWINFORGE_PARSER_FIXTURE_TEST_H_
#define TWINFORGE_PARSER_FIXTURE_TEST_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "jotter/jotter.h"
#include "parser/gotypes.h"
#include "parser/parse.h"
#include "platform/flag/flag.h"

namespace parser {

// Gives tests a throwaway Go source tree and a view into the Builder. SetUp makes the tree, saves
// the working directory and four environment variables, then points the process at the tree;
// TearDown undoes this. Tests write their sources in between and then load them. Environment,
// working directory and log flags belong to the whole process, so fixtures must not overlap within
// one process.
inline ::testing::AssertionResult Contains(const std::string& s, const std::string& sub) {
  if (s.find(sub) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << sub << "\" not in:\n" << s;
}
inline ::testing::AssertionResult StartsWith(const std::string& s, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start, so the rest of s is not
  // scanned.
  if (s.rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << s << "\" does not start with \"" << prefix << "\"";
}

// The accessors declared auto& hand out the Builder's own caches, so a change made through them
// reaches the Builder.
struct BuilderPeer {
  static auto& parsed(Builder& b) { return b.parsed; }
  static auto& absPaths(Builder& b) { return b.absPaths; }
  static auto& buildPackages(Builder& b) { return b.buildPackages; }
  static auto& typeChecked(Builder& b) { return b.typeCheckedPackages; }
  static auto& userRequested(Builder& b) { return b.userRequested; }
  static const ast::CommentGroup* commentAt(Builder& b, std::string_view file, int64_t line) {
    return b.commentGroupAt(fileLine{file, line});
  }
  static auto& importGraph(Builder& b) { return b.importGraph; }
  static auto importPackage(Builder& b, const std::string& dir, bool user) {
    return b.importPackage(dir, user);
  }
  static bool convertedBehind(const Builder& b) { return b.convertedBehind_; }
};

// A temporary GOPATH (tmp/gopath) with GO111MODULE=off, and the working
// directory set to tmp. Restores both on destruction.
class GopathFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/tf-parser-XXXXXX";
    root_ = mkdtemp(tmpl);
    gopath_ = root_ + "/gopath";
    std::filesystem::create_directories(gopath_ + "/src");
    saved_cwd_ = std::filesystem::current_path();
    for (const char* v : {"GOPATH", "GO111MODULE", "GOFLAGS", "GOROOT"}) {
      const char* old = getenv(v);
      // An unset variable is kept as nullopt, apart from one set to "", so that TearDown can unset
      // it again.
      saved_env_[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv("GOPATH", gopath_.c_str(), 1);
    setenv("GO111MODULE", "off", 1);
    unsetenv("GOFLAGS");
#ifdef TF_GOROOT
    setenv("GOROOT", TF_GOROOT, 1);
#endif
    std::filesystem::current_path(root_);
    SetVerbosity("0");
  }
  void TearDown() override {
    SetVerbosity("0");
    SetVmodule("");
    // Leaves the temporary tree before it is removed, since SetUp made it the working directory.
    std::filesystem::current_path(saved_cwd_);
    for (auto& [k, v] : saved_env_) {
      if (v) setenv(k.c_str(), v->c_str(), 1);
      else unsetenv(k.c_str());
    }
    // With an error code remove_all does not throw, so a failed removal does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Writes files, keyed by path below tmp ("gopath/src/a/a.go", "local/x.go").
  void Write(const std::map<std::string, std::string>& files) {
    for (const auto& [rel, content] : files) {
      std::filesystem::path p = std::filesystem::path(root_) / rel;
      std::filesystem::create_directories(p.parent_path());
      // The temporary stream is flushed and closed at the end of the statement, so the file is
      // complete before a load reads it.
      std::ofstream(p) << content;
    }
  }
  // Writes Go files under gopath/src.
  void WriteSrc(const std::map<std::string, std::string>& files) {
    std::map<std::string, std::string> full;
    for (const auto& [rel, content] : files) full["gopath/src/" + rel] = content;
    Write(full);
  }

  static flag::FlagSet& LogFlags() {
    static flag::FlagSet fs("parser_test");
    // A static initializer runs once per process, so the flags are registered a single time
    // however many tests call this.
    static bool registered = (jotter::InitFlags(&fs), true);
    (void)registered;
    return fs;
  }
  static void SetVerbosity(const std::string& v) { (void)LogFlags().Set("v", v); }
  static void SetVmodule(const std::string& rules) { (void)LogFlags().Set("vmodule", rules); }

  std::string root_, gopath_;
  std::filesystem::path saved_cwd_;
  std::map<std::string, std::optional<std::string>> saved_env_;
};

}  // namespace parser

#endif  // TWINFORGE_PARSER_FIXTURE_TEST_H_
