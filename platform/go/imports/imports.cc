#include "platform/go/imports/imports.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/go/format/format.h"
#include "platform/go/format/sortimports.h"
#include "platform/go/parser/parser.h"

#ifndef TF_GOROOT_DEFAULT
#define TF_GOROOT_DEFAULT ""
#endif

namespace imports {

std::string ImportName(const ast::ImportSpec* s) {
  if (s->Name) return std::string(s->Name->Name);
  return NameFromPath(format::ImportPath(s));
}

namespace {

// Drops the comment groups of a removed spec from the file's list.
void DropComments(ast::File* f, const ast::CommentGroup* a, const ast::CommentGroup* b) {
  if (!a && !b) return;
  size_t out = 0;
  for (size_t i = 0; i < f->Comments.size(); i++) {
    ast::CommentGroup* g = f->Comments[i];
    if (g == a || g == b) continue;
    f->Comments.data[out++] = g;
  }
  f->Comments.len = uint32_t(out);
}

// Removes the imports whose names no qualified reference uses; returns
// whether there were any.
bool RemoveUnused(format::Parsed* p, const std::set<std::string, std::less<>>& refs) {
  ast::File* f = p->file.get();
  bool removed = false;
  size_t nd = 0;
  for (size_t i = 0; i < f->Decls.size(); i++) {
    ast::Decl* decl = f->Decls[i];
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT) {
      f->Decls.data[nd++] = decl;
      continue;
    }
    size_t ns = 0;
    for (size_t j = 0; j < d->Specs.size(); j++) {
      auto* s = d->Specs[j]->Cast<ast::ImportSpec>();
      std::string name = ImportName(s);
      bool keep = name == "_" || name == "." || format::ImportPath(s) == "C" ||
                  refs.count(name) > 0 || name.empty();
      if (keep) {
        d->Specs.data[ns++] = s;
        continue;
      }
      removed = true;
      DropComments(f, s->Doc, nullptr);  // a line comment stays, as goimports keeps it
      // Close the hole the line leaves unless a blank line preceded it.
      if (ns > 0 && d->Rparen != token::NoPos) {
        int last_line = p->lines.Line(d->Specs[ns - 1]->Pos());
        int line = p->lines.Line(s->Pos());
        if (line - last_line <= 1 && line != p->lines.LineCount()) p->lines.MergeLine(line);
      }
    }
    d->Specs.len = uint32_t(ns);
    if (ns > 0) f->Decls.data[nd++] = decl;
  }
  f->Decls.len = uint32_t(nd);
  size_t ni = 0;
  for (size_t i = 0; i < f->Imports.size(); i++) {
    ast::ImportSpec* s = f->Imports[i];
    bool live = false;
    for (ast::Decl* decl : f->Decls)
      if (auto* d = decl->As<ast::GenDecl>(); d && d->Tok == token::IMPORT)
        for (ast::Spec* x : d->Specs) live = live || x == s;
    if (live) f->Imports.data[ni++] = s;
  }
  f->Imports.len = uint32_t(ni);
  return removed;
}

// The package directories under root/src by base name (the shortest path
// for each name), outside internal, vendor, testdata and cmd trees. Built
// once per root and process.
std::map<std::string, std::string> IndexPackages(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> index;
  std::error_code ec;
  fs::path src = fs::path(root) / "src";
  if (root.empty() || !fs::is_directory(src, ec)) return index;
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    std::string base = it->path().filename().string();
    if (base == "internal" || base == "vendor" || base == "testdata" ||
        (it.depth() == 0 && base == "cmd")) {
      it.disable_recursion_pending();
      continue;
    }
    bool has_go = false;
    for (auto& e : fs::directory_iterator(it->path(), ec)) {
      std::string fn = e.path().filename().string();
      if (e.path().extension() == ".go" && fn.size() > 8 &&
          fn.compare(fn.size() - 8, 8, "_test.go") != 0) {
        has_go = true;
        break;
      }
    }
    if (!has_go) continue;
    std::string rel = fs::relative(it->path(), src, ec).generic_string();
    auto [pos, added] = index.emplace(base, rel);
    if (!added && (rel.size() < pos->second.size() ||
                   (rel.size() == pos->second.size() && rel < pos->second)))
      pos->second = rel;
  }
  return index;
}

