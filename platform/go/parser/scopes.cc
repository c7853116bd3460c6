// The scope depth check of Go's object resolution pass: a file whose
// scopes nest more than 1000 deep is rejected. No objects are resolved
// here; only the nesting of the scopes the resolver would open is counted.
#include <vector>

#include "platform/go/parser/parser_impl.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

namespace {

constexpr int kMaxScopeDepth = 1000;

struct Item {
  Node* n;
  int depth;  // scope depth at which n is visited
};

}  // namespace

// Returns the position of the scope that nests too deep, or NoPos. Walks
// with a heap stack in the resolver's order.
token::Pos DeepScope(File* f) {
  std::vector<Item> stack;
  std::vector<Node*> kids;
  token::Pos bad = token::NoPos;
  // Pushes items so that they are visited in the order given.
  std::vector<Item> batch;
  auto flush = [&] {
    for (size_t i = batch.size(); i-- > 0;) stack.push_back(batch[i]);
    batch.clear();
  };
  auto add = [&](Node* n, int d) {
    if (n) batch.push_back({n, d});
  };
  auto add_list = [&](auto& list, int d) {
    for (auto* n : list) add(n, d);
  };
  auto open = [&](int d, token::Pos pos) {
    if (d > kMaxScopeDepth && !token::IsValid(bad)) bad = pos;
    return d;
  };
  int file_depth = open(1, f->Pos());
  for (Decl* d : f->Decls) add(d, file_depth);
  flush();
  while (!stack.empty() && !token::IsValid(bad)) {
    Item it = stack.back();
    stack.pop_back();
    Node* n = it.n;
    int d = it.depth;
    switch (n->kind) {
      case NodeKind::FuncLit: {
        auto* x = n->Cast<FuncLit>();
        int e = open(d + 1, n->Pos());
        add(x->Type->Params, e);
        add(x->Type->Results, e);
        if (x->Body) add_list(x->Body->List, e);
        break;
      }
      case NodeKind::StructType:
        add(n->Cast<StructType>()->Fields, open(d + 1, n->Pos()));
        break;
      case NodeKind::InterfaceType:
        add(n->Cast<InterfaceType>()->Methods, open(d + 1, n->Pos()));
        break;
      case NodeKind::FuncType: {
        auto* x = n->Cast<FuncType>();
        int e = open(d + 1, n->Pos());
        add(x->Params, e);
        add(x->Results, e);
        break;
      }
      case NodeKind::BlockStmt:
        add_list(n->Cast<BlockStmt>()->List, open(d + 1, n->Pos()));
        break;
      case NodeKind::IfStmt: {
        auto* x = n->Cast<IfStmt>();
        int e = open(d + 1, n->Pos());
        add(x->Init, e);
        add(x->Cond, e);
        add(x->Body, e);
        add(x->Else, e);
        break;
      }
      case NodeKind::CaseClause: {
        auto* x = n->Cast<CaseClause>();
        add_list(x->List, d);
        add_list(x->Body, open(d + 1, n->Pos()));
        break;
      }
      case NodeKind::SwitchStmt: {
        auto* x = n->Cast<SwitchStmt>();
        int e = open(d + 1, n->Pos());
        add(x->Init, e);
        if (x->Tag) add(x->Tag, x->Init ? open(e + 1, x->Tag->Pos()) : e);
        if (x->Body) add_list(x->Body->List, e);
        break;
      }
      case NodeKind::TypeSwitchStmt: {
        auto* x = n->Cast<TypeSwitchStmt>();
        int e = d;
        if (x->Init) {
          e = open(e + 1, n->Pos());
          add(x->Init, e);
        }
        e = open(e + 1, x->Assign->Pos());
        add(x->Assign, e);
        if (x->Body) add_list(x->Body->List, e);
        break;
      }
      case NodeKind::CommClause: {
        auto* x = n->Cast<CommClause>();
        int e = open(d + 1, n->Pos());
        add(x->Comm, e);
        add_list(x->Body, e);
        break;
      }
      case NodeKind::SelectStmt:
        if (auto* b = n->Cast<SelectStmt>()->Body) add_list(b->List, d);
        break;
      case NodeKind::ForStmt: {
        auto* x = n->Cast<ForStmt>();
        int e = open(d + 1, n->Pos());
        add(x->Init, e);
        add(x->Cond, e);
        add(x->Post, e);
        add(x->Body, e);
        break;
      }
      case NodeKind::RangeStmt: {
        auto* x = n->Cast<RangeStmt>();
        int e = open(d + 1, n->Pos());
        add(x->X, e);
        add(x->Key, e);
        add(x->Value, e);
        add(x->Body, e);
        break;
      }
      case NodeKind::GenDecl: {
        auto* x = n->Cast<GenDecl>();
        if (x->Tok == token::TYPE) {
          // A type parameter scope stays open for the rest of the group.
          int e = d;
          for (Spec* s : x->Specs) {
            auto* ts = s->Cast<TypeSpec>();
            if (ts->TypeParams) {
              e = open(e + 1, ts->Pos());
              add(ts->TypeParams, e);
            }
            add(ts->Type, e);
          }
        } else {
          for (Spec* s : x->Specs) add(s, d);
        }
        break;
      }
      case NodeKind::FuncDecl: {
        auto* x = n->Cast<FuncDecl>();
        int e = open(d + 1, n->Pos());
        add(x->Recv, e);
        add(x->Type->TypeParams, e);
        add(x->Type->Params, e);
        add(x->Type->Results, e);
        if (x->Body) add_list(x->Body->List, e);
        break;
      }
      default:
        kids.clear();
        AppendChildren(n, &kids);
        for (Node* k : kids) add(k, d);
    }
    flush();
  }
  return bad;
}

}  // namespace parser
