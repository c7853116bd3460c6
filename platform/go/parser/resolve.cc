// Declaration errors, as Go's object resolution reports them in
// DeclarationErrors mode: a name declared twice in one scope, a ":=" that
// declares nothing new, a branch to a label that does not exist. Only the
// scopes are modeled; identifiers are not resolved.
#include <unordered_map>
#include <vector>

#include "platform/go/parser/parser_impl.h"

namespace parser {

using namespace ast;  // NOLINT: node types throughout

namespace {

// Walks a parsed file depth first without recursion and hands declaration errors to a callback.
// Visit declares a node's names at once but queues its children and the markers that close their
// scopes; Drain puts that batch on the stack and takes the next item, so a scope is popped after
// everything below its node. Names live in scopes_, innermost last. Branch targets wait in
// targets_ until the function body ends, because a goto may jump forward. The package scope is
// opened first and stays below the others for the whole walk.
class Declarations {
 public:
  Declarations(File* f, const std::function<void(token::Pos, std::string)>& report)
      : f_(f), report_(report) {}

  void Run() {
    OpenScope();  // the package scope
    pkg_ = 0;
    for (Decl* d : f_->Decls) Push(d);
    Drain();
  }

 private:
  // Work items: a node to visit, or the end of a scope or label scope.
  enum Op : uint8_t { kVisit, kOpenScope, kCloseScope, kCloseLabels };
  struct Item {
    Op op;
    Node* n;
  };
  using Scope = std::unordered_map<std::string_view, token::Pos>;

  void OpenScope() { scopes_.emplace_back(); }
  // The two vectors grow and shrink together, so back() of each belongs to the same function body.
  void OpenLabels() {
    labels_.emplace_back();
    targets_.emplace_back();
  }

  // Declares id in scope s; reports a redeclaration. A receiver type
  // parameter records no position for later messages, as in Go.
  void Declare(size_t s, Ident* id, bool record_pos = true) {
    if (id->Name == "_") return;
    // emplace keeps the entry that is already there, so a name declared three times gives two
    // errors, both pointing at the first declaration.
    auto [it, fresh] = scopes_[s].emplace(id->Name, record_pos ? id->NamePos : token::NoPos);
    if (!fresh) Redeclared(id, it->second);
  }
  void DeclareLabel(Ident* id) {
    // Code outside a function body has no label scope, and back() on an empty vector is undefined.
    if (id->Name == "_" || labels_.empty()) return;
    auto [it, fresh] = labels_.back().emplace(id->Name, id->NamePos);
    if (!fresh) Redeclared(id, it->second);
  }
  void Redeclared(Ident* id, token::Pos prev) {
    std::string msg = std::string(id->Name) + " redeclared in this block";
    if (token::IsValid(prev)) {
      token::File* tf = f_->TokFile;
      msg += "\n\tprevious declaration at " + tf->PositionFor(prev, true).String();
    }
    report_(id->NamePos, msg);
  }
  void DeclareFields(FieldList* l) {
    if (!l) return;
    for (Field* f : l->List)
      for (Ident* id : f->Names) Declare(top(), id);
  }
  // A short variable declaration: at least one new non-blank name.
  void ShortVarDecl(const List<Expr*>& lhs) {
    // Names already in this scope are merely assigned, so they bypass Declare. With a known, "a, b
    // := f()" inserts b, fresh is 1 and nothing is reported; repeating the statement leaves fresh
    // at 0 and reports at a. Outer scopes are not consulted, so shadowing counts as new.
    int fresh = 0;
    for (Expr* x : lhs) {
      auto* id = x->As<Ident>();
      if (!id || id->Name == "_") continue;
      if (scopes_[top()].emplace(id->Name, id->NamePos).second) fresh++;
    }
    if (fresh == 0 && !lhs.empty()) report_(lhs[0]->Pos(), "no new variables on left side of :=");
  }
  size_t top() const { return scopes_.size() - 1; }

  void Push(Node* n) {
    if (n) batch_.push_back({kVisit, n});
  }
  template <class T>
  void PushList(const List<T*>& l) {
    for (T* n : l) Push(n);
  }
  void PushOp(Op op) { batch_.push_back({op, nullptr}); }
  void PushFields(FieldList* l) {
    if (!l) return;
    for (Field* f : l->List) Push(f->Type);
  }

  // Nothing walked below a node declares into the scope the node is in
  // (function literals and types have scopes of their own), so a node's
  // own names are declared when it is visited and its children follow.
  void Drain() {
    Flush();
    while (!stack_.empty()) {
      Item it = stack_.back();
      stack_.pop_back();
      switch (it.op) {
        case kOpenScope: OpenScope(); break;
        case kCloseScope: scopes_.pop_back(); break;
        case kCloseLabels: CloseLabels(); break;
        case kVisit: Visit(it.n); break;
      }
      Flush();
    }
  }
  // Moves the batch onto the stack so that it runs in order.
  void Flush() {
    // The stack is last in, first out: a batch A, B, C is pushed as C, B, A and A is popped first.
    // Older items lie beneath, so a whole subtree finishes before its next sibling starts.
    for (size_t i = batch_.size(); i-- > 0;) stack_.push_back(batch_[i]);
    batch_.clear();
  }

