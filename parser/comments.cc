// Comment lines of converted types and members: the comment group that
// ends on the line above a declaration, and the one above that.
#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "parser/parse.h"
#include "platform/sync/pool.h"

namespace parser {

const ast::CommentGroup* Builder::commentGroupAt(const fileLine& key) const {
  commentCursor c;
  return commentGroupAt(key, &c);
}

const ast::CommentGroup* Builder::commentGroupAt(const fileLine& key, commentCursor* c) const {
  if (!c->index || c->name != key.file) {
    auto it = endLineToCommentGroup.find(key.file);
    if (it == endLineToCommentGroup.end()) return nullptr;
    c->name = it->first;
    c->index = &it->second;
  }
  const lineIndex& idx = *c->index;
  if (key.line >= 0 && key.line < int64_t(idx.dense.size()) && idx.dense[key.line])
    return idx.dense[key.line];
  auto s = idx.sparse.find(key.line);
  return s == idx.sparse.end() ? nullptr : s->second;
}

const ast::CommentGroup* Builder::priorCommentLines(token::Pos pos, int64_t n,
                                                    commentCursor* c) const {
  const token::File* f = c->file;
  if (!f || pos < f->Base() || pos > f->Base() + f->Size()) f = c->file = fset.FileOf(pos);
  token::FileLine p = f ? f->FileLineFor(pos, true) : token::FileLine{};
  return commentGroupAt(fileLine{p.Filename, p.Line - n}, c);
}

namespace {

// The lines of g's text: no group reads as one empty line, as an empty text does.
std::vector<std::string> linesOf(const ast::CommentGroup* g) {
  if (!g) return std::vector<std::string>(1);
  return splitLines(ast::Text(g));
}

}  // namespace

void Builder::setCommentLines(types::Type* t, token::Pos pos, commentCursor* c) const {
  const ast::CommentGroup* closest = priorCommentLines(pos, 1, c);
  t->CommentLines = linesOf(closest);
  const ast::CommentGroup* second =
      closest ? priorCommentLines(closest->List[0]->Slash, 2, c) : priorCommentLines(pos, 2, c);
  t->SecondClosestCommentLines = linesOf(second);
}

std::vector<std::string> Builder::memberCommentLines(token::Pos pos, commentCursor* c) const {
  return linesOf(priorCommentLines(pos, 1, c));
}

// Each pending entry names a type or member of its own (a conversion fills
// a type once), so the shares write to different places. The index and the
// files are only read.
void Builder::fillCommentLines(std::vector<pendingComment> pending) {
  auto fill = [this, &pending](size_t begin, size_t end) {
    // Taken in order of position, file by file, so that the cursor mostly
    // stays on its file.
    std::vector<size_t> order(end - begin);
    for (size_t i = begin; i < end; i++) order[i - begin] = i;
    std::sort(order.begin(), order.end(),
              [&pending](size_t a, size_t b) { return pending[a].pos < pending[b].pos; });
    commentCursor c;
    for (size_t i : order) {
      const pendingComment& p = pending[i];
      if (p.member == kOwnLines) setCommentLines(p.type, p.pos, &c);
      else p.type->Members[p.member].CommentLines = memberCommentLines(p.pos, &c);
    }
  };
  // Shares big enough to be worth a worker; the calling thread takes one.
  constexpr size_t kShare = 4096;
  const size_t n = pending.size();
  const size_t shares =
      pool_ ? std::clamp<size_t>(n / kShare, 1, size_t(pool_->Size()) + 1) : 1;
  const size_t per = (n + shares - 1) / shares;
  std::vector<std::future<void>> rest;
  rest.reserve(shares);
  std::exception_ptr failed;
  try {
    for (size_t s = 1; s < shares; s++)
      rest.push_back(pool_->Submit([&fill, s, per, n] { fill(s * per, std::min(n, (s + 1) * per)); }));
    fill(0, std::min(n, per));
  } catch (...) {
    failed = std::current_exception();
  }
  // Every share refers to this frame: all must end before it does.
  for (auto& f : rest) f.wait();
  for (auto& f : rest) {
    try {
      f.get();
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

}  // namespace parser
