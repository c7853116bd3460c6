/*
 * Gives tokens their text and classifies names. A table built at compile time maps each token
 * value to its spelling, while the reverse direction, from text to keyword, goes through
 * LookupKeyword. The name predicates build on that lookup and on the rune decoding and character
 * classes of unicode.h.
 */
#include "platform/go/token/token.h"

#include <array>

#include "platform/go/token/keywords.h"
#include "platform/go/token/unicode.h"

namespace token {
namespace {

// Entries are assigned by enumerator, so reordering the enum does not break the table, but a new
// token needs a line here. Range markers such as literal_beg are left empty.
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
  // The bounds test has to come first, since a Token can be cast from an integer past the end of
  // the table. Empty entries, the range markers, share the fallback text. The views refer to
  // string literals and stay valid for the life of the program.
  if (tok < kNumTokens && !kNames[tok].empty()) return kNames[tok];
  static const std::string_view unknown = "token(?)";
  return unknown;
}

Token Lookup(std::string_view s) { return LookupKeyword(s); }

bool IsKeyword(std::string_view name) { return Lookup(name) != IDENT; }

bool IsExported(std::string_view name) {
  size_t n;
  // Only the first rune decides, so "_Foo" is not exported. DecodeRune requires a place for the
  // size, which is not used here.
  return IsUpper(DecodeRune(name, &n));
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || IsKeyword(name)) return false;
  for (size_t i = 0; i < name.size();) {
    size_t n;
    char32_t r = DecodeRune(name.substr(i), &n);
    // A digit is accepted at any byte offset but 0, so "x9" passes and "9x" does not.
    if (!(r == '_' || IsLetter(r) || (IsDigit(r) && i > 0))) return false;
    // DecodeRune returns a size of at least 1 for non-empty input, even for an invalid byte, so
    // the loop always moves on.
    i += n;
  }
  return true;
}

}  // namespace token
