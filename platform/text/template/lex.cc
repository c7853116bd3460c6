// The lexer: Go's text/template items, scanned eagerly.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/go/token/unicode.h"
#include "platform/text/template/parse.h"

namespace tmpl {
namespace {

// Lies outside the Unicode range, so no decoded character can equal it.
constexpr char32_t kEOF = char32_t(-1);
constexpr std::string_view kSpaceChars = " \t\r\n";

bool IsSpace(char32_t r) { return r == ' ' || r == '\t' || r == '\r' || r == '\n'; }
bool IsAlphaNumeric(char32_t r) {
  if (r < 0x80) {
    return r == '_' || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9');
  }
  return r != kEOF && (token::IsLetter(r) || token::IsDigit(r));
}
bool HasLeftTrimMarker(std::string_view s) {
  // The space is required: `{{- 3}}` trims, while `{{-3}}` is the number minus three.
  return s.size() >= 2 && s[0] == '-' && IsSpace(static_cast<unsigned char>(s[1]));
}
bool HasRightTrimMarker(std::string_view s) {
  return s.size() >= 2 && IsSpace(static_cast<unsigned char>(s[0])) && s[1] == '-';
}

// A state machine over the input: Run calls next_ until a state returns false, and each state
// scans from start_ to pos_, emits or ignores that span, and sets the state to follow. LexText and
// LexInsideAction are the two hubs, joined by the delimiter states. The list ends with kEOF or
// kError, so it is never empty.
class Lexer {
 public:
  Lexer(std::string_view input, std::string_view left, std::string_view right,
        std::string* error)
      : in_(input), left_(left), right_(right), error_(error) {
    items_.reserve(16);
  }

  std::vector<Item> Run();

 private:
  using State = bool (Lexer::*)();  // false ends the scan

  char32_t Next() {
    if (pos_ >= in_.size()) {
      // Stays set once the end has been read, and turns Backup into a no-op, since reading the end
      // did not move pos_.
      at_eof_ = true;
      return kEOF;
    }
    size_t w = 1;
    char32_t r = static_cast<unsigned char>(in_[pos_]);
    if (r >= 0x80) r = token::DecodeRune(in_.substr(pos_), &w);
    pos_ += w;
    last_width_ = w;
    return r;
  }
  // Undoes just one Next, because only the width of the last character is kept. A Peek in between
  // overwrites that width.
  void Backup() {
    if (!at_eof_ && pos_ > 0) pos_ -= last_width_;
  }
  char32_t Peek() {
    char32_t r = Next();
    Backup();
    return r;
  }
  bool Accept(std::string_view valid) {
    char32_t r = Next();
    if (r != kEOF && r < 0x80 && valid.find(char(r)) != std::string_view::npos) return true;
    Backup();
    return false;
  }
  void AcceptRun(std::string_view valid) {
    while (Accept(valid)) {
    }
  }
  // Counts newlines only from where the last call stopped, so the whole scan costs one pass. It
  // relies on being asked about positions that do not go backwards, which start_ satisfies.
  int LineAt(size_t pos) {
    if (pos > line_pos_) {
      line_ += int(std::count(in_.begin() + line_pos_, in_.begin() + pos, '\n'));
      line_pos_ = pos;
    }
    return line_;
  }
  void Emit(ItemType t) {
    items_.push_back({t, start_, in_.substr(start_, pos_ - start_), LineAt(start_)});
    start_ = pos_;
  }
  void Ignore() { start_ = pos_; }
  // Moves past the spaces at pos_, as a trim marker asks.
  void SkipSpaces() {
    size_t k = in_.find_first_not_of(kSpaceChars, pos_);
    pos_ = k == std::string_view::npos ? in_.size() : k;
  }
  bool Errorf(std::string msg) {
    *error_ = std::move(msg);
    // The item's text is a view of *error_, so the caller's string has to outlive the returned
    // items.
    items_.push_back({ItemType::kError, start_, *error_, LineAt(start_)});
    return false;
  }
  bool AtRightDelim(bool* trim) {
    std::string_view rest = in_.substr(pos_);
    // The trimming form is ` -}}`, a space and a dash before the delimiter. pos_ is left at the
    // space, so a caller that consumes it has to skip two more characters when *trim is set.
    if (HasRightTrimMarker(rest) && rest.substr(2).substr(0, right_.size()) == right_) {
      *trim = true;
      return true;
    }
    *trim = false;
    return rest.substr(0, right_.size()) == right_;
  }
  // Tells whether a word may end here. Without it `.X"a"` would lex as two items side by side;
  // with it the quote is reported as a bad character.
  bool AtTerminator() {
    char32_t r = Peek();
    if (IsSpace(r)) return true;
    switch (r) {
      case kEOF: case '.': case ',': case '|': case ':': case ')': case '(': return true;
    }
    return in_.substr(pos_).substr(0, right_.size()) == right_;
  }

