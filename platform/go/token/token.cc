#include "platform/go/token/token.h"

#include <array>

namespace token {
namespace {

constexpr std::array<std::string_view, kNumTokens> MakeNames() {
  std::array<std::string_view, kNumTokens> n{};
  n[ILLEGAL] = "ILLEGAL"; n[EOF_] = "EOF"; n[COMMENT] = "COMMENT";
  n[IDENT] = "IDENT"; n[INT] = "INT"; n[FLOAT] = "FLOAT"; n[IMAG] = "IMAG";
  n[CHAR] = "CHAR"; n[STRING] = "STRING";
  n[ADD] = "+"; n[SUB] = "-"; n[MUL] = "*"; n[QUO] = "/"; n[REM] = "%";
  n[AND] = "&"; n[OR] = "|"; n[XOR] = "^"; n[SHL] = "<<"; n[SHR] = ">>";
  n[AND_NOT] = "&^";
  n[ADD_ASSIGN] = "+="; n[SUB_ASSIGN] = "-="; n[MUL_ASSIGN] = "*=";
  n[QUO_ASSIGN] = "/="; n[REM_ASSIGN] = "%=";
  n[AND_ASSIGN] = "&="; n[OR_ASSIGN] = "|="; n[XOR_ASSIGN] = "^=";
  n[SHL_ASSIGN] = "<<="; n[SHR_ASSIGN] = ">>="; n[AND_NOT_ASSIGN] = "&^=";
  n[LAND] = "&&"; n[LOR] = "||"; n[ARROW] = "<-"; n[INC] = "++"; n[DEC] = "--";
  n[EQL] = "=="; n[LSS] = "<"; n[GTR] = ">"; n[ASSIGN] = "="; n[NOT] = "!";
  n[NEQ] = "!="; n[LEQ] = "<="; n[GEQ] = ">="; n[DEFINE] = ":=";
  n[ELLIPSIS] = "...";
  n[LPAREN] = "("; n[LBRACK] = "["; n[LBRACE] = "{"; n[COMMA] = ",";
  n[PERIOD] = ".";
  n[RPAREN] = ")"; n[RBRACK] = "]"; n[RBRACE] = "}"; n[SEMICOLON] = ";";
  n[COLON] = ":";
  n[BREAK] = "break"; n[CASE] = "case"; n[CHAN] = "chan"; n[CONST] = "const";
  n[CONTINUE] = "continue"; n[DEFAULT] = "default"; n[DEFER] = "defer";
  n[ELSE] = "else"; n[FALLTHROUGH] = "fallthrough"; n[FOR] = "for";
  n[FUNC] = "func"; n[GO] = "go"; n[GOTO] = "goto"; n[IF] = "if";
  n[IMPORT] = "import"; n[INTERFACE] = "interface"; n[MAP] = "map";
  n[PACKAGE] = "package"; n[RANGE] = "range"; n[RETURN] = "return";
  n[SELECT] = "select"; n[STRUCT] = "struct"; n[SWITCH] = "switch";
  n[TYPE] = "type"; n[VAR] = "var";
  n[TILDE] = "~";
  return n;
}

constexpr auto kNames = MakeNames();

}  // namespace

std::string_view String(Token tok) {
  if (tok < kNumTokens && !kNames[tok].empty()) return kNames[tok];
  static const std::string_view unknown = "token(?)";
  return unknown;
}

Token Lookup(std::string_view s) {
  // Keywords are 2..11 lowercase letters; dispatch on length and first byte.
  if (s.size() < 2 || s.size() > 11 || s[0] < 'b' || s[0] > 'v') return IDENT;
  for (int t = keyword_beg + 1; t < keyword_end; t++)
    if (kNames[t] == s) return Token(t);
  return IDENT;
}

bool IsKeyword(std::string_view name) { return Lookup(name) != IDENT; }

namespace {
// Decodes one UTF-8 rune at s[i]; returns its value (0xFFFD on error) and
// advances i.
char32_t DecodeRune(std::string_view s, size_t* i) {
  unsigned char c = s[*i];
  if (c < 0x80) { ++*i; return c; }
  int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (n == 1 || *i + n > s.size()) { ++*i; return 0xFFFD; }
  char32_t r = c & (0x7F >> n);
  for (int k = 1; k < n; k++) {
    unsigned char d = s[*i + k];
    if ((d & 0xC0) != 0x80) { ++*i; return 0xFFFD; }
    r = (r << 6) | (d & 0x3F);
  }
  *i += n;
  return r;
}
}  // namespace

bool IsExported(std::string_view name) {
  if (name.empty()) return false;
  size_t i = 0;
  char32_t r = DecodeRune(name, &i);
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  // Upper-case letters outside ASCII: a compact check for the common
  // scripts (Latin-1, Latin Extended, Greek, Cyrillic).
  if (r >= 0xC0 && r <= 0xDE && r != 0xD7) return true;
  if (r >= 0x100 && r <= 0x17F) return r % 2 == 0;
  if (r >= 0x391 && r <= 0x3AB) return true;
  if (r >= 0x400 && r <= 0x42F) return true;
  return false;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || IsKeyword(name)) return false;
  for (size_t i = 0; i < name.size();) {
    size_t start = i;
    char32_t r = DecodeRune(name, &i);
    bool letter = r == '_' || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') ||
                  (r >= 0x80 && r != 0xFFFD);
    bool digit = r >= '0' && r <= '9';
    if (!letter && !(digit && start > 0)) return false;
  }
  return true;
}

}  // namespace token
