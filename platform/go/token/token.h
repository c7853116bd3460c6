// Package token: the lexical tokens of Go, their precedence, and source
// positions (Pos, File, FileSet, Position).
#ifndef TWINFORGE_PLATFORM_GO_TOKEN_TOKEN_H_
#define TWINFORGE_PLATFORM_GO_TOKEN_TOKEN_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace token {

// The lexical tokens of Go. EOF is a C macro, so the end token is EOF_.
enum Token : uint8_t {
  ILLEGAL,
  EOF_,
  COMMENT,

  literal_beg,
  IDENT,   // main
  INT,     // 12345
  FLOAT,   // 123.45
  IMAG,    // 123.45i
  CHAR,    // 'a'
  STRING,  // "abc"
  literal_end,

  operator_beg,
  ADD,  // +
  SUB,  // -
  MUL,  // *
  QUO,  // /
  REM,  // %

  AND,      // &
  OR,       // |
  XOR,      // ^
  SHL,      // <<
  SHR,      // >>
  AND_NOT,  // &^

  ADD_ASSIGN,  // +=
  SUB_ASSIGN,  // -=
  MUL_ASSIGN,  // *=
  QUO_ASSIGN,  // /=
  REM_ASSIGN,  // %=

  AND_ASSIGN,      // &=
  OR_ASSIGN,       // |=
  XOR_ASSIGN,      // ^=
  SHL_ASSIGN,      // <<=
  SHR_ASSIGN,      // >>=
  AND_NOT_ASSIGN,  // &^=

  LAND,   // &&
  LOR,    // ||
  ARROW,  // <-
  INC,    // ++
  DEC,    // --

  EQL,     // ==
  LSS,     // <
  GTR,     // >
  ASSIGN,  // =
  NOT,     // !

  NEQ,       // !=
  LEQ,       // <=
  GEQ,       // >=
  DEFINE,    // :=
  ELLIPSIS,  // ...

  LPAREN,  // (
  LBRACK,  // [
  LBRACE,  // {
  COMMA,   // ,
  PERIOD,  // .

  RPAREN,     // )
  RBRACK,     // ]
  RBRACE,     // }
  SEMICOLON,  // ;
  COLON,      // :
  operator_end,

  keyword_beg,
  BREAK,
  CASE,
  CHAN,
  CONST,
  CONTINUE,

  DEFAULT,
  DEFER,
  ELSE,
  FALLTHROUGH,
  FOR,

  FUNC,
  GO,
  GOTO,
  IF,
  IMPORT,

  INTERFACE,
  MAP,
  PACKAGE,
  RANGE,
  RETURN,

  SELECT,
  STRUCT,
  SWITCH,
  TYPE,
  VAR,
  keyword_end,

  additional_beg,
  TILDE,  // ~
  additional_end,
};

constexpr int kNumTokens = additional_end + 1;

// The token's text: the operator or keyword itself, the name for the
// others ("IDENT", "EOF", ...), as Go's Token.String.
std::string_view String(Token tok);

// Operator precedence.
constexpr int LowestPrec = 0;  // non-operators
constexpr int UnaryPrec = 6;
constexpr int HighestPrec = 7;

// The binary-operator precedence of tok, or LowestPrec.
inline int Precedence(Token tok) {
  switch (tok) {
    case LOR: return 1;
    case LAND: return 2;
    case EQL: case NEQ: case LSS: case LEQ: case GTR: case GEQ: return 3;
    case ADD: case SUB: case OR: case XOR: return 4;
    case MUL: case QUO: case REM: case SHL: case SHR: case AND: case AND_NOT: return 5;
    default: return LowestPrec;
  }
}

// The keyword token for ident, or IDENT.
Token Lookup(std::string_view ident);

inline bool IsLiteral(Token t) { return literal_beg < t && t < literal_end; }
inline bool IsOperator(Token t) {
  return (operator_beg < t && t < operator_end) || t == TILDE;
}
inline bool IsKeyword(Token t) { return keyword_beg < t && t < keyword_end; }

// Whether name is a Go keyword / an exported name / a Go identifier.
bool IsKeyword(std::string_view name);
bool IsExported(std::string_view name);
bool IsIdentifier(std::string_view name);

// ---------------------------------------------------------------------------
// Positions.

