// The parser: Go's text/template grammar for actions without control
// structures or variable declarations.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/fmt/fmt.h"
#include "platform/go/token/unicode.h"
#include "platform/text/template/parse.h"

namespace tmpl {
namespace {

constexpr int kMaxParenDepth = 100;

// Reads one character of a quoted literal from s, as strconv.UnquoteChar:
// its value, and whether it came from a multi-byte form. False on bad syntax.
bool UnquoteChar(std::string_view& s, char quote, char32_t& value, bool& multibyte) {
  if (s.empty()) return false;
  unsigned char c = s[0];
  multibyte = false;
  if (c == quote && (quote == '\'' || quote == '"')) return false;
  if (c >= 0x80) {
    size_t w;
    value = token::DecodeRune(s, &w);
    multibyte = true;
    s.remove_prefix(w);
    return true;
  }
  if (c != '\\') {
    value = c;
    s.remove_prefix(1);
    return true;
  }
  if (s.size() < 2) return false;
  char e = s[1];
  s.remove_prefix(2);
  auto hex = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  switch (e) {
    case 'a': value = '\a'; return true;
    case 'b': value = '\b'; return true;
    case 'f': value = '\f'; return true;
    case 'n': value = '\n'; return true;
    case 'r': value = '\r'; return true;
    case 't': value = '\t'; return true;
    case 'v': value = '\v'; return true;
    case '\\': value = '\\'; return true;
    case '\'':
    case '"':
      if (e != quote) return false;
      value = char32_t(e);
      return true;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return false;
      uint32_t v = 0;
      for (size_t i = 0; i < n; ++i) {
        int d = hex(s[i]);
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
      }
      s.remove_prefix(n);
      if (e != 'x') {
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        multibyte = true;
      }
      value = v;
      return true;
    }
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
      if (s.size() < 2) return false;
      uint32_t v = uint32_t(e - '0');
      for (int i = 0; i < 2; ++i) {
        if (s[i] < '0' || s[i] > '7') return false;
        v = v * 8 + uint32_t(s[i] - '0');
      }
      if (v > 255) return false;
      s.remove_prefix(2);
      value = v;
      return true;
    }
  }
  return false;
}

// The value of a quoted literal, as strconv.Unquote; false on bad syntax.
bool Unquote(std::string_view q, std::string& out) {
  if (q.size() < 2 || q.front() != q.back()) return false;
  char quote = q.front();
  std::string_view s = q.substr(1, q.size() - 2);
  if (quote == '`') {
    if (s.find('`') != std::string_view::npos) return false;
    for (char c : s) {
      if (c != '\r') out += c;
    }
    return true;
  }
  if (quote != '"') return false;
  while (!s.empty()) {
    char32_t r;
    bool multibyte;
    if (s[0] == '\n' || !UnquoteChar(s, '"', r, multibyte)) return false;
    if (r < 0x80 || !multibyte) {
      out += char(r);
    } else {
      out += fmt::Sprintf("%c", fmt::Rune{r});
    }
  }
  return true;
}

// Whether the underscores of a number literal only separate digits (a base
// prefix counts as a digit), as Go's syntax allows.
bool UnderscoresOK(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  char last = '^';  // '0' digit or prefix, '_' underscore, '!' other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && std::strchr("bBoOxX", s[1]) != nullptr) {
    i = 2;
    last = '0';
    hex = (s[1] | 0x20) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')) {
      last = '0';
    } else if (c == '_') {
      if (last != '0') return false;
      last = '_';
    } else {
      if (last == '_') return false;
      last = '!';
    }
  }
  return last != '_';
}

std::string WithoutUnderscores(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// An integer literal, as strconv.ParseUint and ParseInt with base 0.
void ParseInteger(std::string_view text, Node* n) {
  bool neg = false;
  std::string_view s = text;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 1 && s[0] == '0') {
    char p = s.size() >= 3 ? char(s[1] | 0x20) : 0;
    base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 8;
    s.remove_prefix(p == 'x' || p == 'o' || p == 'b' ? 2 : 1);
    if (base == 8 && s.empty()) s = "0";
  }
  if (s.empty() || !UnderscoresOK(text)) return;
  std::string digits = WithoutUnderscores(s);
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return;
  if (!neg && text[0] != '+') {
    n->is_uint = true;
    n->uint_value = u;
  }
  if (u <= uint64_t(INT64_MAX) + (neg ? 1 : 0)) {
    n->is_int = true;
    n->int_value = neg ? int64_t(0 - u) : int64_t(u);
    if (n->int_value == 0) {
      n->is_uint = true;
      n->uint_value = 0;
    }
  }
}

