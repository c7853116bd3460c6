/*
 * Supplies the out-of-line parts of the syntax tree: arena memory, kind names, source extents and
 * comment text. Nodes are told apart by their kind tag, and the position functions switch on it,
 * cast, and either return a stored offset or step to the child that holds the wanted edge. An end
 * position is exclusive, one past the last character. Absent children are tolerated by ending the
 * walk with NoPos. Comment text is built separately, by stripping markers and normalising blank
 * lines.
 */
#include "platform/go/ast/ast.h"

#include <algorithm>

namespace ast {

// ---------------------------------------------------------------------------
// Arena

void* Arena::AllocateSlow(size_t size, size_t align) {
  // Rounds up to a multiple of align, which must be a power of two for the mask to work: 0x1003
  // with align 8 becomes 0x1008.
  uintptr_t p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  if (!cur_ || p + size > reinterpret_cast<uintptr_t>(end_)) {
    // Adding align leaves room for padding wherever the new block happens to start. The first
    // block is at least 4096 bytes and later ones at least 64 KiB.
    size_t want = std::max<size_t>(size + align, blocks_.empty() ? 4096 : 64 * 1024);
    // Doubles the previous block but caps that growth at 1 MiB, so small requests yield blocks of
    // 4 KiB, 64 KiB, 128 KiB and so on. A larger single request still gets its full size, since
    // the cap applies only to the doubling.
    if (!blocks_.empty()) want = std::max(want, std::min<size_t>(blocks_.back().size * 2, 1 << 20));
    // Earlier blocks stay owned by the list, so pointers into them remain valid; when the vector
    // grows, it moves the owners and not the bytes. The unused tail of the previous block is
    // abandoned.
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[want]), want});
    cur_ = blocks_.back().data.get();
    end_ = cur_ + want;
    p = (reinterpret_cast<uintptr_t>(cur_) + align - 1) & ~(uintptr_t(align) - 1);
  }
  cur_ = reinterpret_cast<char*>(p + size);
  // Counts requested bytes only, leaving out alignment padding and abandoned tails.
  used_ += size;
  return reinterpret_cast<void*>(p);
}

std::string_view Arena::Intern(std::string_view s) {
  if (s.empty()) return {};
  // Copies the text so the view no longer depends on the caller's buffer. Equal strings are not
  // shared: each call makes its own copy, without a terminating NUL.
  char* d = static_cast<char*>(Allocate(s.size(), 1));
  std::memcpy(d, s.data(), s.size());
  return std::string_view(d, s.size());
}

// ---------------------------------------------------------------------------
// Kind names

std::string_view KindName(NodeKind k) {
  // Indexed by the enum value, so the order must match NodeKind. The assertion below checks only
  // the count; a new kind needs its name at the same position.
  static constexpr std::string_view names[] = {
      "Comment", "CommentGroup", "Field", "FieldList", "BadExpr", "Ident", "Ellipsis",
      "BasicLit", "FuncLit", "CompositeLit", "ParenExpr", "SelectorExpr", "IndexExpr",
      "IndexListExpr", "SliceExpr", "TypeAssertExpr", "CallExpr", "StarExpr", "UnaryExpr",
      "BinaryExpr", "KeyValueExpr", "ArrayType", "StructType", "FuncType", "InterfaceType",
      "MapType", "ChanType", "BadStmt", "DeclStmt", "EmptyStmt", "LabeledStmt", "ExprStmt",
      "SendStmt", "IncDecStmt", "AssignStmt", "GoStmt", "DeferStmt", "ReturnStmt",
      "BranchStmt", "BlockStmt", "IfStmt", "CaseClause", "SwitchStmt", "TypeSwitchStmt",
      "CommClause", "SelectStmt", "ForStmt", "RangeStmt", "ImportSpec", "ValueSpec",
      "TypeSpec", "BadDecl", "GenDecl", "FuncDecl", "File"};
  static_assert(sizeof(names) / sizeof(names[0]) == size_t(NodeKind::File) + 1);
  return names[size_t(k)];
}

// ---------------------------------------------------------------------------
// Positions. Both walk down the leftmost (rightmost) child in a loop, so
// long operator chains cost no stack.

