// The template parser: lexer items, the node tree and its text forms.
#ifndef TWINFORGE_PLATFORM_TEXT_TEMPLATE_PARSE_H_
#define TWINFORGE_PLATFORM_TEXT_TEMPLATE_PARSE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/text/template/template.h"

namespace tmpl {

enum class ItemType {
  kError, kBool, kChar, kCharConstant, kComment, kComplex, kAssign, kDeclare, kEOF, kField,
  kIdentifier, kLeftDelim, kLeftParen, kNumber, kPipe, kRawString, kRightDelim, kRightParen,
  kSpace, kString, kText, kVariable,
  kKeyword,  // keywords follow
  kBlock, kDot, kDefine, kElse, kEnd, kIf, kNil, kRange, kTemplate, kWith,
};

struct Item {
  ItemType type;
  size_t pos;       // byte offset in the input
  std::string_view val;  // the text, or the message of an error
  int line;         // line of the item's start, from 1
};

// The item as Go's parser names it in messages.
std::string ItemString(const Item& item);

// Lexes input up to and including its EOF or first error item. Item texts
// view input; an error's message is kept in *error.
std::vector<Item> Lex(std::string_view input, std::string_view left, std::string_view right,
                      std::string* error);

enum class NodeType {
  kText, kAction, kComment, kPipe, kCommand, kField, kChain, kIdentifier, kDot, kNil, kBool,
  kNumber, kString, kVariable,
};

struct Node {
  NodeType type;
  size_t pos = 0;
  std::string text;                 // text, identifier, string value, number text
  std::string quoted;               // a string constant as written
  std::vector<std::string> idents;  // field or variable names; chain fields
  std::vector<Node*> args;          // a pipe's commands, a command's operands
  Node* node = nullptr;             // an action's pipe; a chain's term
  bool truth = false;               // a boolean constant
  // A number: which Go types can hold it exactly, and its value in each.
  bool is_int = false, is_uint = false, is_float = false;
  bool is_rune = false;  // a character constant
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double float_value = 0;
};

// Reads one character of a quoted literal from s, as strconv.UnquoteChar:
// its value, and whether it came from a multi-byte form. False on bad syntax.
bool UnquoteChar(std::string_view& s, char quote, char32_t& value, bool& multibyte);
// Appends the value of a quoted literal, as strconv.Unquote; false on bad
// syntax.
bool Unquote(std::string_view q, std::string& out);
// Sets the integer forms of n from an integer literal, as strconv.ParseUint
// and ParseInt with base 0; leaves them unset when it is not one.
void ParseInteger(std::string_view text, Node* n);
// A floating-point literal, as strconv.ParseFloat; false when it is not one
// or is out of range.
bool ParseFloat(std::string_view text, double& f);

// The text form of n, as Go's parse.Node String.
std::string NodeString(const Node* n);

// Holds a tree's nodes at stable addresses, a block at a time.
class NodeArena {
 public:
  Node* New() {
    if (used_ == kBlock || blocks_.empty()) {
      blocks_.push_back(std::make_unique<Node[]>(kBlock));
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }

 private:
  static constexpr size_t kBlock = 32;
  std::vector<std::unique_ptr<Node[]>> blocks_;
  size_t used_ = 0;
};

struct Tree {
  std::string name;
  std::string text;  // the parsed input, for positions in messages
  NodeArena nodes;
  std::vector<Node*> root;  // text, action and comment nodes
};

// The function tables of a template, the later ones over the earlier.
using FuncTable = std::vector<std::shared_ptr<const FuncMap>>;
const Func* FindFunc(const FuncTable& funcs, std::string_view name);

// Parses text into tree; funcs are the functions a template may call.
errors::Error ParseTree(Tree& tree, std::string_view left, std::string_view right,
                        const FuncTable& funcs);

// "NAME:LINE:COL" of n, and its text form, for execution messages.
std::string ErrorLocation(const Tree& tree, const Node* n);

// v printed as an action prints it.
std::string ActionText(const Value& v);

}  // namespace tmpl

#endif  // TWINFORGE_PLATFORM_TEXT_TEMPLATE_PARSE_H_
