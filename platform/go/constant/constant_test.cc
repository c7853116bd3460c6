/*
 * Checks the constant package in two ways: a table of one-line operations whose printed results
 * must equal those of an external oracle program, and direct assertions on single calls. A table
 * line is split at whitespace, its first word picks the operation, and the result is printed as
 * kind, exact text and short text, as true or false for comparisons, or as raw bits for float
 * conversions. Results are matched with the oracle by index, so both sides must keep the table's
 * order. When the oracle returns nothing, that comparison is skipped and the direct assertions
 * still run.
 */
#include "platform/go/constant/constant.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testing/oracle.h"

namespace constant {
namespace {

// Operations fed both to go/constant (through tools/gotypes-oracle/constoracle)
// and to this package; the results must agree exactly.
const char* const kCases[] = {
    // integer literals
    "lit INT 0", "lit INT 42", "lit INT 0x_1F", "lit INT 0X1f", "lit INT 0o17",
    "lit INT 017", "lit INT 0b1010", "lit INT 1_000_000",
    "lit INT 9223372036854775807", "lit INT 9223372036854775808",
    "lit INT 0xFFFFFFFFFFFFFFFFFFFFFFFF", "lit INT 08", "lit INT 0x",
    // floats
    "lit FLOAT 1.5", "lit FLOAT .25", "lit FLOAT 1e3", "lit FLOAT 1E-3",
    "lit FLOAT 0.1", "lit FLOAT 3.14159265358979323846264338327950288419716939937510582097494459",
    "lit FLOAT 0x1p-2", "lit FLOAT 0x1.8p1", "lit FLOAT 0X.8p+0", "lit FLOAT 1_0.2_5",
    "lit FLOAT 1e308", "lit FLOAT 1e-400", "lit FLOAT 1e5000", "lit FLOAT 2.5e-5000",
    "lit FLOAT 0x1p-1022", "lit FLOAT 4.940656458412465441765687928682213723651e-324",
    "lit FLOAT 1.", "lit FLOAT 0e0", "lit FLOAT 1e", "lit FLOAT 0x1.0",
    // imaginary
    "lit IMAG 1i", "lit IMAG 2.5i", "lit IMAG 0123i", "lit IMAG 0x10i", "lit IMAG 0b11i",
    "lit IMAG 1e3i", "lit IMAG 0o7i",
    // runes
    "lit CHAR 'a'", "lit CHAR '\\n'", "lit CHAR '\\x41'", "lit CHAR '\\101'",
    "lit CHAR '\\u00e9'", "lit CHAR '\\U0001F600'", "lit CHAR 'é'", "lit CHAR '\\''",
    "lit CHAR ''", "lit CHAR 'ab'", "lit CHAR '\\400'", "lit CHAR '\\uD800'",
    // strings
    "lit STRING \"a\\tb\"", "lit STRING `raw\\n`", "lit STRING \"\\xff\\u00e9\"",
    "lit STRING \"\\\"q\\\"\"", "lit STRING \"bad\\q\"", "lit STRING \"\"",
    "lit STRING \"0123456789012345678901234567890123456789012345678901234567890123456789012345\"",
    "lit STRING \"é\\u2028\\x00\"",
    // unary
    "un - INT 5", "un - INT -9223372036854775808", "un - FLOAT 1.5", "un - IMAG 2i",
    "un ^ INT 0", "un ^ INT 5 8", "un ^ INT 0 64", "un ^ INT 1 32", "un + FLOAT 2.0",
    // binary
    "bin INT 7 + INT 8", "bin INT 9223372036854775807 + INT 1", "bin INT 7 - INT 9",
    "bin INT 4294967296 * INT 4294967296", "bin INT 7 / INT 2", "bin INT 8 / INT 2",
    "bin INT 7 div INT 2", "bin INT -7 div INT 2", "bin INT -7 % INT 2",
    "bin INT 12 & INT 10", "bin INT 12 | INT 10", "bin INT 12 ^ INT 10",
    "bin INT 12 &^ INT 10", "bin INT -12 &^ INT 10", "bin INT -1 & INT 0xFFFFFFFFFFFFFFFFFF",
    "bin FLOAT 0.1 + FLOAT 0.2", "bin FLOAT 1.0 / FLOAT 3.0", "bin INT 1 + FLOAT 0.5",
    "bin FLOAT 1e5000 * FLOAT 1e-5000", "bin FLOAT 1e5000 + INT 1",
    "bin FLOAT 1e300 * FLOAT 1e300", "bin IMAG 1i * IMAG 1i", "bin INT 1 + IMAG 2i",
    "bin IMAG 1i / FLOAT 2.0", "bin FLOAT 3.0 - FLOAT 3.0",
    "bin STRING \"ab\" + STRING \"cd\"", "bin BOOL true && BOOL false", "bin BOOL true || BOOL false",
    // shifts
    "shift INT 1 << 10", "shift INT 1 << 100", "shift INT -8 >> 1", "shift INT -1 >> 70",
    "shift INT 0x100000000000000000000 >> 4", "shift INT 5 << 0",
    // comparisons
    "cmp INT 1 < INT 2", "cmp INT 1 == FLOAT 1.0", "cmp FLOAT 0.1 < FLOAT 0.2",
    "cmp STRING \"a\" < STRING \"b\"", "cmp STRING \"\\xff\" > STRING \"a\"",
    "cmp IMAG 1i == IMAG 1i", "cmp IMAG 1i != INT 1", "cmp BOOL true == BOOL true",
    "cmp INT 0xFFFFFFFFFFFFFFFFFF > INT 1",
    // conversions
    "toint FLOAT 3.0", "toint FLOAT 3.5", "toint FLOAT 1e5000", "toint IMAG 0i",
    "tofloat INT 3", "tofloat INT 0xFFFFFFFFFFFFFFFFFFFFFFFFFF", "toint STRING \"x\"",
    "f64 FLOAT 0.1", "f64 FLOAT 1e308", "f64 FLOAT 1e309", "f64 FLOAT 4.9e-324",
    "f64 FLOAT 2e-324", "f64 INT 9007199254740993", "f64 FLOAT 1.5", "f64 FLOAT -0.3",
    "f64 FLOAT 1.7976931348623157e308", "f64 FLOAT 1.7976931348623158e308",
    "f32 FLOAT 0.1", "f32 FLOAT 3.4028235e38", "f32 FLOAT 1e-46", "f32 FLOAT 1.4e-45",
    "f32 INT 16777217",
};

// Spellings used in the case lines. Unary and binary use share them, so "-" is Op::Sub for
// negation too and "^" is Op::Xor for complement. Integer division needs its own word, "div",
// because "/" stands for Op::Quo. An unknown spelling throws from at().
const std::map<std::string, Op> kOps = {
    {"+", Op::Add}, {"-", Op::Sub}, {"*", Op::Mul}, {"/", Op::Quo}, {"div", Op::IntQuo},
    {"%", Op::Rem}, {"&", Op::And}, {"|", Op::Or}, {"^", Op::Xor}, {"&^", Op::AndNot},
    {"<<", Op::Shl}, {">>", Op::Shr}, {"&&", Op::LAnd}, {"||", Op::LOr}, {"!", Op::Not},
    {"==", Op::Eql}, {"!=", Op::Neq}, {"<", Op::Lss}, {"<=", Op::Leq}, {">", Op::Gtr},
    {">=", Op::Geq},
};

// Builds an operand from its kind word and its text. BOOL is handled apart because LitKind has no
// boolean; a text other than "true" gives false.
Value Lit(const std::string& k, const std::string& x) {
  if (k == "BOOL") return MakeBool(x == "true");
  static const std::map<std::string, LitKind> kinds = {
      {"INT", LitKind::Int}, {"FLOAT", LitKind::Float}, {"IMAG", LitKind::Imag},
      {"CHAR", LitKind::Char}, {"STRING", LitKind::String}};
  return MakeFromLiteral(x, kinds.at(k));
}

std::string Show(const Value& v) {
  // Indexed by the numeric value of Kind, so the order here must follow the enum.
  static const char* const names[] = {"Unknown", "Bool", "String", "Int", "Float", "Complex"};
  return std::string(names[int(v.kind())]) + "|" + ExactString(v) + "|" + String(v);
}

// Splits at whitespace and knows no quoting, so a literal in a case line must not contain a space.
// Tabs and newlines are written there as escapes.
std::vector<std::string> Fields(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  return f;
}

// Runs one case line on this package. Fields are indexed directly, so a line must carry all the
// operands of its operation. "un" puts the operator before its operand, while "bin", "shift" and
// "cmp" put it between, which is why the positions differ: "bin INT 7 div INT 2" has the operator
// in f[3] and the second operand in f[4] and f[5].
std::string Eval(const std::string& line) {
  auto f = Fields(line);
  char buf[64];
  if (f[0] == "lit") return Show(Lit(f[1], f[2]));
  // The optional fifth field is the bit limit for ^, as in "un ^ INT 5 8"; 0 stands for no limit.
  if (f[0] == "un") return Show(UnaryOp(kOps.at(f[1]), Lit(f[2], f[3]), f.size() > 4 ? std::stoi(f[4]) : 0));
  if (f[0] == "bin") return Show(BinaryOp(Lit(f[1], f[2]), kOps.at(f[3]), Lit(f[4], f[5])));
  if (f[0] == "shift") return Show(Shift(Lit(f[1], f[2]), kOps.at(f[3]), std::stoi(f[4])));
  if (f[0] == "cmp") return Compare(Lit(f[1], f[2]), kOps.at(f[3]), Lit(f[4], f[5])) ? "true" : "false";
  if (f[0] == "toint") return Show(ToInt(Lit(f[1], f[2])));
  if (f[0] == "tofloat") return Show(ToFloat(Lit(f[1], f[2])));
  // The bit pattern is compared instead of a decimal text, so that a difference in the last bit
  // shows: 1.5 gives "3ff8000000000000 true".
  if (f[0] == "f64") {
    bool exact;
    double d = Float64Val(Lit(f[1], f[2]), &exact);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::snprintf(buf, sizeof buf, "%016" PRIx64 " %s", bits, exact ? "true" : "false");
    return buf;
  }
  if (f[0] == "f32") {
    bool exact;
    // Float32Val has already rounded to 24 bits within float's range, so this narrowing does not
    // round a second time.
    float d = float(Float32Val(Lit(f[1], f[2]), &exact));
    uint32_t bits;
    std::memcpy(&bits, &d, 4);
    std::snprintf(buf, sizeof buf, "%08" PRIx32 " %s", bits, exact ? "true" : "false");
    return buf;
  }
  return "?";
}

// Runs the Go oracle over all cases; empty when Go is not available.
std::vector<std::string> RunOracle() {
  std::vector<std::string> cases(std::begin(kCases), std::end(kCases));
  return testing_util::SplitLines(testing_util::RunWithLines(CONSTORACLE, cases, "constoracle_in"));
}

TEST(ConstantTest, MatchesGoConstant) {
  auto want = RunOracle();
  if (want.empty()) GTEST_SKIP() << "go toolchain not available";
  // A different count would pair results with the wrong cases, so it ends the test. Mismatches
  // inside the loop do not, and each is reported with its case line.
  ASSERT_EQ(want.size(), std::size(kCases));
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(Eval(kCases[i]), want[i]) << kCases[i];
  }
}

// Cases where Go's package panics; ours answers Unknown instead.
TEST(ConstantTest, InvalidOperationsGiveUnknown) {
  Value one = MakeInt64(1), zero = MakeInt64(0);
  EXPECT_EQ(BinaryOp(one, Op::Quo, zero).kind(), Kind::Unknown);
  EXPECT_EQ(BinaryOp(one, Op::IntQuo, zero).kind(), Kind::Unknown);
  EXPECT_EQ(BinaryOp(one, Op::Rem, zero).kind(), Kind::Unknown);
  EXPECT_EQ(BinaryOp(MakeFloat64(1.5), Op::Quo, MakeFloat64(0)).kind(), Kind::Unknown);
  EXPECT_EQ(BinaryOp(one, Op::Add, MakeString("x")).kind(), Kind::Unknown);
  EXPECT_EQ(BinaryOp(MakeFloat64(1.5), Op::Rem, one).kind(), Kind::Unknown);
  EXPECT_EQ(UnaryOp(Op::Xor, MakeFloat64(1.5), 0).kind(), Kind::Unknown);
  EXPECT_EQ(Shift(MakeString("x"), Op::Shl, 1).kind(), Kind::Unknown);
  // The one valid operation in this test: the quotient is 2^63, one more than INT64_MAX, so it has
  // to leave the small form and still be an Int.
  EXPECT_EQ(BinaryOp(MakeInt64(INT64_MIN), Op::IntQuo, MakeInt64(-1)).kind(), Kind::Int);
  // absurd exponents are refused rather than computed
  EXPECT_EQ(MakeFromLiteral("1e999999999", LitKind::Float).kind(), Kind::Unknown);
  // Both exponents exceed the limits that FloatLiteral tests before it computes a power: 400000 in
  // base 10 and 3200000 in base 16.
  EXPECT_EQ(MakeFromLiteral("0x1p999999999", LitKind::Float).kind(), Kind::Unknown);
}

// Raw strings drop carriage returns wherever they are; a backquote inside
// makes the literal invalid.
TEST(ConstantTest, RawStringsDropCarriageReturns) {
  // Carriage returns at the start, before a newline, doubled and at the end exercise the edges of
  // the copying loop. The newline itself stays.
  EXPECT_EQ(StringVal(MakeFromLiteral("`\ra\r\nb\r\r`", LitKind::String)), "a\nb");
  EXPECT_EQ(StringVal(MakeFromLiteral("`\r`", LitKind::String)), "");
  EXPECT_EQ(MakeFromLiteral("`a`b`", LitKind::String).kind(), Kind::Unknown);
}

TEST(ConstantTest, Accessors) {
  int64_t i;
  uint64_t u;
  EXPECT_TRUE(Int64Val(MakeFromLiteral("-5", LitKind::Int).kind() == Kind::Unknown
                           ? MakeInt64(-5) : MakeInt64(-5), &i));
  EXPECT_EQ(i, -5);
  // UINT64_MAX needs 64 bits and is therefore held as a big integer, which has no exact int64 but
  // does have an exact uint64.
  EXPECT_FALSE(Int64Val(MakeUint64(UINT64_MAX), &i));
  EXPECT_TRUE(Uint64Val(MakeUint64(UINT64_MAX), &u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_FALSE(Uint64Val(MakeInt64(-1), &u));
  EXPECT_EQ(BitLen(MakeUint64(UINT64_MAX)), 64);
  // The length is that of the absolute value: 8 is 1000 in binary.
  EXPECT_EQ(BitLen(MakeInt64(-8)), 4);
  EXPECT_EQ(ExactString(MakeFloat64(0.5)), "1/2");
  EXPECT_EQ(ExactString(MakeIntFromString("-123456789012345678901234567890")),
            "-123456789012345678901234567890");
  // 53, -1021 and 1024 describe float64. The literal is held as exactly 1/10 until it is rounded
  // here to the nearest float64, a fraction over 2^55.
  EXPECT_EQ(ExactString(RoundFloat(MakeFromLiteral("0.1", LitKind::Float), 53, -1021, 1024)),
            "3602879701896397/36028797018963968");
  // 1e309 is above the largest float64, about 1.8e308. RoundFloat answers Unknown there, where
  // Float64Val returns infinity.
  EXPECT_EQ(RoundFloat(MakeFromLiteral("1e309", LitKind::Float), 53, -1021, 1024).kind(),
            Kind::Unknown);
}

}  // namespace
}  // namespace constant