token::Pos Node::Pos() const {
  // Each case either returns or moves n to a child and continues the while loop, not the switch.
  // For a + b + c the walk goes from the outer BinaryExpr to the inner one, then to the identifier
  // a. A null child ends the loop with NoPos.
  const Node* n = this;
  while (n) {
    switch (n->kind) {
      case NodeKind::Comment: return n->Cast<Comment>()->Slash;
      case NodeKind::CommentGroup: {
        auto* g = n->Cast<CommentGroup>();
        if (g->List.empty()) return token::NoPos;
        n = g->List[0];
        continue;
      }
      case NodeKind::Field: {
        auto* f = n->Cast<Field>();
        // An embedded field or unnamed parameter has no names and so begins at its type.
        if (!f->Names.empty()) { n = f->Names[0]; continue; }
        n = f->Type;
        continue;
      }
      case NodeKind::FieldList: {
        auto* f = n->Cast<FieldList>();
        // A list may have no opening delimiter, as with a single unparenthesised result; it then
        // begins at its first field.
        if (token::IsValid(f->Opening)) return f->Opening;
        if (f->List.empty()) return token::NoPos;
        n = f->List[0];
        continue;
      }
      case NodeKind::BadExpr: return n->Cast<BadExpr>()->From;
      case NodeKind::Ident: return n->Cast<Ident>()->NamePos;
      case NodeKind::Ellipsis: return n->Cast<Ellipsis>()->EllipsisPos;
      case NodeKind::BasicLit: return n->Cast<BasicLit>()->ValuePos;
      case NodeKind::FuncLit: n = n->Cast<FuncLit>()->Type; continue;
      case NodeKind::CompositeLit: {
        auto* c = n->Cast<CompositeLit>();
        // The type may be omitted for elements of an enclosing literal, as in {1, 2} inside a
        // [][]int, leaving the brace as the start.
        if (c->Type) { n = c->Type; continue; }
        return c->Lbrace;
      }
      case NodeKind::ParenExpr: return n->Cast<ParenExpr>()->Lparen;
      case NodeKind::SelectorExpr: n = n->Cast<SelectorExpr>()->X; continue;
      case NodeKind::IndexExpr: n = n->Cast<IndexExpr>()->X; continue;
      case NodeKind::IndexListExpr: n = n->Cast<IndexListExpr>()->X; continue;
      case NodeKind::SliceExpr: n = n->Cast<SliceExpr>()->X; continue;
      case NodeKind::TypeAssertExpr: n = n->Cast<TypeAssertExpr>()->X; continue;
      case NodeKind::CallExpr: n = n->Cast<CallExpr>()->Fun; continue;
      case NodeKind::StarExpr: return n->Cast<StarExpr>()->Star;
      case NodeKind::UnaryExpr: return n->Cast<UnaryExpr>()->OpPos;
      case NodeKind::BinaryExpr: n = n->Cast<BinaryExpr>()->X; continue;
      case NodeKind::KeyValueExpr: n = n->Cast<KeyValueExpr>()->Key; continue;
      case NodeKind::ArrayType: return n->Cast<ArrayType>()->Lbrack;
      case NodeKind::StructType: return n->Cast<StructType>()->Struct;
      case NodeKind::FuncType: {
        auto* f = n->Cast<FuncType>();
        // An interface method has a signature but no func keyword, so its type begins at the
        // parameter list. Without parameters the invalid Func value itself is returned.
        if (token::IsValid(f->Func) || !f->Params) return f->Func;
        n = f->Params;
        continue;
      }
      case NodeKind::InterfaceType: return n->Cast<InterfaceType>()->Interface;
      case NodeKind::MapType: return n->Cast<MapType>()->Map;
      case NodeKind::ChanType: return n->Cast<ChanType>()->Begin;
      case NodeKind::BadStmt: return n->Cast<BadStmt>()->From;
      case NodeKind::DeclStmt: n = n->Cast<DeclStmt>()->Decl; continue;
      case NodeKind::EmptyStmt: return n->Cast<EmptyStmt>()->Semicolon;
      case NodeKind::LabeledStmt: n = n->Cast<LabeledStmt>()->Label; continue;
      case NodeKind::ExprStmt: n = n->Cast<ExprStmt>()->X; continue;
      case NodeKind::SendStmt: n = n->Cast<SendStmt>()->Chan; continue;
      case NodeKind::IncDecStmt: n = n->Cast<IncDecStmt>()->X; continue;
      case NodeKind::AssignStmt: {
        auto* a = n->Cast<AssignStmt>();
        if (a->Lhs.empty()) return a->TokPos;
        n = a->Lhs[0];
        continue;
      }
      case NodeKind::GoStmt: return n->Cast<GoStmt>()->Go;
      case NodeKind::DeferStmt: return n->Cast<DeferStmt>()->Defer;
      case NodeKind::ReturnStmt: return n->Cast<ReturnStmt>()->Return;
      case NodeKind::BranchStmt: return n->Cast<BranchStmt>()->TokPos;
      case NodeKind::BlockStmt: return n->Cast<BlockStmt>()->Lbrace;
      case NodeKind::IfStmt: return n->Cast<IfStmt>()->If;
      case NodeKind::CaseClause: return n->Cast<CaseClause>()->Case;
      case NodeKind::SwitchStmt: return n->Cast<SwitchStmt>()->Switch;
      case NodeKind::TypeSwitchStmt: return n->Cast<TypeSwitchStmt>()->Switch;
      case NodeKind::CommClause: return n->Cast<CommClause>()->Case;
      case NodeKind::SelectStmt: return n->Cast<SelectStmt>()->Select;
      case NodeKind::ForStmt: return n->Cast<ForStmt>()->For;
      case NodeKind::RangeStmt: return n->Cast<RangeStmt>()->For;
      case NodeKind::ImportSpec: {
        auto* s = n->Cast<ImportSpec>();
        // The cast gives both arms of the conditional a common type, since the name and the path
        // are different node types.
        n = s->Name ? static_cast<const Node*>(s->Name) : s->Path;
        continue;
      }
      case NodeKind::ValueSpec: {
        auto* s = n->Cast<ValueSpec>();
        if (s->Names.empty()) return token::NoPos;
        n = s->Names[0];
        continue;
      }
      case NodeKind::TypeSpec: n = n->Cast<TypeSpec>()->Name; continue;
      case NodeKind::BadDecl: return n->Cast<BadDecl>()->From;
      case NodeKind::GenDecl: return n->Cast<GenDecl>()->TokPos;
      // The signature's func keyword comes before any receiver and name, so it marks the start of
      // the whole declaration.
      case NodeKind::FuncDecl: n = n->Cast<FuncDecl>()->Type; continue;
      case NodeKind::File: return n->Cast<File>()->Package;
    }
    return token::NoPos;
  }
  return token::NoPos;
}

