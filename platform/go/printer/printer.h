// Package printer: lays out a Go syntax tree as gofmt does.
#ifndef TWINFORGE_PLATFORM_GO_PRINTER_PRINTER_H_
#define TWINFORGE_PLATFORM_GO_PRINTER_PRINTER_H_

#include <string>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/go/ast/ast.h"

namespace printer {

enum Mode : unsigned {
  kRawFormat = 1 << 0,         // no elastic tab stops
  kTabIndent = 1 << 1,         // tabs for indentation whatever the padding
  kUseSpaces = 1 << 2,         // spaces for alignment
  kNormalizeNumbers = 1 << 3,  // lower-case number prefixes and exponents
};

struct Config {
  unsigned mode = kUseSpaces | kTabIndent | kNormalizeNumbers;  // gofmt's
  int tabwidth = 8;
};

struct SrcPos {
  int offset = 0;
  int line = 0;  // 0: unknown
  int column = 0;
  bool valid() const { return line > 0; }
};

// The line table of one file's source, as the printer reads positions.
// Rewrites of the tree (import sorting) may merge lines.
struct Lines {
  token::Pos base = 1;
  int size = 0;
  std::vector<int> starts;  // offsets of line starts; starts[0] == 0
  mutable size_t hint = 0;  // last line index found: lookups are mostly local

  static Lines Of(const ast::File& f);
  // Positions on the line of the last lookup are answered here; the rest
  // by a search of the table.
  SrcPos At(token::Pos p) const {
    const int off = int(p - base);
    const size_t h = hint;
    if (p != token::NoPos && off >= 0 && off <= size && h < starts.size() && starts[h] <= off &&
        (h + 1 == starts.size() || off < starts[h + 1]))
      return SrcPos{off, int(h) + 1, off - starts[h] + 1};
    return Search(p);
  }
  SrcPos Search(token::Pos p) const;
  int Line(token::Pos p) const { return At(p).line; }
  int LineCount() const { return int(starts.size()); }
  // The position of the first byte of line (1-based).
  token::Pos LineStart(int line) const { return base + starts[size_t(line - 1)]; }
  // Joins line with the next one.
  void MergeLine(int line) {
    if (line >= 1 && size_t(line) < starts.size()) starts.erase(starts.begin() + line);
  }
};

// Prints file with all its comments. The file's positions must come from
// its own source (file.source and file.TokFile).
errors::Result<std::string> Fprint(const ast::File& file, const Config& cfg = {});
// The same with a line table that rewrites of the tree have adjusted.
errors::Result<std::string> Fprint(const ast::File& file, const Lines& lines,
                                   const Config& cfg = {});
// The same; *stable tells whether parsing and printing the result again
// is sure to give it back: every comment came out as written, and every
// layout decision that read the lines of two source positions would read
// the same relation (same line, next line, further on) in the result.
errors::Result<std::string> Fprint(const ast::File& file, const Lines& lines,
                                   const Config& cfg, bool* stable);

}  // namespace printer

#endif  // TWINFORGE_PLATFORM_GO_PRINTER_PRINTER_H_
