// Differential tests: the same cases through our fmt and through Go's fmt and
// strconv (testdata/fmtref.go, built by the build into FMTREF).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/fmt/fmt.h"
#include "tools/testing/oracle.h"

namespace {

using testing_util::Hex;
using testing_util::Unhex;

// Runs the Go reference on the lines and returns its decoded answers.
std::vector<std::string> RunGo(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // Answers come back hex-coded, one to a line, so a newline inside a formatted result cannot pass
  // for the end of an answer. Callers match them to their questions by index.
  for (const std::string& l :
       testing_util::SplitLines(testing_util::RunWithLines(FMTREF, lines, "fmtref_in"))) {
    out.push_back(Unhex(l));
  }
  return out;
}

// One formatting argument, both as ours and as the reference's field.
struct TestArg {
  // The kind decides which field counts: s for kStr and kErr, list for kList, i for the numbers,
  // booleans and runes, and none for kNil.
  enum Kind { kStr, kList, kInt, kUint, kBool, kRune, kErr, kNil } kind;
  std::string s;
  std::vector<std::string> list;
  long long i = 0;

  // The Arg returned only points into this TestArg or into errs, so both must stay in place until
  // formatting is done.
  fmt::Arg ToArg(std::vector<errors::Error>& errs) const {
    switch (kind) {
      case kStr: return fmt::Arg(s);
      case kList: return fmt::Arg(list);
      case kInt: return fmt::Arg(i);
      case kUint: return fmt::Arg(static_cast<unsigned long long>(i));
      case kBool: return fmt::Arg(i != 0);
      case kRune: return fmt::Arg(fmt::Rune{char32_t(i)});
      case kErr:
      // Both kinds append an empty error and hand out its address. Ours then fills in the text for
      // kErr, while kNil stays empty and prints as nil.
      case kNil: return fmt::Arg(errs.emplace_back());
    }
    return fmt::Arg("");
  }
  // Builds a tag letter, a colon and the payload. Text goes in hex so that tabs, commas and
  // newlines in it cannot clash with the separators: the list {"a", "b c"} becomes "l:61,622063".
  std::string Field() const {
    switch (kind) {
      case kStr: return "s:" + Hex(s);
      case kList: {
        std::string f = "l:";
        for (size_t k = 0; k < list.size(); ++k) f += (k ? "," : "") + Hex(list[k]);
        return f;
      }
      case kInt: return "i:" + std::to_string(i);
      case kUint: return "u:" + std::to_string(static_cast<unsigned long long>(i));
      case kBool: return std::string("b:") + (i ? "1" : "0");
      case kRune: return "r:" + std::to_string(i);
      case kErr: return "e:" + Hex(s);
      case kNil: return "n:";
    }
    return "";
  }
};

TestArg S(std::string s) { return {TestArg::kStr, std::move(s), {}, 0}; }
TestArg L(std::vector<std::string> l) { return {TestArg::kList, "", std::move(l), 0}; }
TestArg I(long long i) { return {TestArg::kInt, "", {}, i}; }
// Takes a signed number that is cast later, so U(-1) stands for 18446744073709551615.
TestArg U(long long i) { return {TestArg::kUint, "", {}, i}; }
TestArg B(bool b) { return {TestArg::kBool, "", {}, b}; }
TestArg R(long long r) { return {TestArg::kRune, "", {}, r}; }
TestArg E(std::string s) { return {TestArg::kErr, std::move(s), {}, 0}; }
TestArg Nil() { return {TestArg::kNil, "", {}, 0}; }

struct Call {
  // Chooses FormatError over Format, and the matching operation in the reference.
  bool errorf;
  std::string format;
  std::vector<TestArg> args;
};

std::string Ours(const Call& c) {
  std::vector<errors::Error> errs;
  // Without this reservation a later emplace_back could move the errors and leave earlier Args
  // with dangling pointers.
  errs.reserve(c.args.size());
  std::vector<fmt::Arg> args;
  for (const auto& a : c.args) {
    args.push_back(a.ToArg(errs));
    // Assigns into the existing slot, whose address the Arg already holds, so the Arg sees the
    // text.
    if (a.kind == TestArg::kErr) errs.back() = errors::Error(a.s);
  }
  if (c.errorf) return fmt::FormatError(c.format, args.data(), args.size()).Message();
  return fmt::Format(c.format, args.data(), args.size());
}

// s with each hex number written as "0x#".
std::string AddressShape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '0' && i + 1 < s.size() && s[i + 1] == 'x') {
      out += "x#";
      // Skips the digits that "0x#" stands for, so "&{0xc00012}" and "&{0x7ffe}" both become
      // "&{0x#}".
      for (i += 2; i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); ++i) {
      }
      // The scan stops on the first character after the number; stepping back lets the outer
      // loop's increment land on it, so the closing brace is kept.
      --i;
    }
  }
  return out;
}