token::Pos Node::End() const {
  // Same loop as Pos, but stepping to the last child in source order. Fixed additions such as + 1
  // account for a closing delimiter whose own position is stored.
  const Node* n = this;
  // plus: bytes added to the position the loop ends at.
  while (n) {
    switch (n->kind) {
      case NodeKind::Comment: {
        auto* c = n->Cast<Comment>();
        // Text still includes the comment markers, so its length spans the whole comment.
        return c->Slash + token::Pos(c->Text.size());
      }
      case NodeKind::CommentGroup: {
        auto* g = n->Cast<CommentGroup>();
        if (g->List.empty()) return token::NoPos;
        n = g->List.back();
        continue;
      }
      case NodeKind::Field: {
        auto* f = n->Cast<Field>();
        // Tested from last to first in source order: the tag follows the type, which follows the
        // names.
        if (f->Tag) { n = f->Tag; continue; }
        if (f->Type) { n = f->Type; continue; }
        if (!f->Names.empty()) { n = f->Names.back(); continue; }
        return token::NoPos;
      }
      case NodeKind::FieldList: {
        auto* f = n->Cast<FieldList>();
        if (token::IsValid(f->Closing)) return f->Closing + 1;
        if (f->List.empty()) return token::NoPos;
        n = f->List.back();
        continue;
      }
      case NodeKind::BadExpr: return n->Cast<BadExpr>()->To;
      case NodeKind::Ident: {
        auto* i = n->Cast<Ident>();
        // A three-letter name at position 10 ends at 13.
        return i->NamePos + token::Pos(i->Name.size());
      }
      case NodeKind::Ellipsis: {
        auto* e = n->Cast<Ellipsis>();
        if (e->Elt) { n = e->Elt; continue; }
        return e->EllipsisPos + 3;
      }
      case NodeKind::BasicLit: {
        auto* b = n->Cast<BasicLit>();
        return b->ValuePos + token::Pos(b->Value.size());
      }
      case NodeKind::FuncLit: n = n->Cast<FuncLit>()->Body; continue;
      case NodeKind::CompositeLit: return n->Cast<CompositeLit>()->Rbrace + 1;
      case NodeKind::ParenExpr: return n->Cast<ParenExpr>()->Rparen + 1;
      case NodeKind::SelectorExpr: n = n->Cast<SelectorExpr>()->Sel; continue;
      case NodeKind::IndexExpr: return n->Cast<IndexExpr>()->Rbrack + 1;
      case NodeKind::IndexListExpr: return n->Cast<IndexListExpr>()->Rbrack + 1;
      case NodeKind::SliceExpr: return n->Cast<SliceExpr>()->Rbrack + 1;
      case NodeKind::TypeAssertExpr: return n->Cast<TypeAssertExpr>()->Rparen + 1;
      case NodeKind::CallExpr: return n->Cast<CallExpr>()->Rparen + 1;
      case NodeKind::StarExpr: n = n->Cast<StarExpr>()->X; continue;
      case NodeKind::UnaryExpr: n = n->Cast<UnaryExpr>()->X; continue;
      case NodeKind::BinaryExpr: n = n->Cast<BinaryExpr>()->Y; continue;
      case NodeKind::KeyValueExpr: n = n->Cast<KeyValueExpr>()->Value; continue;
      case NodeKind::ArrayType: n = n->Cast<ArrayType>()->Elt; continue;
      case NodeKind::StructType: n = n->Cast<StructType>()->Fields; continue;
      case NodeKind::FuncType: {
        auto* f = n->Cast<FuncType>();
        // Results follow the parameters in the source, so they decide the end when present.
        n = f->Results ? f->Results : f->Params;
        continue;
      }
      case NodeKind::InterfaceType: n = n->Cast<InterfaceType>()->Methods; continue;
      case NodeKind::MapType: n = n->Cast<MapType>()->Value; continue;
      case NodeKind::ChanType: n = n->Cast<ChanType>()->Value; continue;
      case NodeKind::BadStmt: return n->Cast<BadStmt>()->To;
      case NodeKind::DeclStmt: n = n->Cast<DeclStmt>()->Decl; continue;
      case NodeKind::EmptyStmt: {
        auto* e = n->Cast<EmptyStmt>();
        // An implicit semicolon has no character in the source, so the statement has zero width.
        return e->Implicit ? e->Semicolon : e->Semicolon + 1;
      }
      case NodeKind::LabeledStmt: n = n->Cast<LabeledStmt>()->Stmt; continue;
      case NodeKind::ExprStmt: n = n->Cast<ExprStmt>()->X; continue;
      case NodeKind::SendStmt: n = n->Cast<SendStmt>()->Value; continue;
      // Both ++ and -- are two characters long.
      case NodeKind::IncDecStmt: return n->Cast<IncDecStmt>()->TokPos + 2;
      case NodeKind::AssignStmt: {
        auto* a = n->Cast<AssignStmt>();
        if (a->Rhs.empty()) return a->TokPos;
        n = a->Rhs.back();
        continue;
      }
      case NodeKind::GoStmt: n = n->Cast<GoStmt>()->Call; continue;
      case NodeKind::DeferStmt: n = n->Cast<DeferStmt>()->Call; continue;
      case NodeKind::ReturnStmt: {
        auto* r = n->Cast<ReturnStmt>();
        if (!r->Results.empty()) { n = r->Results.back(); continue; }
        // Six is the length of the keyword return.
        return r->Return + 6;
      }
      case NodeKind::BranchStmt: {
        auto* b = n->Cast<BranchStmt>();
        if (b->Label) { n = b->Label; continue; }
        // Without a label the end depends on the keyword's spelling: break at position 20 ends at
        // 25, goto at 24.
        return b->TokPos + token::Pos(token::String(b->Tok).size());
      }
      case NodeKind::BlockStmt: {
        auto* b = n->Cast<BlockStmt>();
        // When the closing brace has no valid position, the last statement supplies the end; an
        // empty block then ends just past its opening brace.
        if (token::IsValid(b->Rbrace)) return b->Rbrace + 1;
        if (!b->List.empty()) { n = b->List.back(); continue; }
        return b->Lbrace + 1;
      }
      case NodeKind::IfStmt: {
        auto* s = n->Cast<IfStmt>();
        // Else may be another if statement, so an else-if chain is followed by this loop down to
        // its final block.
        n = s->Else ? static_cast<const Node*>(s->Else) : s->Body;
        continue;
      }
      case NodeKind::CaseClause: {
        auto* c = n->Cast<CaseClause>();
        // A clause with no statements ends just after its colon.
        if (!c->Body.empty()) { n = c->Body.back(); continue; }
        return c->Colon + 1;
      }
      case NodeKind::SwitchStmt: n = n->Cast<SwitchStmt>()->Body; continue;
      case NodeKind::TypeSwitchStmt: n = n->Cast<TypeSwitchStmt>()->Body; continue;
      case NodeKind::CommClause: {
        auto* c = n->Cast<CommClause>();
        if (!c->Body.empty()) { n = c->Body.back(); continue; }
        return c->Colon + 1;
      }
      case NodeKind::SelectStmt: n = n->Cast<SelectStmt>()->Body; continue;
      case NodeKind::ForStmt: n = n->Cast<ForStmt>()->Body; continue;
      case NodeKind::RangeStmt: n = n->Cast<RangeStmt>()->Body; continue;
      case NodeKind::ImportSpec: {
        auto* s = n->Cast<ImportSpec>();
        // An explicitly recorded end takes precedence over the one computed from the path's text.
        if (token::IsValid(s->EndPos)) return s->EndPos;
        n = s->Path;
        continue;
      }
      case NodeKind::ValueSpec: {
        auto* s = n->Cast<ValueSpec>();
        // Values come last in the source, then the type, then the names, so the first part found
        // in this order marks the end.
        if (!s->Values.empty()) { n = s->Values.back(); continue; }
        if (s->Type) { n = s->Type; continue; }
        if (!s->Names.empty()) { n = s->Names.back(); continue; }
        return token::NoPos;
      }
      case NodeKind::TypeSpec: n = n->Cast<TypeSpec>()->Type; continue;
      case NodeKind::BadDecl: return n->Cast<BadDecl>()->To;
      case NodeKind::GenDecl: {
        auto* d = n->Cast<GenDecl>();
        // A declaration without parentheses holds a single spec, so the first one is also the
        // last.
        if (token::IsValid(d->Rparen)) return d->Rparen + 1;
        if (d->Specs.empty()) return token::NoPos;
        n = d->Specs[0];
        continue;
      }
      case NodeKind::FuncDecl: {
        auto* d = n->Cast<FuncDecl>();
        // A function declared without a body ends with its signature.
        n = d->Body ? static_cast<const Node*>(d->Body) : d->Type;
        continue;
      }
      case NodeKind::File: {
        auto* f = n->Cast<File>();
        // With no declarations the package name is the last thing considered.
        if (!f->Decls.empty()) { n = f->Decls.back(); continue; }
        n = f->Name;
        continue;
      }
    }
    return token::NoPos;
  }
  return token::NoPos;
}

