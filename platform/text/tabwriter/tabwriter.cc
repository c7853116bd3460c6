/*
 * Buffers text until column widths are known, then appends aligned lines to the output. Write
 * copies cell text into buf_ without the separators and records each cell's size and width in
 * lines_; a form feed or a newline after a single-cell line triggers FlushAll. Format then
 * recurses over the columns, using widths_ as a stack of the widths settled so far, and WriteLines
 * pads by that stack. Both pass along an offset into buf_ and must visit lines in order, because
 * cells store sizes and no positions. Whatever follows the last flush stays buffered until Flush
 * is called.
 */
#include "platform/text/tabwriter/tabwriter.h"

#include <cstring>

namespace tabwriter {

namespace {

// Number of UTF-8 code points in s (continuation bytes are not counted).
int RuneCount(std::string_view s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The bytes Write must look at.
struct Specials {
  bool at[256] = {};
  constexpr Specials() {
    for (unsigned char c : {'\t', '\v', '\n', '\f'}) at[c] = true;
    at[static_cast<unsigned char>(kEscape)] = true;
  }
};
constexpr Specials kSpecial;

}  // namespace

Writer::Writer(std::string* out, int minwidth, int tabwidth, int padding,
               char padchar, unsigned flags)
    : out_(out), minwidth_(minwidth < 0 ? 0 : minwidth),
      tabwidth_(tabwidth < 0 ? 0 : tabwidth), padding_(padding < 0 ? 0 : padding),
      padchar_(padchar), flags_(flags) {
  // A tab moves the text after it to a tab stop, so tab padding goes behind the cell and right
  // alignment is switched off.
  if (padchar == '\t') flags_ &= ~kAlignRight;
  Reset();
}

void Writer::Reset() {
  buf_.clear();
  pos_ = 0;
  cell_ = Cell{};
  in_escape_ = false;
  nlines_ = 0;
  widths_.clear();
  if (lines_.empty()) lines_.emplace_back();
  lines_[0].clear();
  // One line is always open, which TerminateCell relies on when it takes lines_[nlines_ - 1].
  nlines_ = 1;
}

void Writer::Append(std::string_view text) {
  buf_.append(text);
  // Only bytes are counted here; the width waits for UpdateWidth, so a UTF-8 sequence split
  // between two Write calls is still counted once.
  cell_.size += static_cast<int>(text.size());
}

void Writer::UpdateWidth() {
  cell_.width += RuneCount(std::string_view(buf_).substr(pos_));
  pos_ = buf_.size();
}

int Writer::TerminateCell(bool htab) {
  cell_.htab = htab;
  auto& line = lines_[nlines_ - 1];
  line.push_back(cell_);
  cell_ = Cell{};
  // Write uses the count to spot a line with a single cell.
  return static_cast<int>(line.size());
}

void Writer::EndEscape() {
  UpdateWidth();
  // RuneCount has counted both, as 0xff is not a continuation byte.
  if (!(flags_ & kStripEscape)) cell_.width -= 2;  // the Escape bytes
  pos_ = buf_.size();
  in_escape_ = false;
}

void Writer::WritePadding(int textw, int cellw, bool use_tabs) {
  if (padchar_ == '\t' || use_tabs) {
    if (tabwidth_ == 0) return;
    // Rounds the cell up to a tab stop, then counts the tabs needed: with tabwidth 8, text 3 and
    // cell 5, the cell becomes 8, the gap 5, and one tab is written.
    cellw = (cellw + tabwidth_ - 1) / tabwidth_ * tabwidth_;
    int n = cellw - textw;
    if (n < 0) n = 0;
    out_->append((n + tabwidth_ - 1) / tabwidth_, '\t');
    return;
  }
  if (cellw > textw) out_->append(cellw - textw, padchar_);
}

size_t Writer::WriteLines(size_t pos, size_t line0, size_t line1) {
  for (size_t i = line0; i < line1; i++) {
    const auto& line = lines_[i];
    bool use_tabs = flags_ & kTabIndent;
    for (size_t j = 0; j < line.size(); j++) {
      const Cell& c = line[j];
      // Cells beyond the settled columns get no padding, so the last cell of a line has no
      // trailing blanks.
      bool has_width = j < widths_.size();
      if (c.size == 0) {
        if (has_width) WritePadding(c.width, widths_[j], use_tabs);
        continue;
      }
      // The first cell with text ends the indentation; later cells use padchar_ again.
      use_tabs = false;
      if (flags_ & kAlignRight) {
        if (has_width) WritePadding(c.width, widths_[j], false);
        out_->append(buf_, pos, c.size);
      } else {
        out_->append(buf_, pos, c.size);
        if (has_width) WritePadding(c.width, widths_[j], false);
      }
      pos += c.size;
    }
    if (i + 1 == nlines_) {
      // The last buffered line: its incomplete cell, without a newline.
      out_->append(buf_, pos, cell_.size);
      pos += cell_.size;
    } else {
      out_->push_back('\n');
    }
  }
  return pos;
}

// Lays out lines [line0, line1): each run of lines that have a cell in the
// current column forms a block whose width is the widest cell; the block is
// then formatted recursively for the next column.
size_t Writer::Format(size_t pos, size_t line0, size_t line1) {
  size_t column = widths_.size();
  for (size_t cur = line0; cur < line1; cur++) {
    // The last cell of a line was not ended by a tab, so it belongs to no column.
    if (column + 1 >= lines_[cur].size()) continue;
    // Lines above the block lack this column, so they are written first with the outer widths.
    pos = WriteLines(pos, line0, cur);
    line0 = cur;
    int width = minwidth_;
    bool discardable = true;
    for (; cur < line1; cur++) {
      const auto& line = lines_[cur];
      if (column + 1 >= line.size()) break;
      const Cell& c = line[column];
      // With minwidth 0 and padding 1, cells of width 1 and 3 give a column of 4.
      if (c.width + padding_ > width) width = c.width + padding_;
      if (c.width > 0 || c.htab) discardable = false;
    }
    if (discardable && (flags_ & kDiscardEmptyColumns)) width = 0;
    widths_.push_back(width);
    pos = Format(pos, line0, cur);
    widths_.pop_back();
    // The line that ended the block is passed over by the loop's cur++, which is fine because it
    // has no cell in this column; it is written later, starting from line0.
    line0 = cur;
  }
  return WriteLines(pos, line0, line1);
}

void Writer::FlushAll() {
  if (cell_.size > 0) {
    if (in_escape_) EndEscape();
    TerminateCell(false);
  }
  Format(0, 0, nlines_);
  Reset();
}

void Writer::Flush() { FlushAll(); }

void Writer::Write(std::string_view text) {
  // n marks the start of the text not yet appended to buf_.
  size_t n = 0;
  const size_t size = text.size();
  for (size_t i = 0; i < size; i++) {
    if (in_escape_) {
      const void* e = std::memchr(text.data() + i, kEscape, size - i);
      if (!e) break;
      i = size_t(static_cast<const char*>(e) - text.data());
      size_t j = (flags_ & kStripEscape) ? i : i + 1;
      Append(text.substr(n, j - n));
      n = i + 1;
      EndEscape();
      continue;
    }
    // Ordinary bytes are only counted into the cell later.
    while (i < size && !kSpecial.at[static_cast<unsigned char>(text[i])]) i++;
    if (i == size) break;
    char ch = text[i];
    switch (ch) {
      case '\t': case '\v': case '\n': case '\f': {
        Append(text.substr(n, i - n));
        UpdateWidth();
        n = i + 1;
        int ncells = TerminateCell(ch == '\t');
        if (ch == '\n' || ch == '\f') {
          if (nlines_ == lines_.size()) lines_.emplace_back();
          // The new line is opened before any flush, because WriteLines puts no newline after the
          // last line in use.
          lines_[nlines_++].clear();
          if (ch == '\f' || ncells == 1) FlushAll();
        }
        break;
      }
      case kEscape:
        Append(text.substr(n, i - n));
        UpdateWidth();
        // Unless stripped, the opening Escape stays in the pending text and is appended with what
        // follows.
        n = (flags_ & kStripEscape) ? i + 1 : i;
        in_escape_ = true;
        break;
      default:
        break;
    }
  }
  Append(text.substr(n));
}

}  // namespace tabwriter
