// The formatter: Go's fmt.Sprintf verbs and flags over fmt::Arg values.
#include <cstring>

#include "platform/fmt/fmt.h"
#include "platform/fmt/utf8.h"

namespace fmt {
namespace {

// Index 16 holds the letter of the hex prefix, so passing a digit table also settles whether "0x"
// or "0X" is written.
const char kLowerDigits[] = "0123456789abcdefx";
const char kUpperDigits[] = "0123456789ABCDEFX";
constexpr int kMaxNum = 1000000;  // widths and precisions past this are bad

struct Flags {
  bool sharp = false, zero = false, plus = false, minus = false, space = false;
  bool sharp_v = false, plus_v = false;
  bool wid_present = false, prec_present = false;
  int wid = 0, prec = 0;
};

// Holds one formatting call. Run parses the format and hands each argument to PrintArg, which
// picks a routine by kind; the routines append to buf_ and read the current flags from f_.
class Printer {
 public:
  Printer(const Arg* args, size_t n, bool wrap) : args_(args), n_(n), wrap_errs_(wrap) {}

  void Run(std::string_view format);
  std::string& buf() { return buf_; }
  const errors::Error* wrapped() const { return wrapped_; }

 private:
  void WritePadding(int n);
  void Pad(std::string_view s);
  void FmtS(std::string_view s);
  void FmtQ(std::string_view s);
  void FmtSx(std::string_view s, const char* digits);
  void FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb, const char* digits);
  void FmtC(uint64_t c);
  void FmtQc(uint64_t c);
  void FmtUnicode(uint64_t u);

  void PrintArg(const Arg& a, char32_t verb);
  void PrintString(std::string_view s, char32_t verb);
  void PrintInt(uint64_t v, bool is_signed, char32_t verb);
  void PrintError(const errors::Error& e, char32_t verb);
  void BadVerb(const Arg* a, char32_t verb);
  void WriteRune(char32_t r) { AppendRune(buf_, r); }
  bool ArgNumber(size_t& arg_num, std::string_view format, size_t& i);
  bool IntFromArg(size_t& arg_num, int& out);

