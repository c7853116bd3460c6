// Go literal quoting, as strconv.Quote and friends.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/fmt/isprint_table.h"
#include "platform/fmt/utf8.h"

namespace fmt {
namespace {

const char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, char prefix, uint32_t v, int digits) {
  out += '\\';
  out += prefix;
  for (int s = (digits - 1) * 4; s >= 0; s -= 4) out += kHex[(v >> s) & 0xF];
}

// Appends the escaped form of rune r, whose source bytes are src.
void AppendEscaped(std::string& out, char32_t r, std::string_view src, char quote,
                   bool ascii_only) {
  // Must precede the printable test: the quote and the backslash are printable themselves and
  // would otherwise be copied bare, ending or corrupting the literal.
  if (r == char32_t(quote) || r == '\\') {
    out += '\\';
    out += char(r);
    return;
  }
  if (ascii_only ? (r < 0x80 && IsPrint(r)) : IsPrint(r)) {
    out.append(src);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
  }
  if (r < ' ' || r == 0x7F) {
    AppendHex(out, 'x', r, 2);
  } else if (r < 0x10000) {
    AppendHex(out, 'u', r, 4);
  } else {
    AppendHex(out, 'U', r, 8);
  }
}

void AppendQuoted(std::string& out, std::string_view s, char quote, bool ascii_only) {
  out.reserve(out.size() + s.size() + 2);
  out += quote;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    if (c < 0x80) {
      if (c >= 0x20 && c < 0x7F && c != quote && c != '\\') {
        out += char(c);
      } else {
        AppendEscaped(out, c, s.substr(i, 1), quote, ascii_only);
      }
      ++i;
      continue;
    }
    Decoded d = DecodeRune(s.substr(i));
    // Width 1 on a non-ASCII byte marks malformed input, so the byte itself is kept: 0xFF becomes
    // \xff. A genuine U+FFFD has width 3 and takes the other branch.
    if (d.width == 1) {
      AppendHex(out, 'x', c, 2);
    } else {
      AppendEscaped(out, d.rune, s.substr(i, d.width), quote, ascii_only);
    }
    i += d.width;
  }
  out += quote;
}

std::string QuoteRuneWith(char32_t r, bool ascii_only) {
  // Replaced before encoding so that r and src describe the same rune.
  if (!ValidRune(r)) r = kRuneError;
  std::string src;
  AppendRune(src, r);
  std::string out = "'";
  AppendEscaped(out, r, src, '\'', ascii_only);
  out += '\'';
  return out;
}

}  // namespace

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  const PrintRange* end = kPrintRanges + kPrintRangeCount;
  // Finds the first range starting above r, so only the range before it can contain r. This relies
  // on the table being sorted by lo and free of overlaps.
  const PrintRange* it = std::upper_bound(
      kPrintRanges, end, uint32_t(r), [](uint32_t v, const PrintRange& p) { return v < p.lo; });
  return it != kPrintRanges && r <= (it - 1)->hi;
}

void AppendQuote(std::string& out, std::string_view s) { AppendQuoted(out, s, '"', false); }

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuoted(out, s, '"', false);
  return out;
}

std::string QuoteToASCII(std::string_view s) {
  std::string out;
  AppendQuoted(out, s, '"', true);
  return out;
}

std::string QuoteRune(char32_t r) { return QuoteRuneWith(r, false); }
std::string QuoteRuneToASCII(char32_t r) { return QuoteRuneWith(r, true); }

bool CanBackquote(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    Decoded d = DecodeRune(s.substr(i));
    i += d.width;
    if (d.width > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    // A well-formed U+FFFD was accepted above as a multi-byte rune; here the value can only mean a
    // malformed byte.
    if (d.rune == kRuneError) return false;
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

}  // namespace fmt
