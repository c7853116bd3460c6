#include "platform/go/parser/parser.h"

#include <gtest/gtest.h>

namespace parser {
namespace {

std::string Errors(std::string src, unsigned mode = ParseComments) {
  token::FileSet fs;
  ParseResult r = ParseFile(&fs, "x.go", std::move(src), mode);
  std::string out;
  for (auto& e : r.errors.List()) out += e.String() + "\n";
  return out;
}

TEST(Parser, Smoke) {
  EXPECT_EQ(Errors("package p\nfunc f() { x := 1; _ = x }\n"), "");
}

}  // namespace
}  // namespace parser
