// Differential tests of the value parsers against Go's own packages, run
// through the reference program testdata/flagref.go (built by the build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/flag/flag.h"
#include "platform/flag/values.h"
#include "tools/testing/oracle.h"

namespace flag {
namespace {

using testing_util::Hex;

// The leading count keeps an empty list (0) apart from a list of one empty string (1).
std::string HexList(const std::vector<std::string>& l) {
  std::string out = std::to_string(l.size()) + " ";
  for (size_t i = 0; i < l.size(); i++) out += (i ? "," : "") + Hex(l[i]);
  return out;
}

// Runs the reference over the lines and returns its answer lines.
std::vector<std::string> Reference(const std::vector<std::string>& lines) {
  // Each input line is one query and must yield one answer line, since Compare pairs them by
  // index.
  return testing_util::SplitLines(testing_util::RunWithLines(FLAGREF, lines, "flagref_in"));
}

// Every string of up to max_len pieces drawn from pieces, sampled.
std::vector<std::string> Sample(const std::vector<std::string>& pieces,
                                size_t max_len, size_t count, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard, so the same arguments give the same
  // strings in every run and a failure can be repeated.
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; i++) {
    std::string s;
    // Lengths run from 0 to max_len pieces, so empty strings come up, and so can duplicates. A
    // piece may be longer than one byte.
    size_t n = rng() % (max_len + 1);
    for (size_t k = 0; k < n; k++) s += pieces[rng() % pieces.size()];
    out.push_back(s);
  }
  return out;
}

// ours[i] must be our answer to lines[i], in the same text form the reference prints, because the
// two are compared as plain strings.
void Compare(const std::vector<std::string>& lines,
             const std::vector<std::string>& ours) {
  std::vector<std::string> want = Reference(lines);
  // A fatal check: it leaves Compare at once, so the loop below cannot index past the reference's
  // answers.
  ASSERT_EQ(want.size(), lines.size());
  size_t bad = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    // The && order matters: bad grows on each mismatch, even past the tenth, but only the first
    // ten are printed. The final check still sees the full total.
    if (ours[i] != want[i] && ++bad <= 10) {
      ADD_FAILURE() << lines[i] << "\n ours: " << ours[i]
                    << "\n   go: " << want[i];
    }
  }
  EXPECT_EQ(bad, 0u) << "of " << lines.size();
}

// Hand-picked records cover blank lines, "\r" handling, stray quotes and fields over several
// lines; random mixes of the same characters follow. Texts contain line breaks, so they are passed
// through Hex to keep each query on one line.
TEST(FlagDiff, ReadCSVRecordMatchesGo) {
  std::vector<std::string> texts = {
      "",
      "a",
      "a,b",
      ",",
      "a,",
      ",a",
      "\"a,b\",c",
      "\"a\"\"b\"",
      "\"a\"b",
      "a\"b",
      "\"a",
      "\"\"",
      "\"a\nb\",c",
      "\"a\r\nb\"",
      "a\r\n",
      "a\r",
      "\n\na,b",
      "\n",
      "\r\n",
      "a\nb",
      "\"a\n",
      "\"a\nb",
      "\"a\nb\"x",
      "\"a\"\n\"b",
      " a , b ",
      "\xff,\"\xff\"",
      "x,\"y\nz\",w\"v",
  };
  // Up to eight pieces each, among them a two-byte no-break space and a byte that is not valid
  // UTF-8.
  std::vector<std::string> more = Sample(
      {"a", ",", "\"", " ", "\n", "\r", "\xc2\xa0", "\xff"}, 8, 20000, 1);
  texts.insert(texts.end(), more.begin(), more.end());
  std::vector<std::string> lines, ours;
  for (const std::string& t : texts) {
    lines.push_back("csvr " + Hex(t));
    auto r = ReadCSVRecord(t);
    // The error text is compared too, so the line and column numbers in it must match Go's, not
    // just the fact of failure.
    ours.push_back(r.ok() ? "ok " + HexList(*r) : "err " + r.error().Message());
  }
  Compare(lines, ours);
}

