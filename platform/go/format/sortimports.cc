/*
 * Reorders import specs by moving tree nodes between fixed source positions, without touching any
 * text. SortImports cuts each parenthesized block into runs and passes them to SortRun, which
 * records the start and end of each spec as a slot, ties comments to specs, sorts, drops
 * duplicates and then gives the i-th survivor the i-th slot. Tree and line table change together,
 * so a caller must go on with both. ImportPath and ImportGroup supply the sort keys.
 */
#include "platform/go/format/sortimports.h"

#include <algorithm>
#include <map>
#include <vector>

namespace format {

std::string ImportPath(const ast::ImportSpec* s) {
  std::string_view v = s->Path ? s->Path->Value : std::string_view();
  if (v.size() < 2) return "";
  if (v.front() == '`' && v.back() == '`') return std::string(v.substr(1, v.size() - 2));
  if (v.front() != '"' || v.back() != '"') return "";
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); i++) {
    if (v[i] == '\\') return std::string(v.substr(1, v.size() - 2));  // rare; kept raw
    out.push_back(v[i]);
  }
  return out;
}

int ImportGroup(std::string_view path) {
  // Tested first, since a path such as "appengine/log" has no dot and would otherwise land in
  // group 0.
  if (path.substr(0, 9) == "appengine") return 2;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  return first.find('.') == std::string_view::npos ? 0 : 1;
}

namespace {

std::string_view NameOf(const ast::ImportSpec* s) { return s->Name ? s->Name->Name : ""; }

std::string CommentOf(const ast::ImportSpec* s) { return s->Comment ? s->Comment->Text() : ""; }

struct Span {
  token::Pos start, end;
};

// With left set, the comment goes just before its spec's new slot; otherwise it goes at the slot's
// end.
struct Attached {
  bool left;
  ast::CommentGroup* cg;
};

ast::ImportSpec* Imp(ast::Spec* s) { return s->Cast<ast::ImportSpec>(); }

// Sorts one run of specs in place; returns the new count. *moved is set
// when a spec changed places.
size_t SortRun(ast::File* f, printer::Lines* lines, ast::Spec** specs, size_t n, bool by_group,
               bool* moved) {
  if (n <= 1) return n;
  std::vector<Span> pos(n);
  for (size_t i = 0; i < n; i++) pos[i] = {specs[i]->Pos(), specs[i]->End()};
  token::Pos beg = lines->LineStart(lines->Line(pos[0].start));
  int end_line = lines->Line(pos[n - 1].end);
  // The range reaches to the start of the following line, so that trailing comments fall inside
  // it; the file's last line has no following line to look up.
  token::Pos end = end_line == lines->LineCount() ? pos[n - 1].end : lines->LineStart(end_line + 1);

  // The comments inside the run, each attached to a spec.
  size_t first = f->Comments.size(), last_plus = 0;
  for (size_t i = 0; i < f->Comments.size(); i++) {
    ast::CommentGroup* g = f->Comments[i];
    // Stopping here relies on the list being in source order, which the sort at the end of this
    // function restores for later runs.
    if (g->End() >= end) break;
    if (beg <= g->Pos()) {
      first = std::min(first, i);
      last_plus = std::max(last_plus, i + 1);
    }
  }
  std::map<const ast::ImportSpec*, std::vector<Attached>> attached;
  size_t si = 0;
  for (size_t i = first; i < last_plus; i++) {
    ast::CommentGroup* g = f->Comments[i];
    while (si + 1 < n && pos[si + 1].start <= g->Pos()) si++;
    bool left = false;
    if (si == 0 && pos[si].start > g->Pos()) {
      left = true;
    } else if (si + 1 < n && lines->Line(pos[si].start) + 1 == lines->Line(g->Pos())) {
      si++;
      left = true;
    }
    attached[Imp(specs[si])].push_back({left, g});
  }

  struct Key {
    int group;
    std::string path;
    std::string_view name;
    std::string comment;
  };
  std::vector<std::pair<Key, ast::Spec*>> keyed;
  keyed.reserve(n);
  for (size_t i = 0; i < n; i++) {
    auto* s = Imp(specs[i]);
    std::string path = ImportPath(s);
    int group = by_group ? ImportGroup(path) : 0;
    keyed.push_back({Key{group, std::move(path), NameOf(s), CommentOf(s)}, specs[i]});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.group != b.first.group) return a.first.group < b.first.group;
    if (a.first.path != b.first.path) return a.first.path < b.first.path;
    if (a.first.name != b.first.name) return a.first.name < b.first.name;
    return a.first.comment < b.first.comment;
  });
  for (size_t i = 0; i < n; i++)
    if (keyed[i].second != specs[i]) *moved = true;
  size_t out = 0;
  for (size_t i = 0; i < n; i++) {
    auto* s = Imp(keyed[i].second);
    // Duplicates are neighbours after the sort, and an empty comment sorts first, so of "a" and
    // "a" // x the bare one is dropped. Two specs that both carry comments both stay.
    bool dup = i + 1 < n && keyed[i].first.path == keyed[i + 1].first.path &&
               keyed[i].first.name == keyed[i + 1].first.name && !s->Comment;
    if (dup) {
      // The spec still has its old position here, because slots are handed out in the next loop.
      lines->MergeLine(lines->Line(s->Pos()));
      continue;
    }
    specs[out++] = keyed[i].second;
  }
  for (size_t i = 0; i < out; i++) {
    auto* s = Imp(specs[i]);
    if (s->Name) s->Name->NamePos = pos[i].start;
    s->Path->ValuePos = pos[i].start;
    s->EndPos = pos[i].end;
    auto it = attached.find(s);
    if (it == attached.end()) continue;
    for (const Attached& a : it->second)
      for (ast::Comment* c : a.cg->List) c->Slash = a.left ? pos[i].start - 1 : pos[i].end;
  }
  // Keep the file's comments in source order.
  if (last_plus > first)
    std::stable_sort(f->Comments.begin() + first, f->Comments.begin() + last_plus,
                     [](const ast::CommentGroup* a, const ast::CommentGroup* b) {
                       return a->Pos() < b->Pos();
                     });
  return out;
}

}  // namespace