// ---------------------------------------------------------------------------
// Fields and comments

int FieldList::NumFields() const {
  int n = 0;
  // Counts declared entries, not list nodes: (a, b int, c string) has two nodes but gives 3, while
  // the unnamed (int, string) gives 2.
  for (const Field* f : List) n += f->Names.empty() ? 1 : int(f->Names.size());
  return n;
}

namespace {
// An empty string counts as blank, which lets a bare // line act as a paragraph break in Text.
bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

std::string Text(const CommentGroup* g) {
  if (!g) return std::string();
  // These are views into the comments' own text; nothing is copied until the output is assembled
  // below.
  std::vector<std::string_view> lines;
  for (const Comment* c : g->List) {
    std::string_view t = c->Text;
    // The second character tells the two comment styles apart. Just one space after // is dropped,
    // so deeper indentation survives.
    if (t.size() >= 2 && t[1] == '/') {
      t.remove_prefix(2);
      if (!t.empty() && t[0] == ' ') t.remove_prefix(1);
    } else if (t.size() >= 4) {
      // Drops two characters at each end. The size test keeps the subtraction from wrapping around
      // on text too short to hold both markers.
      t = t.substr(2, t.size() - 4);
    } else {
      t = {};
    }
    for (;;) {
      // With no newline left, npos makes substr take the whole remainder, which is pushed before
      // the loop stops. Each comment therefore adds at least one line, even an empty one.
      size_t nl = t.find('\n');
      lines.push_back(TrimRight(t.substr(0, nl)));
      if (nl == std::string_view::npos) break;
      t.remove_prefix(nl + 1);
    }
  }
  std::string out;
  // A blank line is only remembered, and written once more text follows. Leading and trailing
  // blanks thus vanish and runs collapse to one: the lines "", "A", "", "", "B", "" give
  // "A\n\nB\n".
  bool seen = false, pending_blank = false;
  for (std::string_view l : lines) {
    if (IsBlank(l)) {
      if (seen) pending_blank = true;
      continue;
    }
    if (pending_blank) out += '\n';
    pending_blank = false;
    seen = true;
    out.append(l);
    out += '\n';
  }
  return out;
}

// The qualifier is required because inside the class the member name hides the free function.
std::string CommentGroup::Text() const { return ast::Text(this); }

}  // namespace ast
