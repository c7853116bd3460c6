// One CSV record, read and written with Go's encoding/csv rules (comma
// separator, no comments, strict quotes, leading spaces kept).
#include <string>

#include "platform/flag/flag.h"
#include "platform/flag/values.h"

namespace flag {

namespace {

// Reads text line by line as a buffered line reader does: each line keeps
// its "\n"; "\r\n" reads as "\n"; a final "\r" before the end is dropped.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line, or false at the end. Every call counts a line.
  bool Next(std::string* line) {
    line_++;
    line->clear();
    if (off_ >= text_.size()) return false;
    size_t nl = text_.find('\n', off_);
    size_t end = nl == std::string_view::npos ? text_.size() : nl + 1;
    line->assign(text_.substr(off_, end - off_));
    off_ = end;
    // Only a last line without "\n" gets here: "a\r" reads as "a", and a lone "\r" becomes an
    // empty line.
    if (nl == std::string_view::npos && line->back() == '\r') line->pop_back();
    size_t n = line->size();
    // For "a\r\n", n is 3 and index 1 is erased, leaving "a\n".
    if (n >= 2 && (*line)[n - 2] == '\r' && (*line)[n - 1] == '\n') {
      line->erase(n - 2, 1);
    }
    return true;
  }
  int line() const { return line_; }

 private:
  std::string_view text_;
  size_t off_ = 0;
  int line_ = 0;
};

// The length of the line end, 0 or 1. LineReader has already reduced "\r\n" to "\n", so no other
// length occurs.
size_t NewlineLen(std::string_view s) {
  return !s.empty() && s.back() == '\n' ? 1 : 0;
}

// The "record on line" prefix appears only when the error lies on a later line than the record's
// start. Columns are counted in bytes from 1.
errors::Error ParseError(int start_line, int line, size_t column,
                         const char* what) {
  std::string msg;
  if (start_line != line) {
    msg = "record on line " + std::to_string(start_line) + "; ";
  }
  msg += "parse error on line " + std::to_string(line) + ", column " +
         std::to_string(column) + ": " + what;
  return errors::Error(std::move(msg));
}

constexpr char kBareQuote[] = "bare \" in non-quoted-field";
constexpr char kQuote[] = "extraneous or missing \" in quoted-field";

// Whether the first rune of s is white space (Unicode White_Space).
bool StartsWithSpace(std::string_view s) {
  char32_t r = FirstRune(s);
  return r == ' ' || (r >= '\t' && r <= '\r') || r == 0x85 || r == 0xa0 ||
         r == 0x1680 || (r >= 0x2000 && r <= 0x200a) || r == 0x2028 ||
         r == 0x2029 || r == 0x202f || r == 0x205f || r == 0x3000;
}

// An empty field is written bare, so a list holding one empty string and an empty list both write
// as empty text, which reads back as no fields.
bool NeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of("\n\r\",") != std::string_view::npos) return true;
  return StartsWithSpace(field);
}

}  // namespace

// Consumes the line from the front, one field per round of the outer loop, and returns at the
// first record's end; later records are not looked at. col follows each removed prefix so that
// errors can name a position.
errors::Result<std::vector<std::string>> ReadCSVRecord(std::string_view text) {
  std::vector<std::string> fields;
  LineReader reader(text);
  std::string buf;
  bool more = false;
  while ((more = reader.Next(&buf)) && buf.size() == NewlineLen(buf)) {
  }
  if (!more) return fields;  // no record at all: an empty list
  const int start_line = reader.line();
  // A view into buf, so it must be taken again whenever reader.Next rewrites buf.
  std::string_view line = buf;
  size_t col = 1;
  int field_line = start_line;
  for (;;) {
    if (line.empty() || line[0] != '"') {
      size_t comma = line.find(',');
      // The last field ends before the line end, which is not part of its text.
      std::string_view field = line.substr(
          0, comma == std::string_view::npos ? line.size() - NewlineLen(line)
                                             : comma);
      // A quote may only open a field. In a"b it sits at index 1, so the error names column 2.
      size_t quote = field.find('"');
      if (quote != std::string_view::npos) {
        return ParseError(start_line, reader.line(), col + quote, kBareQuote);
      }
      fields.emplace_back(field);
      // Without a comma the record is complete. With one the loop goes on even if nothing follows,
      // so "a," gives "a" and an empty field.
      if (comma == std::string_view::npos) return fields;
      line.remove_prefix(comma + 1);
      col += comma + 1;
      continue;
    }
    // A quoted field, perhaps over several lines.
    std::string field;
    line.remove_prefix(1);
    col++;
    for (;;) {
      size_t quote = line.find('"');
      if (quote != std::string_view::npos) {
        field.append(line.substr(0, quote));
        line.remove_prefix(quote + 1);
        col += quote + 1;
        // A doubled quote stands for one quote and the field stays open: "a""b" reads as a"b.
        if (!line.empty() && line[0] == '"') {
          field.push_back('"');
          line.remove_prefix(1);
          col++;
        } else if (!line.empty() && line[0] == ',') {
          line.remove_prefix(1);
          col++;
          fields.push_back(std::move(field));
          break;
        } else if (line.size() == NewlineLen(line)) {
          fields.push_back(std::move(field));
          return fields;
        } else {
          // col is already past the quote, so col - 1 points at it: in "a"b the count reaches 4
          // and the error names column 3.
          return ParseError(start_line, reader.line(), col - 1, kQuote);
        }
      } else if (!line.empty()) {
        // No quote is left on this line, so all of it, line end included, belongs to the field,
        // which goes on in the next line.
        field.append(line);
        col += line.size();
        reader.Next(&buf);
        line = buf;
        if (!line.empty()) {
          field_line++;
          col = 1;
        }
      } else {
        return ParseError(start_line, field_line, col, kQuote);
      }
    }
  }
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); i++) {
    if (i > 0) out.push_back(',');
    const std::string& f = fields[i];
    // A field without special characters goes out unchanged; the rest are wrapped in quotes.
    if (!NeedsQuotes(f)) {
      out += f;
      continue;
    }
    out.push_back('"');
    for (char c : f) {
      // Inner quotes are doubled, the form ReadCSVRecord undoes; line breaks are copied as they
      // are.
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

}  // namespace flag
