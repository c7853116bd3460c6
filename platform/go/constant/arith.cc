// Operations on constant values.
#include "platform/go/constant/constant.h"
#include "platform/go/constant/rep.h"

namespace constant {

namespace {

// Ordering of representations: both operands of a binary operation are
// brought to the larger one.
int Ord(const Value& x) {
  switch (x.form()) {
    case Value::Form::Small: return 2;
    case Value::Form::Big: return 3;
    case Value::Form::Rat: return 4;
    case Value::Form::Float: return 5;
    case Value::Form::Complex: return 6;
    // Unknown ranks lowest and the other non-numeric kinds next, so that a rank of 2 or more means
    // a number.
    default: return x.kind() == Kind::Unknown ? 0 : 1;
  }
}

bool IsNumeric(const Value& x) { return Ord(x) >= 2; }

// Computes on GMP integers, for operands that are both integers. Division by zero yields a default
// Value, checked beforehand because GMP aborts on it.
Value BigOp(const Value& x, Op op, const Value& y) {
  Int a, b, c;
  ToMpz(x, a.v);
  ToMpz(y, b.v);
  switch (op) {
    case Op::Add: mpz_add(c.v, a.v, b.v); break;
    case Op::Sub: mpz_sub(c.v, a.v, b.v); break;
    case Op::Mul: mpz_mul(c.v, a.v, b.v); break;
    case Op::Quo: {
      if (mpz_sgn(b.v) == 0) return Value();
      Rat q;
      // The parts are set directly, so the fraction must be canonicalized before further use: 6/4
      // becomes 3/2, and a negative sign moves to the numerator.
      mpz_set(mpq_numref(q.v), a.v);
      mpz_set(mpq_denref(q.v), b.v);
      mpq_canonicalize(q.v);
      return MakeRatValue(q.v);
    }
    case Op::IntQuo:
      if (mpz_sgn(b.v) == 0) return Value();
      // Truncates toward zero as the C++ operators in SmallOp do: -7 by 2 gives -3, and the
      // remainder is -1.
      mpz_tdiv_q(c.v, a.v, b.v);
      break;
    case Op::Rem:
      if (mpz_sgn(b.v) == 0) return Value();
      mpz_tdiv_r(c.v, a.v, b.v);
      break;
    case Op::And: mpz_and(c.v, a.v, b.v); break;
    case Op::Or: mpz_ior(c.v, a.v, b.v); break;
    case Op::Xor: mpz_xor(c.v, a.v, b.v); break;
    case Op::AndNot:
      // GMP treats negative numbers as two's complement with endless sign bits, so 6 and-not 3 is
      // 6 & -4 = 4. b is a local copy and may be overwritten.
      mpz_com(b.v, b.v);
      mpz_and(c.v, a.v, b.v);
      break;
    default: return Value();
  }
  return MakeBigInt(c.v);
}

// a and b are the values of x and y; the originals are passed along so that an operation that
// overflows int64_t can be redone in BigOp.
Value SmallOp(int64_t a, Op op, int64_t b, const Value& x, const Value& y) {
  int64_t c = 0;
  switch (op) {
    case Op::Add: if (__builtin_add_overflow(a, b, &c)) return BigOp(x, op, y); break;
    case Op::Sub: if (__builtin_sub_overflow(a, b, &c)) return BigOp(x, op, y); break;
    case Op::Mul: if (__builtin_mul_overflow(a, b, &c)) return BigOp(x, op, y); break;
    case Op::IntQuo: case Op::Rem:
      if (b == 0) return Value();
      // The quotient 2^63 does not fit, and in C++ the remainder is undefined for this pair as
      // well.
      if (a == INT64_MIN && b == -1) return BigOp(x, op, y);
      c = op == Op::IntQuo ? a / b : a % b;
      break;
    case Op::And: c = a & b; break;
    case Op::Or: c = a | b; break;
    case Op::Xor: c = a ^ b; break;
    case Op::AndNot: c = a & ~b; break;
    default: return BigOp(x, op, y);
  }
  return MakeInt64(c);
}

// Works on exact fractions. With isFloat the operands are rounded first and the result is built as
// a float, so precision is bounded. Integer-only operations such as And or Rem give a default
// Value.
Value RatOp(const Value& x, Op op, const Value& y, bool isFloat) {
  Rat a, b, c;
  ToRat(x, a.v);
  ToRat(y, b.v);
  if (isFloat) {  // both operands as 512-bit floats first
    // The lowest bit kept is placed relative to the exponent, so precision follows the size of the
    // number. Zero has no leading bit to measure from and is skipped.
    if (mpq_sgn(a.v)) RoundToLsb(a.v, Exponent(a.v) - kFloatPrec);
    if (mpq_sgn(b.v)) RoundToLsb(b.v, Exponent(b.v) - kFloatPrec);
  }
  switch (op) {
    case Op::Add: mpq_add(c.v, a.v, b.v); break;
    case Op::Sub: mpq_sub(c.v, a.v, b.v); break;
    case Op::Mul: mpq_mul(c.v, a.v, b.v); break;
    case Op::Quo:
      if (mpq_sgn(b.v) == 0) return Value();
      mpq_div(c.v, a.v, b.v);
      break;
    default: return Value();
  }
  return isFloat ? MakeFloatValue(c.v) : MakeRatValue(c.v);
}

// With x = a+bi and y = c+di, each part is computed through BinaryOp and so finds its own
// representation. For example, (1+2i)(3+4i) has real part 3-8 = -5 and imaginary part 6+4 = 10.
Value ComplexOp(const Value& x, Op op, const Value& y) {
  Value a = Real(x), b = Imag(x), c = Real(y), d = Imag(y);
  auto add = [](const Value& p, const Value& q) { return BinaryOp(p, Op::Add, q); };
  auto sub = [](const Value& p, const Value& q) { return BinaryOp(p, Op::Sub, q); };
  auto mul = [](const Value& p, const Value& q) { return BinaryOp(p, Op::Mul, q); };
  switch (op) {
    case Op::Add: return MakeComplexValue(add(a, c), add(b, d));
    case Op::Sub: return MakeComplexValue(sub(a, c), sub(b, d));
    case Op::Mul:
      return MakeComplexValue(sub(mul(a, c), mul(b, d)), add(mul(b, c), mul(a, d)));
    case Op::Quo: {
      // Multiplies by the conjugate of y and divides by its squared size: (1+2i)/(3+4i) has s = 25
      // and gives 11/25 and 2/25. Op::Quo keeps those fractions, where IntQuo would cut them to 0.
      Value s = add(mul(c, c), mul(d, d));
      if (Sign(s) == 0) return Value();
      Value re = BinaryOp(add(mul(a, c), mul(b, d)), Op::Quo, s);
      Value im = BinaryOp(sub(mul(b, c), mul(a, d)), Op::Quo, s);
      return MakeComplexValue(re, im);
    }
    default: return Value();
  }
}

// Only the sign of c matters, which suits mpz_cmp and mpq_cmp, as they promise no more than a
// sign. An operator that is no comparison gives false.
bool CmpResult(int c, Op op) {
  switch (op) {
    case Op::Eql: return c == 0;
    case Op::Neq: return c != 0;
    case Op::Lss: return c < 0;
    case Op::Leq: return c <= 0;
    case Op::Gtr: return c > 0;
    case Op::Geq: return c >= 0;
    default: return false;
  }
}

}  // namespace

// prec is used only by Xor; the other operators ignore it.
Value UnaryOp(Op op, const Value& x, unsigned prec) {
  if (x.kind() == Kind::Unknown) return x;
  switch (op) {
    case Op::Add:
      return IsNumeric(x) ? x : Value();
    case Op::Sub:
      switch (x.form()) {
        case Value::Form::Small:
          // INT64_MIN has no positive counterpart in int64_t; subtracting it from 0 overflows in
          // SmallOp and is redone in BigOp as 2^63.
          if (x.small() != INT64_MIN) return MakeInt64(-x.small());
          return BinaryOp(MakeInt64(0), Op::Sub, x);
        case Value::Form::Big: case Value::Form::Rat: case Value::Form::Float:
          return BinaryOp(MakeInt64(0), Op::Sub, x);
        case Value::Form::Complex:
          return MakeComplexValue(UnaryOp(Op::Sub, Real(x), 0), UnaryOp(Op::Sub, Imag(x), 0));
        default: return Value();
      }
    case Op::Xor: {
      if (x.kind() != Kind::Int) return Value();
      Int z;
      ToMpz(x, z.v);
      // The complement is -z-1, so 5 becomes -6. With prec = 8 the mask is 256-1 = 255 and the
      // result is 250.
      mpz_com(z.v, z.v);
      if (prec > 0) {
        // For unsigned types keep only the low prec bits.
        Int mask;
        mpz_setbit(mask.v, prec);
        mpz_sub_ui(mask.v, mask.v, 1);
        mpz_and(z.v, z.v, mask.v);
      }
      return MakeBigInt(z.v);
    }
    case Op::Not:
      return x.kind() == Kind::Bool ? MakeBool(!BoolVal(x)) : Value();
    default: return Value();
  }
}

Value BinaryOp(const Value& x, Op op, const Value& y) {
  // An unknown operand makes the result unknown whatever the operator, so one failed step does not
  // raise further errors.
  if (x.kind() == Kind::Unknown || y.kind() == Kind::Unknown) return Value();
  if (x.kind() == Kind::Bool && y.kind() == Kind::Bool) {
    if (op == Op::LAnd) return MakeBool(BoolVal(x) && BoolVal(y));
    if (op == Op::LOr) return MakeBool(BoolVal(x) || BoolVal(y));
    return Value();
  }
  if (x.kind() == Kind::String && y.kind() == Kind::String) {
    if (op != Op::Add) return Value();
    return MakeString(StringVal(x) + StringVal(y));
  }
  if (!IsNumeric(x) || !IsNumeric(y)) return Value();
  int ord = std::max(Ord(x), Ord(y));
  switch (ord) {
    case 2:
      // Dividing two integers with Quo must keep the fraction, so 1/2 stays one half; truncating
      // division is the separate IntQuo.
      if (op == Op::Quo) return BigOp(x, op, y);
      return SmallOp(x.small(), op, y.small(), x, y);
    case 3: return BigOp(x, op, y);
    case 4: return RatOp(x, op, y, false);
    case 5: return RatOp(x, op, y, true);
    default: return ComplexOp(x, op, y);
  }
}

Value Shift(const Value& x, Op op, unsigned s) {
  if (x.kind() != Kind::Int) return Value();
  if (s == 0) return x;
  if (op == Op::Shr && x.form() == Value::Form::Small) {
    int64_t v = x.small();
    // C++ leaves shifts by 64 or more undefined for int64_t, so the limit is spelled out: -1 for
    // negative values, otherwise 0. Both this and the GMP path round down, so -5 shifted right by
    // 1 is -3.
    return MakeInt64(s >= 64 ? (v < 0 ? -1 : 0) : v >> s);
  }
  // Left shifts of small values come here too, since a result such as 1 << 64 does not fit
  // int64_t.
  Int z;
  ToMpz(x, z.v);
  if (op == Op::Shl) mpz_mul_2exp(z.v, z.v, s);
  else if (op == Op::Shr) mpz_fdiv_q_2exp(z.v, z.v, s);
  else return Value();
  return MakeBigInt(z.v);
}

bool Compare(const Value& x, Op op, const Value& y) {
  // Every comparison with an unknown value is false, even Neq, so a false Eql does not imply a
  // true Neq.
  if (x.kind() == Kind::Unknown || y.kind() == Kind::Unknown) return false;
  if (x.kind() == Kind::Bool && y.kind() == Kind::Bool) {
    if (op != Op::Eql && op != Op::Neq) return false;
    return CmpResult(BoolVal(x) == BoolVal(y) ? 0 : 1, op);
  }
  if (x.kind() == Kind::String && y.kind() == Kind::String) {
    int c = StringVal(x).compare(StringVal(y));
    return CmpResult(c, op);
  }
  if (!IsNumeric(x) || !IsNumeric(y)) return false;
  int ord = std::max(Ord(x), Ord(y));
  if (ord == 2) {
    int64_t a = x.small(), b = y.small();
    // Compares instead of subtracting, because a - b could overflow.
    return CmpResult(a < b ? -1 : a > b, op);
  }
  if (ord == 3) {
    Int a, b;
    ToMpz(x, a.v);
    ToMpz(y, b.v);
    return CmpResult(mpz_cmp(a.v, b.v), op);
  }
  if (ord < 6) {
    Rat a, b;
    ToRat(x, a.v);
    ToRat(y, b.v);
    // Rounds as RatOp does, so values that differ only below the float precision compare equal.
    if (ord == 5) {
      if (mpq_sgn(a.v)) RoundToLsb(a.v, Exponent(a.v) - kFloatPrec);
      if (mpq_sgn(b.v)) RoundToLsb(b.v, Exponent(b.v) - kFloatPrec);
    }
    return CmpResult(mpq_cmp(a.v, b.v), op);
  }
  // Complex numbers have no order, so only equality is answered: both parts must match, and Neq is
  // the negation of that.
  if (op != Op::Eql && op != Op::Neq) return false;
  bool eq = Compare(Real(x), Op::Eql, Real(y)) && Compare(Imag(x), Op::Eql, Imag(y));
  return op == Op::Eql ? eq : !eq;
}

}  // namespace constant
