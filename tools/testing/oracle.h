// Support for tests that talk to a reference program (a Go oracle): hex
// fields, per-test temporary files and running a program on input lines.
#ifndef TOOLS_TESTING_ORACLE_H_
#define TOOLS_TESTING_ORACLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_util {

// Lower-case hex of each byte of s.
std::string Hex(std::string_view s);
// The bytes of lower-case hex s; a trailing odd digit is ignored.
std::string Unhex(std::string_view s);

// A file name in the test temp dir unique to this process and, with
// per_test, to the running test: <tmp><prefix>_<pid>[_<test name>].
std::string TempName(std::string_view prefix, bool per_test = true);

// Writes each line followed by '\n' to path.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

// Runs program with the file at input as its standard input and returns
// its Output.
std::string RunWithFile(const std::string& program, const std::string& input);

// Writes the lines to a temp file named after prefix, runs program on it,
// removes the file and returns the program's output.
std::string RunWithLines(const std::string& program, const std::vector<std::string>& lines,
                         std::string_view prefix);

// Runs the shell command and returns all it wrote to standard output;
// empty when it cannot be started.
std::string Output(const std::string& command);

// The whole content of the file at path; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The lines of text, split at '\n'; a last line without '\n' counts.
std::vector<std::string> SplitLines(std::string_view text);

// A small seeded generator for sampled cases: one seed gives the same
// cases on every platform and library.
class Sampler {
 public:
  explicit Sampler(uint64_t seed) : seed_(seed) {}
  // A number in [0, n).
  uint64_t operator()(uint64_t n) {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed_ >> 33) % n;
  }

 private:
  uint64_t seed_;
};

}  // namespace testing_util

#endif  // TOOLS_TESTING_ORACLE_H_
