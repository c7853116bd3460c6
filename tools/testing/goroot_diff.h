// A differential harness over GOROOT/src: every .go file the Go tool
// accepts is run through our function and through the tool; the outputs
// must match byte for byte. The tool's outputs are cached on disk.
#ifndef TOOLS_TESTING_GOROOT_DIFF_H_
#define TOOLS_TESTING_GOROOT_DIFF_H_

#include <functional>
#include <string>

namespace testing_util {

// What our side made of one file: its output, or why it was rejected.
struct DiffOutput {
  bool ok = false;
  std::string text;   // the output when ok
  std::string error;  // the message when not ok
};

struct GorootDiffConfig {
  std::string goroot;      // the GOROOT whose src/ is walked
  std::string cache;       // directory for the tool's cached outputs
  std::string tool;        // name shown in the first differing line
  std::string command;     // shell prefix run as: <command> "$f" (in src/)
  double min_share = 1.0;  // share of identical files below which it fails
  // Our side: the file's absolute path and its content.
  std::function<DiffOutput(const std::string& path, const std::string& src)> ours;
};

// Runs the comparison with gtest assertions, printing each difference and
// the share of identical files.
void GorootDiff(const GorootDiffConfig& config);

}  // namespace testing_util

#endif  // TOOLS_TESTING_GOROOT_DIFF_H_
