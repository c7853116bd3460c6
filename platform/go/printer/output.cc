// The token stream: delayed white space, comment interspersing and the
// bookkeeping of source and output positions.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/go/printer/buildtags.h"
#include "platform/go/printer/internal.h"
#include "platform/text/tabwriter/tabwriter.h"

namespace printer {

SrcPos Lines::Search(token::Pos p) const {
  if (p == token::NoPos || starts.empty()) return {};
  int off = int(p - base);
  // An offset equal to size is accepted, so the position just past the last byte still has a line.
  if (off < 0 || off > size) return {};
  size_t h = hint;
  int line;
  if (h < starts.size() && starts[h] <= off && (h + 1 == starts.size() || off < starts[h + 1])) {
    line = int(h) + 1;
  } else if (h + 1 < starts.size() && starts[h + 1] <= off &&
             (h + 2 == starts.size() || off < starts[h + 2])) {
    line = int(h) + 2;
  } else {
    line = int(std::upper_bound(starts.begin(), starts.end(), off) - starts.begin());
  }
  hint = size_t(line - 1);
  return SrcPos{off, line, off - starts[line - 1] + 1};
}

// The line table and the size cache are held by pointer and must outlive the printer. NodeSize
// hands both on to its sub-printers.
Printer::Printer(const Config& cfg, const Lines* lines,
                 std::unordered_map<const ast::Node*, int>* sizes)
    : cfg_(cfg), lines_(lines), sizes_(sizes) {
  // W drains the buffer once it holds 16 entries, so this capacity is enough for what it buffers.
  wsbuf_.reserve(16);
}

int Printer::LineFor(token::Pos p) { return lines_->At(p).line; }

// ---------------------------------------------------------------------------
// Comments bookkeeping.

bool Printer::CommentsHaveNewline(const ast::CommentGroup* g) {
  int line = LineFor(g->List[0]->Slash);
  for (size_t i = 0; i < g->List.size(); i++) {
    const ast::Comment* c = g->List[i];
    if (i > 0 && LineFor(c->Slash) != line) return true;
    std::string_view t = c->Text;
    // A // comment runs to the end of its line, so it counts as having a line break.
    if (t.size() >= 2 && (t[1] == '/' || t.find('\n') != std::string_view::npos)) return true;
  }
  return false;
}

// Loads the next non-empty group and caches its offset and whether it breaks the line. With none
// left the offset becomes kInfinity, which makes CommentBefore false for every position and so
// ends the loops built on it.
void Printer::NextComment() {
  while (cindex_ < comments_.size()) {
    const ast::CommentGroup* c = comments_[cindex_++];
    if (c && !c->List.empty()) {
      comment_ = c;
      comment_offset_ = PosFor(c->List[0]->Slash).offset;
      comment_newline_ = CommentsHaveNewline(c);
      return;
    }
  }
  comment_offset_ = kInfinity;
}

// After a token that implies a semicolon, Go reads a line break as the end of the statement. A
// comment with a line break is therefore held back until implied_semi_ is cleared, even if its
// offset comes before next.
bool Printer::CommentBefore(SrcPos next) const {
  return comment_offset_ < next.offset && (!implied_semi_ || !comment_newline_);
}

// Measures by stepping the real comment cursor with NextComment, then puts all four cursor fields
// back, so the comments are still there to be printed.
int Printer::CommentSizeBefore(SrcPos next) {
  size_t ci = cindex_;
  const ast::CommentGroup* c = comment_;
  int co = comment_offset_;
  bool cn = comment_newline_;
  int size = 0;
  while (CommentBefore(next)) {
    for (const ast::Comment* x : comment_->List) size += int(x->Text.size());
    NextComment();
  }
  cindex_ = ci, comment_ = c, comment_offset_ = co, comment_newline_ = cn;
  return size;
}

// Node comments are used just when the file brought no comment list of its own. The group goes
// into slot 0 of comments_, which serves as a one-entry queue.
void Printer::SetComment(const ast::CommentGroup* g) {
  if (!g || !use_node_comments_) return;
  if (comments_.empty()) {
    comments_.resize(1);
  } else if (cindex_ < comments_.size()) {
    // A group still waiting in the queue would be overwritten below, so it is written out first.
    Flush(PosFor(g->List[0]->Slash), token::ILLEGAL, nullptr);
    comments_.resize(1);
  }
  comments_[0] = g;
  cindex_ = 0;
  // If a group is still loaded, the new one stays in slot 0 until NextComment fetches it.
  if (comment_offset_ == kInfinity) NextComment();
}

// ---------------------------------------------------------------------------
// Raw output.

void Printer::WriteIndent() {
  // A negative indent_ counts as zero. Each tab advances the column by one, since the columns here
  // count bytes and not display width.
  output_.append(size_t(std::max(indent_, 0)), '\t');
  int n = std::max(indent_, 0);
  pos_.offset += n;
  pos_.column += n;
  out_.column += n;
}

void Printer::WriteByte(char ch, int n) {
  // After text that spans lines, tabs become blanks so that the rest of the line opens no new
  // cells. The line then ends with '\f', which also ends the column block in the tab writer.
  if (end_alignment_) {
    if (ch == '\t' || ch == '\v') {
      ch = ' ';
    } else if (ch == '\n' || ch == '\f') {
      ch = '\f';
      end_alignment_ = false;
    }
  }
  // Indentation is written late, with the first byte of a line, so indent_ can still change after
  // a line break. A blank line may get tabs this way; Trimmer takes them back.
  if (out_.column == 1) WriteIndent();
  output_.append(size_t(n), ch);
  pos_.offset += n;
  if (ch == '\n' || ch == '\f') {
    pos_.line += n;
    out_.line += n;
    pos_.column = 1;
    out_.column = 1;
    return;
  }
  pos_.column += n;
  out_.column += n;
}

// Keeps two positions: pos_ follows the source and is reset to pos when that is valid, while out_
// follows the text really written. Their difference in lines is what Item later turns into line
// breaks.
void Printer::WriteString(SrcPos pos, std::string_view s, bool is_lit) {
  if (out_.column == 1) WriteIndent();
  // The positions are worked out in locals and stored whole at the end:
  // reading back a position whose halves were just stored one by one would
  // stall. pos is copied field by field, so that it stays in registers.
  SrcPos p = pos_;
  if (pos.valid()) {
    p.offset = pos.offset;
    p.line = pos.line;
    p.column = pos.column;
  }
  SrcPos o = out_;
  // The start of this item in the output is kept for NoteComment and CheckPending, which compare
  // it with the source.
  write_col_ = o.column;
  write_line_ = o.line;
  Mark(p.offset, false, o.line);
  // Text between two escape bytes passes the tab writer and Trimmer unchanged, so tabs inside
  // literals and comments survive. The escape bytes are not counted in any position.
  if (is_lit) output_.push_back(tabwriter::kEscape);
  output_.append(s);
  int nlines = 0;
  size_t li = 0;
  // Tokens and short names hold no line breaks; short text is walked at
  // once, longer text searched by memchr before it is walked.
  if ((is_lit || s.size() > 2) &&
      (s.size() < 64 || std::memchr(s.data(), '\n', s.size()) ||
       std::memchr(s.data(), '\f', s.size()))) {
    for (size_t i = 0; i < s.size(); i++) {
      if (s[i] == '\n' || s[i] == '\f') {
        nlines++;
        li = i;
      }
    }
    if (nlines > 0) end_alignment_ = true;
  }
  p.offset += int(s.size());
  if (nlines > 0) {
    p.line += nlines;
    o.line += nlines;
    // The column restarts after the last break. For "a\nbc" li is 1 and the size 4, so the next
    // column is 3.
    p.column = o.column = int(s.size() - li);
  } else {
    p.column += int(s.size());
    o.column += int(s.size());
  }
  if (is_lit) output_.push_back(tabwriter::kEscape);
  pos_ = p;
  out_ = o;
  last_ = p;
  pos_end_ = true;
  Mark(p.offset, true, o.line);
}

// ---------------------------------------------------------------------------
// White space.

void Printer::WriteWhitespace(size_t n) {
  // Handles the first n buffered entries and removes them; the rest stay for the next flush.
  for (size_t i = 0; i < n; i++) {
    Ws ch = wsbuf_[i];
    switch (ch) {
      case kIgnore:
        break;
      case kIndent:
        indent_++;
        break;
      case kUnindent:
        // Kept at zero or above, so an extra unindent does not swallow a later indent.
        if (--indent_ < 0) indent_ = 0;
        break;
      case kNewline:
      case kFormfeed:
        // A line break followed by a correcting unindent: unindent first,
        // and end the section so a label does not widen earlier columns.
        if (i + 1 < n && wsbuf_[i + 1] == kUnindent) {
          // Swaps the pair, so {newline, unindent} becomes {unindent, formfeed}. The i-- cancels
          // the loop's i++ and the unindent now at i is handled next; at i == 0 the unsigned wrap
          // is undone by that same i++.
          wsbuf_[i] = kUnindent;
          wsbuf_[i + 1] = kFormfeed;
          i--;
          continue;
        }
        WriteByte(char(ch), 1);
        break;
      default:
        WriteByte(char(ch), 1);
        break;
    }
  }
  wsbuf_.erase(wsbuf_.begin(), wsbuf_.begin() + long(n));
}

bool Printer::ContainsLinebreak() const {
  for (Ws ch : wsbuf_)
    if (ch == kNewline || ch == kFormfeed) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Comment output.

void Printer::WriteCommentPrefix(SrcPos pos, SrcPos next, const OutComment* prev,
                                 token::Token tok) {
  // At the very start of the output nothing has to be separated from the comment.
  if (output_.empty()) return;
  RelPos(last_, true, pos, false);
  if (pos.line == last_.line && (!prev || prev->text[1] != '/')) {
    // On the line of the last item: at least one separator.
    bool has_sep = false;
    // Just the first comment looks at the buffered white space. Blanks are dropped because a
    // separator is chosen below, while a vtab counts as the separator so that comments stay in
    // their column.
    if (!prev) {
      size_t j = 0;
      for (size_t i = 0; i < wsbuf_.size(); i++) {
        Ws ch = wsbuf_[i];
        if (ch == kBlank) {
          wsbuf_[i] = kIgnore;
          continue;
        }
        if (ch == kVtab) {
          has_sep = true;
          continue;
        }
        if (ch == kIndent) continue;
        j = i;
        break;
      }
      WriteWhitespace(j);
    }
    // A comment in the middle of a line gets a blank; one that ends its line gets a tab, which
    // lets trailing comments line up.
    if (!has_sep) WriteByte(pos.line == next.line ? ' ' : '\t', 1);
    return;
  }
  // On a line of its own: at least one line break. Its column is compared
  // with the next token's.
  if (stab_ && !probe_) pending_.cols.push_back({pos.column, -1});
  bool dropped_linebreak = false;
  size_t j = 0;
  for (size_t i = 0; i < wsbuf_.size(); i++) {
    Ws ch = wsbuf_[i];
    if (ch == kBlank || ch == kVtab) {
      wsbuf_[i] = kIgnore;
      continue;
    }
    if (ch == kIndent) continue;
    if (ch == kUnindent) {
      // When several unindents follow each other, all but the last are applied before the comment.
      if (i + 1 < wsbuf_.size() && wsbuf_[i + 1] == kUnindent) continue;
      // The last unindent is applied early if the comment starts in the same column as the next
      // token. Before a closing brace it is held back, so the comment keeps the indentation of the
      // block's body.
      if (tok != token::RBRACE && pos.column == next.column) continue;
    }
    if (ch == kNewline || ch == kFormfeed) {
      wsbuf_[i] = kIgnore;
      // Remembered for the first comment alone, because the break would otherwise be lost from the
      // count below.
      dropped_linebreak = prev == nullptr;
    }
    j = i;
    break;
  }
  WriteWhitespace(j);
  int n = 0;
  // Keeps the line distance of the source. A comment two lines below the last item gets two
  // breaks, which is one blank line, up to kMaxNewlines.
  if (pos.valid() && last_.valid()) n = std::max(0, pos.line - last_.line);
  if (indent_ == 0 && dropped_linebreak) n++;
  // Whatever follows a // comment has to start on a new line, even if the positions show no
  // distance.
  if (n == 0 && prev && prev->text[1] == '/') n = 1;
  if (n > 0) WriteByte('\f', std::min(n, kMaxNewlines));
}

namespace {

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c > ' ') return false;
  return true;
}

// Stops at the first byte that is neither white space nor '*', so comment text is never taken for
// layout. Passing the same line twice gives its own leading run.
std::string_view CommonPrefix(std::string_view a, std::string_view b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i] && (a[i] <= ' ' || a[i] == '*')) i++;
  return a.substr(0, i);
}

