// The twelve logging flags.
#include <any>
#include <memory>
#include <string>

#include "jotter/internal.h"
#include "platform/flag/flag.h"
#include "platform/fmt/fmt.h"

namespace jotter {
namespace {

// Connects the logger's settings to a flag set. Plain settings are bound by address to fields of
// logging(), so setting the flag writes into the logger. Settings that need parsing go through
// small flag::Value adapters, which hold no copy of the value: Set forwards to the logger's own
// setter and returns its error unchanged, and String reads the current state back.
class severityValue : public flag::Value {
 public:
  std::string String() const override {
    // Prints the number even if the threshold was set by name: after "warning" this gives "1".
    return fmt::Sprintf("%d", logging().stderrThreshold.load());
  }
  errors::Error Set(std::string_view text) override { return setSeverity(text); }
  std::any Get() const override { return logging().stderrThreshold.load(); }
  std::string Type() const override { return "severity"; }
};

class levelValue : public flag::Value {
 public:
  std::string String() const override {
    return fmt::Sprintf("%d", internal::verbosity.load());
  }
  errors::Error Set(std::string_view text) override { return setLevel(text); }
  // Converted to Level because std::any_cast succeeds only for the exact stored type.
  std::any Get() const override { return Level(internal::verbosity.load()); }
  std::string Type() const override { return "Level"; }
};

class moduleSpecValue : public flag::Value {
 public:
  std::string String() const override { return moduleSpecString(); }
  errors::Error Set(std::string_view text) override {
    return setModuleSpec(text);
  }
  std::string Type() const override { return "moduleSpec"; }
};

class traceLocationValue : public flag::Value {
 public:
  // Reads ":0" when no location is set.
  std::string String() const override { return traceLocationString(); }
  errors::Error Set(std::string_view text) override {
    return setTraceLocation(text);
  }
  std::string Type() const override { return "traceLocation"; }
};

}  // namespace

// Registers the flags on fs, or on the process's command line set when fs is null.
void InitFlags(flag::FlagSet* fs) {
  if (fs == nullptr) fs = &flag::CommandLine();
  loggingT& l = logging();
  // The field's present value doubles as the flag's default, so defaults are kept in the logger
  // alone and a value assigned before registration becomes the default.
  fs->StringVar(&l.logDir, "log_dir", l.logDir,
                "If non-empty, write log files in this directory");
  fs->StringVar(&l.logFile, "log_file", l.logFile,
                "If non-empty, use this log file");
  fs->Uint64Var(&l.logFileMaxSizeMB, "log_file_max_size", l.logFileMaxSizeMB,
                "Defines the maximum size a log file can grow to. Unit is "
                "megabytes. If the value is 0, the maximum file size is "
                "unlimited.");
  fs->BoolVar(&l.toStderr, "logtostderr", l.toStderr,
              "log to standard error instead of files");
  fs->BoolVar(&l.alsoToStderr, "alsologtostderr", l.alsoToStderr,
              "log to standard error as well as files");
  fs->Var(std::make_unique<levelValue>(), "v",
          "number for the log level verbosity");
  fs->BoolVar(&l.addDirHeader, "add_dir_header", l.addDirHeader,
              "If true, adds the file directory to the header");
  fs->BoolVar(&l.skipHeaders, "skip_headers", l.skipHeaders,
              "If true, avoid header prefixes in the log messages");
  fs->BoolVar(&l.skipLogHeaders, "skip_log_headers", l.skipLogHeaders,
              "If true, avoid headers when opening log files");
  fs->Var(std::make_unique<severityValue>(), "stderrthreshold",
          "logs at or above this threshold go to stderr");
  fs->Var(std::make_unique<moduleSpecValue>(), "vmodule",
          "comma-separated list of pattern=N settings for file-filtered "
          "logging");
  fs->Var(std::make_unique<traceLocationValue>(), "log_backtrace_at",
          "when logging hits line file:N, emit a stack trace");
}

}  // namespace jotter
