/*
 * Turns a parse result into line records that can be compared as text with an oracle's. Dump
 * writes a P record with the outcome, then either the first error or the package clause,
 * declarations and comment groups. A closing H record holds a node count and a hash over the whole
 * tree, which covers what the readable lines leave out, such as function bodies. The small helpers
 * give missing positions and comments a fixed form, so that fields keep their places.
 */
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

// Offsets count from the start of the file, so they do not depend on where the file sits in the
// FileSet. A position that is invalid or belongs to no file gives -1.
long Off(token::FileSet& fs, token::Pos p) {
  if (!token::IsValid(p)) return -1;
  token::File* f = fs.FileOf(p);
  return f ? long(f->Offset(p)) : -1;
}

std::string Group(token::FileSet& fs, const ast::CommentGroup* g) {
  return g ? Pos(fs, g->Pos()) : "-";
}

// Joins without spaces, so "a, b" in the source becomes the single field "a,b".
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
      // FNV-1a mixes in the byte before multiplying; swapping the two steps gives plain FNV-1 and
      // other hashes. State carries over between calls, so adding "a" and then "b" equals adding
      // "ab".
      h ^= c;
      h *= 1099511628211ull;
    }
  }
};

// The fields of a node that its extent does not show: names, literal
// values, operators, and the positions of inner tokens; as the oracle's
// detail.
std::string Detail(token::FileSet& fs, ast::Node* x) {
  using namespace ast;  // NOLINT
  // Each of these helpers puts a space before its value, which keeps neighbouring fields apart. A
  // call with parentheses at offsets 31 and 36 and no ellipsis gives " 31 -1 36".
  auto o = [&](token::Pos p) { return " " + std::to_string(Off(fs, p)); };
  auto b = [](bool v) { return std::string(v ? " true" : " false"); };
  auto t = [](token::Token k) { return " " + std::string(token::String(k)); };
  switch (x->kind) {
    case NodeKind::Comment: return " " + std::string(x->Cast<Comment>()->Text);
    case NodeKind::FieldList: { auto* n = x->Cast<FieldList>(); return o(n->Opening) + o(n->Closing); }
    case NodeKind::Ident: return " " + std::string(x->Cast<Ident>()->Name);
    case NodeKind::BasicLit: { auto* n = x->Cast<BasicLit>(); return t(n->Kind) + " " + std::string(n->Value); }
    case NodeKind::CompositeLit: { auto* n = x->Cast<CompositeLit>(); return o(n->Lbrace) + o(n->Rbrace) + b(n->Incomplete); }
    case NodeKind::ParenExpr: { auto* n = x->Cast<ParenExpr>(); return o(n->Lparen) + o(n->Rparen); }
    case NodeKind::IndexExpr: { auto* n = x->Cast<IndexExpr>(); return o(n->Lbrack) + o(n->Rbrack); }
    case NodeKind::IndexListExpr: { auto* n = x->Cast<IndexListExpr>(); return o(n->Lbrack) + o(n->Rbrack); }
    case NodeKind::SliceExpr: { auto* n = x->Cast<SliceExpr>(); return o(n->Lbrack) + o(n->Rbrack) + b(n->Slice3); }
    case NodeKind::TypeAssertExpr: { auto* n = x->Cast<TypeAssertExpr>(); return o(n->Lparen) + o(n->Rparen); }
    case NodeKind::CallExpr: { auto* n = x->Cast<CallExpr>(); return o(n->Lparen) + o(n->Ellipsis) + o(n->Rparen); }
    case NodeKind::StarExpr: return o(x->Cast<StarExpr>()->Star);
    case NodeKind::UnaryExpr: { auto* n = x->Cast<UnaryExpr>(); return t(n->Op) + o(n->OpPos); }
    case NodeKind::BinaryExpr: { auto* n = x->Cast<BinaryExpr>(); return t(n->Op) + o(n->OpPos); }
    case NodeKind::KeyValueExpr: return o(x->Cast<KeyValueExpr>()->Colon);
    case NodeKind::ArrayType: return o(x->Cast<ArrayType>()->Lbrack);
    case NodeKind::StructType: { auto* n = x->Cast<StructType>(); return o(n->Struct) + b(n->Incomplete); }
    case NodeKind::FuncType: return o(x->Cast<FuncType>()->Func);
    case NodeKind::InterfaceType: { auto* n = x->Cast<InterfaceType>(); return o(n->Interface) + b(n->Incomplete); }
    case NodeKind::MapType: return o(x->Cast<MapType>()->Map);
    case NodeKind::ChanType: {
      auto* n = x->Cast<ChanType>();
      return o(n->Begin) + o(n->Arrow) + " " + std::to_string(int(n->Dir));
    }
    case NodeKind::EmptyStmt: return b(x->Cast<EmptyStmt>()->Implicit);
    case NodeKind::LabeledStmt: return o(x->Cast<LabeledStmt>()->Colon);
    case NodeKind::SendStmt: return o(x->Cast<SendStmt>()->Arrow);
    case NodeKind::IncDecStmt: { auto* n = x->Cast<IncDecStmt>(); return t(n->Tok) + o(n->TokPos); }
    case NodeKind::AssignStmt: { auto* n = x->Cast<AssignStmt>(); return t(n->Tok) + o(n->TokPos); }
    case NodeKind::BranchStmt: return t(x->Cast<BranchStmt>()->Tok);
    case NodeKind::BlockStmt: { auto* n = x->Cast<BlockStmt>(); return o(n->Lbrace) + o(n->Rbrace); }
    case NodeKind::CaseClause: return o(x->Cast<CaseClause>()->Colon);
    case NodeKind::CommClause: return o(x->Cast<CommClause>()->Colon);
    case NodeKind::RangeStmt: { auto* n = x->Cast<RangeStmt>(); return t(n->Tok) + o(n->TokPos); }
    case NodeKind::ImportSpec: return o(x->Cast<ImportSpec>()->EndPos);
    case NodeKind::TypeSpec: return o(x->Cast<TypeSpec>()->Assign);
    case NodeKind::GenDecl: { auto* n = x->Cast<GenDecl>(); return t(n->Tok) + o(n->Lparen) + o(n->Rparen); }
    // Kinds without a case add nothing here; their kind name and extent still reach the hash in
    // Dump.
    default: return "";
  }
}

}  // namespace