// The import path of a package named name under root, or "".
std::string FindPackage(const std::string& root, std::string_view name) {
  static std::mutex mu;
  static std::map<std::string, std::map<std::string, std::string>>* cache =
      new std::map<std::string, std::map<std::string, std::string>>();  // never freed
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache->find(root);
  if (it == cache->end()) it = cache->emplace(root, IndexPackages(root)).first;
  auto p = it->second.find(std::string(name));
  return p == it->second.end() ? "" : p->second;
}

// The top-level names declared by the other .go files of filename's
// directory that belong to the same package.
std::set<std::string, std::less<>> SiblingNames(std::string_view filename,
                                                std::string_view package) {
  namespace fs = std::filesystem;
  std::set<std::string, std::less<>> names;
  std::error_code ec;
  fs::path self = fs::absolute(fs::path(filename), ec);
  fs::path dir = self.parent_path();
  for (auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".go" || e.path() == self || !e.is_regular_file(ec)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    token::FileSet fset;
    parser::ParseResult r = parser::ParseFile(&fset, e.path().string(), ss.str(),
                                              parser::SkipFuncBodies);
    if (!r.file || !r.file->Name || r.file->Name->Name != package) continue;
    for (ast::Decl* d : r.file->Decls) {
      if (auto* g = d->As<ast::GenDecl>()) {
        for (ast::Spec* sp : g->Specs) {
          if (auto* v = sp->As<ast::ValueSpec>()) {
            for (ast::Ident* n : v->Names) names.emplace(n->Name);
          } else if (auto* t = sp->As<ast::TypeSpec>()) {
            names.emplace(t->Name->Name);
          }
        }
      } else if (auto* f = d->As<ast::FuncDecl>()) {
        if (!f->Recv && f->Name) names.emplace(f->Name->Name);
      }
    }
  }
  return names;
}

bool ImportsC(const ast::GenDecl* d) {
  for (ast::Spec* s : d->Specs)
    if (format::ImportPath(s->Cast<ast::ImportSpec>()) == "C") return true;
  return false;
}

// Source text with import lines for paths added to the first import
// declaration (or a new one after the package clause).
std::string InsertImports(const format::Parsed& p, std::string_view src,
                          const std::vector<std::string>& paths) {
  const ast::File* f = p.file.get();
  std::string lines;
  for (const auto& path : paths) lines += "\t\"" + path + "\"\n";
  auto off = [&](token::Pos pos) { return size_t(pos - p.lines.base); };
  for (ast::Decl* decl : f->Decls) {
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT) continue;
    if (ImportsC(d)) continue;  // the cgo preamble must stay on import "C" alone
    std::string out(src);
    if (d->Lparen != token::NoPos) {
      out.insert(off(d->Lparen) + 1, "\n" + lines);
    } else {
      size_t b = off(d->Specs[0]->Pos()), e = off(d->Specs[0]->End());
      out.replace(b, e - b, "(\n\t" + std::string(src.substr(b, e - b)) + "\n" + lines + ")");
    }
    return out;
  }
  // After the package clause, or right after the last ("C") import.
  size_t at = off(f->Name->End());
  std::string sep = "\n\n";
  for (ast::Decl* decl : f->Decls) {
    if (auto* d = decl->As<ast::GenDecl>(); d && d->Tok == token::IMPORT) {
      at = off(d->End());
      sep = "\n";
    }
  }
  std::string out(src);
  if (paths.size() == 1) {
    out.insert(at, sep + "import \"" + paths[0] + "\"\n");
  } else {
    out.insert(at, sep + "import (\n" + lines + ")\n");
  }
  return out;
}


