#include "platform/go/printer/printer.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/go/printer/buildtags.h"
#include "platform/go/printer/internal.h"
#include "platform/text/tabwriter/tabwriter.h"

namespace printer {

Lines Lines::Of(const ast::File& f) {
  Lines l;
  l.base = f.TokFile ? f.TokFile->Base() : 1;
  l.size = int(f.source.size());
  l.starts.reserve(f.source.size() / 32 + 1);
  l.starts.push_back(0);
  const char* src = f.source.data();
  const char* end = src + f.source.size();
  for (const char* p = src; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!p || p + 1 == end) break;
    l.starts.push_back(int(p + 1 - src));
  }
  return l;
}

bool Printer::PrintFile(const ast::File& f) {
  comments_.assign(f.Comments.begin(), f.Comments.end());
  use_node_comments_ = comments_.empty();
  NextComment();
  Toggle(0);
  SetComment(f.Doc);
  At(f.Package);
  Tok(token::PACKAGE);
  W(kBlank);
  Expr(f.Name);
  DeclList(f.Decls);
  W(kNewline);
  FlushAll();
  return !failed_;
}

bool Printer::PrintNode(const ast::Node* n) {
  use_node_comments_ = true;
  NextComment();
  Toggle(0);
  if (ast::IsExprKind(n->kind)) {
    Expr(static_cast<const ast::Expr*>(n));
  } else if (ast::IsStmtKind(n->kind)) {
    if (n->kind == ast::NodeKind::LabeledStmt) indent_ = 1;
    Stmt(static_cast<const ast::Stmt*>(n), false);
  } else if (ast::IsDeclKind(n->kind)) {
    Decl(static_cast<const ast::Decl*>(n));
  } else if (ast::IsSpecKind(n->kind)) {
    Spec(static_cast<const ast::Spec*>(n), 1, false);
  } else {
    return false;
  }
  FlushAll();
  return !failed_;
}

// The width of n printed on one line, or more than max_size when it does
// not fit or needs a line break. Results are cached per node.
int Printer::NodeSize(const ast::Node* n, int max_size) {
  if (auto it = sizes_->find(n); it != sizes_->end()) return it->second;
  int size = max_size + 1;
  (*sizes_)[n] = size;
  Printer sub(Config{kRawFormat, cfg_.tabwidth}, lines_, sizes_);
  sub.stab_ = stab_;
  sub.probe_ = true;
  sub.depth_ = depth_;
  sub.max_depth_ = max_depth_;
  if (!sub.PrintNode(n)) {
    too_deep_ = too_deep_ || sub.too_deep_;
    if (sub.depth_ > kMaxNesting || sub.failed_) failed_ = failed_ || depth_ >= kMaxNesting;
    return size;
  }
  std::string out = sub.Finish();
  if (int(out.size()) <= max_size && out.find_first_of("\n\f") == std::string::npos) {
    size = int(out.size());
    (*sizes_)[n] = size;
  }
  return size;
}

// ---------------------------------------------------------------------------
// Build constraints: a file's //go:build and // +build lines are gathered
// into one block, placed where the first of them was (or after the leading
// comments), with a //go:build line derived from // +build lines.

namespace {

bool IsNL(char b) { return b == '\n' || b == '\f'; }

std::string_view LineAt(const std::string& out, size_t start) {
  size_t pos = start;
  while (pos < out.size() && !IsNL(out[pos])) pos++;
  if (pos < out.size()) pos++;
  return std::string_view(out).substr(start, pos - start);
}

std::string_view CommentTextAt(const std::string& out, size_t start) {
  if (start < out.size() && out[start] == tabwriter::kEscape) start++;
  size_t pos = start;
  while (pos < out.size() && out[pos] != tabwriter::kEscape && !IsNL(out[pos])) pos++;
  return std::string_view(out).substr(start, pos - start);
}

void AppendLines(std::string* x, std::string_view y) {
  if (!y.empty() && IsNL(y[0]) &&
      (x->empty() || (x->size() >= 2 && IsNL(x->back()) && IsNL((*x)[x->size() - 2]))))
    y.remove_prefix(1);
  x->append(y);
}

}  // namespace