bool IsSpaceByte(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimRight(std::string_view s) {
  // Trailing white space, including U+0085 and U+00A0 in UTF-8.
  while (!s.empty()) {
    unsigned char c = s.back();
    if (IsSpaceByte(c)) {
      s.remove_suffix(1);
    } else if (s.size() >= 2 && (unsigned char)s[s.size() - 2] == 0xC2 && (c == 0x85 || c == 0xA0)) {
      s.remove_suffix(2);
    } else {
      break;
    }
  }
  return s;
}

// Removes the common white-space (or star-column) prefix of the lines of a
// /*-style comment so that re-indenting keeps its inner layout.
void StripCommonPrefix(std::vector<std::string>& lines) {
  if (lines.size() <= 1) return;
  std::string prefix;
  bool prefix_set = false;
  if (lines.size() > 2) {
    // The first line starts with the comment opener and the last may hold just the closer, so the
    // prefix comes from the lines between. Blank ones are emptied and do not shorten it.
    for (size_t i = 1; i + 1 < lines.size(); i++) {
      if (IsBlank(lines[i])) {
        lines[i].clear();
      } else {
        if (!prefix_set) {
          prefix = lines[i];
          prefix_set = true;
        }
        prefix = std::string(CommonPrefix(prefix, lines[i]));
      }
    }
  }
  // With no inner text, as in a two-line comment, the last line's own leading run is used.
  if (!prefix_set) prefix = std::string(CommonPrefix(lines.back(), lines.back()));

  bool line_of_stars = false;
  if (size_t star = prefix.find('*'); star != std::string::npos) {
    prefix.resize(star);
    // One blank before the star is left in the lines so the stars sit under the one in the opener.
    // A prefix "\t * " is cut to "\t", and "\t * foo" becomes " * foo".
    if (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    line_of_stars = true;
  } else {
    const std::string& first = lines[0];
    // With nothing after the opener, the lines keep up to three blanks, or one tab, of their
    // indentation. A prefix of four blanks shrinks to one, so three remain in each line.
    if (IsBlank(std::string_view(first).substr(2))) {
      size_t i = prefix.size();
      for (int n = 0; n < 3 && i > 0 && prefix[i - 1] == ' '; n++) i--;
      if (i == prefix.size() && i > 0 && prefix[i - 1] == '\t') i--;
      prefix.resize(i);
    } else {
      std::string suffix(first.size(), '\0');
      size_t n = 2;
      while (n < first.size() && (unsigned char)first[n] <= ' ') {
        suffix[n] = first[n];
        n++;
      }
      if (n > 2 && suffix[2] == '\t') {
        suffix = suffix.substr(2, n - 2);
      } else {
        suffix[0] = ' ';
        suffix[1] = ' ';
        suffix.resize(n);
      }
      if (prefix.size() >= suffix.size() &&
          prefix.compare(prefix.size() - suffix.size(), suffix.size(), suffix) == 0)
        prefix.resize(prefix.size() - suffix.size());
    }
  }

  std::string& last = lines.back();
  std::string closing = "*/";
  size_t cl = last.find(closing);
  // A last line with nothing before the closer is rebuilt from the prefix, so the closer lines up
  // after stripping. If it holds text, it takes part in the common prefix like the other lines.
  if (IsBlank(std::string_view(last).substr(0, cl == std::string::npos ? last.size() : cl))) {
    if (line_of_stars) closing = " */";
    last = prefix + closing;
  } else {
    prefix = std::string(CommonPrefix(prefix, last));
  }
  for (size_t i = 1; i < lines.size(); i++)
    if (!lines[i].empty()) lines[i].erase(0, std::min(prefix.size(), lines[i].size()));
}

}  // namespace

void Printer::WriteComment(const OutComment& c) {
  std::string_view text = c.text;
  SrcPos pos = PosFor(c.slash);
  int saved_indent = indent_;
  // A //line directive counts just when it starts in column 1, so it is written without
  // indentation. Both ways out of the method restore indent_.
  if (text.substr(0, 7) == "//line " && (!pos.valid() || pos.column == 1)) indent_ = 0;
  const bool track = stab_ && !probe_;
  if (text[1] == '/') {
    if (Constraint::IsGoBuild(text)) {
      // The offset is taken before the text is written; FixGoBuildLines uses it to find and move
      // the line.
      go_build_.push_back(output_.size());
    } else if (Constraint::IsPlusBuild(text)) {
      plus_build_.push_back(output_.size());
    }
    std::string_view trimmed = TrimRight(text);
    if (track && trimmed.size() != text.size()) stab_->ok = false;
    WriteString(pos, trimmed, true);
    if (track) NoteComment(pos);
    indent_ = saved_indent;
    return;
  }
  std::vector<std::string> lines;
  for (size_t b = 0;;) {
    size_t e = text.find('\n', b);
    lines.emplace_back(text.substr(b, e == std::string_view::npos ? e : e - b));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  if (pos.valid() && pos.column == 1 && indent_ > 0)
    for (size_t i = 1; i < lines.size(); i++) lines[i] = "   " + lines[i];
  StripCommonPrefix(lines);
  const SrcPos start = pos;
  size_t at = 0;  // how much of text the lines written so far reproduce
  bool same = true;
  int col = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) {
      WriteByte('\f', 1);
      // Later lines have no source position of their own here, so they go on from the position
      // reached so far.
      pos = pos_;
    }
    std::string_view line = TrimRight(lines[i]);
    if (track) {
      // Checks that the written lines, joined by single line breaks, equal the source text byte
      // for byte. Trimmed blanks or changed indentation make it false.
      same = same && text.substr(at, line.size()) == line &&
             (i + 1 == lines.size() ? at + line.size() == text.size()
                                    : text.size() > at + line.size() && text[at + line.size()] == '\n');
      at += line.size() + 1;
    }
    if (!line.empty()) WriteString(pos, line, true);
    if (i == 0) col = write_col_;
  }
  if (track) {
    if (!same) stab_->ok = false;
    // Writing the later lines moved write_col_; NoteComment needs the column where the comment
    // began.
    write_col_ = col;
    // The lines were written at estimated positions: mark the comment's
    // true end.
    stab_->Mark(start.offset + int(text.size()), true, out_.line);
    NoteComment(start);
  }
  indent_ = saved_indent;
}

