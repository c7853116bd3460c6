/*
 * Turns Go build constraint lines into one boolean expression tree and writes it back in
 * "//go:build" or "// +build" syntax. The nodes sit in a vector and refer to each other by index,
 * with -1 for no node or a failed parse. AndParse picks the syntax by the marker, builds a subtree
 * with ConstraintParser or its own clause loop, and joins it to the root with &&. String prints
 * from the root, while PlusBuildLines pushes the negations down in a copy and then splits that
 * into lines, clauses and terms.
 */
#include "platform/go/printer/buildtags.h"

namespace printer {

namespace {

// Bounds the nesting of parentheses. Four times this, 800, is the limit that Atom and AndParse set
// on the number of nodes.
constexpr int kMaxDepth = 200;

std::string_view TrimSpace(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n' ||
                   s[b] == '\v' || s[b] == '\f'))
    b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' ||
                   s[e - 1] == '\n' || s[e - 1] == '\v' || s[e - 1] == '\f'))
    e--;
  return s.substr(b, e - b);
}

// Bytes from 0x80 up pass, so UTF-8 letters count without being decoded. The parameter must be
// unsigned, or such bytes could be negative and fail the test.
bool IsTagChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.' || c >= 0x80;
}

// The text after the marker when line is a constraint line of that kind.
std::optional<std::string_view> After(std::string_view line, std::string_view marker,
                                      bool after_slashes) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.find('\n') != std::string_view::npos) return std::nullopt;
  // The "+build" marker may have space or nothing between it and the slashes; "//go:build" must
  // begin the line exactly.
  if (after_slashes) {
    if (line.substr(0, 2) != "//") return std::nullopt;
    line = TrimSpace(line.substr(2));
  } else {
    if (line.substr(0, marker.size()) != marker) return std::nullopt;
    line = TrimSpace(line);
  }
  if (line.substr(0, marker.size()) != marker) return std::nullopt;
  line.remove_prefix(marker.size());
  std::string_view trim = TrimSpace(line);
  // The line's end is already trimmed, so equal sizes mean that text touches the marker, as in
  // "//go:buildx", which is no constraint. A bare marker passes and yields empty text.
  if (line.size() == trim.size() && !line.empty()) return std::nullopt;
  return trim;
}

}  // namespace

bool Constraint::IsGoBuild(std::string_view line) {
  return After(line, "//go:build", false).has_value();
}

bool Constraint::IsPlusBuild(std::string_view line) {
  return After(line, "+build", true).has_value();
}

// Can move the node storage, so a reference into nodes_ must not be held across a call.
int Constraint::Add(Kind k, int x, int y, std::string tag) {
  nodes_.push_back(Node{k, std::move(tag), x, y});
  return static_cast<int>(nodes_.size()) - 1;
}

// Recursive descent over a "//go:build" expression.
class ConstraintParser {
 public:
  ConstraintParser(Constraint* c, std::string_view s) : c_(c), s_(s) {}

  int Parse() {
    int x = Or(0);
    if (x < 0 || !tok_.empty()) return -1;
    return x;
  }

 private:
  // Or, And and Not return with tok_ holding the first token after their operand, which is how the
  // loops see the next operator. Only parentheses raise depth.
  int Or(int depth) {
    if (depth > kMaxDepth) return -1;
    int x = And(depth);
    while (x >= 0 && tok_ == "||") {
      int y = And(depth);
      x = y < 0 ? -1 : c_->Add(Constraint::kOr, x, y);
    }
    return x;
  }
  int And(int depth) {
    int x = Not(depth);
    while (x >= 0 && tok_ == "&&") {
      int y = Not(depth);
      x = y < 0 ? -1 : c_->Add(Constraint::kAnd, x, y);
    }
    return x;
  }
  int Not(int depth) {
    if (!Lex()) return -1;
    if (tok_ == "!") {
      if (!Lex() || tok_ == "!") return -1;
      int x = Atom(depth);
      return x < 0 ? -1 : c_->Add(Constraint::kNot, x, -1);
    }
    return Atom(depth);
  }
  int Atom(int depth) {
    if (tok_ == "(") {
      int x = Or(depth + 1);
      if (x < 0 || tok_ != ")") return -1;
      if (!Lex()) return -1;
      return x;
    }
    if (!is_tag_) return -1;
    // Copied out because Lex overwrites tok_.
    std::string tag(tok_);
    if (!Lex() || c_->nodes_.size() > 4 * kMaxDepth) return -1;
    return c_->Add(Constraint::kTag, -1, -1, std::move(tag));
  }
  bool Lex() {
    is_tag_ = false;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) i_++;
    if (i_ >= s_.size()) {
      tok_ = {};
      return true;
    }
    char ch = s_[i_];
    if (ch == '(' || ch == ')' || ch == '!') {
      tok_ = s_.substr(i_++, 1);
      return true;
    }
    if (ch == '&' || ch == '|') {
      if (i_ + 1 >= s_.size() || s_[i_ + 1] != ch) return false;
      tok_ = s_.substr(i_, 2);
      i_ += 2;
      return true;
    }
    size_t j = i_;
    while (j < s_.size() && IsTagChar(s_[j])) j++;
    if (j == i_) return false;
    tok_ = s_.substr(i_, j - i_);
    i_ = j;
    is_tag_ = true;
    return true;
  }

  Constraint* c_;
  std::string_view s_;
  size_t i_ = 0;
  std::string_view tok_;
  bool is_tag_ = false;
};