namespace {

// The output with its constraint lines (at offsets go_build and
// plus_build) gathered into one block, which starts at *at.
std::string GatherBuildLines(const std::string& out, const std::vector<size_t>& go_build_,
                             const std::vector<size_t>& plus_build_, size_t* at) {
  // Insert after the leading comment lines, at the last blank line.
  size_t insert = 0;
  for (size_t pos = 0;;) {
    bool blank = true;
    while (pos < out.size() && (out[pos] == ' ' || out[pos] == '\t')) pos++;
    if (pos + 3 < out.size() && out[pos] == tabwriter::kEscape && out[pos + 1] == '/' &&
        out[pos + 2] == '/') {
      blank = false;
      while (pos < out.size() && !IsNL(out[pos])) pos++;
    }
    if (pos >= out.size() || !IsNL(out[pos])) break;
    pos++;
    if (blank) insert = pos;
  }
  if (!go_build_.empty() && go_build_[0] < insert) {
    insert = go_build_[0];
  } else if (!plus_build_.empty() && plus_build_[0] < insert) {
    insert = plus_build_[0];
  }

  Constraint x;
  bool ok = false;
  if (go_build_.empty()) {
    ok = true;
    for (size_t pos : plus_build_) ok = ok && x.AndParse(CommentTextAt(out, pos));
  } else if (go_build_.size() == 1) {
    ok = x.AndParse(CommentTextAt(out, go_build_[0]));
  }

  std::string block;
  if (!ok || x.empty()) {
    for (size_t pos : go_build_) block.append(LineAt(out, pos));
    for (size_t pos : plus_build_) block.append(LineAt(out, pos));
  } else {
    block += tabwriter::kEscape;
    block += "//go:build " + x.String();
    block += tabwriter::kEscape;
    block += '\n';
    if (!plus_build_.empty()) {
      auto lines = x.PlusBuildLines();
      std::vector<std::string> l =
          lines ? *lines
                : std::vector<std::string>{"// +build error: expression too complex for // +build lines"};
      for (const auto& line : l) {
        block += tabwriter::kEscape;
        block += line;
        block += tabwriter::kEscape;
        block += '\n';
      }
    }
  }
  block += '\n';

  std::vector<size_t> to_delete = go_build_;
  to_delete.insert(to_delete.end(), plus_build_.begin(), plus_build_.end());
  std::sort(to_delete.begin(), to_delete.end());
  std::string after;
  size_t start = insert;
  for (size_t end : to_delete) {
    if (end < start) continue;
    AppendLines(&after, std::string_view(out).substr(start, end - start));
    start = end + LineAt(out, end).size();
  }
  AppendLines(&after, std::string_view(out).substr(std::min(start, out.size())));
  if (after.size() >= 2 && IsNL(after.back()) && IsNL(after[after.size() - 2])) after.pop_back();
  std::string result = out.substr(0, insert);
  result += block;
  result += after;
  *at = insert;
  return result;
}

}  // namespace

void Printer::FixGoBuildLines() {
  if (go_build_.empty() && plus_build_.empty()) return;
  size_t at = 0;
  std::string result = GatherBuildLines(output_, go_build_, plus_build_, &at);
  if (stab_ && result != output_) {
    // Printed again, the block's lines are the only constraint lines:
    // gathering them must leave the text as it is.
    std::vector<size_t> go, plus;
    for (size_t pos = at; pos < result.size() && !IsNL(result[pos]);) {
      std::string_view text = CommentTextAt(result, pos);
      if (Constraint::IsGoBuild(text)) {
        go.push_back(pos);
      } else if (Constraint::IsPlusBuild(text)) {
        plus.push_back(pos);
      }
      pos += LineAt(result, pos).size();
    }
    size_t again_at = 0;
    if (GatherBuildLines(result, go, plus, &again_at) != result) stab_->ok = false;
  }
  output_ = std::move(result);
}

errors::Result<std::string> Fprint(const ast::File& file, const Config& cfg) {
  return Fprint(file, Lines::Of(file), cfg);
}

namespace {

// Runs f on a thread with a stack large enough for the deepest tree the
// printer accepts; falls back to the calling thread when none can be made.
void RunWithLargeStack(const std::function<void(bool)>& f) {
  constexpr size_t kStack = size_t(1) << 30;
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStack) == 0 &&
                 pthread_create(&thread, &attr,
                                [](void* arg) -> void* {
                                  (*static_cast<const std::function<void(bool)>*>(arg))(true);
                                  return nullptr;
                                },
                                const_cast<std::function<void(bool)>*>(&f)) == 0;
  pthread_attr_destroy(&attr);
  if (started) {
    pthread_join(thread, nullptr);
  } else {
    f(false);
  }
}

// The nesting the calling thread's stack is sure to take.
constexpr int kShallow = 500;

}  // namespace

namespace {
thread_local std::vector<int> stability_lines;
thread_local std::vector<Stability::Pair> stability_pairs;
}  // namespace

Stability::Stability(int size) : lines(stability_lines), pairs(stability_pairs) {
  pairs.clear();
  lines.assign(2 * size_t(std::max(size, 0) + 2), kNone);
}

bool Stability::Holds() const {
  if (!ok) return false;
  auto line_of = [&](int offset, bool end) {
    size_t i = 2 * size_t(offset) + end;
    return offset < 0 || i >= lines.size() ? kNone : lines[i];
  };
  auto relation = [](int d) { return d < 0 ? -1 : std::min(d, 2); };
  for (const Pair& p : pairs) {
    int a = line_of(p.a.offset, p.a_end), b = line_of(p.b.offset, p.b_end);
    if (a < 0 || b < 0 || relation(b - a) != relation(p.b.line - p.a.line)) return false;
  }
  return true;
}

errors::Result<std::string> Fprint(const ast::File& file, const Lines& lines,
                                   const Config& cfg) {
  return Fprint(file, lines, cfg, nullptr);
}

errors::Result<std::string> Fprint(const ast::File& file, const Lines& lines,
                                   const Config& cfg, bool* stable) {
  errors::Result<std::string> result(errors::Error("go/printer: not run"));
  if (stable) *stable = false;
  // Returns false when the tree nests deeper than max_depth allows.
  auto run = [&](int max_depth) {
    std::unordered_map<const ast::Node*, int> sizes;
    Stability stab(stable ? lines.size : -2);
    Printer p(cfg, &lines, &sizes);
    if (stable) p.stab_ = &stab;
    p.max_depth_ = max_depth;
    if (!p.PrintFile(file) || p.too_deep_) {
      result = errors::Error("go/printer: the syntax tree is nested too deeply or malformed");
      return !p.too_deep_;
    }
    result = p.Finish();
    if (stable) *stable = stab.Holds();
    return true;
  };
  // Most trees print on the calling thread; deeper ones again on a thread
  // with a stack for the deepest the printer accepts.
  if (!run(kShallow)) RunWithLargeStack([&](bool large) { run(large ? kMaxNesting : kShallow); });
  return result;
}

}  // namespace printer