// A floating-point literal, as strconv.ParseFloat; false when it is not one
// or is out of range.
bool ParseFloat(std::string_view text, double& f) {
  if (!UnderscoresOK(text)) return false;
  std::string s = WithoutUnderscores(text);
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  auto format = std::chars_format::general;
  if (s.size() - i >= 2 && s[i] == '0' && (s[i + 1] | 0x20) == 'x') {
    i += 2;
    format = std::chars_format::hex;
    if (s.find_first_of("pP", i) == std::string::npos) return false;
  }
  if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
  auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), f, format);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (neg) f = -f;
  return true;
}

class Parser {
 public:
  Parser(Tree& tree, std::vector<Item> items, const FuncTable& funcs)
      : tree_(tree), items_(std::move(items)), funcs_(funcs) {}

  errors::Error Run();

 private:
  // Fails the parse: the message is Go's "template: NAME:LINE: ...".
  struct Failure {};
  [[noreturn]] void Errorf(const std::string& msg) {
    err_ = errors::Error(
        fmt::Sprintf("template: %s:%d: %s", tree_.name, items_[hi_].line, msg));
    throw Failure{};
  }
  [[noreturn]] void Unexpected(const Item& token, std::string_view context);

  // Past the end (after an error item) the last item repeats.
  const Item& Next() {
    size_t at = std::min(i_++, items_.size() - 1);
    hi_ = std::max(hi_, at);
    return items_[at];
  }
  void Backup() { --i_; }
  const Item& Peek() {
    const Item& it = Next();
    Backup();
    return it;
  }
  const Item& NextNonSpace() {
    for (;;) {
      const Item& it = Next();
      if (it.type != ItemType::kSpace) return it;
    }
  }
  const Item& PeekNonSpace() {
    const Item& it = NextNonSpace();
    Backup();
    return it;
  }
  Node* New(NodeType type, size_t pos) {
    Node* n = tree_.nodes.New();
    n->type = type;
    n->pos = pos;
    return n;
  }

  Node* TextOrAction();
  Node* Action();
  Node* Pipeline(std::string_view context, ItemType end);
  void CheckPipeline(Node* pipe, std::string_view context);
  Node* Command();
  Node* Operand();
  Node* Term();
  Node* Number(const Item& token);

  Tree& tree_;
  std::vector<Item> items_;
  const FuncTable& funcs_;
  size_t i_ = 0;
  size_t hi_ = 0;  // the furthest item read: the line of messages
  int action_line_ = 0;
  int paren_depth_ = 0;
  errors::Error err_;
};

void Parser::Unexpected(const Item& token, std::string_view context) {
  if (token.type == ItemType::kError) {
    std::string extra;
    if (action_line_ != 0 && action_line_ != token.line) {
      extra = fmt::Sprintf(" in action started at %s:%d", tree_.name, action_line_);
      if (token.val.size() >= 7 && token.val.compare(token.val.size() - 7, 7, " action") == 0) {
        extra = extra.substr(10);
      }
    }
    Errorf(std::string(token.val) + extra);
  }
  Errorf(fmt::Sprintf("unexpected %s in %s", ItemString(token), context));
}

errors::Error Parser::Run() {
  try {
    while (Peek().type != ItemType::kEOF) {
      tree_.root.push_back(TextOrAction());
    }
  } catch (const Failure&) {
    tree_.root.clear();
    return err_;
  }
  return errors::Error();
}

Node* Parser::TextOrAction() {
  const Item& token = NextNonSpace();
  switch (token.type) {
    case ItemType::kText: {
      Node* n = New(NodeType::kText, token.pos);
      n->text = std::string(token.val);
      return n;
    }
    case ItemType::kLeftDelim: {
      action_line_ = token.line;
      Node* n = Action();
      action_line_ = 0;
      return n;
    }
    default: Unexpected(token, "input");
  }
}

Node* Parser::Action() {
  const Item& token = NextNonSpace();
  switch (token.type) {
    case ItemType::kBlock: case ItemType::kDefine: case ItemType::kElse: case ItemType::kEnd:
    case ItemType::kIf: case ItemType::kRange: case ItemType::kTemplate: case ItemType::kWith:
      Errorf(fmt::Sprintf("{{%s}} is not supported", token.val));
    default: break;
  }
  Backup();
  const Item& at = Peek();
  Node* n = New(NodeType::kAction, at.pos);
  n->node = Pipeline("command", ItemType::kRightDelim);
  return n;
}