// Notes a written comment for the checks on its group: the column of the
// group's first comment, and its end.
void Printer::NoteComment(SrcPos pos) {
  // IntersperseComments decides on doc formatting by whether a group starts in column 1, so source
  // and output must agree on that.
  if ((write_col_ == 1) != (pos.column == 1)) stab_->ok = false;
  if (!pending_.noted) {
    pending_.noted = true;
    pending_.col1 = pos.column == 1;
  }
  // The -1 set by WriteCommentPrefix marks a source column whose output column was not known yet.
  if (!pending_.cols.empty() && pending_.cols.back().second < 0)
    pending_.cols.back().second = write_col_;
  pending_.end_line = out_.line;
}

// Compares what the checks on the last comment group read in the source
// with what they would read in the output, now that next is written.
void Printer::CheckPending(SrcPos next) {
  if (!pending_.active) return;
  if (next.valid() && next.column > 0) {
    // WriteCommentPrefix applies an unindent depending on whether these two columns are equal. The
    // answer must be the same when read from the output.
    for (auto [src, out] : pending_.cols)
      if ((src == next.column) != (out == write_col_)) stab_->ok = false;
    bool adjacent_out = write_line_ == pending_.end_line + 1 && write_col_ == 1;
    if (pending_.col1 && adjacent_out != pending_.adjacent) stab_->ok = false;
  }
  pending_ = PendingComment{};
}

