// Untyped constants: representability, implicit conversion and defaults.
#include "platform/fmt/fmt.h"
#include "platform/go/types/check.h"

namespace gotypes {

// Goes by the declared object, not the underlying type: with type P unsafe.Pointer, P has its own
// name and gives false.
bool IsUnsafePointer(Type* t) {
  Named* n = t ? t->As<Named>() : nullptr;
  return n && n->obj->pkg && n->obj->pkg->Path() == "unsafe" && n->obj->name == "Pointer";
}

// Type parameters are turned away first because Underlying would look through to their constraint.
// Assignable needs the null to reach its branch for type parameters.
Basic* AsBasic(Type* t) {
  if (!t || t->kind() == TypeKind::TypeParam) return nullptr;
  return Underlying(t)->As<Basic>();
}

// Does not call Underlying: a Named type is never untyped, whatever lies beneath it.
bool IsUntypedType(Type* t) {
  Basic* b = t ? t->As<Basic>() : nullptr;
  return b && (b->info & IsUntyped);
}

// A null type counts as typed here.
bool IsTypedType(Type* t) { return !IsUntypedType(t); }

namespace {

// Expects a value that has been through constant::ToInt; one that is still not of kind Int does
// not fit, even when it is numeric.
bool FitsInt(const constant::Value& v, BasicKind k, int64_t wordSize) {
  if (v.kind() != constant::Kind::Int) return false;
  int64_t i;
  uint64_t u;
  // i means something only when isI is true, so each signed case tests isI before the range.
  bool isI = constant::Int64Val(v, &i);
  // Mapping the kind first lets the 32-bit cases do the work. With wordSize 4, 3000000000 is
  // rejected for int, being above INT32_MAX, but accepted for uint.
  if (wordSize == 4) {  // int, uint and uintptr have 32 bits
    if (k == BasicKind::Int) k = BasicKind::Int32;
    if (k == BasicKind::Uint || k == BasicKind::Uintptr) k = BasicKind::Uint32;
  }
  switch (k) {
    case BasicKind::Int: case BasicKind::Int64: return isI;
    case BasicKind::Int8: return isI && i >= -128 && i <= 127;
    case BasicKind::Int16: return isI && i >= -32768 && i <= 32767;
    case BasicKind::Int32: return isI && i >= INT32_MIN && i <= INT32_MAX;
    case BasicKind::Uint: case BasicKind::Uint64: case BasicKind::Uintptr:
      return constant::Uint64Val(v, &u);
    case BasicKind::Uint8: return constant::Uint64Val(v, &u) && u <= 0xFF;
    case BasicKind::Uint16: return constant::Uint64Val(v, &u) && u <= 0xFFFF;
    case BasicKind::Uint32: return constant::Uint64Val(v, &u) && u <= 0xFFFFFFFF;
    // Untyped integers have no width, so a constant of any size fits.
    default: return true;  // untyped
  }
}

// Complex kinds round with the precision of their parts: 24 bits for Complex64, 53 for Complex128.
// Untyped kinds come back unchanged. Callers check the kind of the result to learn whether the
// value still is a Float.
constant::Value RoundTo(const constant::Value& v, BasicKind k) {
  if (k == BasicKind::Float32 || k == BasicKind::Complex64) return constant::RoundFloat(v, 24, -125, 128);
  if (k == BasicKind::Float64 || k == BasicKind::Complex128) return constant::RoundFloat(v, 53, -1021, 1024);
  return v;
}

}  // namespace

// On success x->val becomes the converted, possibly rounded value. On failure x is left as it was,
// and marking the operand invalid is up to the caller. With report false a failure is silent.
bool Checker::Representable(Operand* x, Basic* t, bool report) {
  const constant::Value& v = x->val;
  constant::Value r;
  bool ok = false;
  if (t->info & IsInteger) {
    r = constant::ToInt(v);
    ok = FitsInt(r, t->kind, conf_.wordSize);
  } else if (t->info & IsFloat) {
    r = constant::ToFloat(v);
    if (r.kind() == constant::Kind::Float) {
      r = RoundTo(r, t->kind);
      ok = r.kind() == constant::Kind::Float;
    }
  } else if (t->info & IsComplex) {
    r = constant::ToComplex(v);
    if (r.kind() == constant::Kind::Complex) {
      constant::Value re = RoundTo(constant::ToFloat(constant::Real(r)), t->kind);
      constant::Value im = RoundTo(constant::ToFloat(constant::Imag(r)), t->kind);
      // An untyped complex keeps r at full precision, so the rounded parts are not used.
      if (t->kind == BasicKind::UntypedComplex) {
        ok = true;
      } else {
        ok = re.kind() == constant::Kind::Float && im.kind() == constant::Kind::Float;
        // The value is put together again from the rounded parts, so later arithmetic sees what
        // the typed constant really holds.
        if (ok) r = constant::BinaryOp(re, constant::Op::Add, constant::MakeImag(im));
      }
    }
  } else if (t->info & IsString) {
    ok = v.kind() == constant::Kind::String;
    r = v;
  } else if (t->info & IsBoolean) {
    ok = v.kind() == constant::Kind::Bool;
    r = v;
  }
  if (!ok) {
    if (report) {
      bool numeric = v.kind() == constant::Kind::Int || v.kind() == constant::Kind::Float ||
                     v.kind() == constant::Kind::Complex;
      if (numeric && (t->info & IsNumeric)) {
        // Tells a lost fraction from a value out of range: 1.5 to int has no integer form and is
        // "truncated", while 300 to uint8 converts to an integer but exceeds 0xFF and "overflows".
        if ((t->info & IsInteger) && constant::ToInt(v).kind() != constant::Kind::Int) {
          Errorf(x->expr, fmt::Sprintf("%s (untyped constant) truncated to %s", constant::String(v),
                                       std::string(t->name)));
        } else {
          Errorf(x->expr, fmt::Sprintf("cannot use %s (constant of type %s) as %s value (overflows)",
                                       constant::String(v), TypeString(x->type), std::string(t->name)));
        }
      } else {
        Errorf(x->expr, fmt::Sprintf("cannot convert %s to type %s", constant::String(v), std::string(t->name)));
      }
    }
    return false;
  }
  // v refers to x->val, so this store must come after the last use of v in the messages above.
  x->val = r;
  return true;
}

// An untyped operand is converted in place: its value, type and mode may all change. A failed
// constant conversion reports an error and sets the mode to Invalid, which makes later calls
// return false without a second report.
bool Checker::Assignable(Operand* x, Type* t, const char* context) {
  if (x->mode == Operand::Invalid || t == Invalid()) return false;
  if (IsUntypedType(x->type)) {
    Basic* tb = AsBasic(t);
    if (x->mode == Operand::Constant && tb && (tb->info & IsConstType)) {
      // Only the broad class must agree here; the exact value is left to Representable. An untyped
      // 2.0 passes for int as both are numeric, and is then stored as the integer 2, while a
      // string constant stops here.
      bool kindOk = (tb->info & IsNumeric) ? HasInfo(x->type, IsNumeric)
                    : (tb->info & IsString) ? HasInfo(x->type, IsString)
                                            : HasInfo(x->type, IsBoolean);
      if (!kindOk) {
        Errorf(x->expr, fmt::Sprintf("cannot use %s (untyped %s constant) as %s value in %s",
                                     ExprString(x->expr), TypeString(Default(x->type)), TypeString(t), context));
        x->mode = Operand::Invalid;
        return false;
      }
      if (!Representable(x, tb, true)) {
        x->mode = Operand::Invalid;
        return false;
      }
    } else if (x->mode == Operand::Constant && t->kind() == TypeKind::TypeParam) {
      // A type parameter stands for many types, so in Go a value of such a type is not a constant.
      x->mode = Operand::Value;
    }
    // An interface does not give the operand its type: 1 assigned to any becomes an int. Untyped
    // nil has no default type and takes t itself.
    x->type = IsInterface(t) && x->type != Typ(BasicKind::UntypedNil) ? Default(x->type) : t;
    if (IsInterface(t) && x->mode == Operand::Constant) x->type = Default(x->type);
    return true;
  }
  return true;
}

void Checker::DefaultOperand(Operand* x) {
  if (!IsUntypedType(x->type)) return;
  Type* d = Default(x->type);
  // Untyped nil is its own default, so there is nothing to convert. For other constants the
  // default type can be too small: 1 << 40 becomes int, which fails when wordSize is 4.
  if (d != x->type && x->mode == Operand::Constant) {
    Basic* b = d->As<Basic>();
    if (b && !Representable(x, b, true)) {
      x->mode = Operand::Invalid;
      x->type = Invalid();
      return;
    }
  }
  x->type = d;
}

}  // namespace gotypes
