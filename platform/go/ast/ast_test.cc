/*
 * Tests comment-group text, node positions, checked downcasts and Inspect on small trees built by
 * hand. Each test allocates its nodes from a local File, whose arena must outlive them, and sets
 * only the fields its expectations read. No source is parsed, so positions are plain numbers
 * chosen to make the expected ends easy to work out.
 */
#include "platform/go/ast/ast.h"

#include <gtest/gtest.h>

#include "platform/go/ast/walk.h"

namespace ast {
namespace {

// The nodes that table-like declarations are made of stay within these
// sizes: the one-byte members share the word of the kind.
static_assert(sizeof(BasicLit) == 32 && sizeof(CompositeLit) == 48 && sizeof(UnaryExpr) == 24 &&
              sizeof(BinaryExpr) == 32 && sizeof(Ident) == 32);

// The text is copied into the arena, so the comment does not depend on the caller's buffer.
Comment* C(File& f, token::Pos p, std::string_view text) {
  auto* c = f.New<Comment>();
  c->Slash = p;
  c->Text = f.arena.Intern(text);
  return c;
}

// Blank lines are the subtle part: in the fourth case the leading and trailing "//" vanish and the
// two in the middle collapse into one, giving "a", an empty line, then "b".
TEST(CommentGroup, Text) {
  struct Case { std::vector<const char*> comments; const char* want; } cases[] = {
      {{"// hello", "//\tworld  "}, "hello\n\tworld\n"},
      {{"//  two spaces"}, " two spaces\n"},
      {{"//", "// a", "//", "//", "// b", "//"}, "a\n\nb\n"},
      {{"/* x */"}, " x\n"},
      {{"/*\n  line1\r\n\n\n  line2 \n*/"}, "  line1\n\n  line2\n"},
      {{"//go:generate x"}, "go:generate x\n"},
      {{"//"}, ""},
  };
  for (auto& c : cases) {
    File f;
    std::vector<Comment*> list;
    for (auto* t : c.comments) list.push_back(C(f, 1, t));
    auto* g = f.New<CommentGroup>();
    g->List = List<Comment*>::Make(f.arena, list);
    EXPECT_EQ(g->Text(), c.want) << c.comments[0];
  }
  EXPECT_EQ(Text(nullptr), "");
}

TEST(Node, PosEndOfLongChainsUseNoStack) {
  // a+a+...+a, left deep, 1e6 levels: Pos/End and Inspect must not recurse.
  File f;
  auto* leaf = f.New<Ident>();
  leaf->NamePos = 10;
  leaf->Name = "a";
  Expr* e = leaf;
  for (int i = 0; i < 1000000; i++) {
    auto* b = f.New<BinaryExpr>();
    b->X = e;
    b->Op = token::ADD;
    auto* y = f.New<Ident>();
    // Operands sit two apart, as in "a+a": the first is at 12, the last at 12 + 2 * 999999 =
    // 2000010, so the one-letter name ends at 2000011.
    y->NamePos = 12 + 2 * i;
    y->Name = "a";
    b->Y = y;
    e = b;
  }
  EXPECT_EQ(e->Pos(), 10);
  EXPECT_EQ(e->End(), 12 + 2 * 999999 + 1);
  int idents = 0, posts = 0;
  Inspect(e, [&](Node* n) {
    // Inspect passes null once after each node's children. 1000000 binary nodes plus 1000001
    // identifiers make 2000001 such calls.
    if (!n) posts++;
    else if (n->kind == NodeKind::Ident) idents++;
    return true;
  });
  EXPECT_EQ(idents, 1000001);
  EXPECT_EQ(posts, 2000001);
}

TEST(Node, PosEndRules) {
  File f;
  auto* id = f.New<Ident>();
  id->NamePos = 5;
  id->Name = "xs";
  auto* ret = f.New<ReturnStmt>();
  ret->Return = 20;
  // With no results the end is that of the keyword: 20 plus the six letters of "return".
  EXPECT_EQ(ret->End(), 26);
  auto* br = f.New<BranchStmt>();
  br->TokPos = 30;
  br->Tok = token::CONTINUE;
  EXPECT_EQ(br->End(), 38);
  auto* empty = f.New<EmptyStmt>();
  empty->Semicolon = 40;
  empty->Implicit = true;
  // An implicit semicolon has no width, so the end equals its position.
  EXPECT_EQ(empty->End(), 40);
  auto* ft = f.New<FuncType>();
  auto* params = f.New<FieldList>();
  params->Opening = 50;
  params->Closing = 51;
  ft->Params = params;
  EXPECT_EQ(ft->Pos(), 50);  // no "func" keyword: starts at the parameters
  EXPECT_EQ(ft->End(), 52);
  auto* sel = f.New<SelectorExpr>();
  sel->X = id;
  auto* s = f.New<Ident>();
  s->NamePos = 8;
  s->Name = "Len";
  sel->Sel = s;
  EXPECT_EQ(sel->Pos(), 5);
  EXPECT_EQ(sel->End(), 11);
  EXPECT_EQ(sel->As<Ident>(), nullptr);
  EXPECT_EQ(static_cast<Node*>(id)->As<Ident>(), id);
  EXPECT_EQ(KindName(NodeKind::IndexListExpr), "IndexListExpr");
}

}  // namespace
}  // namespace ast