// Keeps at most one buffered line break, and that one just when a break is needed. Indents and
// unindents stay and take effect. A dropped formfeed is reported so that Item can write its own
// breaks as '\f'. Returns whether a break was written.
bool Printer::WriteCommentSuffix(bool needs_linebreak, bool* dropped_ff) {
  bool wrote_newline = false;
  for (auto& ch : wsbuf_) {
    switch (ch) {
      case kBlank:
      case kVtab:
        ch = kIgnore;
        break;
      case kNewline:
      case kFormfeed:
        if (needs_linebreak) {
          needs_linebreak = false;
          wrote_newline = true;
        } else {
          if (ch == kFormfeed && dropped_ff) *dropped_ff = true;
          ch = kIgnore;
        }
        break;
      default:
        break;
    }
  }
  WriteWhitespace(wsbuf_.size());
  if (needs_linebreak) {
    WriteByte('\n', 1);
    wrote_newline = true;
  }
  return wrote_newline;
}

// Writes every group that belongs before next, then settles the white space between the last
// comment and tok. The result tells Item whether a line break is already out.
bool Printer::IntersperseComments(SrcPos next, token::Token tok, bool* dropped_ff) {
  OutComment last_c{};
  bool have_last = false;
  const bool track = stab_ && !probe_;
  while (CommentBefore(next)) {
    const ast::CommentGroup* g = comment_;
    std::vector<OutComment> list;
    list.reserve(g->List.size());
    for (const ast::Comment* c : g->List) list.push_back({c->Slash, c->Text});
    bool changed = false;
    const ast::Comment* lastc = g->List.back();
    const token::Pos end = lastc->Slash + token::Pos(lastc->Text.size());
    // True when exactly one byte lies between the group and the next item. A group ending at
    // offset 20 is adjacent to an item at offset 21.
    const bool adjacent = PosFor(end + 1).offset == next.offset && next.valid();
    if (track) {
      // Column checks gather over the groups before next; the rest is
      // about the last group.
      pending_.active = true;
      pending_.noted = false;
      pending_.adjacent = adjacent;
      for (size_t i = 1; i < g->List.size(); i++)
        Rel(g->List[i - 1]->Slash, false, g->List[i]->Slash, false);
      RelPos(PosFor(end), true, next, false);
      RelPos(PosFor(lastc->Slash), false, next, false);
    }
    // last_tok_ already names the token about to be written, so this leaves a group before an
    // import keyword as it is. With cgo such a comment can hold C code, which must not be
    // reformatted as prose.
    if (last_tok_ != token::IMPORT && PosFor(g->List[0]->Slash).column == 1 && adjacent) {
      list = FormatDocComment(g, &rewritten_);
      changed = true;
      if (track) {
        bool same = list.size() == g->List.size();
        for (size_t i = 0; same && i < list.size(); i++) same = list[i].text == g->List[i]->Text;
        if (!same) stab_->ok = false;
      }
    }
    for (const OutComment& c : list) {
      WriteCommentPrefix(PosFor(c.slash), next, have_last ? &last_c : nullptr, tok);
      WriteComment(c);
      last_c = c;
      have_last = true;
    }
    if (changed) {
      // Formatting may change the number and length of the lines. Going back to the end of the
      // source comment keeps the distance to the next item right.
      last_c = {lastc->Slash, lastc->Text};
      pos_ = PosFor(lastc->Slash + token::Pos(lastc->Text.size()));
      pos_end_ = true;
      last_ = pos_;
    }
    NextComment();
  }
  if (!have_last) return false;
  bool needs_linebreak = false;
  if (!(mode_ & kNoExtraBlank) && last_c.text[1] == '*' &&
      LineFor(last_c.slash) == next.line && tok != token::COMMA &&
      (tok != token::RPAREN || prev_open_ == token::LPAREN) &&
      (tok != token::RBRACK || prev_open_ == token::LBRACK)) {
    // At level 0 a line break that was already buffered is used in place of the blank.
    if (ContainsLinebreak() && !(mode_ & kNoExtraLinebreak) && level_ == 0) {
      needs_linebreak = true;
    } else {
      WriteByte(' ', 1);
    }
  }
  // Without a break here the next token would become part of a // comment.
  if (last_c.text[1] == '/' || tok == token::EOF_ ||
      (tok == token::RBRACE && !(mode_ & kNoExtraLinebreak)))
    needs_linebreak = true;
  return WriteCommentSuffix(needs_linebreak, dropped_ff);
}