bool Constraint::AndParse(std::string_view line) {
  int x = -1;
  if (auto text = After(line, "//go:build", false)) {
    x = ConstraintParser(this, *text).Parse();
    if (x < 0) return false;
  } else if (auto text = After(line, "+build", true)) {
    // Space-separated clauses are ORed; comma-separated terms are ANDed.
    std::string_view t = *text;
    size_t i = 0;
    while (i < t.size()) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
      if (i >= t.size()) break;
      size_t j = i;
      while (j < t.size() && t[j] != ' ' && t[j] != '\t') j++;
      std::string_view clause = t.substr(i, j - i);
      i = j;
      int y = -1;
      size_t a = 0;
      while (true) {
        size_t b = clause.find(',', a);
        std::string_view lit = clause.substr(a, b == std::string_view::npos ? b : b - a);
        int z;
        // Malformed terms are not errors in this syntax: "!!x", a bare "!" and an empty term as in
        // "a,,b" each become the tag "ignore".
        if (lit.substr(0, 2) == "!!" || lit == "!") {
          z = Add(kTag, -1, -1, "ignore");
        } else {
          bool neg = !lit.empty() && lit[0] == '!';
          if (neg) lit.remove_prefix(1);
          bool valid = !lit.empty();
          for (unsigned char c : lit) valid = valid && IsTagChar(c);
          z = Add(kTag, -1, -1, valid ? std::string(lit) : "ignore");
          if (neg) z = Add(kNot, z, -1);
        }
        y = y < 0 ? z : Add(kAnd, y, z);
        if (b == std::string_view::npos) break;
        a = b + 1;
      }
      x = x < 0 ? y : Add(kOr, x, y);
    }
    if (x < 0) x = Add(kTag, -1, -1, "ignore");
  } else {
    return false;
  }
  // Long chains would make the tree walks recurse too deeply.
  if (nodes_.size() > 4 * kMaxDepth) return false;
  // Failed parses have returned by now, so root_ still stands for the earlier lines alone.
  root_ = root_ < 0 ? x : Add(kAnd, root_, x);
  return true;
}

std::string Constraint::Str(int n) const {
  const Node& e = nodes_[n];
  auto arg = [&](int m, Kind paren) {
    std::string s = Str(m);
    return nodes_[m].kind == paren ? "(" + s + ")" : s;
  };
  switch (e.kind) {
    case kTag:
      return e.tag;
    case kNot: {
      std::string s = Str(e.x);
      Kind k = nodes_[e.x].kind;
      return (k == kAnd || k == kOr) ? "!(" + s + ")" : "!" + s;
    }
    case kAnd:
      return arg(e.x, kOr) + " && " + arg(e.y, kOr);
    case kOr:
      return arg(e.x, kAnd) + " || " + arg(e.y, kAnd);
  }
  return "";
}

std::string Constraint::String() const { return root_ < 0 ? "" : Str(root_); }

// Moves negations down to the tags (De Morgan).
int Constraint::PushNot(int n, bool neg) {
  // A copy, because the recursive calls may add nodes and move the storage.
  Node e = nodes_[n];
  switch (e.kind) {
    case kNot:
      if (nodes_[e.x].kind == kTag && !neg) return n;
      return PushNot(e.x, !neg);
    case kTag:
      return neg ? Add(kNot, n, -1) : n;
    case kAnd:
    case kOr: {
      int x = PushNot(e.x, neg), y = PushNot(e.y, neg);
      Kind k = e.kind;
      // Under a negation && and || change places: !(a && !b) becomes !a || b, the inner negation
      // cancelling out.
      if (neg) k = k == kAnd ? kOr : kAnd;
      if (!neg && x == e.x && y == e.y) return n;
      return Add(k, x, y);
    }
  }
  return n;
}

void Constraint::Split(int n, Kind k, std::vector<int>* out) const {
  if (nodes_[n].kind == k) {
    Split(nodes_[n].x, k, out);
    Split(nodes_[n].y, k, out);
    return;
  }
  out->push_back(n);
}

std::optional<std::vector<std::string>> Constraint::PlusBuildLines() const {
  if (root_ < 0) return std::nullopt;
  // PushNot adds nodes, so it works on a copy and this object stays unchanged.
  Constraint c = *this;
  int x = c.PushNot(root_, false);
  // Lines are ANDed, clauses in a line ORed, terms in a clause ANDed.
  std::vector<std::vector<std::vector<int>>> split;
  std::vector<int> ors;
  c.Split(x, kAnd, &ors);
  for (int o : ors) {
    std::vector<std::vector<int>> ands;
    std::vector<int> alts;
    c.Split(o, kOr, &alts);
    for (int a : alts) {
      std::vector<int> lits;
      c.Split(a, kAnd, &lits);
      // A term must be a tag or a negated tag by now. In "((a || b) && c) || d" the first clause
      // still contains an ||, which one line cannot express.
      for (int l : lits)
        if (c.nodes_[l].kind != kTag && c.nodes_[l].kind != kNot) return std::nullopt;
      ands.push_back(std::move(lits));
    }
    split.push_back(std::move(ands));
  }
  size_t max_or = 0;
  for (const auto& o : split) max_or = std::max(max_or, o.size());
  // With no || anywhere the lines fold into one: a && b gives "// +build a,b". By contrast (a ||
  // b) && c needs two lines, "a b" and "c".
  if (max_or == 1) {
    std::vector<int> lits;
    for (const auto& o : split) lits.insert(lits.end(), o[0].begin(), o[0].end());
    split = {{lits}};
  }
  std::vector<std::string> lines;
  for (const auto& o : split) {
    std::string line = "// +build";
    for (const auto& a : o) {
      line += ' ';
      for (size_t i = 0; i < a.size(); i++) {
        if (i > 0) line += ',';
        line += c.Str(a[i]);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace printer