Node* Parser::Pipeline(std::string_view context, ItemType end) {
  Node* pipe = New(NodeType::kPipe, PeekNonSpace().pos);
  bool declares = false;
  if (PeekNonSpace().type == ItemType::kVariable) {
    size_t v = i_;
    Next();
    const Item& next = PeekNonSpace();
    if (next.type == ItemType::kChar && next.val == ",") {
      NextNonSpace();
      Errorf(fmt::Sprintf("too many declarations in %s", context));
    }
    if (next.type == ItemType::kAssign || next.type == ItemType::kDeclare) {
      NextNonSpace();
      declares = true;
    } else {
      i_ = v;
    }
  }
  for (;;) {
    const Item& token = NextNonSpace();
    switch (token.type) {
      case ItemType::kRightDelim:
      case ItemType::kRightParen:
        if (token.type != end) Unexpected(token, context);
        CheckPipeline(pipe, context);
        if (declares) Errorf("variable declarations are not supported");
        return pipe;
      case ItemType::kBool: case ItemType::kCharConstant: case ItemType::kComplex:
      case ItemType::kDot: case ItemType::kField: case ItemType::kIdentifier:
      case ItemType::kNumber: case ItemType::kNil: case ItemType::kRawString:
      case ItemType::kString: case ItemType::kVariable: case ItemType::kLeftParen:
        Backup();
        pipe->args.push_back(Command());
        break;
      default: Unexpected(token, context);
    }
  }
}

void Parser::CheckPipeline(Node* pipe, std::string_view context) {
  if (pipe->args.empty()) Errorf(fmt::Sprintf("missing value for %s", context));
  for (size_t i = 1; i < pipe->args.size(); ++i) {
    switch (pipe->args[i]->args[0]->type) {
      case NodeType::kBool: case NodeType::kDot: case NodeType::kNil: case NodeType::kNumber:
      case NodeType::kString:
        Errorf(fmt::Sprintf("non executable command in pipeline stage %d", int(i + 1)));
      default: break;
    }
  }
}

Node* Parser::Command() {
  Node* cmd = New(NodeType::kCommand, PeekNonSpace().pos);
  for (;;) {
    PeekNonSpace();
    if (Node* operand = Operand()) cmd->args.push_back(operand);
    const Item& token = Next();
    if (token.type == ItemType::kSpace) continue;
    if (token.type == ItemType::kRightDelim || token.type == ItemType::kRightParen) {
      Backup();
    } else if (token.type != ItemType::kPipe) {
      Unexpected(token, "operand");
    }
    break;
  }
  if (cmd->args.empty()) Errorf("empty command");
  return cmd;
}

Node* Parser::Operand() {
  Node* node = Term();
  if (node == nullptr || Peek().type != ItemType::kField) return node;
  Node* chain = New(NodeType::kChain, Peek().pos);
  chain->node = node;
  while (Peek().type == ItemType::kField) chain->idents.emplace_back(Next().val.substr(1));
  switch (node->type) {
    case NodeType::kField:
    case NodeType::kVariable:
      node->pos = chain->pos;
      node->idents.insert(node->idents.end(), chain->idents.begin(), chain->idents.end());
      return node;
    case NodeType::kBool: case NodeType::kString: case NodeType::kNumber: case NodeType::kNil:
    case NodeType::kDot:
      Errorf(fmt::Sprintf("unexpected . after term %q", NodeString(node)));
    default: return chain;
  }
}

Node* Parser::Term() {
  const Item& token = NextNonSpace();
  switch (token.type) {
    case ItemType::kIdentifier: {
      if (FindFunc(funcs_, token.val) == nullptr) {
        Errorf(fmt::Sprintf("function %q not defined", token.val));
      }
      Node* n = New(NodeType::kIdentifier, token.pos);
      n->text = std::string(token.val);
      return n;
    }
    case ItemType::kDot: return New(NodeType::kDot, token.pos);
    case ItemType::kNil: return New(NodeType::kNil, token.pos);
    case ItemType::kVariable: {
      Node* n = New(NodeType::kVariable, token.pos);
      n->idents.emplace_back(token.val);
      if (token.val != "$") Errorf(fmt::Sprintf("undefined variable %q", token.val));
      return n;
    }
    case ItemType::kField: {
      Node* n = New(NodeType::kField, token.pos);
      n->idents.emplace_back(token.val.substr(1));
      return n;
    }
    case ItemType::kBool: {
      Node* n = New(NodeType::kBool, token.pos);
      n->truth = token.val == "true";
      return n;
    }
    case ItemType::kCharConstant:
    case ItemType::kComplex:
    case ItemType::kNumber: return Number(token);
    case ItemType::kLeftParen: {
      if (++paren_depth_ > kMaxParenDepth) Errorf("parenthesized pipelines nest too deeply");
      Node* pipe = Pipeline("parenthesized pipeline", ItemType::kRightParen);
      --paren_depth_;
      return pipe;
    }
    case ItemType::kString:
    case ItemType::kRawString: {
      Node* n = New(NodeType::kString, token.pos);
      n->quoted = std::string(token.val);
      if (!Unquote(token.val, n->text)) Errorf("invalid syntax");
      return n;
    }
    default: break;
  }
  Backup();
  return nullptr;
}