bool Printer::Flush(SrcPos next, token::Token tok, bool* dropped_ff) {
  if (CommentBefore(next)) return IntersperseComments(next, tok, dropped_ff);
  WriteWhitespace(wsbuf_.size());
  return false;
}

void Printer::FlushAll() {
  // Cleared so that comments with line breaks are no longer held back; together with the infinite
  // position this lets all remaining groups out.
  implied_semi_ = false;
  Flush(SrcPos{kInfinity, kInfinity, 0}, token::EOF_, nullptr);
}

// ---------------------------------------------------------------------------
// Items.

void Printer::UpdatePrevOpen() {
  // Runs at the start of each item call, before last_tok_ is replaced. ILLEGAL, which W leaves
  // behind, changes nothing, so white space after an opener does not hide it.
  switch (last_tok_) {
    case token::ILLEGAL:
      break;
    case token::LPAREN:
    case token::LBRACK:
      prev_open_ = last_tok_;
      break;
    default:
      prev_open_ = token::ILLEGAL;
  }
}

void Printer::Toggle(int m) {
  UpdatePrevOpen();
  // Flags are flipped, so the same call a second time restores the mode. Toggle(0) just updates
  // prev_open_.
  mode_ ^= m;
}

// Sets where the next item stands in the source; Item compares it with the position reached to
// place comments and line breaks. An unknown position leaves pos_ as it is.
void Printer::At(token::Pos p) {
  UpdatePrevOpen();
  if (p != token::NoPos) {
    SrcPos s = PosFor(p);
    if (s.valid()) {
      pos_ = s;
      pos_end_ = false;
    }
  }
}

