// The settings behind the logging flags: severity threshold, verbosity,
// vmodule rules and the backtrace location, parsed from their flag texts.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "jotter/internal.h"
#include "platform/fmt/fmt.h"

namespace jotter {
namespace {

const char kVmoduleSyntax[] =
    "syntax error: expect comma-separated list of filename=N";
const char kTraceSyntax[] = "syntax error: expect file.go:234";

// An empty text gives one empty part, not none, and a separator at the end adds a last empty part:
// "a,,b" gives "a", "" and "b". The parts are views into s, so they are valid only as long as its
// text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t i = s.find(sep);
    parts.push_back(s.substr(0, i));
    if (i == s.npos) return parts;
    s.remove_prefix(i + 1);
  }
}

}  // namespace

// Takes a decimal number with an optional sign; the first fault met decides the error. Every
// character must be a digit after the sign, so blanks and a second sign fail.
errors::Result<int64_t> parseInt(std::string_view text, int bits) {
  auto fail = [&](const char* why) {
    return fmt::Errorf("strconv.ParseInt: parsing %q: %s", text, why);
  };
  std::string_view s = text;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return fail("invalid syntax");
  // Digits as an unsigned 64-bit number first, then the signed range.
  uint64_t v = 0;
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  for (char c : s) {
    if (c < '0' || c > '9') return fail("invalid syntax");
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests v * 10 + d > max without overflowing. With d = 6 the bound is 1844674407370955160, so
    // 18446744073709551616 stops at its last digit.
    if (v > (max - d) / 10) return fail("value out of range");
    v = v * 10 + d;
  }
  const uint64_t limit = uint64_t{1} << (bits - 1);  // |min| of the type
  // For 32 bits the limit is 2147483648: accepted with a minus sign, out of range without one.
  if (v > limit || (!neg && v == limit)) return fail("value out of range");
  // Negating while still unsigned keeps the most negative 64-bit value from overflowing.
  return neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// A literal pattern needs only a comparison; the others are compiled again by matchPattern at each
// call.
bool modulePat::match(std::string_view file) const {
  if (literal) return file == pattern;
  return matchPattern(pattern, file);
}

bool traceLocation::match(std::string_view path, int64_t l) const {
  if (l != line) return false;
  size_t slash = path.rfind('/');
  if (slash != path.npos) path.remove_prefix(slash + 1);
  return path == file;
}

// A severity name is tried before a number. When both fail, the threshold keeps its value.
errors::Error setSeverity(std::string_view text) {
  severity s;
  if (!severityByName(text, &s)) {
    errors::Result<int64_t> v = parseInt(text, 32);
    if (!v.ok()) return v.error();
    s = static_cast<severity>(*v);
  }
  logging().stderrThreshold.store(s);
  return {};
}

errors::Error setLevel(std::string_view text) {
  errors::Result<int64_t> v = parseInt(text, 32);
  if (!v.ok()) return v.error();
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  // The current filter is handed back, so only the level changes.
  l.setVState(static_cast<Level>(*v), l.vmodule.filter, false);
  return {};
}

// The whole text is parsed before the lock is taken, so one bad item leaves the old rules in
// force. Empty items and zero levels are dropped: "a=2,,b=0" leaves one rule, and an empty text
// leaves none.
errors::Error setModuleSpec(std::string_view text) {
  std::vector<modulePat> filter;
  for (std::string_view item : split(text, ',')) {
    if (item.empty()) continue;
    std::vector<std::string_view> parts = split(item, '=');
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty()) {
      return errors::New(kVmoduleSyntax);
    }
    errors::Result<int64_t> v = parseInt(parts[1], 32);
    if (!v.ok()) return errors::New(kVmoduleSyntax);
    if (*v < 0) return errors::New("negative value for vmodule level");
    if (*v == 0) continue;
    filter.push_back(modulePat{std::string(parts[0]), isLiteral(parts[0]),
                               static_cast<Level>(*v)});
  }
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  // The verbosity is passed on as it stands, the counterpart of setLevel, which passes on the
  // filter. Both hold the mutex over the read and the update.
  l.setVState(internal::verbosity.load(), std::move(filter), true);
  return {};
}

// Rebuilt from the stored rules, so items that setModuleSpec dropped do not come back.
std::string moduleSpecString() {
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  std::string out;
  for (const modulePat& p : l.vmodule.filter) {
    if (!out.empty()) out += ",";
    out += fmt::Sprintf("%s=%d", p.pattern, p.level);
  }
  return out;
}

// An empty text stores a default location in place of the old one. Otherwise the file part must
// contain a dot and the line must be positive; on an error the old location stays.
errors::Error setTraceLocation(std::string_view text) {
  jotter::traceLocation loc;
  if (!text.empty()) {
    std::vector<std::string_view> parts = split(text, ':');
    if (parts.size() != 2 || parts[0].find('.') == std::string_view::npos) {
      return errors::New(kTraceSyntax);
    }
    errors::Result<int64_t> v = parseInt(parts[1], 64);
    if (!v.ok()) return errors::New(kTraceSyntax);
    if (*v <= 0) return errors::New("negative or zero value for level");
    loc.file = std::string(parts[0]);
    loc.line = *v;
  }
  loggingT& l = logging();
  std::lock_guard<std::mutex> lock(l.mu);
  l.traceLocation = std::move(loc);
  return {};
}

std::string traceLocationString() {
  loggingT& l = logging();
  // File and line are read under one lock, so they belong to the same setting.
  std::lock_guard<std::mutex> lock(l.mu);
  return fmt::Sprintf("%s:%d", l.traceLocation.file, l.traceLocation.line);
}

}  // namespace jotter
