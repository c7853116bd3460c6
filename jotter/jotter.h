// Package jotter: the leveled logger.
//
//   jotter::V(2).Infof("processing package %q", path);
//   jotter::Warningf("ignoring %s: %v", name, err);
//   jotter::Fatalf("Error: %v", err);   // exit status 255
//
// Every call records the statement that made it (file and line) through
// std::source_location, captured by a defaulted argument. Records go to
// standard error by default; the logging flags (InitFlags) send them to
// log files instead.
#ifndef TWINFORGE_JOTTER_JOTTER_H_
#define TWINFORGE_JOTTER_JOTTER_H_

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/fmt/fmt.h"

namespace flag {
class FlagSet;
}

namespace jotter {

// A verbosity level, the argument of V and the value of flag v.
using Level = int32_t;

// A format text together with the place of the call that passed it.
struct FormatWithLocation {
  FormatWithLocation(const char* f,  // NOLINT: implicit on purpose
                     std::source_location l = std::source_location::current())
      : format(f), loc(l) {}
  FormatWithLocation(std::string_view f,  // NOLINT
                     std::source_location l = std::source_location::current())
      : format(f), loc(l) {}
  FormatWithLocation(const std::string& f,  // NOLINT
                     std::source_location l = std::source_location::current())
      : format(f), loc(l) {}
  std::string_view format;
  std::source_location loc;
};

// The first operand of a print-style call, with the place of the call.
struct ArgWithLocation {
  template <class T>
  ArgWithLocation(const T& v,  // NOLINT: implicit on purpose
                  std::source_location l = std::source_location::current())
      : arg(v), loc(l) {}
  fmt::Arg arg;
  std::source_location loc;
};

namespace internal {
using severity = int32_t;
void logf(severity s, const std::source_location& loc, std::string_view format,
          const fmt::Arg* args, size_t n);
void logp(severity s, const std::source_location& loc, const fmt::Arg* args,
          size_t n, bool line);
[[noreturn]] void fatalf(const std::source_location& loc,
                         std::string_view format, const fmt::Arg* args,
                         size_t n);
[[noreturn]] void fatalp(const std::source_location& loc, const fmt::Arg* args,
                         size_t n);
bool vSlow(Level level, const std::source_location& loc);
extern std::atomic<int32_t> verbosity;
extern std::atomic<int32_t> filterLength;
}  // namespace internal

// The result of V: whether INFO records at that verbosity are written from
// the calling site. The arguments are formatted only when it is true.
class Verbose {
 public:
  Verbose(bool enabled, const std::source_location& loc)
      : enabled_(enabled), loc_(loc) {}
  bool Enabled() const { return enabled_; }
  explicit operator bool() const { return enabled_; }

  template <class... A>
  void Infof(FormatWithLocation f, const A&... args) const {
    if (!enabled_) return;
    const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
    internal::logf(0, f.loc, f.format, list, sizeof...(A));
  }
  // The operands' default forms, a blank between two non-strings.
  template <class... A>
  void Info(const A&... args) const {
    if (!enabled_) return;
    const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
    internal::logp(0, loc_, list, sizeof...(A), false);
  }
  // The operands' default forms, a blank between every two, a line break.
  template <class... A>
  void Infoln(const A&... args) const {
    if (!enabled_) return;
    const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
    internal::logp(0, loc_, list, sizeof...(A), true);
  }

 private:
  bool enabled_;
  std::source_location loc_;
};

// Whether INFO records at level are wanted from the calling statement: the
// global verbosity (flag v), or the level of the first vmodule rule that
// matches the caller's source file name.
inline Verbose V(Level level,
                 std::source_location loc = std::source_location::current()) {
  if (internal::verbosity.load() >= level) return Verbose(true, loc);
  if (internal::filterLength.load() <= 0) return Verbose(false, loc);
  return Verbose(internal::vSlow(level, loc), loc);
}

template <class... A>
void Infof(FormatWithLocation f, const A&... args) {
  const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
  internal::logf(0, f.loc, f.format, list, sizeof...(A));
}
template <class... A>
void Info(ArgWithLocation first, const A&... rest) {
  const fmt::Arg list[] = {first.arg, fmt::Arg(rest)...};
  internal::logp(0, first.loc, list, 1 + sizeof...(A), false);
}
template <class... A>
void Warningf(FormatWithLocation f, const A&... args) {
  const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
  internal::logf(1, f.loc, f.format, list, sizeof...(A));
}
template <class... A>
void Warning(ArgWithLocation first, const A&... rest) {
  const fmt::Arg list[] = {first.arg, fmt::Arg(rest)...};
  internal::logp(1, first.loc, list, 1 + sizeof...(A), false);
}
template <class... A>
void Errorf(FormatWithLocation f, const A&... args) {
  const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
  internal::logf(2, f.loc, f.format, list, sizeof...(A));
}
// Writes a FATAL record and ends the process with status 255.
template <class... A>
[[noreturn]] void Fatalf(FormatWithLocation f, const A&... args) {
  const fmt::Arg list[] = {fmt::Arg(args)..., fmt::Arg("")};
  internal::fatalf(f.loc, f.format, list, sizeof...(A));
}
template <class... A>
[[noreturn]] void Fatal(ArgWithLocation first, const A&... rest) {
  const fmt::Arg list[] = {first.arg, fmt::Arg(rest)...};
  internal::fatalp(first.loc, list, 1 + sizeof...(A));
}

// Flushes and syncs every open log file. The flush thread does it every
// 5 seconds, and a normal end of the process does it once more.
void Flush();

// Records and bytes written at one severity.
class OutputStats {
 public:
  int64_t Lines() const { return lines_.load(); }
  int64_t Bytes() const { return bytes_.load(); }
  void add(int64_t bytes) {
    lines_.fetch_add(1);
    bytes_.fetch_add(bytes);
  }

 private:
  std::atomic<int64_t> lines_{0};
  std::atomic<int64_t> bytes_{0};
};

struct OutputStatsSet {
  OutputStats Info;
  OutputStats Warning;
  OutputStats Error;
};
extern OutputStatsSet Stats;

// Registers the twelve logging flags on fs, or on flag::CommandLine() when
// fs is null.
void InitFlags(flag::FlagSet* fs = nullptr);

}  // namespace jotter

#endif  // TWINFORGE_JOTTER_JOTTER_H_