void Printer::W(Ws ws) {
  UpdatePrevOpen();
  if (ws == kIgnore) return;
  if (wsbuf_.size() >= 16) WriteWhitespace(wsbuf_.size());
  wsbuf_.push_back(ws);
  // Cleared now and not when the next item is written, because comments placed before that item
  // may then contain line breaks.
  if (ws == kNewline || ws == kFormfeed) implied_semi_ = false;
  last_tok_ = token::ILLEGAL;
}

namespace {

// Tells whether two tokens written without a gap would be scanned as something else: 1 and . as a
// float, / and * as a comment, < and - as an arrow.
bool MayCombine(token::Token prev, char next) {
  switch (prev) {
    case token::INT: return next == '.';
    case token::ADD: return next == '+';
    case token::SUB: return next == '-';
    case token::QUO: return next == '*';
    case token::LSS: return next == '-' || next == '<';
    case token::AND: return next == '&' || next == '^';
    default: return false;
  }
}

}  // namespace

void Printer::Tok(token::Token t) {
  UpdatePrevOpen();
  std::string_view s = token::String(t);
  if (MayCombine(last_tok_, s[0])) {
    wsbuf_.clear();
    wsbuf_.push_back(kBlank);
  }
  bool semi = false;
  switch (t) {
    // Go inserts a semicolon when a line ends after one of these tokens; names and literals pass
    // true for the same reason.
    case token::BREAK: case token::CONTINUE: case token::FALLTHROUGH:
    case token::RETURN: case token::INC: case token::DEC: case token::RPAREN:
    case token::RBRACK: case token::RBRACE:
      semi = true;
      break;
    default:
      break;
  }
  last_tok_ = t;
  Item(s, false, t, semi);
}

