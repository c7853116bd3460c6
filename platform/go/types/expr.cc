// Expressions: the types and constant values of operands.
#include <algorithm>

#include "platform/fmt/fmt.h"
#include "platform/go/types/check.h"

namespace gotypes {

namespace {

// Bound on the width of a folded untyped integer, checked through BitLen after the operation. 1 <<
// 511 takes 512 bits and passes, while 1 << 512 takes 513 and is reported as constant overflow.
constexpr int kMaxConstBits = 512;   // untyped integer constants
// Largest constant shift count, 1074. BinaryOperands tests the count against it before calling
// constant::Shift, so a huge count is refused without first building the shifted number.
constexpr unsigned kMaxShift = 1023 - 1 + 52;


// Every token without a case of its own, GEQ included, comes out as Geq, so a new operator needs
// its own case or it would be folded as a comparison. QUO maps to Quo here; BinaryOperands
// replaces that with IntQuo for integer operands.
constant::Op ConstOp(token::Token t) {
  switch (t) {
    case token::ADD: return constant::Op::Add;
    case token::SUB: return constant::Op::Sub;
    case token::MUL: return constant::Op::Mul;
    case token::QUO: return constant::Op::Quo;
    case token::REM: return constant::Op::Rem;
    case token::AND: return constant::Op::And;
    case token::OR: return constant::Op::Or;
    case token::XOR: return constant::Op::Xor;
    case token::AND_NOT: return constant::Op::AndNot;
    case token::SHL: return constant::Op::Shl;
    case token::SHR: return constant::Op::Shr;
    case token::LAND: return constant::Op::LAnd;
    case token::LOR: return constant::Op::LOr;
    case token::NOT: return constant::Op::Not;
    case token::EQL: return constant::Op::Eql;
    case token::NEQ: return constant::Op::Neq;
    case token::LSS: return constant::Op::Lss;
    case token::LEQ: return constant::Op::Leq;
    case token::GTR: return constant::Op::Gtr;
    default: return constant::Op::Geq;
  }
}

bool IsComparison(token::Token t) {
  return t == token::EQL || t == token::NEQ || t == token::LSS || t == token::LEQ ||
         t == token::GTR || t == token::GEQ;
}

// Rank of untyped numeric kinds: the larger wins in mixed operations.
int UntypedRank(Type* t) {
  // Zero covers typed types, untyped strings, bools and nil, and types that are not Basic at all.
  // BinaryOperands merges two untyped types only when both ranks are nonzero.
  Basic* b = t->As<Basic>();
  switch (b ? b->kind : BasicKind::Invalid) {
    case BasicKind::UntypedInt: return 1;
    case BasicKind::UntypedRune: return 2;
    case BasicKind::UntypedFloat: return 3;
    case BasicKind::UntypedComplex: return 4;
    default: return 0;
  }
}



}  // namespace

// The text is for messages and is not faithful source: call arguments are replaced by dots, deep
// operands are cut, and kinds without a case print as a kind name. A null expression gives an
// empty string.
std::string Checker::ExprString(const ast::Expr* e) {
  std::string s;
  ExprStringTo(&s, e, 0);
  return s;
}

// Appends the source form of e (shortened past a small depth: messages
// need no more, and a long chain must not deepen the stack).
void Checker::ExprStringTo(std::string* out, const ast::Expr* e, int depth) {
  if (!e) return;
  // The outermost expression has depth 0, so nine levels are written and a tenth becomes the
  // ellipsis. In a long left-nested sum it is the leftmost operands that are cut.
  if (depth > 8) {
    *out += "…";
    return;
  }
  switch (e->kind) {
    case ast::NodeKind::SelectorExpr:
      ExprStringTo(out, e->As<ast::SelectorExpr>()->X, depth + 1);
      *out += ".";
      *out += e->As<ast::SelectorExpr>()->Sel->Name;
      return;
    case ast::NodeKind::StarExpr:
      *out += "*";
      ExprStringTo(out, e->As<ast::StarExpr>()->X, depth + 1);
      return;
    case ast::NodeKind::ParenExpr:
      *out += "(";
      ExprStringTo(out, e->As<ast::ParenExpr>()->X, depth + 1);
      *out += ")";
      return;
    case ast::NodeKind::CallExpr:
      ExprStringTo(out, e->As<ast::CallExpr>()->Fun, depth + 1);
      *out += "(...)";
      return;
    case ast::NodeKind::BinaryExpr: {
      auto* b = e->As<ast::BinaryExpr>();
      ExprStringTo(out, b->X, depth + 1);
      *out += " ";
      *out += token::String(b->Op);
      *out += " ";
      ExprStringTo(out, b->Y, depth + 1);
      return;
    }
    case ast::NodeKind::UnaryExpr: {
      auto* u = e->As<ast::UnaryExpr>();
      *out += token::String(u->Op);
      ExprStringTo(out, u->X, depth + 1);
      return;
    }
    default:
      *out += ExprLeaf(e);
      return;
  }
}

std::string Checker::ExprLeaf(const ast::Expr* e) {
  switch (e->kind) {
    case ast::NodeKind::Ident: return std::string(e->As<ast::Ident>()->Name);
    case ast::NodeKind::BasicLit: return std::string(e->As<ast::BasicLit>()->Value);
    default: return std::string(ast::KindName(e->kind));
  }
}

Operand Checker::Expr(const ast::Expr* e) { return RawExpr(e); }

// Leaves are resolved here, while compound forms go to a helper that calls back for its operands.
// The mode of the result says what the operand can be used for; a builtin has a null type, so the
// mode has to be tested before the type is used. A failed operand comes back as Bad(), which the
// helpers pass on without another message, so one mistake is not reported again at each enclosing
// level.
Operand Checker::RawExpr(const ast::Expr* e) {
  // The guard works on the checker's shared depth_, so nesting through Unary, Call and the other
  // helpers counts against one limit. Past it the expression is reported and abandoned instead of
  // being descended into.
  DepthGuard g(&depth_);
  if (!e) return Bad();
  if (g.Exceeded()) {
    Errorf(e, "expression nested too deeply");
    return Bad();
  }
  switch (e->kind) {
    case ast::NodeKind::Ident: {
      auto* id = e->As<ast::Ident>();
      if (id->Name == "_") {
        Errorf(e, "cannot use _ as value");
        return Bad();
      }
      Object* obj = LookupIdent(id);
      if (!obj) {
        Errorf(e, fmt::Sprintf("undefined: %s", std::string(id->Name)));
        return Bad();
      }
      switch (obj->kind) {
        case ObjKind::PkgName:
          Errorf(e, fmt::Sprintf("use of package %s without selector", std::string(id->Name)));
          return Bad();
        case ObjKind::Const:
          // The predeclared iota is told from a user's constant of the same name by its null
          // package. Its value is taken from iota_ and not from the object; a negative iota_ means
          // that no constant declaration is being checked.
          if (obj->pkg == nullptr && obj->name == "iota") {
            if (iota_ < 0) {
              Errorf(e, "cannot use iota outside constant declaration");
              return Bad();
            }
            return MakeConst(obj->type, constant::MakeInt64(iota_), e);
          }
          // A constant with a missing or invalid type, or with an unknown value, becomes Bad()
          // without a message, so uses of a broken declaration add no errors of their own.
          if (!obj->type || obj->type == Typ(BasicKind::Invalid)) return Bad();
          if (obj->As<Const>()->val.kind() == constant::Kind::Unknown) return Bad();
          return MakeConst(obj->type, obj->As<Const>()->val, e);
        case ObjKind::TypeName:
          return MakeValue(Operand::TypeExpr, obj->type ? obj->type : Typ(BasicKind::Invalid), e);
        case ObjKind::Var:
          if (!obj->type || obj->type == Typ(BasicKind::Invalid)) return Bad();
          return MakeValue(Operand::Variable, obj->type, e);
        case ObjKind::Func:
          if (!obj->type) return Bad();
          return MakeValue(Operand::Value, obj->type, e);
        case ObjKind::Builtin: {
          // The operand carries no type; the id is what lets Call hand the work to CallBuiltin.
          Operand x = MakeValue(Operand::BuiltinMode, nullptr, e);
          x.builtin = obj->As<Builtin>()->id;
          return x;
        }
        case ObjKind::Nil:
          return MakeValue(Operand::Value, Typ(BasicKind::UntypedNil), e);
      }
      return Bad();
    }
    case ast::NodeKind::BasicLit: {
      auto* lit = e->As<ast::BasicLit>();
      // Integer literals have no case in the switch: the defaults set here stand for them.
      BasicKind k = BasicKind::UntypedInt;
      constant::LitKind lk = constant::LitKind::Int;
      switch (lit->Kind) {
        case token::FLOAT: k = BasicKind::UntypedFloat; lk = constant::LitKind::Float; break;
        case token::IMAG: k = BasicKind::UntypedComplex; lk = constant::LitKind::Imag; break;
        case token::CHAR: k = BasicKind::UntypedRune; lk = constant::LitKind::Char; break;
        case token::STRING: k = BasicKind::UntypedString; lk = constant::LitKind::String; break;
        default: break;
      }
      constant::Value v = constant::MakeFromLiteral(lit->Value, lk);
      if (v.kind() == constant::Kind::Unknown) {
        Errorf(e, fmt::Sprintf("malformed constant: %s", std::string(lit->Value)));
        return Bad();
      }
      return MakeConst(Typ(k), v, e);
    }
    case ast::NodeKind::ParenExpr: {
      Operand x = RawExpr(e->As<ast::ParenExpr>()->X);
      // Mode, type and value pass through parentheses unchanged. Only the expression is replaced,
      // so that messages quote the operand with its parentheses.
      x.expr = e;
      return x;
    }
    case ast::NodeKind::FuncLit: {
      Type* sig = FuncType(nullptr, e->As<ast::FuncLit>()->Type, nullptr);
      return MakeValue(Operand::Value, sig, e);
    }
    case ast::NodeKind::CompositeLit: return CompositeLit(e->As<ast::CompositeLit>());
    case ast::NodeKind::SelectorExpr: return Selector(e->As<ast::SelectorExpr>());
    case ast::NodeKind::IndexExpr: {
      auto* ix = e->As<ast::IndexExpr>();
      return Index(e, ix->X, {ix->Index});
    }
    case ast::NodeKind::IndexListExpr: {
      auto* ix = e->As<ast::IndexListExpr>();
      std::vector<const ast::Expr*> args(ix->Indices.begin(), ix->Indices.end());
      return Index(e, ix->X, args);
    }
    case ast::NodeKind::SliceExpr: return SliceOf(e->As<ast::SliceExpr>());
    case ast::NodeKind::TypeAssertExpr: {
      auto* ta = e->As<ast::TypeAssertExpr>();
      Operand x = Expr(ta->X);
      if (x.IsInvalid()) return x;
      // A null Type is the x.(type) form, which names no result type and so cannot be an ordinary
      // expression.
      if (!ta->Type) {
        Errorf(e, "use of .(type) outside type switch");
        return Bad();
      }
      if (!IsInterface(x.type)) {
        Errorf(ta->X, fmt::Sprintf("invalid operation: %s is not an interface", ExprString(ta->X)));
        return Bad();
      }
      return MakeValue(Operand::CommaOk, TypExpr(ta->Type), e);
    }
    case ast::NodeKind::CallExpr: return Call(e->As<ast::CallExpr>());
    case ast::NodeKind::StarExpr: {
      Operand x = RawExpr(e->As<ast::StarExpr>()->X);
      if (x.IsInvalid()) return x;
      // The star has two readings: before a type it builds the pointer type, before a value it
      // dereferences. A dereference gives a Variable whatever the mode of the pointer was, so the
      // target of a pointer returned by a call still counts as a variable.
      if (x.mode == Operand::TypeExpr) return MakeValue(Operand::TypeExpr, arena_.New<Pointer>(x.type), e);
      Pointer* p = Underlying(x.type)->As<Pointer>();
      if (!p) {
        Errorf(e, fmt::Sprintf("invalid operation: cannot indirect %s", ExprString(x.expr)));
        return Bad();
      }
      return MakeValue(Operand::Variable, p->elem, e);
    }
    case ast::NodeKind::UnaryExpr: return Unary(e->As<ast::UnaryExpr>());
    case ast::NodeKind::BinaryExpr: return Binary(e->As<ast::BinaryExpr>());
    case ast::NodeKind::ArrayType: case ast::NodeKind::StructType: case ast::NodeKind::FuncType:
    case ast::NodeKind::InterfaceType: case ast::NodeKind::MapType: case ast::NodeKind::ChanType:
      return MakeValue(Operand::TypeExpr, TypExpr(e), e);
    default:
      Errorf(e, fmt::Sprintf("unsupported expression %s", ExprString(e)));
      return Bad();
  }
}

// The operand is evaluated first, and then the operator chooses the result. Address-of and receive
// build a new operand; the arithmetic and logical operators reuse x with its type, so negating a
// value of a named type gives that named type again.
Operand Checker::Unary(const ast::UnaryExpr* e) {
  Operand x = Expr(e->X);
  if (x.IsInvalid()) return x;
  if (x.mode == Operand::TypeExpr || x.mode == Operand::BuiltinMode || x.mode == Operand::NoValue) {
    Errorf(e, fmt::Sprintf("%s is not an expression", ExprString(e->X)));
    return Bad();
  }
  x.expr = e;
  switch (e->Op) {
    case token::AND:
      return MakeValue(Operand::Value, arena_.New<Pointer>(Default(x.type)), e);
    case token::ARROW: {
      Chan* c = Underlying(x.type)->As<Chan>();
      if (!c || c->dir == ChanDir::SendOnly) {
        Errorf(e, fmt::Sprintf("invalid operation: cannot receive from %s", ExprString(e->X)));
        return Bad();
      }
      hasCallOrRecv_ = true;
      return MakeValue(Operand::CommaOk, c->elem, e);
    }
    case token::ADD: case token::SUB: case token::XOR: case token::NOT: {
      // Not needs a boolean, complement an integer, and plus and minus any numeric operand. A type
      // parameter skips the test, since what it permits depends on its constraint and not on one
      // basic type.
      uint8_t need = e->Op == token::NOT ? IsBoolean : e->Op == token::XOR ? IsInteger : IsNumeric;
      if (!HasInfo(x.type, need) && x.type->kind() != TypeKind::TypeParam) {
        Errorf(e, fmt::Sprintf("invalid operation: operator %s not defined on %s",
                               std::string(token::String(e->Op)), ExprString(e->X)));
        return Bad();
      }
      // Only constants are folded. Other operands lose their former mode, so -v is a plain value
      // even when v is a variable.
      if (x.mode != Operand::Constant) {
        x.mode = Operand::Value;
        return x;
      }
      unsigned prec = 0;
      // Complementing an unsigned constant needs a width, because the flipped bits end at the size
      // of the type. For uint8(1), Sizeof gives 1, prec is 8 and the result is 254; an unbounded
      // complement would be -2, which no unsigned type can hold.
      if (e->Op == token::XOR && HasInfo(x.type, IsUnsigned) && IsTypedType(x.type)) {
        prec = unsigned(Sizeof(x.type) * 8);
      }
      x.val = constant::UnaryOp(ConstOp(e->Op), x.val, prec);
      // A folded value can leave the range of its type even when the operand was inside it:
      // negating int8(-128) gives 128, which does not fit. Untyped constants have no such range
      // and skip the check.
      if (IsTypedType(x.type) && !Representable(&x, AsBasic(x.type), true)) return Bad();
      return x;
    }
    default:
      Errorf(e, fmt::Sprintf("unknown operator %s", std::string(token::String(e->Op))));
      return Bad();
  }
}

Operand Checker::Binary(const ast::BinaryExpr* e) {
  // Long left-nested chains (a + b + c + ...) are folded in a loop, and
  // runs of constant strings are joined once, so neither the stack nor the
  // copying grows with the chain.
  std::vector<const ast::BinaryExpr*> chain{e};
  while (auto* b = chain.back()->X->As<ast::BinaryExpr>()) chain.push_back(b);
  // The chain runs from the outermost node to the innermost, so its last X is the leftmost
  // operand. The loop walks it backwards: for a + b + c it evaluates a and b, combines them, then
  // evaluates c, which keeps source order for messages.
  Operand x = Expr(chain.back()->X);
  std::string joined;
  bool joining = false;
  for (size_t i = chain.size(); i-- > 0;) {
    const ast::BinaryExpr* b = chain[i];
    Operand y = Expr(b->Y);
    // Strings are joined here only where their types allow the addition: both untyped, one untyped
    // beside a string type, or both identical. Other pairs fall through to BinaryOperands, which
    // reports the mismatch.
    if (b->Op == token::ADD && x.mode == Operand::Constant && y.mode == Operand::Constant &&
        x.val.kind() == constant::Kind::String && y.val.kind() == constant::Kind::String &&
        (IsUntypedType(x.type) ? IsUntypedType(y.type) || HasInfo(y.type, IsString)
                               : IsUntypedType(y.type) || Identical(x.type, y.type))) {
      // While joining is set, joined holds the real value and x.val still holds only the first
      // string of the run. That is enough for the test above, which looks at the kind alone, but
      // x.val must be refreshed from joined before anything else reads it, both on leaving a run
      // and after the loop.
      if (!joining) {
        joined = constant::StringVal(x.val);
        joining = true;
      }
      joined += constant::StringVal(y.val);
      // The first typed operand gives the run its type: "a" + T("b") + "c" starts untyped, becomes
      // T at the second string and stays T at the third.
      if (IsUntypedType(x.type)) x.type = y.type;
      x.expr = b;
      continue;
    }
    if (joining) {
      x.val = constant::MakeString(std::move(joined));
      joining = false;
    }
    x = BinaryOperands(b, x, y);
  }
  if (joining) x.val = constant::MakeString(std::move(joined));
  return x;
}

Operand Checker::BinaryOperands(const ast::BinaryExpr* e, Operand x, Operand y) {
  if (x.IsInvalid() || y.IsInvalid()) return Bad();
  // Types, builtins, and calls with no result or several cannot be operands. Call marks several
  // results by a Tuple type and leaves the type null when there is none, so this loop has to run
  // before the code below reads the types.
  for (Operand* o : {&x, &y}) {
    if (o->mode == Operand::TypeExpr || o->mode == Operand::BuiltinMode || o->mode == Operand::NoValue ||
        (o->type && o->type->kind() == TypeKind::Tuple)) {
      Errorf(o->expr, fmt::Sprintf("%s is not a single value", ExprString(o->expr)));
      return Bad();
    }
  }
  token::Token op = e->Op;
  if (op == token::SHL || op == token::SHR) {
    // A constant count needs an integral value, not an integer type, so 1 << 2.0 is accepted while
    // a count of 2.5 is not.
    if (!HasInfo(y.type, IsInteger) && !(y.mode == Operand::Constant && constant::IsInt(y.val))) {
      Errorf(e->Y, fmt::Sprintf("invalid operation: shift count %s must be integer", ExprString(e->Y)));
      return Bad();
    }
    if (x.mode == Operand::Constant && IsUntypedType(x.type)) {
      // An untyped left operand is converted by value: 3.0 << 2 turns into the integer 3 with type
      // untyped int and gives 12. A rune constant is already of an integer kind and keeps its
      // type.
      constant::Value iv = constant::ToInt(x.val);
      if (iv.kind() != constant::Kind::Int) {
        Errorf(e->X, fmt::Sprintf("invalid operation: shifted operand %s must be integer", ExprString(e->X)));
        return Bad();
      }
      x.val = iv;
      if (!HasInfo(x.type, IsInteger)) x.type = Typ(BasicKind::UntypedInt);
    } else if (!HasInfo(x.type, IsInteger) && x.type->kind() != TypeKind::TypeParam) {
      Errorf(e->X, fmt::Sprintf("invalid operation: shifted operand %s must be integer", ExprString(e->X)));
      return Bad();
    }
    if (x.mode == Operand::Constant && y.mode == Operand::Constant) {
      constant::Value s = constant::ToInt(y.val);
      uint64_t n;
      if (!constant::Uint64Val(s, &n)) {
        Errorf(e->Y, fmt::Sprintf("invalid shift count %s", ExprString(e->Y)));
        return Bad();
      }
      if (n > kMaxShift) {
        Errorf(e->Y, fmt::Sprintf("invalid shift count %s", ExprString(e->Y)));
        return Bad();
      }
      x.val = constant::Shift(x.val, ConstOp(op), unsigned(n));
      x.expr = e;
      // A typed result must fit its type, so uint8(1) << 8, which is 256, is refused here. The
      // width limit that follows is what stops untyped results.
      if (IsTypedType(x.type) && !Representable(&x, AsBasic(x.type), true)) return Bad();
      if (constant::BitLen(x.val) > kMaxConstBits) {
        Errorf(e, "constant overflow");
        return Bad();
      }
      return x;
    }
    if (x.mode == Operand::Constant && IsUntypedType(x.type)) x.type = Typ(BasicKind::Int);
    return MakeValue(Operand::Value, x.type, e);
  }
  // Bring untyped operands to the other operand's type.
  if (IsUntypedType(x.type) && IsTypedType(y.type)) {
    if (!Assignable(&x, y.type, "operation")) return Bad();
  } else if (IsUntypedType(y.type) && IsTypedType(x.type)) {
    if (!Assignable(&y, x.type, "operation")) return Bad();
  } else if (IsUntypedType(x.type) && IsUntypedType(y.type)) {
    int rx = UntypedRank(x.type), ry = UntypedRank(y.type);
    // The higher kind wins: in 1 + 2.5 the ranks 1 and 3 make both operands untyped float. A zero
    // rank on either side leaves both types as they were.
    if (rx && ry) {
      if (rx < ry) x.type = y.type;
      else y.type = x.type;
    }
  }
  if (IsComparison(op)) {
    // Two constants fold, so 3 < 2 becomes the constant false. Constant or not, the result is an
    // untyped bool and does not take the type of the operands.
    if (x.mode == Operand::Constant && y.mode == Operand::Constant) {
      return MakeConst(Typ(BasicKind::UntypedBool),
                       constant::MakeBool(constant::Compare(x.val, ConstOp(op), y.val)), e);
    }
    return MakeValue(Operand::Value, Typ(BasicKind::UntypedBool), e);
  }
  if (!Identical(x.type, y.type) && IsTypedType(x.type) && IsTypedType(y.type)) {
    Errorf(e, fmt::Sprintf("invalid operation: %s (mismatched types %s and %s)", ExprString(e),
                           TypeString(x.type), TypeString(y.type)));
    return Bad();
  }
  if (op == token::LAND || op == token::LOR) {
    if (!HasInfo(x.type, IsBoolean)) {
      Errorf(e, fmt::Sprintf("invalid operation: operator %s not defined on %s",
                             std::string(token::String(op)), ExprString(e->X)));
      return Bad();
    }
  } else if (x.type->kind() != TypeKind::TypeParam) {
    // Addition alone also accepts strings. Remainder and the bit operators fall to the last choice
    // and need integers.
    uint8_t need = op == token::ADD ? (IsNumeric | IsString)
                   : (op == token::SUB || op == token::MUL || op == token::QUO) ? IsNumeric
                                                                                : IsInteger;
    if (!HasInfo(x.type, need)) {
      Errorf(e, fmt::Sprintf("invalid operation: operator %s not defined on %s (%s)",
                             std::string(token::String(op)), ExprString(e->X), TypeString(x.type)));
      return Bad();
    }
  }
  if (x.mode == Operand::Constant && y.mode == Operand::Constant) {
    constant::Op cop = ConstOp(op);
    // The divisor is tested before folding, for integers and floats alike, so BinaryOp gets no
    // zero divisor.
    if ((op == token::QUO || op == token::REM) && constant::Sign(y.val) == 0) {
      Errorf(e, "invalid operation: division by zero");
      return Bad();
    }
    // The type after merging picks the division, not the look of the left value: 7 / 2 stays
    // untyped int and gives 3, while in 7 / 2.0 both sides became untyped float and the result is
    // 3.5.
    if (op == token::QUO && HasInfo(x.type, IsInteger)) cop = constant::Op::IntQuo;
    constant::Value v = constant::BinaryOp(x.val, cop, y.val);
    if (v.kind() == constant::Kind::Unknown) {
      Errorf(e, fmt::Sprintf("invalid constant operation %s", ExprString(e)));
      return Bad();
    }
    Operand r = MakeConst(x.type, v, e);
    // Typed results are held to the range of their type, untyped integers to kMaxConstBits.
    // Without the second limit, repeated multiplication could grow a constant without end.
    if (IsTypedType(r.type)) {
      if (!Representable(&r, AsBasic(r.type), true)) return Bad();
    } else if (v.kind() == constant::Kind::Int && constant::BitLen(v) > kMaxConstBits) {
      Errorf(e, "constant overflow");
      return Bad();
    }
    return r;
  }
  return MakeValue(Operand::Value, x.type, e);
}

Operand Checker::CompositeLit(const ast::CompositeLit* e) {
  if (!e->Type) {
    Errorf(e, "invalid composite literal type: missing type");
    return Bad();
  }
  const ast::Expr* te = ast::Unparen(const_cast<ast::Expr*>(e->Type));
  if (auto* at = te->As<ast::ArrayType>(); at && at->Len && at->Len->kind == ast::NodeKind::Ellipsis) {
    Type* elem = TypExpr(at->Elt);
    // n is the index of the next element and max the greatest length reached. A constant key moves
    // n: in [...]int{5: 1, 2, 1: 3} the elements leave n at 6, 7 and 2, so the length is 7, where
    // the final n alone would give 2.
    int64_t n = 0, max = 0;
    for (const ast::Expr* el : e->Elts) {
      if (auto* kv = el->As<ast::KeyValueExpr>()) {
        Operand k = Expr(kv->Key);
        int64_t i;
        if (k.mode == Operand::Constant && constant::Int64Val(constant::ToInt(k.val), &i)) n = i;
      }
      n++;
      max = std::max(max, n);
    }
    return MakeValue(Operand::Value, arena_.New<Array>(elem, max), e);
  }
  Type* t = TypExpr(e->Type);
  if (t == Typ(BasicKind::Invalid)) return Bad();
  return MakeValue(Operand::Value, t, e);
}

Operand Checker::Selector(const ast::SelectorExpr* e) {
  bool isPkg = false;
  // Qualified tells a package-qualified name from a selection on a value or type. With isPkg set,
  // e->X must not reach RawExpr below, which reports a bare package name as an error.
  Object* obj = Qualified(e, &isPkg);
  if (isPkg) {
    if (!obj) return Bad();
    if (obj->pkg && obj->pkg->Path() == "unsafe") {
      static const std::pair<std::string_view, BuiltinId> unsafeBuiltins[] = {
          {"Sizeof", BuiltinId::Sizeof}, {"Alignof", BuiltinId::Alignof},
          {"Offsetof", BuiltinId::Offsetof}, {"Add", BuiltinId::Add}, {"Slice", BuiltinId::Slice}};
      // These names become builtin operands before the switch on the object's kind, so that Call
      // sends them to CallBuiltin. Other names of the package go on as ordinary objects.
      for (auto& [name, id] : unsafeBuiltins) {
        if (obj->name == name) {
          Operand x = MakeValue(Operand::BuiltinMode, nullptr, e);
          x.builtin = id;
          return x;
        }
      }
    }
    switch (obj->kind) {
      case ObjKind::Const:
        if (obj->As<Const>()->val.kind() == constant::Kind::Unknown) return Bad();
        return MakeConst(obj->type, obj->As<Const>()->val, e);
      case ObjKind::TypeName: return MakeValue(Operand::TypeExpr, obj->type, e);
      case ObjKind::Var: return MakeValue(Operand::Variable, obj->type, e);
      case ObjKind::Func: return MakeValue(Operand::Value, obj->type, e);
      default: return Bad();
    }
  }
  Operand x = RawExpr(e->X);
  if (x.IsInvalid()) return x;
  std::string_view name = e->Sel->Name;
  if (x.mode == Operand::TypeExpr) {
    // A method expression T.m: a function taking the receiver first.
    bool indirect = false;
    Type* foundIn = nullptr;
    // A field of that name does not count in a method expression: As<Func> turns it into null, and
    // it is reported like a missing method.
    Object* m = LookupFieldOrMethod(x.type, false, name, pkg_, &indirect, &foundIn);
    Func* f = m ? m->As<Func>() : nullptr;
    if (!f) {
      Errorf(e->Sel, fmt::Sprintf("%s undefined (type %s has no method %s)", ExprString(e),
                                  TypeString(x.type), std::string(name)));
      return Bad();
    }
    Signature* ms = MethodSignature(f, foundIn ? foundIn : x.type);
    auto* sig = arena_.New<Signature>();
    sig->params = NewTuple();
    // The receiver becomes the first parameter, named only when the
    // other parameters are (with the receiver's name, else "_").
    std::string_view rname;
    if (ms->params->Len() > 0 && !ms->params->vars[0]->name.empty()) {
      rname = ms->recv && !ms->recv->name.empty() ? ms->recv->name : std::string_view("_");
    }
    // The first parameter has the type written in the expression, even when the method was found
    // in an embedded type and foundIn names that one.
    sig->params->vars.push_back(arena_.New<Var>(pkg_, rname, x.type, token::NoPos));
    for (Var* v : ms->params->vars) sig->params->vars.push_back(v);
    sig->results = ms->results;
    sig->variadic = ms->variadic;
    return MakeValue(Operand::Value, sig, e);
  }
  if (x.mode == Operand::NoValue || x.mode == Operand::BuiltinMode) {
    Errorf(e, fmt::Sprintf("%s is not a value", ExprString(e->X)));
    return Bad();
  }
  bool indirect = false, ambiguous = false;
  Type* foundIn = nullptr;
  Object* m = LookupFieldOrMethod(x.type, x.mode == Operand::Variable, name, pkg_, &indirect,
                                  &foundIn, &ambiguous);
  if (!m) {
    if (ambiguous) {
      Errorf(e->Sel, fmt::Sprintf("ambiguous selector %s", ExprString(e)));
    } else {
      Errorf(e->Sel, fmt::Sprintf("%s undefined (type %s has no field or method %s)", ExprString(e),
                                  TypeString(x.type), std::string(name)));
    }
    return Bad();
  }
  if (Func* f = m->As<Func>()) {
    Signature* ms = MethodSignature(f, foundIn ? foundIn : x.type);
    // For a method without receiver type parameters MethodSignature returns the method's own
    // signature, so recv is cleared on a copy. Clearing it in place would strip the receiver from
    // the declaration.
    auto* sig = arena_.New<Signature>();
    *sig = *ms;
    sig->recv = nullptr;
    return MakeValue(Operand::Value, sig, e);
  }
  // A field is a variable if its struct is one or if a pointer was followed on the way. For a call
  // that returns a struct by value neither holds, and the field is a plain value.
  return MakeValue(x.mode == Operand::Variable || indirect ? Operand::Variable : Operand::Value,
                   m->type, e);
}

Operand Checker::Index(const ast::Expr* e, const ast::Expr* xe, const std::vector<const ast::Expr*>& idx) {
  Operand x = RawExpr(xe);
  if (x.IsInvalid()) return x;
  if (x.mode == Operand::TypeExpr) {
    return MakeValue(Operand::TypeExpr, InstantiatedType(xe, idx), e);
  }
  // Explicit type arguments must match the type parameters in number, since nothing is inferred
  // for a partial list. The result is a copy with tparams cleared, which makes Call skip
  // inference.
  if (Signature* sig = x.type ? x.type->As<Signature>() : nullptr; sig && !sig->tparams.empty()) {
    std::vector<Type*> targs;
    for (const ast::Expr* a : idx) targs.push_back(TypExpr(a));
    if (targs.size() != sig->tparams.size()) {
      Errorf(e, "cannot infer the remaining type arguments");
      return Bad();
    }
    auto* ns = arena_.New<Signature>();
    Signature* sub = Subst(sig, sig->tparams, targs, &arena_)->As<Signature>();
    *ns = *sub;
    ns->tparams.clear();
    return MakeValue(Operand::Value, ns, e);
  }
  if (idx.size() != 1) {
    Errorf(e, "unexpected comma; expecting ]");
    return Bad();
  }
  Type* u = Underlying(x.type);
  // Indexing reaches through a pointer to an array, so the element is a variable even if the
  // pointer itself is a plain value. Other pointers run on to the error at the end.
  if (Pointer* p = u->As<Pointer>()) {
    if (Array* a = Underlying(p->elem)->As<Array>()) return MakeValue(Operand::Variable, a->elem, e);
  }
  switch (u->kind()) {
    case TypeKind::Basic:
      // The byte is a plain value: it cannot be assigned to, and it is not a constant even when
      // the string is one.
      if (HasInfo(u, IsString)) return MakeValue(Operand::Value, UniverseByte(), e);
      break;
    // An array element is a variable only if the array is, while a slice element is one
    // regardless. MapIndex keeps map elements apart from both.
    case TypeKind::Array: return MakeValue(x.mode == Operand::Variable ? Operand::Variable : Operand::Value,
                                           u->As<Array>()->elem, e);
    case TypeKind::Slice: return MakeValue(Operand::Variable, u->As<Slice>()->elem, e);
    case TypeKind::Map: return MakeValue(Operand::MapIndex, u->As<Map>()->elem, e);
    default: break;
  }
  Errorf(e, fmt::Sprintf("invalid operation: cannot index %s", ExprString(xe)));
  return Bad();
}

Operand Checker::SliceOf(const ast::SliceExpr* e) {
  Operand x = Expr(e->X);
  if (x.IsInvalid()) return x;
  Type* u = Underlying(x.type);
  if (HasInfo(u, IsString)) {
    if (e->Slice3) {
      Errorf(e, "invalid operation: 3-index slice of string");
      return Bad();
    }
    // The result is no longer a constant, so an untyped string operand has to settle on the type
    // string.
    return MakeValue(Operand::Value, IsUntypedType(x.type) ? Typ(BasicKind::String) : x.type, e);
  }
  if (Pointer* p = u->As<Pointer>()) {
    if (Array* a = Underlying(p->elem)->As<Array>()) return MakeValue(Operand::Value, arena_.New<Slice>(a->elem), e);
  }
  if (Array* a = u->As<Array>()) return MakeValue(Operand::Value, arena_.New<Slice>(a->elem), e);
  // Keeping x.type means that slicing a named slice type gives the named type again, whereas
  // slicing an array makes a new unnamed slice type.
  if (u->kind() == TypeKind::Slice) return MakeValue(Operand::Value, x.type, e);
  Errorf(e, fmt::Sprintf("cannot slice %s", ExprString(e->X)));
  return Bad();
}

namespace {

// Binds type parameters of tparams found in p to the matching parts of a.
void Unify(Type* p, Type* a, const std::vector<TypeParam*>& tparams, std::vector<Type*>* targs,
           int depth) {
  // The depth limit ends the descent into types that refer to themselves. Stopping early, like a
  // mismatch of shapes, just leaves parameters unbound; Call reports those that stay so.
  if (!p || !a || depth > 50) return;
  if (TypeParam* tp = p->As<TypeParam>()) {
    for (size_t i = 0; i < tparams.size(); i++) {
      // Only an empty slot is filled, so the first binding wins and repeating a match changes
      // nothing.
      if (tparams[i] == tp && !(*targs)[i]) (*targs)[i] = a;
    }
    return;
  }
  if (p->kind() != a->kind()) {
    // A named argument can match an unnamed pattern through its underlying type: for []E and a
    // type declared as []int, E becomes int.
    if (a->kind() == TypeKind::Named && p->kind() != TypeKind::Named) Unify(p, Underlying(a), tparams, targs, depth + 1);
    return;
  }
  switch (p->kind()) {
    case TypeKind::Pointer: Unify(p->As<Pointer>()->elem, a->As<Pointer>()->elem, tparams, targs, depth + 1); break;
    case TypeKind::Slice: Unify(p->As<Slice>()->elem, a->As<Slice>()->elem, tparams, targs, depth + 1); break;
    case TypeKind::Array: Unify(p->As<Array>()->elem, a->As<Array>()->elem, tparams, targs, depth + 1); break;
    case TypeKind::Chan: Unify(p->As<Chan>()->elem, a->As<Chan>()->elem, tparams, targs, depth + 1); break;
    case TypeKind::Map:
      Unify(p->As<Map>()->key, a->As<Map>()->key, tparams, targs, depth + 1);
      Unify(p->As<Map>()->elem, a->As<Map>()->elem, tparams, targs, depth + 1);
      break;
    case TypeKind::Named: {
      auto *pn = p->As<Named>(), *an = a->As<Named>();
      // Instances match only when they come from the same generic type. Their arguments then pair
      // up, so List[T] against List[int] binds T to int.
      if (pn->origin && pn->origin == an->origin) {
        for (size_t i = 0; i < pn->targs.size() && i < an->targs.size(); i++) {
          Unify(pn->targs[i], an->targs[i], tparams, targs, depth + 1);
        }
      }
      break;
    }
    case TypeKind::Signature: {
      auto *ps = p->As<Signature>(), *as = a->As<Signature>();
      for (size_t i = 0; i < ps->params->Len() && i < as->params->Len(); i++) {
        Unify(ps->params->vars[i]->type, as->params->vars[i]->type, tparams, targs, depth + 1);
      }
      for (size_t i = 0; i < ps->results->Len() && i < as->results->Len(); i++) {
        Unify(ps->results->vars[i]->type, as->results->vars[i]->type, tparams, targs, depth + 1);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

Operand Checker::Call(const ast::CallExpr* e) {
  // The callee's mode is tried before its type: a type means a conversion and a builtin goes to
  // CallBuiltin. For the rest, Underlying lets a value of a named function type be called.
  Operand f = RawExpr(e->Fun);
  if (f.IsInvalid()) return f;
  if (f.mode == Operand::TypeExpr) return Conversion(f.type, e);
  if (f.mode == Operand::BuiltinMode) {
    Operand r = CallBuiltin(e, f.builtin);
    // A builtin call that folded to a constant or failed does not set the flag; ordinary calls and
    // channel receives do.
    if (r.mode != Operand::Invalid && r.mode != Operand::Constant) hasCallOrRecv_ = true;
    return r;
  }
  Signature* sig = f.type ? Underlying(f.type)->As<Signature>() : nullptr;
  if (!sig) {
    Errorf(e, fmt::Sprintf("invalid operation: cannot call non-function %s", ExprString(e->Fun)));
    return Bad();
  }
  if (!sig->tparams.empty()) {
    // Infer the type arguments from the arguments' types.
    std::vector<Type*> targs(sig->tparams.size(), nullptr);
    // Typed arguments first; then untyped constants for parameters that
    // are bare type parameters: their default type binds the parameter,
    // or must match what the typed arguments bound.
    std::vector<std::pair<TypeParam*, Type*>> untyped;
    for (size_t i = 0; i < e->Args.size() && i < sig->params->Len() + 1; i++) {
      // With no parameters Len() - 1 wraps round, so the break on the next line has to come before
      // vars[pi] is read. For an argument past the end, pi stays at the last parameter, the one a
      // variadic function repeats.
      size_t pi = std::min(i, sig->params->Len() - 1);
      if (sig->params->Len() == 0) break;
      Type* pt = sig->params->vars[pi]->type;
      // A variadic parameter is stored as a slice type, so a single argument is matched against
      // the element type. In f(s...) the argument is itself the slice and is matched against the
      // whole type.
      if (sig->variadic && pi + 1 == sig->params->Len() && !token::IsValid(e->Ellipsis)) {
        if (Slice* s = pt->As<Slice>()) pt = s->elem;
      } else if (i >= sig->params->Len()) {
        break;
      }
      Operand a = Expr(e->Args[i]);
      if (a.IsInvalid() || !a.type) continue;
      if (IsUntypedType(a.type)) {
        if (TypeParam* tp = pt->As<TypeParam>()) untyped.push_back({tp, Default(a.type)});
        continue;
      }
      Unify(pt, a.type, sig->tparams, &targs, 0);
    }
    for (auto& [tp, def] : untyped) {
      for (size_t k = 0; k < sig->tparams.size(); k++) {
        if (sig->tparams[k] != tp) continue;
        if (!targs[k]) {
          targs[k] = def;
        } else if (!Identical(targs[k], def)) {
          Errorf(e, fmt::Sprintf("default type %s does not match inferred type %s for %s", TypeString(def),
                                 TypeString(targs[k]), std::string(tp->obj->name)));
          return Bad();
        }
      }
    }
    // Constraints with a single type term (~map[K]V, ~[]E) tie the other
    // type parameters to an inferred one.
    for (int round = 0; round < 4; round++) {
      // With S constrained by ~[]E and already bound to a type whose underlying type is []int,
      // this pass binds E to int. Further rounds let a binding found late in the list serve a
      // parameter visited earlier.
      for (size_t i = 0; i < targs.size(); i++) {
        Interface* bound = sig->tparams[i]->bound ? sig->tparams[i]->bound->As<Interface>() : nullptr;
        if (!targs[i] || !bound || bound->embeddeds.size() != 1 || !bound->methods.empty()) continue;
        Type* core = bound->embeddeds[0];
        if (Union* u = core->As<Union>()) {
          if (u->terms.size() != 1) continue;
          core = u->terms[0].type;
        }
        Unify(core, Underlying(targs[i]), sig->tparams, &targs, 0);
      }
    }
    for (Type* t : targs) {
      if (!t) {
        Errorf(e, fmt::Sprintf("cannot infer type arguments of %s", ExprString(e->Fun)));
        return Bad();
      }
    }
    sig = Subst(sig, sig->tparams, targs, &arena_)->As<Signature>();
  }
  hasCallOrRecv_ = true;
  // A single result is unwrapped to its own type. Several stay together as the tuple, which
  // BinaryOperands refuses as an operand.
  size_t n = sig->results ? sig->results->Len() : 0;
  if (n == 0) return MakeValue(Operand::NoValue, nullptr, e);
  if (n == 1) return MakeValue(Operand::Value, sig->results->vars[0]->type, e);
  return MakeValue(Operand::Value, sig->results, e);
}

}  // namespace gotypes
