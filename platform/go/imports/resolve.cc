// Finds the qualified references of a file: selectors whose left
// identifier names no declaration in scope.
#include <string>
#include <vector>

#include "platform/go/ast/walk.h"
#include "platform/go/imports/imports.h"

namespace imports {

namespace {

// Walks a file's syntax tree and collects the identifiers that appear as X in X.Sel, with Sel
// exported, while no declaration of X is in scope. PackageRefs runs a Resolver, which first
// declares the file's top-level names and then visits each declaration, growing and shrinking one
// stack of names as scopes open and close. Order matters throughout: an expression must be visited
// before the names it initializes are declared. Subtrees nested deeper than the limit are skipped
// and reported through the complete flag. NameFromPath is independent of the walk and derives a
// likely package name from an import path alone.
constexpr int kMaxDepth = 2000;

class Resolver {
 public:
  std::set<std::string, std::less<>> refs;
  bool incomplete = false;  // parts too deep to walk were skipped

  void File(ast::File* f) {
    Push();
    // Package-level names are visible throughout the file whatever their order, so all of them are
    // declared before any body is visited. Methods are left out because they are reached only
    // through a receiver.
    for (ast::Decl* d : f->Decls) {
      if (auto* g = d->As<ast::GenDecl>()) {
        for (ast::Spec* s : g->Specs) {
          if (auto* v = s->As<ast::ValueSpec>()) {
            for (ast::Ident* n : v->Names) Declare(n);
          } else if (auto* t = s->As<ast::TypeSpec>()) {
            Declare(t->Name);
          }
        }
      } else if (auto* fd = d->As<ast::FuncDecl>()) {
        if (!fd->Recv && fd->Name) Declare(fd->Name);
      }
    }
    for (ast::Decl* d : f->Decls) Visit(d, 0);
  }

 private:
  std::vector<std::string_view> names_;
  // Each entry is the length of names_ when a scope opened, so every Push needs its Pop or names
  // leak into the enclosing scope.
  std::vector<size_t> marks_;

  void Push() { marks_.push_back(names_.size()); }
  void Pop() {
    names_.resize(marks_.back());
    marks_.pop_back();
  }
  void Declare(const ast::Ident* id) {
    // The blank identifier binds nothing. A null id is accepted, which lets callers pass an
    // optional name unchecked.
    if (id && id->Name != "_") names_.push_back(id->Name);
  }
  bool Declared(std::string_view name) const {
    for (size_t i = names_.size(); i-- > 0;)
      if (names_[i] == name) return true;
    return false;
  }
  void DeclareFields(const ast::FieldList* fl) {
    if (!fl) return;
    for (ast::Field* f : fl->List)
      for (ast::Ident* n : f->Names) Declare(n);
  }
  void VisitFieldTypes(const ast::FieldList* fl, int depth) {
    if (!fl) return;
    for (ast::Field* f : fl->List)
      if (f->Type) Visit(f->Type, depth + 1);
  }
  void VisitFunc(ast::FieldList* recv, ast::FuncType* type, ast::BlockStmt* body, int depth) {
    Push();
    DeclareFields(recv);
    if (type) {
      DeclareFields(type->TypeParams);
      VisitFieldTypes(recv, depth);
      VisitFieldTypes(type->TypeParams, depth);
      VisitFieldTypes(type->Params, depth);
      VisitFieldTypes(type->Results, depth);
      // Declared only after the types were visited: in func f(url url.URL) the type still names
      // the package, while url in the body is the parameter.
      DeclareFields(type->Params);
      DeclareFields(type->Results);
    }
    if (body)
      for (ast::Stmt* s : body->List) Visit(s, depth + 1);
    Pop();
  }
  // The children of the nodes being visited, one run per level.
  std::vector<ast::Node*> kids_;

  void VisitChildren(ast::Node* n, int depth) {
    const size_t begin = kids_.size();
    ast::AppendChildren(n, &kids_);
    const size_t end = kids_.size();
    // Nested visits append to kids_ and may reallocate it, so elements are reached by index, not
    // by iterator. Each level cuts the vector back to its own begin, which leaves this run intact
    // for the caller's loop.
    for (size_t i = begin; i < end; i++) Visit(kids_[i], depth + 1);
    kids_.resize(begin);
  }