bool SortImports(ast::File* f, printer::Lines* lines, bool by_group) {
  bool changed = false;
  for (ast::Decl* decl : f->Decls) {
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT) break;
    if (d->Lparen == token::NoPos || d->Specs.empty()) continue;
    ast::Spec** specs = d->Specs.data;
    size_t n = d->Specs.size();
    // Runs of consecutive lines; a blank line starts a new run. Sorted runs
    // are compacted towards the front.
    std::vector<ast::Spec*> result;
    result.reserve(n);
    size_t i = 0;
    std::vector<ast::Spec*> orig(specs, specs + n);
    for (size_t j = 0; j <= n; j++) {
      bool cut = j == n || (j > i && lines->Line(orig[j]->Pos()) > 1 + lines->Line(orig[j - 1]->End()));
      if (!cut) continue;
      std::vector<ast::Spec*> run(orig.begin() + long(i), orig.begin() + long(j));
      size_t m = SortRun(f, lines, run.data(), run.size(), by_group, &changed);
      if (m != run.size()) changed = true;
      // Entries of run from m on are stale after duplicates were dropped, so they are not copied.
      result.insert(result.end(), run.begin(), run.begin() + long(m));
      i = j;
    }
    std::copy(result.begin(), result.end(), specs);
    d->Specs.len = uint32_t(result.size());
    // Dropped duplicates may leave a blank line before the ")".
    if (!result.empty()) {
      int last_line = lines->Line(result.back()->Pos());
      int rparen = lines->Line(d->Rparen);
      while (rparen > last_line + 1) {
        rparen--;
        lines->MergeLine(rparen);
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace format