Node* Parser::Number(const Item& token) {
  Node* n = New(NodeType::kNumber, token.pos);
  n->text = std::string(token.val);
  if (token.type == ItemType::kCharConstant) {
    std::string_view s = token.val.substr(1);
    char32_t r;
    bool multibyte;
    if (!UnquoteChar(s, '\'', r, multibyte)) Errorf("invalid syntax");
    if (s != "'") Errorf(fmt::Sprintf("malformed character constant: %s", token.val));
    n->is_int = n->is_uint = n->is_float = n->is_rune = true;
    n->int_value = r;
    n->uint_value = r;
    n->float_value = r;
    return n;
  }
  if (token.type == ItemType::kComplex || token.val.back() == 'i') {
    Errorf(fmt::Sprintf("complex constant %s is not supported", token.val));
  }
  ParseInteger(token.val, n);
  if (n->is_int) {
    n->is_float = true;
    n->float_value = double(n->int_value);
  } else if (n->is_uint) {
    n->is_float = true;
    n->float_value = double(n->uint_value);
  } else if (double f; ParseFloat(token.val, f)) {
    if (token.val.find_first_of(".eEpP") == std::string_view::npos) {
      Errorf(fmt::Sprintf("integer overflow: %q", token.val));
    }
    n->is_float = true;
    n->float_value = f;
    if (f >= -9223372036854775808.0 && f < 9223372036854775808.0 && double(int64_t(f)) == f) {
      n->is_int = true;
      n->int_value = int64_t(f);
    }
    if (f >= 0 && f < 18446744073709551616.0 && double(uint64_t(f)) == f) {
      n->is_uint = true;
      n->uint_value = uint64_t(f);
    }
  }
  if (!n->is_int && !n->is_uint && !n->is_float) {
    Errorf(fmt::Sprintf("illegal number syntax: %q", token.val));
  }
  return n;
}

void WriteNode(const Node* n, std::string& out) {
  auto join = [&](const std::vector<std::string>& ids, bool lead) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (lead || i > 0) out += '.';
      out += ids[i];
    }
  };
  switch (n->type) {
    case NodeType::kText: out += n->text; return;
    case NodeType::kComment: out += n->text; return;
    case NodeType::kAction:
      out += "{{";
      WriteNode(n->node, out);
      out += "}}";
      return;
    case NodeType::kPipe:
      for (size_t i = 0; i < n->args.size(); ++i) {
        if (i > 0) out += " | ";
        WriteNode(n->args[i], out);
      }
      return;
    case NodeType::kCommand:
      for (size_t i = 0; i < n->args.size(); ++i) {
        if (i > 0) out += ' ';
        bool paren = n->args[i]->type == NodeType::kPipe;
        if (paren) out += '(';
        WriteNode(n->args[i], out);
        if (paren) out += ')';
      }
      return;
    case NodeType::kField: join(n->idents, true); return;
    case NodeType::kVariable: join(n->idents, false); return;
    case NodeType::kChain: {
      bool paren = n->node->type == NodeType::kPipe;
      if (paren) out += '(';
      WriteNode(n->node, out);
      if (paren) out += ')';
      join(n->idents, true);
      return;
    }
    case NodeType::kIdentifier: out += n->text; return;
    case NodeType::kDot: out += '.'; return;
    case NodeType::kNil: out += "nil"; return;
    case NodeType::kBool: out += n->truth ? "true" : "false"; return;
    case NodeType::kNumber: out += n->text; return;
    case NodeType::kString: out += n->quoted; return;
  }
}

}  // namespace

std::string NodeString(const Node* n) {
  std::string out;
  WriteNode(n, out);
  return out;
}

const Func* FindFunc(const FuncTable& funcs, std::string_view name) {
  for (auto it = funcs.rbegin(); it != funcs.rend(); ++it) {
    auto f = (*it)->find(name);
    if (f != (*it)->end()) return &f->second;
  }
  return nullptr;
}

errors::Error ParseTree(Tree& tree, std::string_view left, std::string_view right,
                        const FuncTable& funcs) {
  std::string lex_error;
  return Parser(tree, Lex(tree.text, left, right, &lex_error), funcs).Run();
}

std::string ErrorLocation(const Tree& tree, const Node* n) {
  std::string_view text = std::string_view(tree.text).substr(0, n->pos);
  size_t nl = text.rfind('\n');
  size_t col = nl == std::string_view::npos ? n->pos : n->pos - (nl + 1);
  int line = 1 + int(std::count(text.begin(), text.end(), '\n'));
  return fmt::Sprintf("%s:%d:%d", tree.name, line, col);
}

}  // namespace tmpl