// The fixed records pair near misses, such as a leading space with a trailing one, because only
// the leading one calls for quotes. The written text contains line breaks of its own, so the
// answers are compared in Hex form as well.
TEST(FlagDiff, WriteCSVRecordMatchesGo) {
  std::vector<std::vector<std::string>> records = {
      {},           {""},         {"", ""},       {"a"},      {"\\."},
      {"\\.x"},     {" a"},       {"a "},         {"\t"},     {"\xe3\x80\x80x"},
      {"\xc2\x85"}, {"a,b", "c"}, {"say \"hi\""}, {"a\r\nb"}, {"\xff "},
  };
  std::mt19937 rng(2);
  std::vector<std::string> pieces = {"a",  ",",    "\"",  " ",
                                     "\n", "\r",   "\\.", "\xe3\x80\x80",
                                     "\t", "\xff", "\xc2"};
  for (int i = 0; i < 5000; i++) {
    // Each record has 0 to 3 fields of at most three pieces, so the empty record is drawn as well.
    records.push_back(Sample(pieces, 3, rng() % 4, rng()));
  }
  std::vector<std::string> lines, ours;
  for (const auto& r : records) {
    lines.push_back("csvw " + HexList(r));
    ours.push_back(Hex(WriteCSVRecord(r)));
  }
  Compare(lines, ours);
}

// Covers base prefixes, underscores, signs and the upper limit: 18446744073709551615 is the
// largest 64-bit value and one more must fail. The same limit is tried in binary, where 64 ones
// fit and a one followed by 64 zeros does not.
TEST(FlagDiff, ParseUint64MatchesGo) {
  std::vector<std::string> texts = {
      "",
      "0",
      "00",
      "0x",
      "0x0",
      "0X1F",
      "0b101",
      "0B2",
      "0o17",
      "0O8",
      "017",
      "08",
      "1_000",
      "_1",
      "1_",
      "1__0",
      "0x_1",
      "0_7",
      "0b_1",
      "+1",
      "-0",
      "18446744073709551615",
      "18446744073709551616",
      "99999999999999999999x",
      "0xffffffffffffffff",
      "0x10000000000000000",
      "01777777777777777777777",
      "02000000000000000000000",
      "0o1777777777777777777777",
      "0b" + std::string(64, '1'),
      "0b1" + std::string(64, '0'),
      " 1",
      "1 ",
  };
  // The pieces are digits on both sides of the octal limit, prefix letters, separators and signs,
  // so many samples are nearly valid numbers.
  std::vector<std::string> more =
      Sample({"0", "1", "7", "8", "9", "a", "f", "x", "X", "o", "O", "b", "B",
              "_", "-", "+", " ", "g"},
             6, 20000, 3);
  texts.insert(texts.end(), more.begin(), more.end());
  std::vector<std::string> lines, ours;
  for (const std::string& t : texts) {
    lines.push_back("uint " + Hex(t));
    auto r = ParseUint64(t);
    // A success prints in decimal whatever the input's base, so this compares values and not
    // spellings.
    ours.push_back(r.ok() ? "ok " + std::to_string(*r)
                          : "err " + r.error().Message());
  }
  Compare(lines, ours);
}

// The accepted words form a small fixed set, so a list with near misses such as "tRUE" and " t"
// replaces random samples.
TEST(FlagDiff, ParseBoolMatchesGo) {
  std::vector<std::string> texts = {
      "",     "1",    "0",    "t",     "T",     "f",     "F",     "true",
      "TRUE", "True", "tRUE", "false", "FALSE", "False", "fAlse", "yes",
      "no",   "2",    " t",   "t ",    "on",    "01"};
  std::vector<std::string> lines, ours;
  for (const std::string& t : texts) {
    lines.push_back("bool " + Hex(t));
    auto r = ParseBool(t);
    ours.push_back(r.ok() ? std::string("ok ") + (*r ? "true" : "false")
                          : "err " + r.error().Message());
  }
  Compare(lines, ours);
}

}  // namespace
}  // namespace flag