// Sends all calls to the reference in one run, one line each: the operation, the format in hex,
// then the argument fields, separated by tabs.
void Compare(const std::vector<Call>& calls) {
  std::vector<std::string> lines;
  for (const auto& c : calls) {
    std::string l = std::string(c.errorf ? "errorf" : "sprintf") + "\t" + Hex(c.format);
    for (const auto& a : c.args) l += "\t" + a.Field();
    lines.push_back(l);
  }
  auto want = RunGo(lines);
  // Must hold before the loop, which indexes want by call number.
  ASSERT_EQ(want.size(), calls.size());
  int bad = 0;
  // Stops after 20 differences, so one broad mistake does not flood the log.
  for (size_t k = 0; k < calls.size() && bad < 20; ++k) {
    std::string got = Ours(calls[k]);
    // %p of a reference shows an address, which differs from run to run.
    bool address = calls[k].format.find('p') != std::string::npos &&
                   AddressShape(got) == AddressShape(want[k]);
    // An unequal result is excused only if the format contains a 'p' and both texts agree once
    // their hex numbers are masked.
    if (got != want[k] && !address) {
      ++bad;
      ADD_FAILURE() << "format " << fmt::Quote(calls[k].format) << " arg "
                    << (calls[k].args.empty() ? "-" : calls[k].args[0].Field()) << "\n  ours: "
                    << fmt::Quote(got) << "\n  go:   " << fmt::Quote(want[k]);
    }
  }
}

const std::vector<std::string>& AwkwardStrings() {
  // Mixes control characters, unprintable and combining runes with malformed, overlong, surrogate
  // and cut-off UTF-8. The string with a NUL needs its explicit length, and "a\x80" "b" is split
  // because the hex escape would otherwise take in the b.
  static const std::vector<std::string> v = {
      "", "plain", std::string("nul\0in", 6), "\x7f", "\xef\xbf\xbd", "\xe2\x80\xa8",
      "\xe2\x80\xa9", "e\xcc\x81", "\xf0\x9f\x98\x80", "\xf3\xa0\x80\x81", "\"q\" 'r' \\b",
      "\xff\xfe", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xed\x9f\xbf", "\xc0\x80",
      "\xf4\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xe0\x9f\xbf", "\t\n\r\a\b\f\v\x1b",
      "\xc2\xa0\xc2\xad", "\xef\xbb\xbf", "`back`", "h\xc3\xa9llo w\xc3\xb6rld", "\xd8\xa7\xe2\x80\x8f",
      "\xe3\x80\x80", "\xf0\x90\x80\x80", "\xf0\x9f", "a\x80" "b", "\xe1\x9a\x80",
  };
  return v;
}

TEST(FmtDiff, QuoteAndQuoteRune) {
  std::vector<std::string> lines, ours;
  // Covers each byte value as a string of its own; from 0x80 up, such a byte is never valid UTF-8.
  for (int b = 0; b < 256; ++b) {
    std::string s(1, char(b));
    lines.push_back("quote\t" + Hex(s));
    ours.push_back(fmt::Quote(s));
  }
  for (const auto& s : AwkwardStrings()) {
    for (std::string op : {"quote", "quoteascii", "canbackquote"}) {
      lines.push_back(op + "\t" + Hex(s));
      ours.push_back(op == "quote"        ? fmt::Quote(s)
                     : op == "quoteascii" ? fmt::QuoteToASCII(s)
                                          : (fmt::CanBackquote(s) ? "true" : "false"));
    }
  }
  // Values that are not valid code points: negative, past 0x10FFFF, or at the ends of the
  // surrogate range. The reference gets the signed number, while ours gets it converted to
  // char32_t, so -1 becomes 0xFFFFFFFF.
  for (long long r : {-1LL, 0x110000LL, 0xD800LL, 0xDFFFLL, 0x7FFFFFFFLL}) {
    lines.push_back("quoterune\t" + std::to_string(r));
    ours.push_back(fmt::QuoteRune(char32_t(r)));
  }
  // Every code point: covers the printable table and each escape form.
  for (char32_t r = 0; r <= 0x10FFFF; ++r) {
    lines.push_back("quoterune\t" + std::to_string(r));
    ours.push_back(fmt::QuoteRune(r));
  }
  // One process answers all the questions, which matters with more than a million code points
  // queued.
  auto want = RunGo(lines);
  ASSERT_EQ(want.size(), lines.size());
  int bad = 0;
  for (size_t k = 0; k < lines.size() && bad < 20; ++k) {
    if (ours[k] != want[k]) {
      ++bad;
      ADD_FAILURE() << lines[k] << "\n  ours: " << ours[k] << "\n  go:   " << want[k];
    }
  }
}