// A compact position: an offset into the FileSet's space of bases. 0 is no
// position. The File of a Pos is the one whose [base, base+size] holds it.
using Pos = int64_t;
constexpr Pos NoPos = 0;
inline bool IsValid(Pos p) { return p != NoPos; }

// A printable position. Valid when Line > 0.
struct Position {
  std::string Filename;
  int Offset = 0;  // byte offset, starting at 0
  int Line = 0;    // starting at 1
  int Column = 0;  // byte count, starting at 1

  bool IsValid() const { return Line > 0; }
  // "file:line:column", "file:line", "line:column", "file" or "-", as Go's
  // Position.String.
  std::string String() const;
};

// An alternative position recorded by a line directive: from Offset on,
// positions are reported as Filename:Line:Column.
struct LineInfo {
  int Offset;
  std::string Filename;
  int Line;
  int Column;
};

class FileSet;

// The file name and line of a position, the name viewed, not copied.
struct FileLine {
  std::string_view Filename;
  int Line = 0;
};

// One file of a FileSet: its name, base, size and line table. The line
// table is filled by the scanner (AddLine) or at once (SetLines).
class File {
 public:
  File(std::string name, Pos base, int size)
      : name_(std::move(name)), base_(base), size_(size), lines_{0} {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& Name() const { return name_; }
  Pos Base() const { return base_; }
  int Size() const { return size_; }
  int LineCount() const;

  // Adds the offset of a new line start. Ignored unless it is greater
  // than the last one and smaller than the size.
  void AddLine(int offset);
  // Replaces the line table; false (and no change) when the offsets are
  // not strictly increasing, start at 0 and stay below the size.
  bool SetLines(std::vector<int> lines);
  // Fills the line table from the content.
  void SetLinesForContent(std::string_view content);
  // The offset of the first byte of line (1-based); -1 when out of range.
  int LineStart(int line) const;
  // Records a line directive: from offset on, positions read as
  // filename:line:column (column 0: unknown). Offsets must increase.
  void AddLineColumnInfo(int offset, std::string filename, int line, int column);

  // The Pos of an offset (clamped to [0, size]); the offset of a Pos.
  Pos PosOf(int offset) const { return base_ + offset; }
  int Offset(Pos p) const { return int(p - base_); }
  // The line of p, without line directives.
  int Line(Pos p) const { return PositionFor(p, false).Line; }
  Position PositionFor(Pos p, bool adjusted) const;
  Position PositionOf(Pos p) const { return PositionFor(p, true); }
  // The file name and line of PositionFor(p, adjusted), without copying the
  // name: the view stays valid until a line directive is added to the file.
  FileLine FileLineFor(Pos p, bool adjusted) const;

 private:
  friend class FileSet;
  void Unpack(int offset, bool adjusted, Position* out) const;

  std::string name_;
  Pos base_;
  int size_;
  mutable std::mutex mu_;
  std::vector<int> lines_;
  std::vector<LineInfo> infos_;
};

// A set of files sharing one position space. Safe for concurrent use.
class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;

  // The base the next file gets.
  Pos Base() const;
  // Adds a file of the given size at base (-1: the current Base()). Returns
  // nullptr when base is below Base() or size is negative. The FileSet owns
  // the File.
  File* AddFile(std::string filename, Pos base, int size);
  // The file holding p, or nullptr.
  File* FileOf(Pos p) const;
  // p as a Position, with line directives applied when adjusted.
  Position PositionFor(Pos p, bool adjusted) const;
  Position PositionOf(Pos p) const { return PositionFor(p, true); }
  // File::FileLineFor of the file holding p; {"", 0} when there is none.
  FileLine FileLineFor(Pos p, bool adjusted) const;
  // Calls f for every file in order of base until it returns false.
  template <class F>
  void Iterate(F&& f) const {
    std::vector<File*> files;
    {
      std::lock_guard<std::mutex> l(mu_);
      files.reserve(files_.size());
      for (auto& p : files_) files.push_back(p.get());
    }
    for (File* file : files)
      if (!f(file)) break;
  }

 private:
  mutable std::mutex mu_;
  Pos base_ = 1;
  std::vector<std::unique_ptr<File>> files_;
  mutable File* last_ = nullptr;
};

}  // namespace token

#endif  // TWINFORGE_PLATFORM_GO_TOKEN_TOKEN_H_