  bool LexText();
  bool LexLeftDelim();
  bool LexComment();
  bool LexRightDelim();
  bool LexInsideAction();
  bool LexSpace();
  bool LexIdentifier();
  bool LexFieldOrVariable(ItemType t);
  bool LexChar();
  bool LexNumber();
  bool ScanNumber();
  bool LexQuote();
  bool LexQuoted(char32_t quote, const char* unterminated, ItemType t);
  bool LexRawQuote();

  std::string_view in_, left_, right_;
  std::string* error_;
  size_t pos_ = 0, start_ = 0, last_width_ = 1;
  bool at_eof_ = false;
  int paren_depth_ = 0;
  size_t line_pos_ = 0;
  int line_ = 1;
  State next_ = &Lexer::LexText;
  std::vector<Item> items_;
};

std::vector<Item> Lexer::Run() {
  while (next_ != nullptr && (this->*next_)()) {
  }
  return std::move(items_);
}

bool Lexer::LexText() {
  size_t x = in_.find(left_, pos_);
  if (x != std::string_view::npos) {
    // Counts the spaces to drop from the end of the text. For `hi  {{- .}}`, x is 4 and the last
    // non-space is at 1, so trim is 4 - 1 - 1 = 2 and the emitted text is "hi". Text made only of
    // spaces is dropped whole.
    size_t trim = 0;
    if (HasLeftTrimMarker(in_.substr(x + left_.size()))) {
      std::string_view text = in_.substr(start_, x - start_);
      size_t keep = text.find_last_not_of(kSpaceChars);
      trim = keep == std::string_view::npos ? text.size() : text.size() - keep - 1;
    }
    pos_ = x - trim;
    if (pos_ > start_) Emit(ItemType::kText);
    // Jumps over the trimmed spaces, so they end up in no item.
    pos_ = x;
    Ignore();
    next_ = &Lexer::LexLeftDelim;
    return true;
  }
  pos_ = in_.size();
  if (pos_ > start_) Emit(ItemType::kText);
  Emit(ItemType::kEOF);
  return false;
}

bool Lexer::LexLeftDelim() {
  pos_ += left_.size();
  bool trim = HasLeftTrimMarker(in_.substr(pos_));
  size_t after = trim ? 2 : 0;
  if (in_.substr(pos_ + after).substr(0, 2) == "/*") {
    pos_ += after;
    Ignore();
    next_ = &Lexer::LexComment;
    return true;
  }
  // Emitted before the marker is skipped, so the item holds the delimiter alone.
  Emit(ItemType::kLeftDelim);
  pos_ += after;
  Ignore();
  paren_depth_ = 0;
  next_ = &Lexer::LexInsideAction;
  return true;
}

bool Lexer::LexComment() {
  pos_ += 2;
  size_t i = in_.find("*/", pos_);
  if (i == std::string_view::npos) return Errorf("unclosed comment");
  pos_ = i + 2;
  bool trim;
  if (!AtRightDelim(&trim)) return Errorf("comment ends before closing delimiter");
  if (trim) pos_ += 2;
  pos_ += right_.size();
  if (trim) SkipSpaces();
  Ignore();
  next_ = &Lexer::LexText;
  return true;
}

bool Lexer::LexRightDelim() {
  bool trim = HasRightTrimMarker(in_.substr(pos_));
  if (trim) {
    pos_ += 2;
    Ignore();
  }
  pos_ += right_.size();
  Emit(ItemType::kRightDelim);
  // The trim marker eats the spaces that start the following text, newlines included. This comes
  // after Emit so that they stay out of the delimiter item.
  if (trim) {
    SkipSpaces();
    Ignore();
  }
  next_ = &Lexer::LexText;
  return true;
}

bool Lexer::LexInsideAction() {
  bool trim;
  // Tested before anything else, because the space and dash of ` -}}` would otherwise be read as a
  // space and the start of a number.
  if (AtRightDelim(&trim)) {
    if (paren_depth_ == 0) {
      next_ = &Lexer::LexRightDelim;
      return true;
    }
    return Errorf("unclosed left paren");
  }
  char32_t r = Next();
  if (r == kEOF) return Errorf("unclosed action");
  if (IsSpace(r)) {
    Backup();
    next_ = &Lexer::LexSpace;
    return true;
  }
  switch (r) {
    // States that return true without setting next_ come straight back here.
    case '=': Emit(ItemType::kAssign); return true;
    case ':':
      if (Next() != '=') return Errorf("expected :=");
      Emit(ItemType::kDeclare);
      return true;
    case '|': Emit(ItemType::kPipe); return true;
    case '"': next_ = &Lexer::LexQuote; return true;
    case '`': next_ = &Lexer::LexRawQuote; return true;
    case '$':
      // `$.X` becomes two items, a "$" variable and a ".X" field, since '.' is a terminator. `$x`
      // becomes a single variable item.
      if (AtTerminator()) {
        Emit(ItemType::kVariable);
        return true;
      }
      return LexFieldOrVariable(ItemType::kVariable);
    case '\'': next_ = &Lexer::LexChar; return true;
    case '(':
      Emit(ItemType::kLeftParen);
      ++paren_depth_;
      return true;
    case ')':
      Emit(ItemType::kRightParen);
      // The paren is already emitted, so the parser meets it before the error item.
      if (--paren_depth_ < 0) return Errorf(fmt::Sprintf("unexpected right paren %#U", fmt::Rune{r}));
      return true;
  }
  if (r == '.') {
    // `.5` is a number and `.X` a field, so one byte of lookahead settles which state gets the
    // dot.
    if (pos_ < in_.size() && (in_[pos_] < '0' || in_[pos_] > '9')) {
      return LexFieldOrVariable(ItemType::kField);
    }
  }
  if (r == '.' || r == '+' || r == '-' || (r >= '0' && r <= '9')) {
    Backup();
    next_ = &Lexer::LexNumber;
    return true;
  }
  if (IsAlphaNumeric(r)) {
    Backup();
    next_ = &Lexer::LexIdentifier;
    return true;
  }
  if (r < 0x80 && fmt::IsPrint(r)) {
    Emit(ItemType::kChar);
    return true;
  }
  return Errorf(fmt::Sprintf("unrecognized character in action: %#U", fmt::Rune{r}));
}

bool Lexer::LexSpace() {
  int spaces = 0;
  while (IsSpace(Peek())) {
    Next();
    ++spaces;
  }
  // Starts at the last space read, the one that may belong to a trim marker. With two spaces
  // before `-}}`, the first is emitted as a space item and the second is given back for the
  // delimiter check. With one space there is nothing to emit.
  std::string_view back = in_.substr(pos_ - 1);
  if (HasRightTrimMarker(back) && back.substr(2).substr(0, right_.size()) == right_) {
    --pos_;  // before the space
    if (spaces == 1) {
      next_ = &Lexer::LexRightDelim;
      return true;
    }
  }
  Emit(ItemType::kSpace);
  next_ = &Lexer::LexInsideAction;
  return true;
}

ItemType Keyword(std::string_view word) {
  static const std::pair<std::string_view, ItemType> kKeywords[] = {
      {"block", ItemType::kBlock}, {"define", ItemType::kDefine}, {"else", ItemType::kElse},
      {"end", ItemType::kEnd},     {"if", ItemType::kIf},         {"nil", ItemType::kNil},
      {"range", ItemType::kRange}, {"template", ItemType::kTemplate},
      {"with", ItemType::kWith},
  };
  for (const auto& [k, t] : kKeywords) {
    if (k == word) return t;
  }
  return ItemType::kIdentifier;
}

bool Lexer::LexIdentifier() {
  char32_t r;
  while (IsAlphaNumeric(r = Next())) {
  }
  Backup();
  // r is the character that stopped the loop, already put back by Backup but still at hand for the
  // message.
  if (!AtTerminator()) return Errorf(fmt::Sprintf("bad character %#U", fmt::Rune{r}));
  std::string_view word = in_.substr(start_, pos_ - start_);
  if (word == "true" || word == "false") {
    Emit(ItemType::kBool);
  } else {
    Emit(Keyword(word));
  }
  next_ = &Lexer::LexInsideAction;
  return true;
}

// The '.' or '$' has been read.
bool Lexer::LexFieldOrVariable(ItemType t) {
  if (AtTerminator()) {
    Emit(t == ItemType::kVariable ? ItemType::kVariable : ItemType::kDot);
    next_ = &Lexer::LexInsideAction;
    return true;
  }
  char32_t r;
  while (IsAlphaNumeric(r = Next())) {
  }
  Backup();
  if (!AtTerminator()) return Errorf(fmt::Sprintf("bad character %#U", fmt::Rune{r}));
  Emit(t);
  next_ = &Lexer::LexInsideAction;
  return true;
}

bool Lexer::LexChar() {
  return LexQuoted('\'', "unterminated character constant", ItemType::kCharConstant);
}

bool Lexer::LexNumber() {
  if (!ScanNumber()) {
    return Errorf(fmt::Sprintf("bad number syntax: %q", in_.substr(start_, pos_ - start_)));
  }
  char32_t sign = Peek();
  // A sign right after a number can only start the imaginary part, so `1+2i` is one item and `1+2`
  // is an error. There is no arithmetic to confuse it with.
  if (sign == '+' || sign == '-') {
    if (!ScanNumber() || in_[pos_ - 1] != 'i') {
      return Errorf(fmt::Sprintf("bad number syntax: %q", in_.substr(start_, pos_ - start_)));
    }
    Emit(ItemType::kComplex);
  } else {
    Emit(ItemType::kNumber);
  }
  next_ = &Lexer::LexInsideAction;
  return true;
}

bool Lexer::ScanNumber() {
  Accept("+-");
  std::string_view digits = "0123456789_";
  // A leading zero without a letter keeps the decimal digits, so 017 and 0.5 both scan.
  // ParseInteger later decides that 017 is octal.
  if (Accept("0")) {
    if (Accept("xX")) {
      digits = "0123456789abcdefABCDEF_";
    } else if (Accept("oO")) {
      digits = "01234567_";
    } else if (Accept("bB")) {
      digits = "01_";
    }
  }
  AcceptRun(digits);
  if (Accept(".")) AcceptRun(digits);
  // The set's size stands for the base: 11 characters for decimal, 23 for hex. Changing either
  // string means changing these tests. In hex, 'e' is a digit and the exponent is written with
  // 'p'.
  if (digits.size() == 11 && Accept("eE")) {
    Accept("+-");
    AcceptRun("0123456789_");
  }
  if (digits.size() == 23 && Accept("pP")) {
    Accept("+-");
    AcceptRun("0123456789_");
  }
  Accept("i");
  if (IsAlphaNumeric(Peek())) {
    // Takes in the offending character so that the message shows it: `3x` is reported as "3x", not
    // "3".
    Next();
    return false;
  }
  return true;
}

bool Lexer::LexQuote() {
  return LexQuoted('"', "unterminated quoted string", ItemType::kString);
}

// Scans to the closing quote past escapes; a newline or the end of input
// first is the unterminated error.
bool Lexer::LexQuoted(char32_t quote, const char* unterminated, ItemType t) {
  for (;;) {
    char32_t r = Next();
    if (r == '\\') {
      r = Next();
      // An escaped character, even the quote, cannot end the literal, but an escaped newline or
      // end of input falls through to the error. Whether the escape is valid is left to
      // UnquoteChar.
      if (r != kEOF && r != '\n') continue;
    }
    if (r == kEOF || r == '\n') return Errorf(unterminated);
    if (r == quote) break;
  }
  Emit(t);
  next_ = &Lexer::LexInsideAction;
  return true;
}

bool Lexer::LexRawQuote() {
  for (;;) {
    char32_t r = Next();
    if (r == kEOF) return Errorf("unterminated raw quoted string");
    if (r == '`') break;
  }
  Emit(ItemType::kRawString);
  next_ = &Lexer::LexInsideAction;
  return true;
}

}  // namespace

std::string ItemString(const Item& item) {
  if (item.type == ItemType::kEOF) return "EOF";
  if (item.type == ItemType::kError) return std::string(item.val);
  // Relies on the order of ItemType: the keyword types must come after kKeyword.
  if (item.type > ItemType::kKeyword) return "<" + std::string(item.val) + ">";
  if (item.val.size() > 10) return fmt::Sprintf("%.10q...", item.val);
  return fmt::Quote(item.val);
}

std::vector<Item> Lex(std::string_view input, std::string_view left, std::string_view right,
                      std::string* error) {
  return Lexer(input, left, right, error).Run();
}

}  // namespace tmpl
