// Walking a syntax tree without recursion.
#ifndef TWINFORGE_PLATFORM_GO_AST_WALK_H_
#define TWINFORGE_PLATFORM_GO_AST_WALK_H_

#include <vector>

#include "platform/go/ast/ast.h"

namespace ast {

// Appends the non-null direct children of n to out, in source order (as
// go/ast's Walk visits them; comments of File.Comments are not children).
void AppendChildren(Node* n, std::vector<Node*>* out);

// Calls f(n) for n and, when f returns true, for each of its children in
// depth-first source order, then f(nullptr) after the children, as go/ast's
// Inspect. Uses a heap stack, so depth costs no native stack.
template <class F>
void Inspect(Node* root, F&& f) {
  if (!root) return;
  // nullptr entries mark where f(nullptr) is due.
  std::vector<Node*> stack{root};
  std::vector<Node*> kids;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n) {
      f(static_cast<Node*>(nullptr));
      continue;
    }
    if (!f(n)) continue;
    stack.push_back(nullptr);
    kids.clear();
    AppendChildren(n, &kids);
    for (size_t i = kids.size(); i-- > 0;) stack.push_back(kids[i]);
  }
}

}  // namespace ast

#endif  // TWINFORGE_PLATFORM_GO_AST_WALK_H_
