// The parser: Go's text/template grammar for actions without control
// structures or variable declarations.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/text/template/parse.h"

namespace tmpl {
namespace {

// Each open paren adds a round of Pipeline, Command, Operand and Term to the stack, and later to
// the recursion of whatever walks the tree. The limit turns deep nesting into an error instead of
// a stack overflow.
constexpr int kMaxParenDepth = 100;

// Recursive descent over the finished item list. TextOrAction builds one top-level node; Action
// calls Pipeline, which collects Commands, which collect Operands, each a Term with any trailing
// fields; a paren in Term leads back to Pipeline. Space items matter only between operands, so
// most steps skip them. Nodes come from tree_.nodes, and any failure unwinds to Run.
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
    // i_ keeps counting past the end, so a Backup still undoes exactly one Next there.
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
  // Gives back only the item it found: the spaces before it are gone. Code that still needs them
  // has to save i_ first, as Pipeline does.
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
    // The starting line is added only when the error lies on another line. For "unclosed action",
    // cutting the 10 characters of " in action" gives "unclosed action started at t:3" instead of
    // repeating the word.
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
    // A failed parse leaves no half-built list of top-level nodes for Execute to run.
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
      // Back to 0, so an error in later text does not mention this action.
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
    // Saved while the variable is still the next item. If no declaration follows, the rewind also
    // brings back the space after it; otherwise `$ .X`, two operands, would be read as `$.X`.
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
        // end tells the two callers apart: `{{(1}}` and `{{1)}}` each meet the other one's closer
        // and fail.
        if (token.type != end) Unexpected(token, context);
        CheckPipeline(pipe, context);
        // Declarations are parsed to their end before being refused, so an error inside one, such
        // as a missing value, is reported first.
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
    // Later stages receive the previous result as an argument, which a constant cannot take: `{{1
    // | 2}}` fails naming stage 2. args[0] exists because Command refuses to return an empty
    // command.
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
    // Drops leading spaces, so that if there is no operand the Next below sees the item that
    // really follows.
    PeekNonSpace();
    if (Node* operand = Operand()) cmd->args.push_back(operand);
    const Item& token = Next();
    if (token.type == ItemType::kSpace) continue;
    if (token.type == ItemType::kRightDelim || token.type == ItemType::kRightParen) {
      // The closer is handed back for Pipeline to match against its own end, while a pipe is
      // consumed here. Operands need a space between them, so `f(x)` fails at the paren.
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
      // Fields after a field or variable are folded into that node: `.X.Y` becomes one field node
      // with X and Y, and the new chain node is left out of the tree. The position moves to the
      // first folded field, where messages will then point.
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
      // Names are resolved now, so an unknown function fails the parse even if the template is
      // never run.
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
      // Only the root variable exists, since declarations are refused.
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
    // Just the closing quote may remain: 'ab' leaves "b'" after the first character and is
    // malformed.
    if (s != "'") Errorf(fmt::Sprintf("malformed character constant: %s", token.val));
    // A character counts as every numeric kind; is_rune tells IdealConstant not to judge it by its
    // spelling.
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
    // Digits with no point or exponent that only parse as a float are an integer too big for 64
    // bits, such as 99999999999999999999.
    if (token.val.find_first_of(".eEpP") == std::string_view::npos) {
      Errorf(fmt::Sprintf("integer overflow: %q", token.val));
    }
    n->is_float = true;
    n->float_value = f;
    // A float with a whole value also counts as an integer: 1e3 gets int_value 1000, 1.5 does not.
    // The range is tested before the cast, which is undefined for values that do not fit; the
    // upper bound is 2^63 itself, hence the strict comparison.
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
      // Fields store their names without the dot, so it is put back before each one. A variable's
      // first name is "$" and gets none: `$` and X print as `$.X`.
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
        // The tree does not record parens; a pipe used as an operand must have had them. Spacing
        // is normalized, so `{{.X|f}}` prints as `{{.X | f}}`.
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
  // Searches from the last map to the first, so a later map overrides an earlier one. The result
  // points into the map and lasts only as long as that entry.
  for (auto it = funcs.rbegin(); it != funcs.rend(); ++it) {
    auto f = (*it)->find(name);
    if (f != (*it)->end()) return &f->second;
  }
  return nullptr;
}

errors::Error ParseTree(Tree& tree, std::string_view left, std::string_view right,
                        const FuncTable& funcs) {
  // The lexer's error item views this string, so it has to outlive the parser. Lexing finishes
  // before parsing starts, yet its error surfaces only when the parser reaches that item; an
  // earlier grammar error wins.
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