// Crosses each verb with each modifier and each argument, so the refusals of wrong kinds are
// compared as well as the normal output.
TEST(FmtDiff, VerbsFlagsAndKinds) {
  const std::vector<TestArg> args = {
      S(""), S("ab"), S("h\xc3\xa9llo"), S("\xff\"\\\n"), S("`x`"), L({}), L({"a", "b c"}),
      L({"\xff", ""}), I(0), I(42), I(-42), I(INT64_MIN), U(0), U(255), U(-1), B(true),
      B(false), R('x'), R(0x1F600), R(-1), R(0x110000), R(0xD800), E("boom"), E("\xff q"),
      Nil(),
  };
  const std::vector<std::string> verbs = {"v", "#v", "+v", "s", "q", "#q", "+q", "d", "x",
                                          "X", "#x", "# x", "t", "c", "U", "#U", "o", "#o",
                                          "O", "b", "#b", "T", "w", "p", "z", "é"};
  const std::vector<std::string> mods = {"", "6", "-6", "06", ".1", ".0", "+", " ", "-08.3"};
  std::vector<Call> calls;
  for (const auto& v : verbs) {
    for (const auto& m : mods) {
      std::string format = "<%" + m + v + ">";
      // Moves the leading flag of the verb in front of the modifier, since flags must come before
      // a width: "#x" with "-6" gives "<%#-6x>", not "<%-6#x>". The angle brackets make padding at
      // either end visible.
      if (v[0] == '#' || v[0] == '+') format = "<%" + std::string(1, v[0]) + m + v.substr(1) + ">";
      // The calls go through Format, where %w is a bad verb for errors too.
      for (const auto& a : args) calls.push_back({false, format, {a}});
    }
  }
  Compare(calls);
}

TEST(FmtDiff, ArgumentHandling) {
  // Aims at the argument cursor: missing and surplus arguments, explicit indexes, starred widths
  // and errors to wrap. For example "%[2]*[1]d|" with 7 and 5 takes the width from the second
  // argument and prints "    7|".
  std::vector<Call> calls = {
      {false, "%d %v", {}},
      {false, "%s", {S("a"), I(1), L({"x"}), Nil(), E("e"), B(true)}},
      {false, "100%% %", {I(1)}},
      {false, "%", {}},
      {false, "%-", {}},
      {false, "%5", {I(1)}},
      {false, "%[2]s %[1]s", {S("a"), S("b")}},
      {false, "%[3]s %[0]s %[x]s %[1", {S("a")}},
      {false, "%[2]*[1]d|", {I(7), I(5)}},
      {false, "%*d|%-*d|%.*s|%*s", {I(4), I(1), I(3), I(2), I(1), S("xyz"), I(-4), S("a")}},
      {false, "%*d", {S("w"), I(1)}},
      {false, "%.*d", {I(-1), I(5)}},
      {false, "%.*d", {U(3), I(5)}},
      {false, "%99999999d", {I(1)}},
      {false, "%.99999999d", {I(1)}},
      {false, "%[1]d %d %d", {I(1), I(2)}},
      {false, "%[2]d %[1]d extra", {I(1), I(2), I(3)}},
      {false, "%3.2[1]d", {I(1)}},
      {false, "%!", {}},
      {false, "%\xff", {I(1)}},
      {false, "%\xc3\xa9", {I(1)}},
      {false, "no verbs", {}},
      {false, "%v %v", {L({"a", "b"}), L({})}},
      {true, "open %q: %w", {S("f"), E("no such file")}},
      {true, "%w %w", {E("a"), E("b")}},
      {true, "%w", {S("not an error")}},
      {true, "%w", {Nil()}},
      {true, "%v %w", {Nil(), E("x")}},
      {true, "%#w|%5w|%q", {E("x"), E("y"), E("z")}},
  };
  Compare(calls);
}

// Format strings strung from fragments of verbs, flags, widths, argument
// indexes and text, over a few arguments of each kind.
TEST(FmtDiff, RandomFormats) {
  // "%" is listed three times to raise the share of strings in which a verb really starts.
  const std::vector<std::string> fragments = {
      "%", "%", "%", "d", "v", "s", "q", "x", "X", "t", "T", "c", "U", "w", "[1]", "[2]",
      "[9]", "[", "]", "*", ".", "-", "+", "#", " ", "0", "5", "12", "a", "\xc3\xa9", "%%", "!"};
  const std::vector<TestArg> pool = {S("ab"), S("\xff\xe2\x80\xa8"), L({"x", "y"}), I(-5),
                                     I(3), U(7), B(true), R(0x263A), E("err"), Nil()};
  std::vector<Call> calls;
  testing_util::Sampler next(42);
  for (int i = 0; i < 20000; ++i) {
    // Each fifth call uses FormatError, the path on which %w can wrap an error.
    Call c{i % 5 == 0, "", {}};
    // Joins one to eight fragments, and the next loop adds up to three arguments, so missing and
    // surplus arguments both turn up.
    for (size_t k = 1 + next(8); k > 0; --k) c.format += fragments[next(fragments.size())];
    for (size_t k = next(4); k > 0; --k) c.args.push_back(pool[next(pool.size())]);
    calls.push_back(std::move(c));
  }
  Compare(calls);
}

}  // namespace