  // Borrowed from the caller, like wrapped_, which points to one of the caller's errors.
  const Arg* args_;
  size_t n_;
  bool wrap_errs_;
  const errors::Error* wrapped_ = nullptr;
  std::string buf_;
  Flags f_;
  // True while BadVerb prints the offending value; it makes PrintError show the struct form and
  // keeps it from handling %w again.
  bool erroring_ = false;
  // Set by the first "[" index and never cleared, as it silences the report on extra arguments for
  // the whole format.
  bool reordered_ = false;
  // Reset at the start of each verb, so one bad index spoils only its own verb.
  bool good_arg_num_ = true;
};

const char* TypeName(const Arg& a) {
  switch (a.kind()) {
    case Arg::Kind::kString: return "string";
    case Arg::Kind::kStrings: return "[]string";
    case Arg::Kind::kInt: return "int";
    case Arg::Kind::kUint: return "uint";
    case Arg::Kind::kBool: return "bool";
    case Arg::Kind::kRune: return "int32";
    case Arg::Kind::kError: return "*errors.errorString";
  }
  return "?";
}

bool IsNil(const Arg& a) { return a.kind() == Arg::Kind::kError && a.error().ok(); }

void Printer::WritePadding(int n) {
  if (n <= 0) return;
  // Fills with zeros whenever the zero flag is set, so callers that want spaces must clear the
  // flag first.
  buf_.append(size_t(n), f_.zero ? '0' : ' ');
}

void Printer::Pad(std::string_view s) {
  if (!f_.wid_present || f_.wid == 0) {
    buf_.append(s);
    return;
  }
  // Width counts runes, not bytes: "héllo" has six bytes but gets one space at width 6. A text
  // that is too long gives a negative number, which WritePadding ignores.
  int width = f_.wid - int(RuneCount(s));
  if (!f_.minus) {
    WritePadding(width);
    buf_.append(s);
  } else {
    buf_.append(s);
    WritePadding(width);
  }
}

// Truncates s to the precision, counted in runes.
std::string_view Truncate(std::string_view s, const Flags& f) {
  if (!f.prec_present) return s;
  int n = f.prec;
  for (size_t i = 0; i < s.size();) {
    // Cuts before the first rune past the limit. For "héllo" at precision 2, h and é pass and the
    // cut falls at byte 3, never inside a rune.
    if (--n < 0) return s.substr(0, i);
    unsigned char c = s[i];
    i += c < 0x80 ? 1 : DecodeRune(s.substr(i)).width;
  }
  return s;
}

void Printer::FmtS(std::string_view s) { Pad(Truncate(s, f_)); }

void Printer::FmtQ(std::string_view s) {
  s = Truncate(s, f_);
  // Text that cannot stand between back quotes falls through to the double-quoted form.
  if (f_.sharp && CanBackquote(s)) {
    std::string q;
    q.reserve(s.size() + 2);
    q += '`';
    q.append(s);
    q += '`';
    Pad(q);
    return;
  }
  if (f_.plus) {
    Pad(QuoteToASCII(s));
  } else if (!f_.wid_present) {
    AppendQuote(buf_, s);
  } else {
    Pad(Quote(s));
  }
}

void Printer::FmtSx(std::string_view s, const char* digits) {
  int length = int(s.size());
  // Precision counts bytes here, unlike in Truncate, because each byte prints as two digits.
  if (f_.prec_present && f_.prec < length) length = f_.prec;
  int width = 2 * length;
  if (width > 0) {
    // Works out the full width first, so left padding can be written before the digits. With both
    // '#' and space, "hi" takes 2*2*2 + 1 = 9 columns: "0x68 0x69".
    if (f_.space) {
      if (f_.sharp) width *= 2;
      width += length - 1;
    } else if (f_.sharp) {
      width += 2;
    }
  } else {
    // Empty text gets padding but no "0x".
    if (f_.wid_present) WritePadding(f_.wid);
    return;
  }
  if (f_.wid_present && f_.wid > width && !f_.minus) WritePadding(f_.wid - width);
  if (f_.sharp) {
    buf_ += '0';
    buf_ += digits[16];
  }
  for (int i = 0; i < length; ++i) {
    if (f_.space && i > 0) {
      buf_ += ' ';
      if (f_.sharp) {
        buf_ += '0';
        buf_ += digits[16];
      }
    }
    unsigned char c = s[i];
    buf_ += digits[c >> 4];
    buf_ += digits[c & 0xF];
  }
  if (f_.wid_present && f_.wid > width && f_.minus) WritePadding(f_.wid - width);
}

void Printer::FmtInteger(uint64_t u, int base, bool is_signed, char32_t verb,
                         const char* digits) {
  bool negative = is_signed && int64_t(u) < 0;
  // Unsigned negation gives the magnitude even for INT64_MIN, which has no positive int64_t
  // counterpart.
  if (negative) u = -u;
  int prec = 0;
  if (f_.prec_present) {
    prec = f_.prec;
    // Zero with an explicit precision of 0 prints no digit, only the width in spaces, so the zero
    // flag is switched off for the padding.
    if (prec == 0 && u == 0) {
      bool old = f_.zero;
      f_.zero = false;
      WritePadding(f_.wid);
      f_.zero = old;
      return;
    }
  } else if (f_.zero && f_.wid_present) {
    prec = f_.wid;
    if (negative || f_.plus || f_.space) --prec;
  }
  // Holds 64 binary digits with 8 bytes left for prefix and sign; a larger precision moves to the
  // heap buffer with the same margin.
  char small[72];
  std::string big;
  char* b = small;
  size_t size = sizeof small;
  if (size_t(prec) + 8 > size) {
    big.resize(size_t(prec) + 8);
    b = big.data();
    size = big.size();
  }
  size_t i = size;
  // Fills the buffer from its end, and running the body at least once makes 0 print as "0". Prefix
  // and sign follow in reverse order.
  do {
    b[--i] = digits[u % unsigned(base)];
    u /= unsigned(base);
  } while (u != 0);
  while (i > 4 && int(size - i) < prec) b[--i] = '0';
  if (f_.sharp) {
    if (base == 2) {
      b[--i] = 'b';
      b[--i] = '0';
    } else if (base == 8) {
      // Octal needs no second zero if padding, or the value 0, already put one in front.
      if (b[i] != '0') b[--i] = '0';
    } else if (base == 16) {
      b[--i] = digits[16];
      b[--i] = '0';
    }
  }
  if (verb == 'O') {
    b[--i] = 'o';
    b[--i] = '0';
  }
  if (negative) {
    b[--i] = '-';
  } else if (f_.plus) {
    b[--i] = '+';
  } else if (f_.space) {
    b[--i] = ' ';
  }
  bool old = f_.zero;
  // Zeros asked for are already among the digits, so any width left is filled with spaces: %08.3d
  // of 5 gives five spaces and "005".
  f_.zero = false;
  Pad(std::string_view(b + i, size - i));
  f_.zero = old;
}

void Printer::FmtC(uint64_t c) {
  std::string s;
  // Negative numbers arrive as huge unsigned values, so they fail this test too and print as
  // U+FFFD.
  AppendRune(s, c > kMaxRune ? kRuneError : char32_t(c));
  Pad(s);
}

void Printer::FmtQc(uint64_t c) {
  char32_t r = c > kMaxRune ? kRuneError : char32_t(c);
  Pad(f_.plus ? QuoteRuneToASCII(r) : QuoteRune(r));
}

void Printer::FmtUnicode(uint64_t u) {
  int prec = 4;
  if (f_.prec_present && f_.prec > 4) prec = f_.prec;
  std::string hex;
  uint64_t v = u;
  // Collects the digits lowest first and appends the zeros behind them; the reversed copy puts
  // both in order. For 0x78, "87" grows to "8700" and comes out as "0078".
  do {
    hex += kUpperDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  while (int(hex.size()) < prec) hex += '0';
  std::string s = "U+";
  s.append(hex.rbegin(), hex.rend());
  if (f_.sharp && u <= kMaxRune && IsPrint(char32_t(u))) {
    s += " '";
    AppendRune(s, char32_t(u));
    s += '\'';
  }
  bool old = f_.zero;
  f_.zero = false;
  Pad(s);
  f_.zero = old;
}

// Writes forms such as "%!d(string=x)". Printing the value with 'v' cannot lead back here, as each
// kind accepts that verb.
void Printer::BadVerb(const Arg* a, char32_t verb) {
  erroring_ = true;
  buf_ += "%!";
  WriteRune(verb);
  buf_ += '(';
  if (a == nullptr || IsNil(*a)) {
    buf_ += "<nil>";
  } else {
    buf_ += TypeName(*a);
    buf_ += '=';
    PrintArg(*a, 'v');
  }
  buf_ += ')';
  erroring_ = false;
}

void Printer::PrintString(std::string_view s, char32_t verb) {
  switch (verb) {
    case 'v':
      if (f_.sharp_v) {
        FmtQ(s);
      } else {
        FmtS(s);
      }
      return;
    case 's': FmtS(s); return;
    case 'x': FmtSx(s, kLowerDigits); return;
    case 'X': FmtSx(s, kUpperDigits); return;
    case 'q': FmtQ(s); return;
  }
  // Reached by verbs that strings do not support; the text is wrapped again so that BadVerb can
  // name its type.
  Arg a(s);
  BadVerb(&a, verb);
}

// Verbs not listed print nothing, so PrintArg must filter them out beforehand.
void Printer::PrintInt(uint64_t v, bool is_signed, char32_t verb) {
  switch (verb) {
    case 'v':
      // Under %#v an unsigned number prints in hex, 5 as "0x5". Run has cleared sharp by now, so
      // it is set again just for this call.
      if (f_.sharp_v && !is_signed) {
        bool sharp = f_.sharp;
        f_.sharp = true;
        FmtInteger(v, 16, false, 'v', kLowerDigits);
        f_.sharp = sharp;
      } else {
        FmtInteger(v, 10, is_signed, verb, kLowerDigits);
      }
      return;
    case 'd': FmtInteger(v, 10, is_signed, verb, kLowerDigits); return;
    case 'b': FmtInteger(v, 2, is_signed, verb, kLowerDigits); return;
    case 'o':
    case 'O': FmtInteger(v, 8, is_signed, verb, kLowerDigits); return;
    case 'x': FmtInteger(v, 16, is_signed, verb, kLowerDigits); return;
    case 'X': FmtInteger(v, 16, is_signed, verb, kUpperDigits); return;
    case 'c': FmtC(v); return;
    case 'q': FmtQc(v); return;
    case 'U': FmtUnicode(v); return;
  }
}

// A Go error value here is a *errors.errorString: its Error method gives the
// message for the string verbs; otherwise it prints as a pointer to a struct
// whose one field is the message.
void Printer::PrintError(const errors::Error& e, char32_t verb) {
  const std::string& msg = e.Message();
  if (!erroring_) {
    if (verb == 'w') {
      Arg a(e);
      // A %w in Format, or a second one in FormatError, is refused. It also drops the error
      // wrapped before and turns wrapping off, so the result gets no kind.
      if (!wrap_errs_ || wrapped_ != nullptr) {
        wrapped_ = nullptr;
        wrap_errs_ = false;
        BadVerb(&a, verb);
        return;
      }
      wrapped_ = &e;
      // From here on the wrapped error prints as %v would print it.
      verb = 'v';
    }
    if (f_.sharp_v) {
      buf_ += "&errors.errorString{s:";
      FmtQ(msg);
      buf_ += '}';
      return;
    }
    if (verb == 'v' || verb == 's' || verb == 'x' || verb == 'X' || verb == 'q') {
      PrintString(msg, verb);
      return;
    }
  }
  // Left for verbs that do not use the message, and for values inside BadVerb: %d of "boom" gives
  // "&{%!d(string=boom)}".
  buf_ += "&{";
  PrintString(msg, verb);
  buf_ += '}';
}

void Printer::PrintArg(const Arg& a, char32_t verb) {
  // Nil is settled before the kinds are looked at, so PrintError can count on a real error.
  if (IsNil(a)) {
    if (verb == 'T' || verb == 'v') {
      Pad("<nil>");
    } else {
      BadVerb(nullptr, verb);
    }
    return;
  }
  if (verb == 'T') {
    FmtS(TypeName(a));
    return;
  }
  if (verb == 'p') {
    // Lists and errors are references in Go: %p shows where they live.
    const void* ptr = a.kind() == Arg::Kind::kStrings ? static_cast<const void*>(&a.list())
                      : a.kind() == Arg::Kind::kError ? static_cast<const void*>(&a.error())
                                                      : nullptr;
    if (ptr == nullptr) {
      BadVerb(&a, verb);
      return;
    }
    bool sharp = f_.sharp;
    // The meaning of '#' is inverted for %p: the plain verb shows "0x" and %#p leaves it out.
    f_.sharp = !sharp;
    FmtInteger(reinterpret_cast<uintptr_t>(ptr), 16, false, 'v', kLowerDigits);
    f_.sharp = sharp;
    return;
  }
  switch (a.kind()) {
    case Arg::Kind::kString: PrintString(a.str(), verb); return;
    case Arg::Kind::kStrings: {
      // Refuses the list as a whole; otherwise each item would report its own bad verb.
      if (verb == 'w') {
        BadVerb(&a, verb);
        return;
      }
      const auto& list = a.list();
      if (f_.sharp_v) {
        buf_ += "[]string{";
        for (size_t i = 0; i < list.size(); ++i) {
          if (i > 0) buf_ += ", ";
          PrintString(list[i], verb);
        }
        buf_ += '}';
        return;
      }
      buf_ += '[';
      for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) buf_ += ' ';
        // Width and precision apply to each item, not to the bracketed list.
        PrintString(list[i], verb);
      }
      buf_ += ']';
      return;
    }
    case Arg::Kind::kBool:
      if (verb == 't' || verb == 'v') {
        Pad(a.int_value() ? "true" : "false");
      } else {
        BadVerb(&a, verb);
      }
      return;
    case Arg::Kind::kInt:
    case Arg::Kind::kRune:
    case Arg::Kind::kUint: {
      bool is_signed = a.kind() != Arg::Kind::kUint;
      uint64_t v = is_signed ? uint64_t(a.int_value()) : a.uint_value();
      // strchr would find the terminator for 0, and it compares only the low byte, so U+0164 would
      // pass as 'd' (0x64). The first two tests keep both out.
      if (verb == 0 || verb >= 0x80 || std::strchr("vdboOxXcqU", int(verb)) == nullptr) {
        BadVerb(&a, verb);
      } else {
        PrintInt(v, is_signed, verb);
      }
      return;
    }
    case Arg::Kind::kError: PrintError(a.error(), verb); return;
  }
}