// Moves the specs of every later import declaration into the first one
// (declarations importing "C" stay apart); the moved paths take the first
// declaration's position. Returns whether any declaration was merged.
bool MergeImports(ast::File* f) {
  if (f->Decls.size() <= 1) return false;
  bool merged = false;
  ast::GenDecl* first = nullptr;
  std::vector<ast::Spec*> specs;
  size_t nd = 0;
  for (ast::Decl* decl : f->Decls) {
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT || ImportsC(d)) {
      f->Decls.data[nd++] = decl;
      continue;
    }
    if (!first) {
      first = d;
      specs.assign(d->Specs.begin(), d->Specs.end());
      f->Decls.data[nd++] = decl;
      continue;
    }
    merged = true;
    first->Lparen = first->Pos();
    for (ast::Spec* s : d->Specs) {
      s->Cast<ast::ImportSpec>()->Path->ValuePos = first->Pos();
      specs.push_back(s);
    }
  }
  f->Decls.len = uint32_t(nd);
  if (first && specs.size() != first->Specs.size())
    first->Specs = ast::List<ast::Spec*>::Make(f->arena, specs);
  return merged;
}

// Whether a line of printed text is an import spec for path.
bool IsImportLineFor(std::string_view line, std::string_view path) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  if (i == 0) return false;
  size_t q = line.find('"', i);
  if (q == std::string_view::npos) return false;
  std::string_view before = line.substr(i, q - i);
  // Optional name: word characters and dots followed by blanks.
  if (!before.empty()) {
    size_t k = 0;
    while (k < before.size() && (isalnum((unsigned char)before[k]) || before[k] == '_' ||
                                 before[k] == '.' || (unsigned char)before[k] >= 0x80))
      k++;
    if (k == 0) return false;
    while (k < before.size() && (before[k] == ' ' || before[k] == '\t')) k++;
    if (k != before.size()) return false;
  }
  size_t e = line.find('"', q + 1);
  return e != std::string_view::npos && line.substr(q + 1, e - q - 1) == path;
}

// Puts a blank line before each import line of the block where the group
// changes.
std::string AddImportSpaces(std::string_view text, std::vector<std::string> breaks) {
  std::string out;
  out.reserve(text.size() + breaks.size());
  bool in_imports = false, done = false;
  size_t bi = 0;
  for (size_t b = 0; b < text.size();) {
    size_t e = text.find('\n', b);
    e = e == std::string_view::npos ? text.size() : e + 1;
    std::string_view s = text.substr(b, e - b);
    b = e;
    if (!in_imports && !done && s.substr(0, 6) == "import") in_imports = true;
    if (in_imports && (s.substr(0, 3) == "var" || s.substr(0, 4) == "func" ||
                       s.substr(0, 5) == "const" || s.substr(0, 4) == "type")) {
      done = true;
      in_imports = false;
    }
    if (in_imports && bi < breaks.size() && IsImportLineFor(s, breaks[bi])) {
      out.push_back('\n');
      bi++;
    }
    out.append(s);
  }
  return out;
}

// Import paths before which a group change needs a blank line: within each
// paragraph of consecutive import lines. *exact is false when a blank line
// will go before an earlier line of the same path instead (the text is
// searched for the paths in order).
std::vector<std::string> SpacesBefore(const format::Parsed& p, bool* exact) {
  std::vector<std::string> out;
  std::vector<std::string> since;  // paths of the specs since the last break
  *exact = true;
  for (ast::Decl* decl : p.file->Decls) {
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT) break;
    int last_group = -1, last_line = 0;
    for (ast::Spec* s : d->Specs) {
      auto* is = s->Cast<ast::ImportSpec>();
      int line = p.lines.Line(is->Path->ValuePos);
      if (last_line > 0 && line - last_line > 1) last_group = -1;
      std::string path = format::ImportPath(is);
      int g = format::ImportGroup(path);
      if (g != last_group && last_group != -1) {
        if (std::find(since.begin(), since.end(), path) != since.end()) *exact = false;
        since.clear();
        out.push_back(path);
      }
      since.push_back(path);
      last_group = g;
      last_line = line;
    }
  }
  return out;
}