  void Visit(ast::Node* n, int depth) {
    if (!n) return;
    if (depth > kMaxDepth) {
      incomplete = true;
      return;
    }
    switch (n->kind) {
      case ast::NodeKind::SelectorExpr: {
        auto* s = n->Cast<ast::SelectorExpr>();
        if (auto* x = s->X->As<ast::Ident>()) {
          if (s->Sel && s->Sel->IsExported() && !Declared(x->Name) && !refs.contains(x->Name))
            refs.emplace(x->Name);
          // Sel is a member name, not a reference, so it is not visited. For a.B.C the outer X is
          // itself a selector, and the recursion below reaches a.B.
          return;
        }
        Visit(s->X, depth + 1);
        return;
      }
      case ast::NodeKind::FuncDecl: {
        auto* f = n->Cast<ast::FuncDecl>();
        VisitFunc(f->Recv, f->Type, f->Body, depth);
        return;
      }
      case ast::NodeKind::FuncLit: {
        auto* f = n->Cast<ast::FuncLit>();
        VisitFunc(nullptr, f->Type, f->Body, depth);
        return;
      }
      case ast::NodeKind::Field: {
        auto* f = n->Cast<ast::Field>();
        Visit(f->Type, depth + 1);
        return;
      }
      case ast::NodeKind::AssignStmt: {
        auto* a = n->Cast<ast::AssignStmt>();
        // The right side goes first because new names are not yet in scope there: url :=
        // url.Parse(s) records url, and later uses find the variable.
        for (ast::Expr* e : a->Rhs) Visit(e, depth + 1);
        for (ast::Expr* e : a->Lhs) {
          auto* id = e->As<ast::Ident>();
          if (a->Tok == token::DEFINE && id) {
            Declare(id);
          } else {
            Visit(e, depth + 1);
          }
        }
        return;
      }
      case ast::NodeKind::ValueSpec: {
        auto* v = n->Cast<ast::ValueSpec>();
        Visit(v->Type, depth + 1);
        for (ast::Expr* e : v->Values) Visit(e, depth + 1);
        for (ast::Ident* id : v->Names) Declare(id);
        return;
      }
      case ast::NodeKind::TypeSpec: {
        auto* t = n->Cast<ast::TypeSpec>();
        // Declared outside the Push so that the name outlives this spec and the type can refer to
        // itself; the type parameters end with the spec.
        Declare(t->Name);
        Push();
        DeclareFields(t->TypeParams);
        VisitFieldTypes(t->TypeParams, depth);
        Visit(t->Type, depth + 1);
        Pop();
        return;
      }
      case ast::NodeKind::RangeStmt: {
        auto* r = n->Cast<ast::RangeStmt>();
        Push();
        // The range operand is evaluated outside the scope of the key and value, so it is visited
        // before they are declared.
        Visit(r->X, depth + 1);
        for (ast::Expr* e : {r->Key, r->Value}) {
          if (!e) continue;
          auto* id = e->As<ast::Ident>();
          if (r->Tok == token::DEFINE && id) {
            Declare(id);
          } else {
            Visit(e, depth + 1);
          }
        }
        Visit(r->Body, depth + 1);
        Pop();
        return;
      }
      case ast::NodeKind::TypeSwitchStmt: {
        auto* t = n->Cast<ast::TypeSwitchStmt>();
        Push();
        Visit(t->Init, depth + 1);
        // Stays null unless the switch has the form x := y.(type). The name is then declared anew
        // in the scope of each clause.
        const ast::Ident* bound = nullptr;
        if (auto* a = t->Assign ? t->Assign->As<ast::AssignStmt>() : nullptr) {
          for (ast::Expr* e : a->Rhs) Visit(e, depth + 1);
          if (a->Tok == token::DEFINE && a->Lhs.size() == 1) bound = a->Lhs[0]->As<ast::Ident>();
        } else {
          Visit(t->Assign, depth + 1);
        }
        if (t->Body) {
          for (ast::Stmt* s : t->Body->List) {
            Push();
            Declare(bound);
            Visit(s, depth + 1);
            Pop();
          }
        }
        Pop();
        return;
      }
      case ast::NodeKind::BlockStmt: case ast::NodeKind::IfStmt: case ast::NodeKind::ForStmt:
      case ast::NodeKind::SwitchStmt: case ast::NodeKind::SelectStmt:
      case ast::NodeKind::CaseClause: case ast::NodeKind::CommClause:
        Push();
        VisitChildren(n, depth);
        Pop();
        return;
      case ast::NodeKind::LabeledStmt:
        // The label is skipped, since labels have their own namespace and hide no identifier.
        Visit(n->Cast<ast::LabeledStmt>()->Stmt, depth + 1);
        return;
      case ast::NodeKind::BranchStmt:
        return;
      case ast::NodeKind::ImportSpec:
        return;
      default:
        VisitChildren(n, depth);
    }
  }
};

}  // namespace

std::set<std::string, std::less<>> PackageRefs(ast::File* f, bool* complete) {
  Resolver r;
  r.File(f);
  if (complete) *complete = !r.incomplete;
  // refs owns its strings, so the result does not depend on the tree. The move is explicit because
  // a member of a local is not moved implicitly.
  return std::move(r.refs);
}

std::string NameFromPath(std::string_view path) {
  std::string_view p = path;
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  size_t slash = p.rfind('/');
  std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // A version element is v followed by digits only; a bare "v" does not count. With a parent
  // element, that one is used instead: "a/yaml/v3" gives "yaml", but "v3" alone stays "v3".
  bool version = last.size() >= 2 && last[0] == 'v';
  for (size_t i = 1; version && i < last.size(); i++) version = last[i] >= '0' && last[i] <= '9';
  if (version && slash != std::string_view::npos) {
    std::string_view rest = p.substr(0, slash);
    size_t s2 = rest.rfind('/');
    last = s2 == std::string_view::npos ? rest : rest.substr(s2 + 1);
  }
  if (last.substr(0, 3) == "go-") last.remove_prefix(3);
  size_t i = 0;
  while (i < last.size()) {
    // Unsigned, so that the bytes of UTF-8 sequences compare as 0x80 and above and are kept.
    unsigned char c = last[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 ||
              (i > 0 && c >= '0' && c <= '9');
    // The name ends at the first byte that cannot continue an identifier: "a/yaml.v3" gives "yaml"
    // and "a/go-cmp" gives "cmp". The result is empty when the first byte already fails, as with a
    // leading digit.
    if (!ok) break;
    i++;
  }
  return std::string(last.substr(0, i));
}

}  // namespace imports