// Parses "[n]" at format[i:]; moves arg_num and i. False if the index is bad.
bool Printer::ArgNumber(size_t& arg_num, std::string_view format, size_t& i) {
  if (i >= format.size() || format[i] != '[') return false;
  reordered_ = true;
  std::string_view s = format.substr(i);
  // If no closing bracket is found, only the "[" is skipped and the rest is read on as format
  // text.
  size_t wid = 1;
  bool ok = false;
  int index = 0;
  if (s.size() >= 3) {
    for (size_t j = 1; j < s.size(); ++j) {
      if (s[j] != ']') continue;
      int num = 0;
      size_t k = 1;
      bool isnum = false;
      for (; k < j && s[k] >= '0' && s[k] <= '9'; ++k) {
        // Stops while num is still small enough for the next multiplication to fit in an int.
        if (num > kMaxNum) break;
        num = num * 10 + (s[k] - '0');
        isnum = true;
      }
      wid = j + 1;
      // k == j means that digits fill the brackets, so "[1x]" and "[]" are refused.
      if (isnum && k == j && num <= kMaxNum) {
        ok = true;
        index = num - 1;
      }
      break;
    }
  }
  if (ok && index >= 0 && size_t(index) < n_) {
    arg_num = size_t(index);
    i += wid;
    return true;
  }
  good_arg_num_ = false;
  i += wid;
  // A well-formed index beyond the arguments still returns true; the cleared good_arg_num_ is what
  // marks it as bad.
  return ok;
}

