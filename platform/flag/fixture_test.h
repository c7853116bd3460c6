// A command line like the generator's: seven generic flags, one list flag
// of its own, and twelve logging-like flags registered on a standard set
// and taken in.
#ifndef TWINFORGE_PLATFORM_FLAG_FIXTURE_TEST_H_
#define TWINFORGE_PLATFORM_FLAG_FIXTURE_TEST_H_

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "platform/flag/flag.h"

namespace flag::testing {

// Builds a complete command line in memory, so that parsing and usage text can be exercised
// without ending the process or writing to its streams. Command's constructor registers the
// logging flags on a standard set and the generator's flags on a long/short set, then merges the
// first into the second. Both sets hold pointers to Command's own members, so a parsed word lands
// directly in a field. LevelValue and TextValue supply the custom value types, and LevelValue
// relies on ParseInt32 for its numbers.
inline errors::Error ParseInt32(std::string_view s, int* out) {
  const char* end = s.data() + s.size();
  // from_chars accepts a minus sign but no leading plus, so a plus is stepped over: "+7" gives 7.
  auto [p, ec] =
      std::from_chars(s.data() + (s.starts_with('+') ? 1 : 0), end, *out);
  if (ec == std::errc::result_out_of_range)
    return errors::Error("value out of range");
  if (ec != std::errc() || p != end || s.empty())
    return errors::Error("invalid syntax");
  return {};
}

// A named value type with its own type word, as a logging library has.
class LevelValue : public Value {
 public:
  explicit LevelValue(std::string type) : type_(std::move(type)) {}
  std::string String() const override { return std::to_string(level); }
  errors::Error Set(std::string_view text) override {
    // Parsed into a local because from_chars stores 12 for "12x" before the leftover text is
    // rejected; level must keep its old value on an error.
    int v = 0;
    // Only this type word enables names: "warning" stores 1. Text that matches no name falls
    // through to the number parse, so "2" works as well.
    if (type_ == "severity") {
      const char* names[] = {"INFO", "WARNING", "ERROR", "FATAL"};
      std::string up(text);
      for (char& c : up) c = static_cast<char>(std::toupper(c));
      for (int i = 0; i < 4; i++) {
        if (up == names[i]) {
          level = i;
          return {};
        }
      }
    }
    if (errors::Error err = ParseInt32(text, &v)) return err;
    level = v;
    return {};
  }
  std::string Type() const override { return type_; }
  int level = 0;

 private:
  std::string type_;
};

// A value whose text is kept as given (empty String() by default).
class TextValue : public Value {
 public:
  TextValue(std::string type, std::string text)
      : type_(std::move(type)), text(std::move(text)) {}
  std::string String() const override { return text; }
  errors::Error Set(std::string_view t) override {
    // Checked before the assignment, so a rejected text leaves the old one in place. An empty text
    // is accepted.
    if (t.find(' ') != t.npos) return errors::Error("syntax error");
    text = t;
    return {};
  }
  std::string Type() const override { return type_; }

 private:
  std::string type_;

 public:
  std::string text;
};

// The value objects are declared before the sets that point to them, so they are destroyed after
// them. The sets cannot be copied, hence neither can a Command, and the registered addresses stay
// valid.
struct Command {
  // Logging state.
  std::string log_dir, log_file;
  uint64_t log_file_max_size = 1800;
  bool to_stderr = false, also_to_stderr = false, add_dir_header = false,
       skip_headers = false, skip_log_headers = false;
  LevelValue verbosity{"Level"};
  LevelValue threshold{"severity"};
  TextValue vmodule{"moduleSpec", ""};
  // Neither empty nor "0", so the usage text shows it, unquoted because the type word is not
  // "string": (default :0).
  TextValue trace{"traceLocation", ":0"};
  // Generator settings.
  std::vector<std::string> input_dirs, bounding_dirs;
  std::string output_base, output_package, output_file_base, header, build_tag;
  bool verify_only = false;

  FlagSet std_set{"prog"};
  PosixFlagSet set{"prog", ErrorHandling::kExitOnError};
  std::ostringstream err, out;
  // Stays -1 until the injected exit runs, which tells "no exit" from any real status.
  int exit_code = -1;

  Command() {
    // Must precede the registration below, which records String() as the default text, here "2".
    threshold.level = 2;
    FlagSet& s = std_set;
    s.StringVar(&log_dir, "log_dir", log_dir,
                "If non-empty, write log files in this directory");
    s.StringVar(&log_file, "log_file", log_file,
                "If non-empty, use this log file");
    // Passing the field as its own default keeps 1800 written in one place.
    s.Uint64Var(&log_file_max_size, "log_file_max_size", log_file_max_size,
                "Defines the maximum size a log file can grow to. Unit is "
                "megabytes. If the value is 0, the maximum file size is "
                "unlimited.");
    s.BoolVar(&to_stderr, "logtostderr", true,
              "log to standard error instead of files");
    s.BoolVar(&also_to_stderr, "alsologtostderr", false,
              "log to standard error as well as files");
    // A one-letter name also becomes the one-letter form when the set is taken in, so -v3 works.
    s.Var(&verbosity, "v", "number for the log level verbosity");
    s.BoolVar(&add_dir_header, "add_dir_header", false,
              "If true, adds the file directory to the header");
    s.BoolVar(&skip_headers, "skip_headers", false,
              "If true, avoid header prefixes in the log messages");
    s.BoolVar(&skip_log_headers, "skip_log_headers", false,
              "If true, avoid headers when opening log files");
    s.Var(&threshold, "stderrthreshold",
          "logs at or above this threshold go to stderr");
    s.Var(&vmodule, "vmodule",
          "comma-separated list of pattern=N settings for file-filtered "
          "logging");
    s.Var(&trace, "log_backtrace_at",
          "when logging hits line file:N, emit a stack trace");

    set.SetOutput(&err, &out);
    // This exit returns, so a failed Parse hands its error back to the caller even under
    // kExitOnError.
    set.SetExit([this](int code) { exit_code = code; });
    set.StringSliceVarP(&input_dirs, "input-dirs", "i", {},
                        "Comma-separated list of import paths to get input "
                        "types from.");
    set.StringVarP(&output_base, "output-base", "o", "./",
                   "Output base; defaults to $GOPATH/src/ or ./ if $GOPATH is "
                   "not set.");
    set.StringVarP(&output_package, "output-package", "p", "",
                   "Base package path.");
    // One-letter forms are keyed by character, so O here and o above are separate flags.
    set.StringVarP(&output_file_base, "output-file-base", "O",
                   "deepcopy_generated",
                   "Base name (without .go suffix) for output files.");
    set.StringVarP(&header, "go-header-file", "h",
                   "acme.dev/twinforge/hack/boilerplate.go.txt",
                   "File containing boilerplate header text. The string YEAR "
                   "will be replaced with the current 4-digit year.");
    set.BoolVar(&verify_only, "verify-only", false,
                "If true, only verify existing output, do not write "
                "anything.");
    set.StringVar(&build_tag, "build-tag", "ignore_autogenerated",
                  "A Go build tag to use to identify files generated by this "
                  "command. Should be unique.");
    set.StringSliceVar(&bounding_dirs, "bounding-dirs", {},
                       "Comma-separated list of import paths which bound the "
                       "types for which deep-copies will be generated.");
    std_set.Set("logtostderr", "true");
    // Comes last because it copies each value's current text as the default and skips names
    // already present.
    set.AddGoFlagSet(std_set);
  }
};

}  // namespace flag::testing

#endif  // TWINFORGE_PLATFORM_FLAG_FIXTURE_TEST_H_
