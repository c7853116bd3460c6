// Package constant: exact values of Go constants, with the arithmetic of
// untyped constant expressions. Integers are unbounded, floats are exact
// fractions while their parts stay small and 512-bit binary floats beyond
// that, as in Go's own implementation.
#ifndef TWINFORGE_PLATFORM_GO_CONSTANT_CONSTANT_H_
#define TWINFORGE_PLATFORM_GO_CONSTANT_CONSTANT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace constant {

enum class Kind { Unknown, Bool, String, Int, Float, Complex };

// Operators of constant expressions. IntQuo is integer division.
enum class Op {
  Add, Sub, Mul, Quo, IntQuo, Rem, And, Or, Xor, AndNot, Shl, Shr,
  LAnd, LOr, Not, Eql, Neq, Lss, Leq, Gtr, Geq,
};

// The kind of a literal token.
enum class LitKind { Int, Float, Imag, Char, String };

struct Rep;

// An immutable constant value; copies are cheap.
class Value {
 public:
  Value() = default;  // Unknown
  Kind kind() const { return kind_; }
  // How the value is held: small integer, big integer, fraction, float.
  enum class Form : uint8_t { None, Small, Big, Rat, Float, Complex };
  Form form() const { return form_; }

  const Rep* rep() const { return rep_.get(); }
  int64_t small() const { return small_; }

  static Value MakeRepValue(Kind k, Form f, std::shared_ptr<const Rep> rep);
  static Value MakeSmall(int64_t v);
  static Value MakeBoolValue(bool b);

 private:
  Kind kind_ = Kind::Unknown;
  Form form_ = Form::None;
  int64_t small_ = 0;  // Small ints and bools
  std::shared_ptr<const Rep> rep_;
};

Value MakeUnknown();
Value MakeBool(bool b);
Value MakeString(std::string s);
Value MakeInt64(int64_t x);
Value MakeUint64(uint64_t x);
// The Float for x; not finite gives Unknown; -0 gives 0.
Value MakeFloat64(double x);
// The value of a Go literal of the given kind; Unknown when malformed.
Value MakeFromLiteral(std::string_view lit, LitKind kind);
// An Int from its decimal text (an optional '-' sign); Unknown when malformed.
Value MakeIntFromString(std::string_view decimal);
Value MakeImag(const Value& x);

bool BoolVal(const Value& x);
const std::string& StringVal(const Value& x);
// The value as int64 / uint64, and whether it is exact.
bool Int64Val(const Value& x, int64_t* out);
bool Uint64Val(const Value& x, uint64_t* out);
// The nearest float64 (ties to even); *exact tells whether it is exact.
double Float64Val(const Value& x, bool* exact = nullptr);
double Float32Val(const Value& x, bool* exact = nullptr);
// Bits needed for the absolute value of an Int.
int BitLen(const Value& x);
// -1, 0 or 1; 1 for Unknown; for Complex 0 when zero, else 1.
int Sign(const Value& x);
bool IsInt(const Value& x);  // an Int, or a Float/Complex of integral value

Value Real(const Value& x);
Value Imag(const Value& x);
Value ToInt(const Value& x);
Value ToFloat(const Value& x);
Value ToComplex(const Value& x);
// x rounded to a float of the given mantissa bits and minimum exponent,
// as a Float; Unknown if it overflows maxExp. Used for float32/float64.
Value RoundFloat(const Value& x, int mantBits, int minExp, int maxExp);

// op x; prec > 0 limits the result of ^ to that many bits (unsigned types).
// Invalid operations give Unknown.
Value UnaryOp(Op op, const Value& x, unsigned prec);
// x op y for arithmetic and logical operators; division by zero and invalid
// operations give Unknown.
Value BinaryOp(const Value& x, Op op, const Value& y);
Value Shift(const Value& x, Op op, unsigned s);
bool Compare(const Value& x, Op op, const Value& y);

// The exact text: integers in decimal, fractions as a/b, floats in binary
// exponent form, strings quoted.
std::string ExactString(const Value& x);
// A short human-readable text (floats with 6 significant digits, long
// strings shortened).
std::string String(const Value& x);

}  // namespace constant

#endif  // TWINFORGE_PLATFORM_GO_CONSTANT_CONSTANT_H_
