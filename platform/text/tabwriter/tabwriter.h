// Package tabwriter: elastic tab stops. Text is split into cells by '\t'
// (and '\v' for soft cells); cells of one column in adjacent lines are
// padded to the widest one. A '\n' ends a line, and a line with a single
// cell ends a column block; '\f' also ends a line and flushes everything.
// Text between two Escape bytes is one unsplittable piece of text.
#ifndef TWINFORGE_PLATFORM_TEXT_TABWRITER_TABWRITER_H_
#define TWINFORGE_PLATFORM_TEXT_TABWRITER_TABWRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabwriter {

enum Flags : unsigned {
  kStripEscape = 1 << 1,          // drop the Escape bytes from the output
  kAlignRight = 1 << 2,           // pad cells on the left
  kDiscardEmptyColumns = 1 << 3,  // columns of only soft empty cells get no width
  kTabIndent = 1 << 4,            // leading empty cells are tabs, whatever padchar
};

constexpr char kEscape = '\xff';

class Writer {
 public:
  // Output is appended to *out on each flush.
  Writer(std::string* out, int minwidth, int tabwidth, int padding,
         char padchar, unsigned flags);

  void Write(std::string_view text);
  // Formats and emits everything buffered.
  void Flush();

 private:
  struct Cell {
    int size = 0;   // bytes
    int width = 0;  // runes, escapes excluded
    bool htab = false;
  };

  void Reset();
  void Append(std::string_view text);
  void UpdateWidth();
  int TerminateCell(bool htab);
  void EndEscape();
  void FlushAll();
  size_t Format(size_t pos, size_t line0, size_t line1);
  size_t WriteLines(size_t pos, size_t line0, size_t line1);
  void WritePadding(int textw, int cellw, bool use_tabs);

  std::string* out_;
  int minwidth_, tabwidth_, padding_;
  char padchar_;
  unsigned flags_;

  std::string buf_;
  size_t pos_ = 0;  // buf_ offset up to which cell_.width is counted
  Cell cell_;
  bool in_escape_ = false;
  std::vector<std::vector<Cell>> lines_;
  size_t nlines_ = 0;  // lines_ in use (vectors are kept for reuse)
  std::vector<int> widths_;
};

}  // namespace tabwriter

#endif  // TWINFORGE_PLATFORM_TEXT_TABWRITER_TABWRITER_H_