// Whether a comment lies between the package clause and the end of the
// line that closes the last import declaration.
bool CommentsAmongImports(const format::Parsed& p) {
  const ast::File* f = p.file.get();
  token::Pos begin = f->Name->End(), end = begin;
  for (ast::Decl* decl : f->Decls) {
    auto* d = decl->As<ast::GenDecl>();
    if (!d || d->Tok != token::IMPORT) break;
    end = d->End();
  }
  int line = p.lines.Line(end);
  if (line > 0 && line < p.lines.LineCount()) end = p.lines.LineStart(line + 1);
  for (const ast::CommentGroup* g : f->Comments) {
    if (g->Pos() >= end) break;
    if (g->End() > begin) return true;
  }
  return false;
}

}  // namespace

errors::Result<std::string> Process(std::string_view filename, std::string_view src,
                                    const Options& opt) {
  auto parsed = format::Parse(src, filename);
  if (!parsed.ok()) return parsed.error();
  format::Parsed& p = *parsed;
  bool complete = true;
  auto refs = PackageRefs(p.file.get(), &complete);

  if (opt.search && complete) {
    std::set<std::string, std::less<>> have;
    for (ast::ImportSpec* s : p.file->Imports) have.insert(ImportName(s));
    std::vector<std::string> missing;
    for (const auto& r : refs)
      if (!have.count(r)) missing.push_back(r);
    // Names declared by the other files of the package are no packages.
    if (!missing.empty() && !filename.empty()) {
      auto declared = SiblingNames(filename, p.file->Name->Name);
      missing.erase(std::remove_if(missing.begin(), missing.end(),
                                   [&](const std::string& m) { return declared.count(m) > 0; }),
                    missing.end());
    }
    std::vector<std::string> add;
    std::string root = opt.goroot.empty() ? TF_GOROOT_DEFAULT : opt.goroot;
    for (const auto& r : missing) {
      std::string path = FindPackage(root, r);
      if (!path.empty() && std::find(add.begin(), add.end(), path) == add.end())
        add.push_back(path);
    }
    if (!add.empty()) {
      Options again = opt;
      again.search = false;
      return Process(filename, InsertImports(p, src, add), again);
    }
  }

  // When the fixer changes nothing, the first print is what formatting the
  // input gives; if that is the input itself, formatting it again gives it
  // once more. Else the printer tells whether printing its output again
  // can change it; that holds for the fixer's own edits too (dropped,
  // sorted and spaced import lines) unless they moved comments or merged
  // declarations. Only what could change is formatted a second time.
  const bool commented = CommentsAmongImports(p);
  bool changed = false;
  // Without a full view of the references no import can be proven unused.
  if (complete) changed = RemoveUnused(&p, refs);
  // Empty import blocks go.
  {
    ast::File* f = p.file.get();
    size_t nd = 0;
    for (ast::Decl* d : f->Decls) {
      auto* g = d->As<ast::GenDecl>();
      if (g && g->Tok == token::IMPORT && g->Specs.empty()) {
        changed = true;
        continue;
      }
      f->Decls.data[nd++] = d;
    }
    f->Decls.len = uint32_t(nd);
  }
  const bool merged = MergeImports(p.file.get());
  if (format::SortImports(p.file.get(), &p.lines, true)) changed = true;
  bool exact = true;
  std::vector<std::string> breaks = SpacesBefore(p, &exact);
  bool stable = false;
  auto printed = format::Print(p, &stable);
  if (!printed.ok()) return printed.error();
  std::string text = std::move(*printed);
  if (!breaks.empty()) text = AddImportSpaces(text, breaks);
  changed = changed || merged || !breaks.empty();
  bool again = opt.always_reformat ||
               !((!changed && text == src) ||
                 (stable && exact && !merged && (!changed || !commented)));
  if (opt.reformatted) *opt.reformatted = again;
  if (!again) return text;
  return format::Source(text, filename);
}

}  // namespace imports
