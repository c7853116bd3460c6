// Differential test: every .go file under GOROOT/src that gofmt accepts is
// formatted by us and by gofmt; the outputs must match byte for byte.
// gofmt's outputs are cached in the build directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/go/format/format.h"
#include "tools/testing/goroot_diff.h"

namespace {

// The share of identical files below which the test fails. Raise it as the
// printer improves; never lower it.
constexpr double kMinShare = 0.995;

TEST(FormatGorootTest, MatchesGofmt) {
  testing_util::GorootDiffConfig c;
  c.goroot = TF_GOROOT;
  c.cache = std::string(TF_BINARY_DIR) + "/gofmt_goroot";
  c.tool = "gofmt";
  c.command = "gofmt";
  c.min_share = kMinShare;
  c.ours = [](const std::string& path, const std::string& src) {
    auto got = format::Source(src, path);
    if (!got.ok()) return testing_util::DiffOutput{false, "", got.error().Message()};
    return testing_util::DiffOutput{true, std::move(*got), ""};
  };
  testing_util::GorootDiff(c);
}

}  // namespace
