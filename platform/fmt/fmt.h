// Package fmt: Go-style value formatting for messages.
//
//   fmt::Sprintf("unable to add directory %q: %v", dir, err)
//
// Verbs: %v, %#v, %q, %s, %d, %t, %x, %X, %c, %U, %b, %o, %O, %T, %p, %w (in
// Errorf) and %%, with Go's flags, widths, precisions and argument indexes.
// Arguments are strings, lists of strings, integers, booleans, runes
// (fmt::Rune) and errors, each printed as Go prints the matching Go value; an
// error is Go's *errors.errorString, an empty one Go's nil. A verb without an
// argument, or of the wrong kind, prints as Go does ("%!d(string=x)",
// "%!v(MISSING)"). Other pointers do not compile.
#ifndef TWINFORGE_PLATFORM_FMT_FMT_H_
#define TWINFORGE_PLATFORM_FMT_FMT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/errors/errors.h"

namespace fmt {

// A Unicode code point, formatted as Go formats a rune.
struct Rune {
  char32_t value;
};

// One formatting argument; built implicitly from the supported kinds.
class Arg {
 public:
  enum class Kind { kString, kStrings, kInt, kUint, kBool, kRune, kError };

  Arg(std::string_view s) : kind_(Kind::kString), str_(s) {}   // NOLINT
  Arg(const std::string& s) : kind_(Kind::kString), str_(s) {} // NOLINT
  Arg(const char* s) : kind_(Kind::kString), str_(s) {}        // NOLINT
  Arg(const std::vector<std::string>& l) : kind_(Kind::kStrings), list_(&l) {}  // NOLINT
  Arg(bool b) : kind_(Kind::kBool), int_(b) {}                 // NOLINT
  Arg(int v) : kind_(Kind::kInt), int_(v) {}                   // NOLINT
  Arg(long v) : kind_(Kind::kInt), int_(v) {}                  // NOLINT
  Arg(long long v) : kind_(Kind::kInt), int_(v) {}             // NOLINT
  Arg(unsigned v) : kind_(Kind::kUint), uint_(v) {}            // NOLINT
  Arg(unsigned long v) : kind_(Kind::kUint), uint_(v) {}       // NOLINT
  Arg(unsigned long long v) : kind_(Kind::kUint), uint_(v) {}  // NOLINT
  Arg(Rune r) : kind_(Kind::kRune), int_(static_cast<int32_t>(r.value)) {}  // NOLINT
  Arg(const errors::Error& e) : kind_(Kind::kError), err_(&e) {}  // NOLINT
  // Other pointers would silently print as booleans.
  template <class T, class = std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>>
  Arg(T*) = delete;
  Arg(std::nullptr_t) = delete;

  Kind kind() const { return kind_; }
  std::string_view str() const { return str_; }
  const std::vector<std::string>& list() const { return *list_; }
  int64_t int_value() const { return int_; }
  uint64_t uint_value() const { return uint_; }
  const errors::Error& error() const { return *err_; }

 private:
  Kind kind_;
  std::string_view str_;
  const std::vector<std::string>* list_ = nullptr;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  const errors::Error* err_ = nullptr;
};

// Formats args by format, as Go's fmt.Sprintf.
std::string Format(std::string_view format, const Arg* args, size_t n);

template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  const Arg list[] = {Arg(args)..., Arg("")};
  return Format(format, list, sizeof...(A));
}

// As Format, but %w prints its error argument as %v does (once, as Go's
// fmt.Errorf), and the result takes the kind of the error wrapped by %w.
errors::Error FormatError(std::string_view format, const Arg* args, size_t n);

// An error whose message is Sprintf(format, args...), as Go's fmt.Errorf.
template <class... A>
errors::Error Errorf(std::string_view format, const A&... args) {
  const Arg list[] = {Arg(args)..., Arg("")};
  return FormatError(format, list, sizeof...(A));
}

// s as a Go double-quoted string literal, as strconv.Quote.
std::string Quote(std::string_view s);
// r as a Go rune literal, as strconv.QuoteRune.
std::string QuoteRune(char32_t r);
// Whether s can be written as a Go back-quoted literal unchanged.
bool CanBackquote(std::string_view s);
// As Quote and QuoteRune, but every non-ASCII rune is escaped.
std::string QuoteToASCII(std::string_view s);
std::string QuoteRuneToASCII(char32_t r);
// Appends Quote(s) to out.
void AppendQuote(std::string& out, std::string_view s);
// Whether Go's unicode.IsPrint holds for r: letters, marks, numbers,
// punctuation, symbols and the ASCII space.
bool IsPrint(char32_t r);

}  // namespace fmt

#endif  // TWINFORGE_PLATFORM_FMT_FMT_H_