void Printer::Name(const ast::Ident* id) {
  UpdatePrevOpen();
  last_tok_ = token::IDENT;
  Item(id->Name, false, token::IDENT, true);
}

namespace {

// Lower-case base prefixes and exponents; no leading zeros on integer
// imaginary literals.
std::string NormalizeNumber(std::string_view x) {
  std::string s(x);
  if (s.size() < 2) return s;
  std::string_view p = x.substr(0, 2);
  if (p == "0X" || p == "0x") {
    s[1] = 'x';
    // Hex numbers leave the chain here, so an E among their digits is kept: "0X1E" becomes "0x1E".
    if (size_t i = s.rfind('P'); i != std::string::npos) s[i] = 'p';
  } else if (p == "0O") {
    s[1] = 'o';
  } else if (p == "0B") {
    s[1] = 'b';
  } else if (p == "0o" || p == "0b") {
  } else if (size_t i = s.rfind('E'); i != std::string::npos) {
    s[i] = 'e';
  } else if (s.back() == 'i' && s.find_first_of(".e") == std::string::npos) {
    // The search stops at the final i at the latest. "0123i" becomes "123i", and "00i" is cut to
    // "i" and then made "0i".
    size_t k = s.find_first_not_of("0_");
    s = s.substr(k);
    if (s == "i") s = "0i";
  }
  return s;
}

}  // namespace

void Printer::Lit(const ast::BasicLit* lit) {
  UpdatePrevOpen();
  last_tok_ = lit->Kind;
  if ((cfg_.mode & kNormalizeNumbers) &&
      (lit->Kind == token::INT || lit->Kind == token::FLOAT || lit->Kind == token::IMAG)) {
    std::string v = NormalizeNumber(lit->Value);
    Item(v, true, lit->Kind, true);
    return;
  }
  Item(lit->Value, true, lit->Kind, true);
}

void Printer::Str(std::string_view s) {
  UpdatePrevOpen();
  last_tok_ = token::STRING;
  Item(s, true, token::STRING, true);
}

void Printer::Item(std::string_view data, bool is_lit, token::Token tok, bool implied_semi) {
  // Taken before Flush, because writing comments moves pos_.
  SrcPos next = pos_;
  bool dropped_ff = false;
  bool wrote_newline = Flush(next, tok, &dropped_ff);
  // Line breaks from the source are copied just when they cannot end the statement.
  if (!implied_semi_) {
    int n = std::min(next.line - pos_.line, kMaxNewlines);
    // The comment suffix has already written one break, so the total stays within kMaxNewlines.
    if (wrote_newline && n == kMaxNewlines) n = kMaxNewlines - 1;
    if (n > 0) {
      WriteByte(dropped_ff ? '\f' : '\n', n);
      implied_semi = false;
    }
  }
  // A one-time request: the output line of the first item after it was set is stored, then the
  // pointer is cleared.
  if (line_ptr_) {
    *line_ptr_ = out_.line;
    line_ptr_ = nullptr;
  }
  WriteString(next, data, is_lit);
  // Must follow WriteString, which sets the output column and line being compared.
  if (pending_.active) CheckPending(next);
  implied_semi_ = implied_semi;
}

// ---------------------------------------------------------------------------
// Final pass.