bool Printer::IntFromArg(size_t& arg_num, int& out) {
  out = 0;
  if (arg_num >= n_) return false;
  // Uses up the argument even if it turns out unfit: "%*d" with "w" and 1 prints "%!(BADWIDTH)1".
  const Arg& a = args_[arg_num++];
  int64_t v;
  switch (a.kind()) {
    case Arg::Kind::kInt:
    case Arg::Kind::kRune: v = a.int_value(); break;
    case Arg::Kind::kUint:
      if (a.uint_value() > uint64_t(INT64_MAX)) return false;
      v = int64_t(a.uint_value());
      break;
    default: return false;
  }
  if (v > kMaxNum || v < -kMaxNum) return false;
  out = int(v);
  return true;
}

// Parses a decimal number at format[i:], as Go does for widths.
bool ParseNum(std::string_view format, size_t& i, int& num) {
  num = 0;
  bool isnum = false;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
    if (num > kMaxNum) {
      num = 0;
      // A number that grows too large gives up the rest of the format, so Run ends with NOVERB.
      i = format.size();
      return false;
    }
    num = num * 10 + (format[i] - '0');
    isnum = true;
  }
  return isnum;
}

// Copies plain text up to a '%', then reads flags, index, width, precision, index and verb in that
// order. arg_num is the next argument to use; stars, verbs and indexes move it.
void Printer::Run(std::string_view format) {
  buf_.reserve(format.size() + 16 * n_);
  size_t end = format.size();
  size_t arg_num = 0;
  for (size_t i = 0; i < end;) {
    good_arg_num_ = true;
    size_t last = i;
    while (i < end && format[i] != '%') ++i;
    if (i > last) buf_.append(format.substr(last, i - last));
    if (i >= end) break;
    ++i;
    f_ = Flags();
    for (; i < end; ++i) {
      char c = format[i];
      if (c == '#') {
        f_.sharp = true;
      } else if (c == '0') {
        // Left alignment wins over zero padding whichever comes first; the '-' branch covers the
        // other order.
        f_.zero = !f_.minus;
      } else if (c == '+') {
        f_.plus = true;
      } else if (c == '-') {
        f_.minus = true;
        f_.zero = false;
      } else if (c == ' ') {
        f_.space = true;
      } else {
        break;
      }
    }
    bool after_index = ArgNumber(arg_num, format, i);
    if (i < end && format[i] == '*') {
      ++i;
      f_.wid_present = IntFromArg(arg_num, f_.wid);
      if (!f_.wid_present) buf_ += "%!(BADWIDTH)";
      // A negative width from an argument means left alignment, so -4 acts as "-" with width 4.
      if (f_.wid < 0) {
        f_.wid = -f_.wid;
        f_.minus = true;
        f_.zero = false;
      }
      after_index = false;
    } else {
      f_.wid_present = ParseNum(format, i, f_.wid);
      // An index must stand directly before a star or the verb, so "%[1]5d" counts as a bad index.
      if (after_index && f_.wid_present) good_arg_num_ = false;
    }
    // A '.' at the very end of the format is left to be read as the verb.
    if (i + 1 < end && format[i] == '.') {
      ++i;
      if (after_index) good_arg_num_ = false;
      after_index = ArgNumber(arg_num, format, i);
      if (i < end && format[i] == '*') {
        ++i;
        f_.prec_present = IntFromArg(arg_num, f_.prec);
        if (f_.prec < 0) {
          f_.prec = 0;
          f_.prec_present = false;
        }
        if (!f_.prec_present) buf_ += "%!(BADPREC)";
        after_index = false;
      } else {
        f_.prec_present = ParseNum(format, i, f_.prec);
        // A dot without digits means precision 0.
        if (!f_.prec_present) {
          f_.prec = 0;
          f_.prec_present = true;
        }
      }
    }
    // Allows a separate index for the value after a starred width or precision, as in "%[2]*[1]d".
    if (!after_index) after_index = ArgNumber(arg_num, format, i);
    if (i >= end) {
      buf_ += "%!(NOVERB)";
      break;
    }
    char32_t verb = static_cast<unsigned char>(format[i]);
    size_t size = 1;
    if (verb >= 0x80) {
      // Decodes the full rune, so an unknown verb such as "é" is echoed whole and skipped whole.
      Decoded d = DecodeRune(format.substr(i));
      verb = d.rune;
      size = d.width;
    }
    i += size;
    // Comes before the index and argument checks because "%%" uses no argument.
    if (verb == '%') {
      buf_ += '%';
    } else if (!good_arg_num_) {
      buf_ += "%!";
      WriteRune(verb);
      buf_ += "(BADINDEX)";
    } else if (arg_num >= n_) {
      buf_ += "%!";
      WriteRune(verb);
      buf_ += "(MISSING)";
    } else {
      if (verb == 'v') {
        f_.sharp_v = f_.sharp;
        f_.sharp = false;
        f_.plus_v = f_.plus;
        f_.plus = false;
      }
      PrintArg(args_[arg_num], verb);
      ++arg_num;
    }
  }
  // An index may leave arguments out on purpose, so extras are reported only if none was used:
  // "%s" with "a" and 1 gives "a%!(EXTRA int=1)".
  if (!reordered_ && arg_num < n_) {
    // Keeps the width and flags of the last verb from shaping the extra values.
    f_ = Flags();
    buf_ += "%!(EXTRA ";
    for (size_t k = arg_num; k < n_; ++k) {
      if (k > arg_num) buf_ += ", ";
      if (IsNil(args_[k])) {
        buf_ += "<nil>";
      } else {
        buf_ += TypeName(args_[k]);
        buf_ += '=';
        PrintArg(args_[k], 'v');
      }
    }
    buf_ += ')';
  }
}

}  // namespace

std::string Format(std::string_view format, const Arg* args, size_t n) {
  Printer p(args, n, false);
  p.Run(format);
  // buf() returns a reference, so the text has to be moved explicitly to avoid a copy.
  return std::move(p.buf());
}

errors::Error FormatError(std::string_view format, const Arg* args, size_t n) {
  Printer p(args, n, true);
  p.Run(format);
  const errors::Error* w = p.wrapped();
  // The kind is read while the caller's arguments are still alive; without a wrapped error it is
  // empty.
  return errors::Error(std::move(p.buf()), w != nullptr ? w->Kind() : std::string());
}

}  // namespace fmt