void Dump(token::FileSet& fs, const std::string& path, const parser::ParseResult& r, std::string* out) {
  // Large enough for both formats below: two 64-bit decimals, or one and 16 hex digits, take under
  // 45 bytes.
  char buf[64];
  auto& o = *out;
  if (!r.file) {
    o += "P " + path + " unreadable\n";
    return;
  }
  // One error is enough to stop: the first is printed and the tree is not dumped, even though a
  // file node exists.
  if (!r.errors.empty()) {
    o += "P " + path + " err\nE ";
    // Newlines are escaped so that the message stays within one E record.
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
          // An import without a name leaves its field empty, which shows as two spaces before the
          // path.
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
      // A function without a receiver list gives recv=0, which tells it apart from a method.
      int recv = fd->Recv ? fd->Recv->NumFields() : 0;
      o += "F " + std::string(fd->Name->Name) + " recv=" + std::to_string(recv) + " " + Pos(fs, fd->Pos()) +
           " " + Pos(fs, fd->End()) + " body=" + (fd->Body ? "true" : "false") + " doc=" + Group(fs, fd->Doc) +
           "\n";
    } else {
      // Other declarations are reduced to their extent.
      o += "B " + Pos(fs, d->Pos()) + " " + Pos(fs, d->End()) + "\n";
    }
  }
  for (ast::CommentGroup* g : f->Comments)
    o += "C " + Pos(fs, g->Pos()) + " " + Pos(fs, g->End()) + " " + std::to_string(g->List.size()) + "\n";
  Fnv h;
  long n = 0;
  // Visiting order matters, since the hash depends on the sequence of nodes as well as their
  // contents. Each node adds its kind name, start and end offsets, detail and a separator.
  ast::Inspect(f, [&](ast::Node* x) {
    // As in Go's ast.Inspect, a null node signals the end of a node's children, so it is neither
    // counted nor hashed.
    if (!x) return false;
    n++;
    h.Add(ast::KindName(x->kind));
    snprintf(buf, sizeof buf, " %ld %ld", Off(fs, x->Pos()), Off(fs, x->End()));
    h.Add(buf);
    h.Add(Detail(fs, x));
    // Marks the end of a node, because the hash itself does not see where one Add stops and the
    // next begins.
    h.Add(";");
    return true;
  });
  // The count helps in reading a mismatch: equal counts with different hashes point to a changed
  // kind, extent or detail rather than an extra node.
  snprintf(buf, sizeof buf, "H %ld %llx\n", n, static_cast<unsigned long long>(h.h));
  o += buf;
}

bool ReadFile(const std::string& path, std::string* out) {
  struct stat st;
  // The type is checked before opening, since opening a FIFO could block. stat follows symbolic
  // links, so a link to a regular file is accepted. On failure *out keeps its old value.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

}  // namespace tfparse
