/*
 * Lists the direct children of a syntax tree node, switching on its kind and passing each child
 * field to a small helper that drops nulls. Nothing here recurses: a caller that wants the whole
 * tree must visit the appended nodes itself, which lets it keep its own stack and handle very deep
 * trees. Children are appended in the order the fields are named in each case, and that order
 * becomes the visiting order.
 */
#include "platform/go/ast/walk.h"

namespace ast {
namespace {

// Appends to a vector it does not own. Absent optional children are null pointers and are skipped
// here, so the cases below can pass every field without testing it.
struct Adder {
  std::vector<Node*>* out;
  void operator()(Node* n) const {
    if (n) out->push_back(n);
  }
  // Chosen for List fields, since T cannot be deduced from a plain node pointer. An empty list
  // appends nothing.
  template <class T>
  void operator()(const List<T>& l) const {
    for (T n : l)
      if (n) out->push_back(n);
  }
};

}  // namespace

// The node must not be null. Results go after whatever the vector already holds; it is not
// cleared. Cast is unchecked, so the type in each case has to match its label. There is no
// default, so a kind without a case would silently yield no children.
void AppendChildren(Node* n, std::vector<Node*>* out) {
  Adder add{out};
  switch (n->kind) {
    case NodeKind::Comment: break;
    case NodeKind::CommentGroup: add(n->Cast<CommentGroup>()->List); break;
    case NodeKind::Field: {
      auto* f = n->Cast<Field>();
      add(f->Doc); add(f->Names); add(f->Type); add(f->Tag); add(f->Comment);
      break;
    }
    case NodeKind::FieldList: add(n->Cast<FieldList>()->List); break;
    case NodeKind::BadExpr: case NodeKind::Ident: case NodeKind::BasicLit: break;
    case NodeKind::Ellipsis: add(n->Cast<Ellipsis>()->Elt); break;
    case NodeKind::FuncLit: add(n->Cast<FuncLit>()->Type); add(n->Cast<FuncLit>()->Body); break;
    case NodeKind::CompositeLit: add(n->Cast<CompositeLit>()->Type); add(n->Cast<CompositeLit>()->Elts); break;
    case NodeKind::ParenExpr: add(n->Cast<ParenExpr>()->X); break;
    case NodeKind::SelectorExpr: add(n->Cast<SelectorExpr>()->X); add(n->Cast<SelectorExpr>()->Sel); break;
    case NodeKind::IndexExpr: add(n->Cast<IndexExpr>()->X); add(n->Cast<IndexExpr>()->Index); break;
    case NodeKind::IndexListExpr: add(n->Cast<IndexListExpr>()->X); add(n->Cast<IndexListExpr>()->Indices); break;
    case NodeKind::SliceExpr: {
      auto* s = n->Cast<SliceExpr>();
      add(s->X); add(s->Low); add(s->High); add(s->Max);
      break;
    }
    // For x.(type) the type is null, so only the operand is appended.
    case NodeKind::TypeAssertExpr: add(n->Cast<TypeAssertExpr>()->X); add(n->Cast<TypeAssertExpr>()->Type); break;
    case NodeKind::CallExpr: add(n->Cast<CallExpr>()->Fun); add(n->Cast<CallExpr>()->Args); break;
    case NodeKind::StarExpr: add(n->Cast<StarExpr>()->X); break;
    case NodeKind::UnaryExpr: add(n->Cast<UnaryExpr>()->X); break;
    case NodeKind::BinaryExpr: add(n->Cast<BinaryExpr>()->X); add(n->Cast<BinaryExpr>()->Y); break;
    case NodeKind::KeyValueExpr: add(n->Cast<KeyValueExpr>()->Key); add(n->Cast<KeyValueExpr>()->Value); break;
    // A slice type has a null length and yields just its element type, while [...]T yields an
    // Ellipsis node first.
    case NodeKind::ArrayType: add(n->Cast<ArrayType>()->Len); add(n->Cast<ArrayType>()->Elt); break;
    case NodeKind::StructType: add(n->Cast<StructType>()->Fields); break;
    case NodeKind::FuncType: {
      auto* f = n->Cast<FuncType>();
      add(f->TypeParams); add(f->Params); add(f->Results);
      break;
    }
    case NodeKind::InterfaceType: add(n->Cast<InterfaceType>()->Methods); break;
    case NodeKind::MapType: add(n->Cast<MapType>()->Key); add(n->Cast<MapType>()->Value); break;
    case NodeKind::ChanType: add(n->Cast<ChanType>()->Value); break;
    case NodeKind::BadStmt: case NodeKind::EmptyStmt: break;
    case NodeKind::DeclStmt: add(n->Cast<DeclStmt>()->Decl); break;
    case NodeKind::LabeledStmt: add(n->Cast<LabeledStmt>()->Label); add(n->Cast<LabeledStmt>()->Stmt); break;
    case NodeKind::ExprStmt: add(n->Cast<ExprStmt>()->X); break;
    case NodeKind::SendStmt: add(n->Cast<SendStmt>()->Chan); add(n->Cast<SendStmt>()->Value); break;
    case NodeKind::IncDecStmt: add(n->Cast<IncDecStmt>()->X); break;
    case NodeKind::AssignStmt: add(n->Cast<AssignStmt>()->Lhs); add(n->Cast<AssignStmt>()->Rhs); break;
    case NodeKind::GoStmt: add(n->Cast<GoStmt>()->Call); break;
    case NodeKind::DeferStmt: add(n->Cast<DeferStmt>()->Call); break;
    case NodeKind::ReturnStmt: add(n->Cast<ReturnStmt>()->Results); break;
    case NodeKind::BranchStmt: add(n->Cast<BranchStmt>()->Label); break;
    case NodeKind::BlockStmt: add(n->Cast<BlockStmt>()->List); break;
    case NodeKind::IfStmt: {
      auto* s = n->Cast<IfStmt>();
      // An "else if" is a single child, the nested IfStmt, so a long chain grows in depth rather
      // than in the number of children.
      add(s->Init); add(s->Cond); add(s->Body); add(s->Else);
      break;
    }
    // A default clause has an empty list and yields only its body statements.
    case NodeKind::CaseClause: add(n->Cast<CaseClause>()->List); add(n->Cast<CaseClause>()->Body); break;
    case NodeKind::SwitchStmt: {
      auto* s = n->Cast<SwitchStmt>();
      add(s->Init); add(s->Tag); add(s->Body);
      break;
    }
    case NodeKind::TypeSwitchStmt: {
      auto* s = n->Cast<TypeSwitchStmt>();
      add(s->Init); add(s->Assign); add(s->Body);
      break;
    }
    case NodeKind::CommClause: add(n->Cast<CommClause>()->Comm); add(n->Cast<CommClause>()->Body); break;
    case NodeKind::SelectStmt: add(n->Cast<SelectStmt>()->Body); break;
    case NodeKind::ForStmt: {
      auto* s = n->Cast<ForStmt>();
      // A bare "for {}" yields only the body.
      add(s->Init); add(s->Cond); add(s->Post); add(s->Body);
      break;
    }
    case NodeKind::RangeStmt: {
      auto* s = n->Cast<RangeStmt>();
      add(s->Key); add(s->Value); add(s->X); add(s->Body);
      break;
    }
    case NodeKind::ImportSpec: {
      auto* s = n->Cast<ImportSpec>();
      add(s->Doc); add(s->Name); add(s->Path); add(s->Comment);
      break;
    }
    case NodeKind::ValueSpec: {
      auto* s = n->Cast<ValueSpec>();
      // For "var a, b int = 1, 2" the order is a, b, int, 1, 2, between the doc and the trailing
      // comment.
      add(s->Doc); add(s->Names); add(s->Type); add(s->Values); add(s->Comment);
      break;
    }
    case NodeKind::TypeSpec: {
      auto* s = n->Cast<TypeSpec>();
      add(s->Doc); add(s->Name); add(s->TypeParams); add(s->Type); add(s->Comment);
      break;
    }
    case NodeKind::BadDecl: break;
    case NodeKind::GenDecl: add(n->Cast<GenDecl>()->Doc); add(n->Cast<GenDecl>()->Specs); break;
    case NodeKind::FuncDecl: {
      auto* d = n->Cast<FuncDecl>();
      // The receiver comes before the name, as in the source. Type parameters, parameters and
      // results are reached through the FuncType, and a function without a body adds nothing for
      // it.
      add(d->Doc); add(d->Recv); add(d->Name); add(d->Type); add(d->Body);
      break;
    }
    case NodeKind::File: {
      auto* f = n->Cast<File>();
      // Imports and Comments are left out. Import specs are reached through the GenDecls in Decls,
      // and comment groups only where a node holds them as its doc or trailing comment, so a
      // free-standing comment must be read from the Comments list.
      add(f->Doc); add(f->Name); add(f->Decls);
      break;
    }
  }
}

}  // namespace ast
