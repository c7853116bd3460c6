/*
 * Turns compact Pos values into file names, lines and columns. A FileSet gives each File its own
 * stretch of one integer space, so a lookup first finds the File by base and then works with the
 * offset inside it. Each File keeps a sorted table of line starts and a sorted list of line
 * directives, and binary searches over the two give the physical line and the adjusted one. Tables
 * and directives have to be filled in before the positions that depend on them are asked for.
 * FileSet and File each guard their changing state with their own mutex.
 */
#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/go/token/token.h"

namespace token {

std::string Position::String() const {
  std::string s = Filename;
  // Without a valid line the column is dropped too, so only the name, or "-" when that is empty,
  // remains.
  if (IsValid()) {
    if (!s.empty()) s += ':';
    s += std::to_string(Line);
    if (Column != 0) {
      s += ':';
      s += std::to_string(Column);
    }
  }
  if (s.empty()) s = "-";
  return s;
}

int File::LineCount() const {
  std::lock_guard<std::mutex> l(mu_);
  return int(lines_.size());
}

void File::AddLine(int offset) {
  std::lock_guard<std::mutex> l(mu_);
  // The constructor seeds the table with 0, so AddLine(0) on a new file changes nothing. Dropping
  // repeats and smaller offsets keeps the table strictly increasing, which the binary searches
  // need.
  if ((lines_.empty() || lines_.back() < offset) && offset < size_)
    lines_.push_back(offset);
}

bool File::SetLines(std::vector<int> lines) {
  for (size_t i = 0; i < lines.size(); i++) {
    // The max with 1 lets {0} pass for a file of size 0. An empty vector passes as well and leaves
    // the file with no lines.
    if ((i == 0 && lines[i] != 0) || (i > 0 && lines[i] <= lines[i - 1]) ||
        lines[i] >= std::max(size_, 1))
      return false;
  }
  std::lock_guard<std::mutex> l(mu_);
  lines_ = std::move(lines);
  return true;
}

namespace {
// Appends the offset after every '\n' of s that is not its last byte.
// Newlines are found 64 bytes at a time with SSE2 compares; each set bit
// of the mask is one line start.
void AppendLineStarts(std::string_view s, std::vector<int>* lines) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
#ifdef __SSE2__
  const __m128i nl = _mm_set1_epi8('\n');
  for (; i + 64 <= n; i += 64) {
    auto mask16 = [&](size_t k) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k));
      return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))));
    };
    // Bit k of m stands for byte i + k. Each 16-bit mask is widened to 64 bits before its shift,
    // as a shift by 32 or 48 would not fit in an int.
    uint64_t m = mask16(0) | mask16(16) << 16 | mask16(32) << 32 | mask16(48) << 48;
    while (m) {
      // The lowest set bit comes first, so starts are appended in ascending order. A newline at
      // byte 70 is bit 6 of the block at i = 64 and gives 71.
      size_t at = i + size_t(__builtin_ctzll(m)) + 1;
      if (at < n) lines->push_back(int(at));
      // Clears the lowest set bit, so the loop runs once per newline.
      m &= m - 1;
    }
  }
#endif
  // Handles the tail of fewer than 64 bytes, or the whole content when SSE2 is not available.
  for (; i < n; i++)
    if (p[i] == '\n' && i + 1 < n) lines->push_back(int(i) + 1);
}
}  // namespace

void File::SetLinesForContent(std::string_view content) {
  std::vector<int> lines;
  if (!content.empty()) {
    lines.reserve(content.size() / 32 + 1);
    lines.push_back(0);
    AppendLineStarts(content, &lines);
  }
  // The table is built before the lock is taken, so readers wait only for the move.
  std::lock_guard<std::mutex> l(mu_);
  lines_ = std::move(lines);
}

int File::LineStart(int line) const {
  std::lock_guard<std::mutex> l(mu_);
  if (line < 1 || line > int(lines_.size())) return -1;
  return lines_[line - 1];
}

void File::AddLineColumnInfo(int offset, std::string filename, int line, int column) {
  std::lock_guard<std::mutex> l(mu_);
  // A second directive at the same offset is dropped, so the first one recorded there wins.
  if ((infos_.empty() || infos_.back().Offset < offset) && offset < size_)
    infos_.push_back(LineInfo{offset, std::move(filename), line, column});
}

namespace {
// The index of the last element <= x, or -1.
template <class V, class Key>
int SearchLast(const V& v, int x, Key key) {
  // Finds the first element greater than x and steps back one. With {0, 5, 10} and x = 7 that is
  // index 2, so the result is 1. The elements must be sorted by key.
  auto it = std::upper_bound(v.begin(), v.end(), x,
                             [&](int a, const auto& e) { return a < key(e); });
  return int(it - v.begin()) - 1;
}
}  // namespace