namespace {

// Strips Escape bytes and trailing blanks, turns '\f' into '\n' and '\v'
// into '\t'; text between Escapes passes unchanged. Every byte is written
// at once; a run of blanks is taken back when a line break follows it, or
// when the text ends (Close).
class Trimmer {
 public:
  // The run of blanks starts at the current end, so blanks on an otherwise empty first line are
  // dropped too. The state lasts between calls, and a run may be split over two Writes.
  explicit Trimmer(std::string* out) : out_(out), blanks_(out->size()) {}
  void Write(std::string_view data) {
    std::string& out = *out_;
    size_t w = out.size();
    // No input byte yields more than one output byte, so this size is enough; the resize at the
    // end cuts it to what was used.
    out.resize(w + data.size());  // no byte is written twice
    char* o = out.data();
    const char* d = data.data();
    const size_t size = data.size();
    for (size_t n = 0; n < size;) {
      const char c = d[n];
      switch (kClass[static_cast<unsigned char>(c)]) {
        case kText:
          blanks_ = kNone;
          do o[w++] = d[n++];
          while (n < size && kClass[static_cast<unsigned char>(d[n])] == kText);
          break;
        case kBlank:
          if (blanks_ == kNone) blanks_ = w;
          o[w++] = c == '\v' ? '\t' : c;
          n++;
          break;
        case kBreak:
          // Moves the write position back over the blanks, so "a \t\nb" gives "a\nb".
          if (blanks_ != kNone) w = blanks_;
          o[w++] = '\n';
          blanks_ = w;
          n++;
          break;
        case kEsc: {
          n++;
          const void* e = std::memchr(d + n, tabwriter::kEscape, size - n);
          size_t end = e ? size_t(static_cast<const char*>(e) - d) : size;
          std::memcpy(o + w, d + n, end - n);
          w += end - n;
          n = e ? end + 1 : size;
          blanks_ = w;  // blanks after escaped text are trailing ones too
          break;
        }
      }
    }
    out.resize(w);
  }
  // Drops the blanks the text ends with.
  void Close() {
    // To be called once, after the last Write, since blanks at the end of one piece may still be
    // followed by text in the next.
    if (blanks_ != kNone) out_->resize(blanks_);
  }

 private:
  enum : unsigned char { kText, kBlank, kBreak, kEsc };
  static constexpr size_t kNone = size_t(-1);
  static constexpr auto kClass = [] {
    std::array<unsigned char, 256> t{};
    t[' '] = t['\t'] = t['\v'] = kBlank;
    t['\n'] = t['\f'] = kBreak;
    t[static_cast<unsigned char>(tabwriter::kEscape)] = kEsc;
    return t;
  }();

  std::string* out_;
  size_t blanks_;  // where the current run of blanks starts in out_, or kNone
};

}  // namespace

std::string Printer::Finish() {
  // Has to come first: the recorded offsets refer to output_ before trimming and alignment.
  FixGoBuildLines();
  std::string out;
  out.reserve(output_.size() + output_.size() / 8);
  // Raw output skips the alignment. NodeSize uses this mode to measure a node.
  if (cfg_.mode & kRawFormat) {
    Trimmer trim(&out);
    trim.Write(output_);
    trim.Close();
    return out;
  }
  // The tab writer sees the untrimmed text (trailing tabs carry layout);
  // its output is trimmed. The text goes through in pieces, so that what
  // it aligns stays small: the writer emits only whole blocks of lines,
  // so an escaped piece of text is never cut.
  constexpr size_t kPiece = 16 << 10;
  std::string aligned;
  aligned.reserve(2 * kPiece);
  int minwidth = cfg_.tabwidth;
  char padchar = (cfg_.mode & kUseSpaces) ? ' ' : '\t';
  unsigned flags = tabwriter::kDiscardEmptyColumns;
  if (cfg_.mode & kTabIndent) {
    minwidth = 0;
    flags |= tabwriter::kTabIndent;
  }
  tabwriter::Writer tw(&aligned, minwidth, cfg_.tabwidth, 1, padchar, flags);
  Trimmer trim(&out);
  std::string_view text = output_;
  for (size_t i = 0; i < text.size(); i += kPiece) {
    tw.Write(text.substr(i, kPiece));
    if (aligned.size() >= kPiece) {
      trim.Write(aligned);
      aligned.clear();
    }
  }
  // Makes the tab writer hand over the block it still holds; without it the end of the text would
  // be missing from aligned.
  tw.Flush();
  trim.Write(aligned);
  trim.Close();
  return out;
}

}  // namespace printer
