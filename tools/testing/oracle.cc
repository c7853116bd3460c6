/*
 * Helpers for exchanging data with a reference program through files and shell pipes. RunWithLines
 * ties them together: it names a temporary file, writes the lines, runs the program with that file
 * as input, and removes it.
 */
#include "tools/testing/oracle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace testing_util {

std::string Hex(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * s.size());
  // Unsigned bytes keep the index in range: 0x4a gives 4 and 10, hence "4a", and 0xff gives "ff".
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string Unhex(std::string_view s) {
  auto v = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(char(v(s[i]) << 4 | v(s[i + 1])));
  return out;
}

std::string TempName(std::string_view prefix, bool per_test) {
  std::string name = ::testing::TempDir();
  name.append(prefix);
  name += "_" + std::to_string(getpid());
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The same prefix within one test gives the same name again, so files needed together need
  // different prefixes.
  if (per_test && info != nullptr) name += std::string("_") + info->name();
  return name;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream f(path, std::ios::binary);
  for (const std::string& l : lines) f << l << '\n';
}

std::string Output(const std::string& command) {
  std::string text;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return text;
  char buf[1 << 16];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  // The exit status is dropped; a failing program still yields what it printed.
  pclose(p);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string RunWithFile(const std::string& program, const std::string& input) {
  return Output(program + " < " + input);
}

std::string RunWithLines(const std::string& program, const std::vector<std::string>& lines,
                         std::string_view prefix) {
  std::string in = TempName(prefix);
  // The stream closes when WriteLines returns, so the program reads complete input.
  WriteLines(in, lines);
  std::string text = RunWithFile(program, in);
  std::remove(in.c_str());
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) nl = text.size();
    out.emplace_back(text.substr(0, nl));
    // Skips the newline if there is one: "a\n\nb" gives "a", "" and "b", while "a\n" gives just
    // "a".
    text.remove_prefix(nl < text.size() ? nl + 1 : nl);
  }
  return out;
}

}  // namespace testing_util
