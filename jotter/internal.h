// The logger state shared by the files of jotter, and the hooks its tests
// use. Not for use outside jotter.
#ifndef TWINFORGE_JOTTER_INTERNAL_H_
#define TWINFORGE_JOTTER_INTERNAL_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jotter/jotter.h"
#include "platform/errors/errors.h"

namespace jotter {

using internal::severity;
inline constexpr severity infoLog = 0;
inline constexpr severity warningLog = 1;
inline constexpr severity errorLog = 2;
inline constexpr severity fatalLog = 3;
inline constexpr int numSeverity = 4;
extern const char* const severityName[numSeverity];

using Time = std::chrono::system_clock::time_point;

// Storage for a value that is never destroyed: a record logged while the
// process ends (from a destructor or the flush thread) still finds it.
template <class T>
union neverDestroyed {
  constexpr neverDestroyed() : value() {}
  ~neverDestroyed() {}
  T value;
};

// The clock of headers and file names; replaceable by tests.
extern Time (*timeNow)();
// The process id written into headers and file names.
extern int pid;
// The program's name, used in log-file names.
extern std::string& program;
// The short host name and the login name, used in file names and headers.
extern std::string& host;
extern std::string& userName;

// Finds the severity named by text in any case.
bool severityByName(std::string_view text, severity* s);

// One vmodule rule.
struct modulePat {
  std::string pattern;
  bool literal = false;
  Level level = 0;
  bool match(std::string_view file) const;
};

struct moduleSpec {
  std::vector<modulePat> filter;
};

bool isLiteral(std::string_view pattern);

// Where a stack trace is written after the record (flag log_backtrace_at).
struct traceLocation {
  std::string file;
  int64_t line = 0;
  bool isSet() const { return line > 0; }
  bool match(std::string_view file, int64_t line) const;
};

// A log-file writer.
class flushSyncWriter {
 public:
  virtual ~flushSyncWriter() = default;
  virtual errors::Error Flush() = 0;
  virtual errors::Error Sync() = 0;
  virtual errors::Result<size_t> Write(std::string_view bytes) = 0;
};

// One record under construction.
struct buffer {
  std::string text;
  char tmp[64];
};

// The identity of a call site: its source file and line.
struct callSite {
  const char* file;
  uint32_t line;
  bool operator==(const callSite& o) const {
    return file == o.file && line == o.line;
  }
};
struct callSiteHash {
  size_t operator()(const callSite& c) const {
    return std::hash<const void*>()(c.file) * 31 + c.line;
  }
};

struct loggingT {
  bool toStderr = true;
  bool alsoToStderr = false;
  std::atomic<severity> stderrThreshold{errorLog};

  std::mutex freeListMu;
  std::vector<std::unique_ptr<buffer>> freeList;

  std::mutex mu;
  std::unique_ptr<flushSyncWriter> file[numSeverity];
  std::unordered_map<callSite, Level, callSiteHash> vmap;
  // filterLength and verbosity are internal::filterLength and
  // internal::verbosity, read inline by V.
  jotter::traceLocation traceLocation;
  jotter::moduleSpec vmodule;
  std::string logDir;
  std::string logFile;
  uint64_t logFileMaxSizeMB = 1800;
  bool skipHeaders = false;
  bool skipLogHeaders = false;
  bool addDirHeader = false;
  // Replaces the log-error exit once the FATAL end has begun.
  std::function<void(const errors::Error&)> logExitFunc;

  void setVState(Level verbosity, std::vector<modulePat> filter,
                 bool setFilter);
  Level setV(const std::source_location& loc);

  std::unique_ptr<buffer> getBuffer();
  void putBuffer(std::unique_ptr<buffer> b);
  void formatHeader(buffer* b, severity s, std::string_view file, int line);
  void output(severity s, std::unique_ptr<buffer> b, std::string_view file,
              int line);
  // The log-error exit; called with mu held.
  void exit(const errors::Error& err);
  void lockAndFlushAll();
  void flushAll();

  // jotter_file.cc: makes the writers of sev and the severities below it.
  errors::Error createFiles(severity sev);
};

// The logger; made at first use and never destroyed, so that the flush
// thread can run until the very end of the process.
loggingT& logging();

// A stack trace: of the current thread, or of all threads.
std::string stacks(bool all);
// Writes to standard error, ignoring errors.
void writeStderr(std::string_view s);
// The base name of a source path with its extension removed, as the
// vmodule rules see it.
std::string_view moduleName(std::string_view file);
// Whether name matches the shell pattern; a malformed pattern matches
// nothing.
bool matchPattern(std::string_view pattern, std::string_view name);
// Whether pattern is well formed.
bool validPattern(std::string_view pattern);
// Flushes for at most d, then reports when it took longer.
void timeoutFlush(std::chrono::milliseconds d);

// jotter_file.cc
uint64_t CalculateMaxSize();
extern std::atomic<uint64_t> MaxSize;

// The parsers and text forms behind the logging flags (vmodule.cc).
errors::Result<int64_t> parseInt(std::string_view text, int bits);
errors::Error setSeverity(std::string_view text);
errors::Error setLevel(std::string_view text);
errors::Error setModuleSpec(std::string_view text);
std::string moduleSpecString();
errors::Error setTraceLocation(std::string_view text);
std::string traceLocationString();

// Test hooks: back to the start-up state (closes the log files).
void resetForTest();
void resetLogDirsForTest();  // jotter_file.cc

}  // namespace jotter

#endif  // TWINFORGE_JOTTER_INTERNAL_H_
