// The keyword table behind token::Lookup, inline for the scanner's
// identifier loop.
#ifndef TWINFORGE_PLATFORM_GO_TOKEN_KEYWORDS_H_
#define TWINFORGE_PLATFORM_GO_TOKEN_KEYWORDS_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/go/token/token.h"

namespace token {
namespace keywords {

struct Entry {
  Token tok;
  const char* name;
};
inline constexpr Entry kList[] = {
    {BREAK, "break"}, {CASE, "case"}, {CHAN, "chan"}, {CONST, "const"},
    {CONTINUE, "continue"}, {DEFAULT, "default"}, {DEFER, "defer"}, {ELSE, "else"},
    {FALLTHROUGH, "fallthrough"}, {FOR, "for"}, {FUNC, "func"}, {GO, "go"},
    {GOTO, "goto"}, {IF, "if"}, {IMPORT, "import"}, {INTERFACE, "interface"},
    {MAP, "map"}, {PACKAGE, "package"}, {RANGE, "range"}, {RETURN, "return"},
    {SELECT, "select"}, {STRUCT, "struct"}, {SWITCH, "switch"}, {TYPE, "type"},
    {VAR, "var"},
};
constexpr size_t kMinLen = 2, kMaxLen = 11;

// Keywords hashed by length, first and second byte into a small table.
constexpr unsigned Hash(size_t n, unsigned char c0, unsigned char c1) {
  return (unsigned(n) + c0 * 3u + c1 * 7u) & 127u;
}
// A slot holds its keyword padded with NULs to 16 bytes, so that a
// comparison may load whole words from it.
struct Slot {
  char name[16] = {};
  uint8_t len = 0;
  Token tok = ILLEGAL;
};
struct Table {
  Slot slot[128] = {};
  constexpr Table() {
    for (const Entry& e : kList) {
      size_t n = std::string_view(e.name).size();
      Slot& s = slot[Hash(n, e.name[0], e.name[1])];
      for (size_t i = 0; i < n; i++) s.name[i] = e.name[i];
      s.len = uint8_t(n);
      s.tok = e.tok;
    }
  }
};
inline constexpr Table kTable;
constexpr bool NoCollisions() {
  for (const Entry& e : kList) {
    size_t n = std::string_view(e.name).size();
    if (kTable.slot[Hash(n, e.name[0], e.name[1])].tok != e.tok) return false;
  }
  return true;
}
static_assert(NoCollisions(), "keyword hash collides");

template <class T>
inline T Load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
// Whether the n bytes (2 <= n <= 16) at a and b agree, compared as two
// overlapping words.
inline bool Same(const char* a, const char* b, size_t n) {
  if (n >= 8) return Load<uint64_t>(a) == Load<uint64_t>(b) && Load<uint64_t>(a + n - 8) == Load<uint64_t>(b + n - 8);
  if (n >= 4) return Load<uint32_t>(a) == Load<uint32_t>(b) && Load<uint32_t>(a + n - 4) == Load<uint32_t>(b + n - 4);
  return Load<uint16_t>(a) == Load<uint16_t>(b) && Load<uint16_t>(a + n - 2) == Load<uint16_t>(b + n - 2);
}

}  // namespace keywords

// The keyword token for s, or IDENT.
inline Token LookupKeyword(std::string_view s) {
  size_t n = s.size();
  if (n < keywords::kMinLen || n > keywords::kMaxLen) return IDENT;
  const keywords::Slot& k = keywords::kTable.slot[keywords::Hash(n, s[0], s[1])];
  return k.len == n && keywords::Same(s.data(), k.name, n) ? k.tok : IDENT;
}

}  // namespace token

#endif  // TWINFORGE_PLATFORM_GO_TOKEN_KEYWORDS_H_
