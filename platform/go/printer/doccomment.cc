// Doc comment reformatting: a top-level doc comment is parsed into
// paragraphs, headings, code blocks, lists and link definitions, and
// written back in canonical form (code indented by a tab and set off by
// blank lines, lists as "  - item", `` and '' as typographic quotes).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/go/printer/internal.h"

namespace printer {

namespace {

using Strs = std::vector<std::string>;

// An empty line counts as not indented, so callers test for blank lines separately.
bool Indented(const std::string& l) { return !l.empty() && (l[0] == ' ' || l[0] == '\t'); }

std::string TrimSpace(std::string_view s) {
  auto sp = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  size_t b = 0, e = s.size();
  while (b < e && sp(s[b])) b++;
  while (e > b && sp(s[e - 1])) e--;
  return std::string(s.substr(b, e - b));
}

// Only spaces and tabs count here, and the exact characters are returned, so a tab and a run of
// spaces share no common prefix in Unindent.
std::string LeadingSpace(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
  return s.substr(0, i);
}

// Drops leading and trailing blank lines and the indentation common to all
// lines; lines of only white space become empty.
Strs Unindent(Strs lines) {
  size_t b = 0, e = lines.size();
  while (b < e && lines[b].empty()) b++;
  while (e > b && lines[e - 1].empty()) e--;
  if (b == e) return {};
  // The prefix starts as the first line's indentation and shrinks to what each later non-empty
  // line shares with it. Lines indented by "\t\t", "\t" and "\t " leave "\t", so the third keeps
  // one space.
  std::string prefix = LeadingSpace(lines[b]);
  for (size_t i = b + 1; i < e; i++) {
    if (lines[i].empty()) continue;
    std::string ls = LeadingSpace(lines[i]);
    size_t k = 0;
    while (k < prefix.size() && k < ls.size() && prefix[k] == ls[k]) k++;
    prefix.resize(k);
  }
  Strs out;
  for (size_t i = b; i < e; i++) {
    // Empty lines had no say in the prefix and may be shorter than it, so they fail the comparison
    // and are kept as they are.
    std::string l = lines[i].compare(0, prefix.size(), prefix) == 0 ? lines[i].substr(prefix.size())
                                                                     : lines[i];
    if (TrimSpace(l).empty()) l.clear();
    out.push_back(std::move(l));
  }
  while (!out.empty() && out.front().empty()) out.erase(out.begin());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// A list marker ("-", "*", "+", "•" or a number with "." or ")") followed
// by white space and text.
bool ListMarker(const std::string& line, std::string* num, std::string* rest) {
  std::string l = TrimSpace(line);
  if (l.empty()) return false;
  std::string n, r;
  if (l[0] == '*' || l[0] == '+' || l[0] == '-') {
    r = l.substr(1);
  } else if (l.compare(0, 3, "\xE2\x80\xA2") == 0) {
    r = l.substr(3);
  } else if (l[0] >= '0' && l[0] <= '9') {
    size_t k = 1;
    while (k < l.size() && l[k] >= '0' && l[k] <= '9') k++;
    if (k >= l.size() || (l[k] != '.' && l[k] != ')')) return false;
    n = l.substr(0, k);
    r = l.substr(k + 1);
  } else {
    return false;
  }
  // The marker must be followed by a space or tab and then text: "-5" and a lone "-" are not
  // items. For "12) foo", num is "12" and rest is " foo", still with its leading space. A bullet
  // leaves num empty, which is how callers tell the two kinds of list apart.
  if (!Indented(r) || TrimSpace(r).empty()) return false;
  if (num) *num = n;
  if (rest) *rest = r;
  return true;
}
bool IsList(const std::string& l) { return ListMarker(l, nullptr, nullptr); }

// The marker needs a blank and text after it, so "#Foo" and "# " stay ordinary text.
bool IsHeading(const std::string& l) {
  return l.size() >= 2 && l[0] == '#' && (l[1] == ' ' || l[1] == '\t') && TrimSpace(l) != "#";
}

// Recognizes a heading written without "#", by its surroundings and its wording. The line at index
// off must stand alone between blank lines, not be the first, and have a further line after the
// blank one that is not indented. It must also start with a capital, end in a letter or digit and
// avoid most punctuation.
bool IsOldHeading(const std::string& line, const Strs& all, size_t off) {
  if (off == 0 || !all[off - 1].empty() || off + 2 >= all.size() || !all[off + 1].empty() ||
      !LeadingSpace(all[off + 2]).empty())
    return false;
  std::string l = TrimSpace(line);
  if (l.empty() || !(l[0] >= 'A' && l[0] <= 'Z')) return false;  // ASCII capitals only
  unsigned char last = l.back();
  if (!((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9')))
    return false;
  if (l.find_first_of(";:!?+*/=[]{}_^&~%#@<\">\\") != std::string::npos ||
      l.find("\xC2\xB0") != std::string::npos || l.find("\xC2\xA7") != std::string::npos)
    return false;
  // An apostrophe is accepted only as a possessive: "Go's tools" passes, "Don't panic" does not.
  for (size_t p = l.find('\''); p != std::string::npos; p = l.find('\'', p + 1)) {
    std::string b = l.substr(p + 1);
    if (b != "s" && b.compare(0, 2, "s ") != 0) return false;
  }
  // A period is accepted only inside a word or number: "Version 1.2" passes, while "First. Second"
  // reads as sentences and fails.
  for (size_t p = l.find('.'); p != std::string::npos; p = l.find('.', p + 1)) {
    if (p + 1 >= l.size() || l[p + 1] == ' ') return false;
  }
  return true;
}

// The match is exact and case-sensitive, so an upper-case scheme does not make a link definition.
bool IsScheme(std::string_view s) {
  static const char* kSchemes[] = {"file", "ftp", "gopher", "http", "https", "mailto", "nntp"};
  for (const char* k : kSchemes)
    if (s == k) return true;
  return false;
}

// Accepts "[text]: url" starting in the first column, where the url has a known scheme before
// "://". The outputs are written only on success.
bool ParseLinkDef(const std::string& line, std::string* text, std::string* url) {
  if (line.empty() || line[0] != '[') return false;
  size_t i = line.find("]:");
  if (i == std::string::npos || i + 3 >= line.size() || (line[i + 2] != ' ' && line[i + 2] != '\t'))
    return false;
  std::string u = TrimSpace(std::string_view(line).substr(i + 3));
  size_t j = u.find("://");
  if (j == std::string::npos || !IsScheme(std::string_view(u).substr(0, j))) return false;
  *text = line.substr(1, i - 1);
  *url = u;
  return true;
}

// `` and '' become typographic quotes (runs of three or more backquotes
// stay).
std::string Quotes(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "``") == 0) {
      // A run of three or more backquotes is copied whole, and i jumps past it. Otherwise its
      // first two characters would be turned into a quote and the rest left behind.
      if (i + 2 < s.size() && s[i + 2] == '`') {
        size_t j = i + 3;
        while (j < s.size() && s[j] == '`') j++;
        out.append(s, i, j - i);
        i = j;
        continue;
      }
      out += "\xE2\x80\x9C";
      i += 2;
    } else if (s.compare(i, 2, "''") == 0) {
      out += "\xE2\x80\x9D";
      i += 2;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// One parsed unit of the comment. Lists use items and leave text empty; the other kinds use text
// alone. Code text ends each line with a newline, while paragraph and heading text has none at the
// end.
struct Block {
  enum Kind { kPara, kHeading, kCode, kList } kind;
  std::string text;                 // paragraph, heading, code
  struct Item {
    std::string num;
    Strs paras;
  };
  std::vector<Item> items;          // list
  bool force_blank_before = false;
  bool force_blank_between = false;
  // A list is loose, with a blank line between its items, if its source had a blank line inside it
  // or if an item does not hold exactly one paragraph.
  bool BlankBetween() const {
    if (force_blank_between) return true;
    for (const auto& it : items)
      if (it.paras.size() != 1) return true;
    return false;
  }
};

struct LinkDef {
  std::string text, url;
};

std::string Join(const Strs& l, size_t b, size_t e) {
  std::string s;
  for (size_t i = b; i < e; i++) {
    if (i > b) s += '\n';
    s += l[i];
  }
  return s;
}

// A paragraph, or nothing when its lines are all link definitions.
bool Paragraph(const Strs& lines, size_t b, size_t e, std::vector<LinkDef>* defs, std::string* text) {
  // Definitions are gathered locally and handed to defs only once every line has parsed. One
  // ordinary line among them makes the whole run a paragraph, and none of its definitions is then
  // recorded.
  std::vector<LinkDef> found;
  for (size_t i = b; i < e; i++) {
    LinkDef d;
    if (!ParseLinkDef(lines[i], &d.text, &d.url)) {
      *text = Join(lines, b, e);
      return true;
    }
    found.push_back(std::move(d));
  }
  defs->insert(defs->end(), found.begin(), found.end());
  return false;
}

// Parses the text into blocks, then prints them with the link definitions at the end. Each turn of
// the parsing loop takes the lines from start to end as one block. Indented runs become lists or
// code, and unindented runs become headings, paragraphs or link definitions.
std::string Reformat(const std::string& input) {
  Strs raw;
  for (size_t b = 0;;) {
    size_t e = input.find('\n', b);
    raw.push_back(input.substr(b, e == std::string::npos ? e : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  Strs lines = Unindent(raw);
  std::vector<Block> blocks;
  std::vector<LinkDef> defs;
  // Lines before index force_indent are treated as indented even if they are not, which lets an
  // unindented line join the indented block after it. prev_end is where the previous block
  // stopped, so prev_end < start means that blank lines lay between the two.
  size_t i = 0, force_indent = 0, prev_end = 0;
  // A line can start at most two turns: one that only sets force_indent and retries, and one that
  // consumes it. The bound therefore covers any input.
  size_t guard = 2 * lines.size() + 2;
  while (guard-- > 0) {
    while (i < lines.size() && lines[i].empty()) i++;
    if (i >= lines.size()) break;
    size_t start = i, end = i;
    if (i < force_indent || Indented(lines[i])) {
      // When a list's first line is unindented and was forced into this branch, further unindented
      // items may follow it. The first blank line ends that allowance.
      bool unindented_list_ok = IsList(lines[i]) && i < force_indent;
      i++;
      while (i < lines.size() && (lines[i].empty() || i < force_indent || Indented(lines[i]) ||
                                  (unindented_list_ok && IsList(lines[i])))) {
        if (lines[i].empty()) unindented_list_ok = false;
        i++;
      }
      end = i;
      while (end > start && lines[end - 1].empty()) end--;
      // An unindented "}" directly after the block is taken in, so that the closing brace of a
      // code sample stays with its code.
      if (end < lines.size() && !lines[end].empty() && lines[end][0] == '}') end++;
      Block blk;
      if (IsList(lines[start])) {
        blk.kind = Block::kList;
        blk.force_blank_before = prev_end < start;
        std::string num0;
        ListMarker(lines[start], &num0, nullptr);
        Strs text;
        bool have_item = false;
        auto flush = [&] {
          if (have_item && !text.empty()) {
            std::string t;
            if (Paragraph(text, 0, text.size(), &defs, &t)) blk.items.back().paras.push_back(t);
          }
          text.clear();
        };
        for (size_t k = start; k < end; k++) {
          std::string line = lines[k];
          std::string n, after;
          // A marker starts a new item only if it is of the same kind as the list's first one. In
          // a numbered list, a "- x" line is therefore continuation text of the current item.
          // Numbers are kept as written, not recounted.
          if (ListMarker(line, &n, &after) && n.empty() == num0.empty()) {
            flush();
            blk.items.push_back({n, {}});
            have_item = true;
            line = after;
          }
          line = TrimSpace(line);
          // A blank line ends the current paragraph but not the item, so text after it becomes
          // another paragraph of the same item. It also makes the whole list loose.
          if (line.empty()) {
            blk.force_blank_between = true;
            flush();
            continue;
          }
          text.push_back(line);
        }
        flush();
      } else {
        blk.kind = Block::kCode;
        // Unindenting again removes the indentation shared by this block alone, so the printer can
        // put exactly one tab in its place.
        Strs body = Unindent(Strs(lines.begin() + long(start), lines.begin() + long(end)));
        for (const auto& l : body) blk.text += l + "\n";
      }
      blocks.push_back(std::move(blk));
    } else {
      i++;
      while (i < lines.size() && !lines[i].empty() && !Indented(lines[i])) i++;
      end = i;
      // The run stopped at an indented line that is no list item. Trailing list items, or a last
      // line ending in "{" or a backslash, belong with that line, so they are given back and
      // marked by force_indent.
      if (i < lines.size() && !lines[i].empty() && !IsList(lines[i])) {
        const std::string& last = lines[i - 1];
        if (IsList(last)) {
          force_indent = end;
          end--;
          while (end > start && IsList(lines[end - 1])) end--;
        } else if (!last.empty() && (last.back() == '{' || last.back() == '\\')) {
          force_indent = end;
          end--;
        }
        if (start == end && force_indent > start) {
          i = start;
          continue;
        }
      }
      Block blk;
      if (end - start == 1 && IsHeading(lines[start])) {
        blk.kind = Block::kHeading;
        blk.text = TrimSpace(std::string_view(lines[start]).substr(1));
        blocks.push_back(std::move(blk));
      } else if (end - start == 1 && IsOldHeading(lines[start], lines, start)) {
        blk.kind = Block::kHeading;
        blk.text = TrimSpace(lines[start]);
        blocks.push_back(std::move(blk));
      } else if (std::string t; Paragraph(lines, start, end, &defs, &t)) {
        blk.kind = Block::kPara;
        blk.text = t;
        blocks.push_back(std::move(blk));
      }
    }
    prev_end = end;
    i = end;
  }

  std::string out;
  // Continuation lines get the indent after each newline; the caller has already written what
  // precedes the first line. Code blocks bypass this function, so their quotes are left untouched.
  auto indent_text = [&](const std::string& s, const char* indent) {
    for (char c : Quotes(s)) {
      out.push_back(c);
      if (c == '\n') out += indent;
    }
  };
  for (size_t k = 0; k < blocks.size(); k++) {
    const Block& b = blocks[k];
    // A tight list that directly followed its preceding text stays attached to it. Every other
    // block is set off by a blank line.
    bool blank_before = b.kind != Block::kList || b.force_blank_before || b.BlankBetween();
    if (k > 0 && blank_before) out += '\n';
    switch (b.kind) {
      case Block::kPara:
        indent_text(b.text, "");
        out += '\n';
        break;
      case Block::kHeading:
        out += "# ";
        indent_text(b.text, "");
        out += '\n';
        break;
      case Block::kCode:
        for (size_t p = 0; p < b.text.size();) {
          size_t e = b.text.find('\n', p);
          // Blank code lines get no tab, which avoids trailing white space.
          if (e > p) out += '\t' + b.text.substr(p, e - p);
          out += '\n';
          p = e + 1;
        }
        break;
      case Block::kList: {
        bool loose = b.BlankBetween();
        for (size_t n = 0; n < b.items.size(); n++) {
          const auto& it = b.items[n];
          if (n > 0 && loose) out += '\n';
          out += ' ';
          // With the space already written, bullets give "  - " and numbers give " 1. ". Later
          // lines and paragraphs of an item are indented by four spaces.
          out += it.num.empty() ? " - " : it.num + ". ";
          for (size_t q = 0; q < it.paras.size(); q++) {
            if (q > 0) out += "\n    ";
            indent_text(it.paras[q], "    ");
            out += '\n';
          }
        }
        break;
      }
    }
  }
  // Link definitions last: those referred to, then the others.
  std::string all_text;
  for (const Block& b : blocks) {
    all_text += b.text;
    for (const auto& it : b.items)
      for (const auto& p : it.paras) all_text += p;
  }
  for (int pass = 0; pass < 2; pass++) {
    bool first = true;
    for (const LinkDef& d : defs) {
      // A definition counts as used if its bracketed text occurs in any block, code included. Each
      // non-empty group is preceded by its own blank line and keeps source order.
      bool used = all_text.find("[" + d.text + "]") != std::string::npos;
      if (used != (pass == 0)) continue;
      if (first) {
        out += '\n';
        first = false;
      }
      out += "[" + d.text + "]: " + d.url + "\n";
    }
  }
  return out;
}

// Takes the comment text after "//". Besides the three fixed words, it accepts lower-case letters
// or digits, a colon, and one more such character directly after it. "go:generate x" matches, but
// "note: x" does not, nor does text with a leading space.
bool IsDirective(std::string_view c) {
  if (c.substr(0, 5) == "line " || c.substr(0, 7) == "extern " || c.substr(0, 7) == "export ")
    return true;
  size_t colon = c.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= c.size()) return false;
  for (size_t i = 0; i <= colon + 1; i++) {
    if (i == colon) continue;
    char b = c[i];
    if (!((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))) return false;
  }
  return true;
}

// Tells whether every line after the first starts with "*" once blanks are skipped, as in a boxed
// comment. A blank line in between makes it false.
bool AllStars(std::string_view text) {
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n') continue;
    size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) j++;
    if (j < text.size() && text[j] != '*') return false;
  }
  return true;
}

// Reformat(text), remembered by the thread: generated code repeats its
// doc comments many times over. Reformat reads nothing but its text. Long
// texts, which hardly repeat, are not kept.
std::string Reformatted(const std::string& text) {
  constexpr size_t kMaxKept = 1024, kMaxKeptSize = 1024;
  if (text.size() > kMaxKeptSize) return Reformat(text);
  thread_local std::unordered_map<std::string, std::string> kept;
  auto it = kept.find(text);
  if (it != kept.end()) return it->second;
  // Dropping everything at once keeps the table bounded without tracking use. Callers hold copies,
  // so clearing cannot affect results returned earlier.
  if (kept.size() >= kMaxKept) kept.clear();
  return kept.emplace(text, Reformat(text)).first->second;
}

}  // namespace

// Returns the group's own comments unchanged when there is nothing to reformat. Otherwise the new
// texts are put in *store and the results are views into it, so the store must outlive them. All
// rewritten comments carry the position of the group's first one.
std::vector<OutComment> FormatDocComment(const ast::CommentGroup* g,
                                         std::deque<std::string>* store) {
  std::vector<OutComment> orig;
  for (const ast::Comment* c : g->List) orig.push_back({c->Slash, c->Text});
  if (orig.empty()) return orig;
  token::Pos slash = orig[0].slash;
  std::string text;
  std::vector<std::string_view> directives;
  bool block = false;
  if (orig.size() == 1 && orig[0].text.substr(0, 2) == "/*") {
    std::string_view t = orig[0].text;
    // One-line and star-boxed comments keep their layout. The size test also keeps the subtraction
    // of the two delimiters below from wrapping around.
    if (t.find('\n') == std::string_view::npos || AllStars(t) || t.size() < 4) return orig;
    text = std::string(t.substr(2, t.size() - 4));
    block = true;
  } else if (orig[0].text.substr(0, 2) == "//") {
    for (const OutComment& c : orig) {
      if (c.text.substr(0, 2) != "//") return orig;
      std::string_view body = c.text.substr(2);
      // Directives are held back from the text, so reformatting cannot join them to a paragraph.
      // They are written after it, behind an empty "//" line.
      if (IsDirective(body)) {
        directives.push_back(c.text);
        continue;
      }
      // Only one space is removed. Any further indentation must survive, because Reformat uses it
      // to recognize code and lists.
      if (!body.empty() && body[0] == ' ') body.remove_prefix(1);
      text.append(body);
      text += '\n';
    }
  } else {
    return orig;
  }
  // This happens when the group consists of directives alone.
  if (text.empty()) return orig;
  std::string out = Reformatted(text);
  if (out.empty()) return orig;
  std::vector<OutComment> result;
  if (block) {
    store->push_back("/*\n" + out + "*/");
    result.push_back({slash, store->back()});
    return result;
  }
  // The reformatted text ends in a newline, so counting newlines gives the number of lines stored
  // below.
  size_t count = 0;
  for (char c : out) count += c == '\n';
  for (size_t b = 0; b < out.size();) {
    size_t e = out.find('\n', b);
    if (e == std::string::npos) e = out.size();
    std::string line = out.substr(b, e - b);
    b = e + 1;
    if (line.empty()) {
      line = "//";
    } else if (line[0] == '\t') {
      // Code lines follow "//" directly with their tab, without the usual space.
      line = "//" + line;
    } else {
      line = "// " + line;
    }
    store->push_back(std::move(line));
  }
  if (!directives.empty()) {
    store->push_back("//");
    for (auto d : directives) store->push_back(std::string(d));
  }
  // A deque keeps its strings in place, so views into it stay valid.
  size_t n = count + (directives.empty() ? 0 : directives.size() + 1);
  // The store may already hold texts of earlier groups, so only the last n entries, those just
  // added, are returned.
  for (size_t k = store->size() - n; k < store->size(); k++) result.push_back({slash, (*store)[k]});
  return result;
}

}  // namespace printer