  // Runs once the body's statements are done, when every label of the function is known. A
  // function literal has its own entry, so a branch inside it cannot reach a label outside.
  void CloseLabels() {
    for (Ident* id : targets_.back())
      if (!labels_.back().count(id->Name))
        report_(id->NamePos, "label " + std::string(id->Name) + " undefined");
    targets_.pop_back();
    labels_.pop_back();
  }

  // A function body: its statements share the function's scope.
  void Body(BlockStmt* b) {
    if (!b) return;
    // The block itself is not queued, as visiting it would open another scope and "func f(a int) {
    // var a int }" would pass unreported. The label scope opens now and its close is queued behind
    // the statements.
    OpenLabels();
    PushList(b->List);
    PushOp(kCloseLabels);
  }

  void Visit(Node* n) {
    switch (n->kind) {
      case NodeKind::FuncLit: {
        auto* x = n->Cast<FuncLit>();
        // The scope opens at once, ahead of the queued children, and the close goes in last.
        // Parameters and results share it, so "func(a int) (a int)" reports the second a.
        OpenScope();
        PushFields(x->Type->Params);
        PushFields(x->Type->Results);
        DeclareFields(x->Type->Params);
        DeclareFields(x->Type->Results);
        Body(x->Body);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::StructType:
      case NodeKind::InterfaceType: {
        FieldList* l = n->kind == NodeKind::StructType ? n->Cast<StructType>()->Fields
                                                       : n->Cast<InterfaceType>()->Methods;
        OpenScope();
        PushFields(l);
        DeclareFields(l);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::FuncType: {
        auto* x = n->Cast<FuncType>();
        OpenScope();
        PushFields(x->Params);
        PushFields(x->Results);
        DeclareFields(x->Params);
        DeclareFields(x->Results);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::CompositeLit: {
        auto* x = n->Cast<CompositeLit>();
        Push(x->Type);
        for (Expr* e : x->Elts) {
          if (auto* kv = e->As<KeyValueExpr>()) {
            if (kv->Key->kind != NodeKind::Ident) Push(kv->Key);
            Push(kv->Value);
          } else {
            Push(e);
          }
        }
        break;
      }
      case NodeKind::SelectorExpr: Push(n->Cast<SelectorExpr>()->X); break;
      case NodeKind::LabeledStmt: {
        auto* x = n->Cast<LabeledStmt>();
        // Labels go to the function's label scope and not to the block's, so the same label in two
        // sibling blocks is a redeclaration.
        DeclareLabel(x->Label);
        Push(x->Stmt);
        break;
      }
      case NodeKind::AssignStmt: {
        auto* x = n->Cast<AssignStmt>();
        PushList(x->Rhs);
        if (x->Tok == token::DEFINE) ShortVarDecl(x->Lhs);
        else PushList(x->Lhs);
        break;
      }
      case NodeKind::BranchStmt: {
        auto* x = n->Cast<BranchStmt>();
        if (x->Tok != token::FALLTHROUGH && x->Label && !targets_.empty())
          targets_.back().push_back(x->Label);
        break;
      }
      case NodeKind::BlockStmt:
        OpenScope();
        PushList(n->Cast<BlockStmt>()->List);
        PushOp(kCloseScope);
        break;
      case NodeKind::IfStmt: {
        auto* x = n->Cast<IfStmt>();
        // This scope holds the init's names for both branches. The body is a BlockStmt with a
        // scope of its own, so "if x := f(); x > 0 { x := 1 }" is accepted.
        OpenScope();
        Push(x->Init);
        Push(x->Cond);
        Push(x->Body);
        Push(x->Else);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::CaseClause: {
        auto* x = n->Cast<CaseClause>();
        PushList(x->List);
        // Queued rather than opened here, so that the case expressions are walked outside the
        // clause's scope.
        PushOp(kOpenScope);
        PushList(x->Body);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::SwitchStmt: {
        auto* x = n->Cast<SwitchStmt>();
        OpenScope();
        Push(x->Init);
        Push(x->Tag);  // its extra scope holds no declarations
        if (x->Body) PushList(x->Body->List);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::TypeSwitchStmt: {
        auto* x = n->Cast<TypeSwitchStmt>();
        int opened = 0;
        if (x->Init) {
          OpenScope();
          opened++;
          Push(x->Init);
        }
        // Opening this scope at once would make it the target of the init as well. In "switch x :=
        // f(); x := x.(type)" the second x would then find the first in its scope and be reported
        // as not new.
        PushOp(kOpenScope);  // the guard's own scope, after the init
        opened++;
        Push(x->Assign);
        if (x->Body) PushList(x->Body->List);
        for (int i = 0; i < opened; i++) PushOp(kCloseScope);
        break;
      }
      case NodeKind::CommClause: {
        auto* x = n->Cast<CommClause>();
        OpenScope();
        Push(x->Comm);
        PushList(x->Body);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::SelectStmt:
        if (auto* b = n->Cast<SelectStmt>()->Body) PushList(b->List);
        break;
      case NodeKind::ForStmt: {
        auto* x = n->Cast<ForStmt>();
        OpenScope();
        Push(x->Init);
        Push(x->Cond);
        Push(x->Post);
        Push(x->Body);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::RangeStmt: {
        auto* x = n->Cast<RangeStmt>();
        OpenScope();
        Push(x->X);
        Expr* lhs[2] = {x->Key, x->Value};
        std::vector<Expr*> l;
        for (Expr* e : lhs)
          if (e) l.push_back(e);
        if (!l.empty()) {
          if (x->Tok == token::DEFINE) {
            for (Expr* e : l)
              if (Unparen(e)->kind != NodeKind::Ident) Push(e);
            // The List refers to l's storage, which is enough because it is read before l goes
            // away. "for _, _ := range x" leaves no fresh name and is reported.
            ShortVarDecl(List<Expr*>{l.data(), uint32_t(l.size())});
          } else {
            for (Expr* e : l) Push(e);
          }
        }
        Push(x->Body);
        PushOp(kCloseScope);
        break;
      }
      case NodeKind::GenDecl: {
        auto* x = n->Cast<GenDecl>();
        // Import declarations match neither branch, so imported names are not entered.
        if (x->Tok == token::CONST || x->Tok == token::VAR) {
          for (Spec* s : x->Specs) {
            auto* vs = s->Cast<ValueSpec>();
            PushList(vs->Values);
            Push(vs->Type);
            for (Ident* id : vs->Names) Declare(top(), id);
          }
        } else if (x->Tok == token::TYPE) {
          // A type parameter scope stays open for the rest of the group.
          int opened = 0;
          for (Spec* s : x->Specs) {
            auto* ts = s->Cast<TypeSpec>();
            // top() is read anew for each spec, so names after a generic type go into that type's
            // parameter scope. Two generic types leave opened at 2 and need two closes.
            Declare(top(), ts->Name);
            if (ts->TypeParams) {
              OpenScope();
              opened++;
              DeclareFields(ts->TypeParams);
              PushFields(ts->TypeParams);
            }
            Push(ts->Type);
          }
          for (int i = 0; i < opened; i++) PushOp(kCloseScope);
        }
        break;
      }
      case NodeKind::FuncDecl: {
        auto* x = n->Cast<FuncDecl>();
        OpenScope();
        // Receiver type parameters first, then type parameters, then the
        // parameters, results and body.
        if (x->Recv && !x->Recv->List.empty()) {
          Expr* t = x->Recv->List[0]->Type;
          // For a pointer receiver such as *T[P], the type parameters are found below the star.
          if (auto* star = t ? t->As<StarExpr>() : nullptr) t = star->X;
          if (t) {
            if (auto* ix = t->As<IndexExpr>()) {
              if (auto* id = ix->Index->As<Ident>()) Declare(top(), id, false);
              else Push(ix->Index);
              Push(ix->X);
            } else if (auto* il = t->As<IndexListExpr>()) {
              for (Expr* e : il->Indices) {
                if (auto* id = e->As<Ident>()) Declare(top(), id, false);
                else Push(e);
              }
              Push(il->X);
            } else {
              Push(t);
            }
          }
          for (size_t i = 1; i < x->Recv->List.size(); i++) Push(x->Recv->List[i]->Type);
        }
        if (x->Type->TypeParams) {
          // The order decides which duplicate is blamed: in "func f[T any](T int)" the parameter T
          // is reported and the message points at the type parameter.
          DeclareFields(x->Type->TypeParams);
          PushFields(x->Type->TypeParams);
        }
        PushFields(x->Type->Params);
        PushFields(x->Type->Results);
        DeclareFields(x->Recv);
        DeclareFields(x->Type->Params);
        DeclareFields(x->Type->Results);
        Body(x->Body);
        PushOp(kCloseScope);
        // top() is now the function's scope, hence pkg_. Methods may share names across types and
        // init may occur repeatedly, so neither is entered.
        if (!x->Recv && x->Name->Name != "init") Declare(pkg_, x->Name);
        break;
      }
      default: {
        // AppendChildren adds to the vector, so leftovers of the previous node must go first.
        // Sharing kids_ works because Visit never calls itself.
        kids_.clear();
        AppendChildren(n, &kids_);
        for (Node* k : kids_) Push(k);
      }
    }
  }

  File* f_;
  // Held by reference, so the callable must outlive this object.
  const std::function<void(token::Pos, std::string)>& report_;
  std::vector<Scope> scopes_;
  size_t pkg_ = 0;
  std::vector<Scope> labels_;
  std::vector<std::vector<Ident*>> targets_;
  std::vector<Item> stack_, batch_;
  std::vector<Node*> kids_;
};

}  // namespace

// Errors arrive in walk order and not sorted by position: an undefined label is reported after its
// whole function body.
void CheckDeclarations(File* f, const std::function<void(token::Pos, std::string)>& report) {
  Declarations(f, report).Run();
}

}  // namespace parser
