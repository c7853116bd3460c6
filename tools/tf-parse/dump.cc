#include "tools/tf-parse/dump.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/go/ast/walk.h"

namespace tfparse {

namespace {

std::string Pos(token::FileSet& fs, token::Pos p) {
  if (!token::IsValid(p)) return "-";
  return fs.PositionOf(p).String();
}

long Off(token::FileSet& fs, token::Pos p) {
  if (!token::IsValid(p)) return -1;
  token::File* f = fs.FileOf(p);
  return f ? long(f->Offset(p)) : -1;
}

std::string Group(token::FileSet& fs, const ast::CommentGroup* g) {
  return g ? Pos(fs, g->Pos()) : "-";
}

std::string Names(const ast::List<ast::Ident*>& ids) {
  std::string s;
  for (auto* id : ids) {
    if (!s.empty()) s += ',';
    s += id->Name;
  }
  return s;
}

// 64-bit FNV-1a, as Go's hash/fnv New64a.
struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void Add(std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
};

}  // namespace

void Dump(token::FileSet& fs, const std::string& path, const parser::ParseResult& r, std::string* out) {
  char buf[64];
  auto& o = *out;
  if (!r.file) {
    o += "P " + path + " unreadable\n";
    return;
  }
  if (!r.errors.empty()) {
    o += "P " + path + " err\nE ";
    for (char c : r.errors[0].String()) {
      if (c == '\n') o += "\\n";
      else o += c;
    }
    o += "\n";
    return;
  }
  ast::File* f = r.file.get();
  o += "P " + path + " ok\n";
  o += "N " + std::string(f->Name->Name) + " " + Pos(fs, f->Package) + " doc=" + Group(fs, f->Doc) + "\n";
  for (ast::Decl* d : f->Decls) {
    if (auto* g = d->As<ast::GenDecl>()) {
      o += "G " + std::string(token::String(g->Tok)) + " " + Pos(fs, g->Pos()) + " " + Pos(fs, g->End()) +
           " ( " + Pos(fs, g->Lparen) + " ) doc=" + Group(fs, g->Doc) + "\n";
      for (ast::Spec* s : g->Specs) {
        if (auto* is = s->As<ast::ImportSpec>()) {
          o += "S import " + std::string(is->Name ? is->Name->Name : "") + " " + std::string(is->Path->Value) +
               " " + Pos(fs, is->Pos()) + " " + Pos(fs, is->End()) + " doc=" + Group(fs, is->Doc) +
               " com=" + Group(fs, is->Comment) + "\n";
        } else if (auto* vs = s->As<ast::ValueSpec>()) {
          o += "S value " + Names(vs->Names) + " " + Pos(fs, vs->Pos()) + " " + Pos(fs, vs->End()) +
               " doc=" + Group(fs, vs->Doc) + " com=" + Group(fs, vs->Comment) + "\n";
        } else if (auto* ts = s->As<ast::TypeSpec>()) {
          o += "S type " + std::string(ts->Name->Name) + " " + Pos(fs, ts->Pos()) + " " + Pos(fs, ts->End()) +
               " tparams=" + (ts->TypeParams ? "true" : "false") + " doc=" + Group(fs, ts->Doc) +
               " com=" + Group(fs, ts->Comment) + "\n";
        }
      }
    } else if (auto* fd = d->As<ast::FuncDecl>()) {
      int recv = fd->Recv ? fd->Recv->NumFields() : 0;
      o += "F " + std::string(fd->Name->Name) + " recv=" + std::to_string(recv) + " " + Pos(fs, fd->Pos()) +
           " " + Pos(fs, fd->End()) + " body=" + (fd->Body ? "true" : "false") + " doc=" + Group(fs, fd->Doc) +
           "\n";
    } else {
      o += "B " + Pos(fs, d->Pos()) + " " + Pos(fs, d->End()) + "\n";
    }
  }
  for (ast::CommentGroup* g : f->Comments)
    o += "C " + Pos(fs, g->Pos()) + " " + Pos(fs, g->End()) + " " + std::to_string(g->List.size()) + "\n";
  Fnv h;
  long n = 0;
  ast::Inspect(f, [&](ast::Node* x) {
    if (!x) return false;
    n++;
    h.Add(ast::KindName(x->kind));
    snprintf(buf, sizeof buf, " %ld %ld;", Off(fs, x->Pos()), Off(fs, x->End()));
    h.Add(buf);
    return true;
  });
  snprintf(buf, sizeof buf, "H %ld %llx\n", n, static_cast<unsigned long long>(h.h));
  o += buf;
}

bool ReadFile(const std::string& path, std::string* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

}  // namespace tfparse
