// The built-in flag values, bound to a caller's variable.
#ifndef TWINFORGE_PLATFORM_FLAG_VALUES_H_
#define TWINFORGE_PLATFORM_FLAG_VALUES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/flag/flag.h"

namespace flag {

class StringValue : public Value {
 public:
  explicit StringValue(std::string* p) : p_(p) {}
  std::string String() const override { return *p_; }
  errors::Error Set(std::string_view text) override;
  std::any Get() const override { return *p_; }
  std::string Type() const override { return "string"; }

 private:
  std::string* p_;
};

class BoolValue : public Value {
 public:
  explicit BoolValue(bool* p) : p_(p) {}
  std::string String() const override { return *p_ ? "true" : "false"; }
  errors::Error Set(std::string_view text) override;
  std::any Get() const override { return *p_; }
  std::string Type() const override { return "bool"; }
  bool IsBoolFlag() const override { return true; }

 private:
  bool* p_;
};

class Uint64Value : public Value {
 public:
  explicit Uint64Value(uint64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  errors::Error Set(std::string_view text) override;
  std::any Get() const override { return *p_; }
  std::string Type() const override { return "uint"; }

 private:
  uint64_t* p_;
};

// A list of strings, each set read as one CSV record: the first set
// replaces the default, later ones append.
class StringSliceValue : public Value {
 public:
  explicit StringSliceValue(std::vector<std::string>* p) : p_(p) {}
  std::string String() const override;
  errors::Error Set(std::string_view text) override;
  std::any Get() const override { return *p_; }
  std::string Type() const override { return "strings"; }

 private:
  std::vector<std::string>* p_;
  bool changed_ = false;
};

// Parses an unsigned 64-bit number as Go's strconv.ParseUint(s, 0, 64):
// 0x, 0o, 0b and 0 prefixes, and "_" between digits.
errors::Result<uint64_t> ParseUint64(std::string_view s);

// The first rune of s; U+FFFD when s is empty or starts with a malformed,
// overlong or surrogate sequence.
char32_t FirstRune(std::string_view s);

// The program path as invoked (argv[0]), "" when there is none.
std::string ProgramPath();

}  // namespace flag

#endif  // TWINFORGE_PLATFORM_FLAG_VALUES_H_