// Takes mu_, which is not recursive, so a caller must not already hold it. Line and Column keep
// their incoming values when the line table is empty.
void File::Unpack(int offset, bool adjusted, Position* out) const {
  std::lock_guard<std::mutex> l(mu_);
  out->Filename = name_;
  auto ident = [](int v) { return v; };
  int i = SearchLast(lines_, offset, ident);
  if (i >= 0) {
    out->Line = i + 1;
    out->Column = offset - lines_[i] + 1;
  }
  if (!adjusted || infos_.empty()) return;
  int k = SearchLast(infos_, offset, [](const LineInfo& li) { return li.Offset; });
  if (k < 0) return;
  const LineInfo& alt = infos_[k];
  out->Filename = alt.Filename;
  int j = SearchLast(lines_, alt.Offset, ident);
  if (j < 0) return;
  int d = out->Line - (j + 1);  // lines from the directive's line
  out->Line = alt.Line + d;
  if (alt.Column == 0) {
    out->Column = 0;  // an unknown column stays unknown until the next directive
  } else if (d == 0) {
    // Only the directive's own line shifts its columns: column 30 set at offset 12 makes offset 13
    // column 31. Later lines keep the physical column computed above.
    out->Column = alt.Column + (offset - alt.Offset);
  }
}

Position File::PositionFor(Pos p, bool adjusted) const {
  Position pos;
  if (p == NoPos) return pos;
  // The end position base_ + size_ is accepted, so the point just past the last byte still
  // resolves.
  if (p < base_ || p > base_ + size_) return pos;
  pos.Offset = int(p - base_);
  Unpack(pos.Offset, adjusted, &pos);
  return pos;
}

// Repeats the searches of Unpack without the column and without building a string. A change to the
// line arithmetic in one has to be made in the other.
FileLine File::FileLineFor(Pos p, bool adjusted) const {
  FileLine out;
  if (p == NoPos || p < base_ || p > base_ + size_) return out;
  int offset = int(p - base_);
  std::lock_guard<std::mutex> l(mu_);
  out.Filename = name_;
  auto ident = [](int v) { return v; };
  int i = SearchLast(lines_, offset, ident);
  if (i >= 0) out.Line = i + 1;
  if (!adjusted || infos_.empty()) return out;
  int k = SearchLast(infos_, offset, [](const LineInfo& li) { return li.Offset; });
  if (k < 0) return out;
  const LineInfo& alt = infos_[k];
  out.Filename = alt.Filename;
  int j = SearchLast(lines_, alt.Offset, ident);
  if (j >= 0) out.Line = alt.Line + out.Line - (j + 1);
  return out;
}

Pos FileSet::Base() const {
  std::lock_guard<std::mutex> l(mu_);
  return base_;
}

File* FileSet::AddFile(std::string filename, Pos base, int size) {
  std::lock_guard<std::mutex> l(mu_);
  // Any negative base, not just -1, picks the next free one.
  if (base < 0) base = base_;
  if (base < base_ || size < 0) return nullptr;
  files_.push_back(std::make_unique<File>(std::move(filename), base, size));
  // A first file at base 1 with size 17 covers 1 to 18, so the next base is 19.
  base_ = base + size + 1;  // +1: a file's end position is its own
  last_ = files_.back().get();
  return last_;
}

File* FileSet::FileOf(Pos p) const {
  if (p == NoPos) return nullptr;
  std::lock_guard<std::mutex> l(mu_);
  // Lookups tend to stay in one file, so the last hit is tried before the search. Const methods
  // update last_ too, which is why it is read and written under mu_.
  if (last_ && last_->base_ <= p && p <= last_->base_ + last_->size_) return last_;
  // AddFile refuses a base below the current one, so files_ is sorted by base_ and can be searched
  // this way.
  auto it = std::upper_bound(files_.begin(), files_.end(), p,
                             [](Pos x, const std::unique_ptr<File>& f) { return x < f->base_; });
  if (it == files_.begin()) return nullptr;
  File* f = (it - 1)->get();
  // A file added at a larger base than necessary leaves a gap before it, and a position in that
  // gap belongs to no file.
  if (p > f->base_ + f->size_) return nullptr;
  last_ = f;
  return f;
}

Position FileSet::PositionFor(Pos p, bool adjusted) const {
  // FileOf has released the set's mutex by the time the File takes its own, so this path does not
  // hold both at once.
  File* f = FileOf(p);
  if (!f) return Position{};
  return f->PositionFor(p, adjusted);
}

FileLine FileSet::FileLineFor(Pos p, bool adjusted) const {
  File* f = FileOf(p);
  if (!f) return FileLine{};
  return f->FileLineFor(p, adjusted);
}

}  // namespace token
