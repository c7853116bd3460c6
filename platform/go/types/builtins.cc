// Conversions and calls of the builtin functions.
#include "platform/fmt/fmt.h"
#include "platform/go/types/check.h"

namespace gotypes {

namespace {


// Appends the UTF-8 form of r, with U+FFFD in place of anything that is not a valid code point. So
// -1 becomes the bytes EF BF BD. The argument is 64 bits wide so that out-of-range values are
// caught before narrowing.
void AppendUTF8(std::string* out, int64_t r) {
  if (r < 0 || r > 0x10FFFF || (r >= 0xD800 && r < 0xE000)) r = 0xFFFD;
  uint32_t c = uint32_t(r);
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// Checks the conversion of a single argument to t. Constant operands stay constant when t is a
// basic constant type, and other accepted operands become plain values of type t.
Operand Checker::Conversion(Type* t, const ast::CallExpr* e) {
  if (e->Args.size() != 1) {
    Errorf(e, fmt::Sprintf("wrong number of arguments in conversion to %s", TypeString(t)));
    return Bad();
  }
  if (t == Typ(BasicKind::Invalid)) return Bad();
  Operand x = Expr(e->Args[0]);
  // An operand that is already invalid is passed on without a second message here.
  if (x.IsInvalid()) return x;
  Basic* tb = AsBasic(t);
  if (x.mode == Operand::Constant && tb && (tb->info & IsConstType)) {
    // An integer constant converted to a string type gives the character with that code, so 65
    // becomes "A". This case comes before the kind check below, which would refuse a number for a
    // string.
    if ((tb->info & IsString) && HasInfo(x.type, IsInteger)) {
      int64_t r = -1;
      constant::Value iv = constant::ToInt(x.val);
      // A constant too large for int64 falls back to -1, which AppendUTF8 turns into U+FFFD.
      if (!constant::Int64Val(iv, &r)) r = -1;
      std::string s;
      AppendUTF8(&s, r);
      return MakeConst(t, constant::MakeString(s), e);
    }
    // Beyond the integer case above, a constant converts only within its own group: numeric,
    // string or boolean.
    bool ok = (tb->info & IsNumeric) ? HasInfo(x.type, IsNumeric)
              : (tb->info & IsString) ? HasInfo(x.type, IsString)
                                      : HasInfo(x.type, IsBoolean);
    if (!ok) {
      Errorf(e, fmt::Sprintf("cannot convert %s to type %s", ExprString(e->Args[0]), TypeString(t)));
      return Bad();
    }
    Operand r = x;
    r.expr = e;
    // 2.0 has an exact integer form and passes, while 2.5 has none and is reported as truncated.
    if ((tb->info & IsInteger) && constant::ToInt(x.val).kind() != constant::Kind::Int) {
      Errorf(e, fmt::Sprintf("cannot convert %s to type %s (truncated)", ExprString(e->Args[0]), TypeString(t)));
      return Bad();
    }
    if (!Representable(&r, tb, true)) return Bad();
    // The result takes t itself and not tb, the basic type used for the checks.
    r.type = t;
    return r;
  }
  if (x.mode == Operand::TypeExpr || x.mode == Operand::NoValue || x.mode == Operand::BuiltinMode) {
    Errorf(e, fmt::Sprintf("%s is not an expression", ExprString(e->Args[0])));
    return Bad();
  }
  return MakeValue(Operand::Value, t, e);
}

// Works out the result of a builtin call from its id. Cases that need arguments check the count
// with need before they read them, since arg returns a default Operand for a missing one instead
// of reporting it.
Operand Checker::CallBuiltin(const ast::CallExpr* e, BuiltinId id) {
  auto arg = [&](size_t i) { return i < e->Args.size() ? Expr(e->Args[i]) : Operand(); };
  auto need = [&](size_t n) {
    if (e->Args.size() < n) {
      Errorf(e, fmt::Sprintf("not enough arguments for %s", ExprString(e->Fun)));
      return false;
    }
    return true;
  };
  Type* intType = Typ(BasicKind::Int);
  switch (id) {
    case BuiltinId::Len: case BuiltinId::Cap: {
      if (!need(1)) return Bad();
      // The length of an array is constant unless the operand holds a
      // function call or a receive.
      bool saved = hasCallOrRecv_;
      // Cleared so that after the evaluation the flag speaks for this operand alone, then restored
      // so that an enclosing len or cap keeps its own state.
      hasCallOrRecv_ = false;
      Operand x = arg(0);
      bool calls = hasCallOrRecv_;
      hasCallOrRecv_ = saved;
      if (x.IsInvalid()) return x;
      Type* u = Underlying(x.type);
      // A pointer to an array counts as the array, so len of a *[4]int is 4.
      if (Pointer* p = u->As<Pointer>()) {
        if (Array* a = Underlying(p->elem)->As<Array>()) u = a;
      }
      // The length counts bytes, not characters: "é" gives 2. This applies to len alone.
      if (id == BuiltinId::Len && HasInfo(u, IsString) && x.mode == Operand::Constant) {
        return MakeConst(intType, constant::MakeInt64(int64_t(constant::StringVal(x.val).size())), e);
      }
      if (Array* a = u->As<Array>()) {
        // The operand of a constant length is not needed at run time, so a call or receive inside
        // it makes the result a plain value instead.
        if (!calls) return MakeConst(intType, constant::MakeInt64(a->len), e);
      }
      return MakeValue(Operand::Value, intType, e);
    }
    case BuiltinId::New: {
      if (!need(1)) return Bad();
      // The argument is a type, so it goes through TypExpr and not through arg. The new pointer
      // type comes from arena_.
      return MakeValue(Operand::Value, arena_.New<Pointer>(TypExpr(e->Args[0])), e);
    }
    case BuiltinId::Make: {
      if (!need(1)) return Bad();
      return MakeValue(Operand::Value, TypExpr(e->Args[0]), e);
    }
    case BuiltinId::Append: {
      if (!need(1)) return Bad();
      Operand x = arg(0);
      if (x.IsInvalid()) return x;
      return MakeValue(Operand::Value, x.type, e);
    }
    case BuiltinId::Copy: return MakeValue(Operand::Value, intType, e);
    case BuiltinId::Recover: return MakeValue(Operand::Value, UniverseAny(), e);
    case BuiltinId::Close: case BuiltinId::Delete: case BuiltinId::Panic: case BuiltinId::Print:
    case BuiltinId::Println:
      return MakeValue(Operand::NoValue, nullptr, e);
    case BuiltinId::Complex: {
      if (!need(2)) return Bad();
      Operand x = arg(0), y = arg(1);
      if (x.IsInvalid() || y.IsInvalid()) return Bad();
      // An untyped part is matched to the typed one first. The choice of rt below looks at x.type
      // alone, so complex(1, f) with a float32 f relies on x having taken the type of y here.
      if (IsUntypedType(x.type) && IsTypedType(y.type)) Assignable(&x, y.type, "argument");
      if (IsUntypedType(y.type) && IsTypedType(x.type)) Assignable(&y, x.type, "argument");
      Type* rt;
      // Two untyped parts keep the result untyped. Otherwise Float32 gives Complex64, and
      // everything else gives Complex128.
      if (IsUntypedType(x.type) && IsUntypedType(y.type)) rt = Typ(BasicKind::UntypedComplex);
      else rt = AsBasic(x.type) && AsBasic(x.type)->kind == BasicKind::Float32
                    ? Typ(BasicKind::Complex64) : Typ(BasicKind::Complex128);
      if (x.mode == Operand::Constant && y.mode == Operand::Constant) {
        // Builds the constant as a sum, so the parts 1 and 2 become 1 + 2i.
        constant::Value v = constant::BinaryOp(constant::ToFloat(x.val), constant::Op::Add,
                                               constant::MakeImag(constant::ToFloat(y.val)));
        return MakeConst(rt, v, e);
      }
      return MakeValue(Operand::Value, rt, e);
    }
    case BuiltinId::Real: case BuiltinId::Imag: {
      if (!need(1)) return Bad();
      Operand x = arg(0);
      if (x.IsInvalid()) return x;
      Type* rt;
      if (IsUntypedType(x.type)) rt = Typ(BasicKind::UntypedFloat);
      else rt = AsBasic(x.type) && AsBasic(x.type)->kind == BasicKind::Complex64
                    ? Typ(BasicKind::Float32) : Typ(BasicKind::Float64);
      if (x.mode == Operand::Constant) {
        // Widening to complex first lets a real constant pass too: 3 has real part 3 and imaginary
        // part 0.
        constant::Value c = constant::ToComplex(x.val);
        constant::Value part = id == BuiltinId::Real ? constant::Real(c) : constant::Imag(c);
        return MakeConst(rt, constant::ToFloat(part), e);
      }
      return MakeValue(Operand::Value, rt, e);
    }
    case BuiltinId::Sizeof: case BuiltinId::Alignof: {
      if (!need(1)) return Bad();
      Operand x = arg(0);
      if (x.IsInvalid()) return x;
      // Runs before the size is taken, so Sizeof and Alignof see the type it leaves in x.
      DefaultOperand(&x);
      int64_t v = id == BuiltinId::Sizeof ? Sizeof(x.type) : Alignof(x.type);
      return MakeConst(Typ(BasicKind::Uintptr), constant::MakeInt64(v), e);
    }
    case BuiltinId::Offsetof: {
      if (!need(1)) return Bad();
      // The selector is taken apart instead of evaluated as a whole, because the search needs the
      // struct and the field name separately. Parentheses around it are ignored.
      const ast::Expr* arg0 = ast::Unparen(const_cast<ast::Expr*>(e->Args[0]));
      auto* sel = arg0 ? arg0->As<ast::SelectorExpr>() : nullptr;
      if (!sel || !sel->Sel) {
        Errorf(e->Args[0], "invalid argument: not a selector expression");
        return Bad();
      }
      Operand x = Expr(sel->X);
      if (x.IsInvalid()) return x;
      Struct* s = Underlying(x.type)->As<Struct>();
      // A pointer base is followed once, so p.f works like a field of the struct p points to.
      if (Pointer* p = Underlying(x.type)->As<Pointer>()) s = Underlying(p->elem)->As<Struct>();
      // The field, directly or promoted through embedded structs (not
      // pointers): the shallowest wins, the offsets along the way add up.
      std::vector<std::pair<Struct*, int64_t>> level;
      if (s) level.push_back({s, 0});
      // -1 means not found yet, since 0 is a valid offset for a first field.
      int64_t offset = -1;
      // Each pass covers one embedding depth and stops at the first depth with a match. The limit
      // of 32 also ends the search on types that embed themselves.
      for (int depth = 0; !level.empty() && offset < 0 && depth < 32; depth++) {
        std::vector<std::pair<Struct*, int64_t>> next;
        int found = 0;
        for (auto [st, base] : level) {
          for (Var* f : st->fields) {
            if (f->name == sel->Sel->Name) {
              found++;
              // For struct { A int64; B } where B holds two int32 fields X and Y, B starts at 8
              // and Y lies 4 bytes into it, so Y gives 12.
              offset = base + Offsetof(st, f);
            } else if (f->embedded && f->type->kind() != TypeKind::Pointer) {
              if (Struct* inner = Underlying(f->type)->As<Struct>()) {
                next.push_back({inner, base + Offsetof(st, f)});
              }
            }
          }
        }
        // Judged after the whole level, because two matches at the same depth are ambiguous
        // wherever they occur in it.
        if (found > 1) {
          Errorf(sel, fmt::Sprintf("ambiguous selector %s", ExprString(sel)));
          return Bad();
        }
        level = std::move(next);
      }
      // Also reached when the base is not a struct at all, as the search then starts with an empty
      // level.
      if (offset < 0) {
        Errorf(sel, fmt::Sprintf("%s has no field %s", ExprString(sel->X), std::string(sel->Sel->Name)));
        return Bad();
      }
      return MakeConst(Typ(BasicKind::Uintptr), constant::MakeInt64(offset), e);
    }
    case BuiltinId::Add: {
      if (!need(2)) return Bad();
      Operand x = arg(0);
      if (x.IsInvalid()) return x;
      return MakeValue(Operand::Value, x.type, e);
    }
    case BuiltinId::Slice: {
      if (!need(2)) return Bad();
      Operand x = arg(0);
      if (x.IsInvalid()) return x;
      Pointer* p = Underlying(x.type)->As<Pointer>();
      if (!p) {
        Errorf(e->Args[0], "invalid argument: not a pointer");
        return Bad();
      }
      // The slice takes its element type from the pointer, so a *T argument gives []T.
      return MakeValue(Operand::Value, arena_.New<Slice>(p->elem), e);
    }
  }
  // Reached by any id without a case above.
  return Bad();
}

}  // namespace gotypes
