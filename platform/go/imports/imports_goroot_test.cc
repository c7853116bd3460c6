// Differential test: every .go file under GOROOT/src that goimports accepts is
// fixed by us and by goimports; the outputs must match byte for byte.
// goimports outputs are cached in the build directory.
#include <gtest/gtest.h>

#include <string>

#include "platform/go/imports/imports.h"
#include "tools/testing/goroot_diff.h"

namespace {

// The share of identical files below which the test fails. Raise it as the
// printer improves; never lower it.
constexpr double kMinShare = 0.995;

TEST(ImportsGorootTest, MatchesGoimports) {
  testing_util::GorootDiffConfig c;
  c.goroot = TF_GOROOT;
  c.cache = std::string(TF_BINARY_DIR) + "/goimports_goroot";
  c.tool = "goimports";
  c.command = "GO111MODULE=off GOFLAGS= GOPATH=/nonexistent GOCACHE=" + c.cache +
              "/gocache goimports";
  c.min_share = kMinShare;
  c.ours = [](const std::string& path, const std::string& src) {
    auto got = imports::Process(path, src);
    if (!got.ok()) return testing_util::DiffOutput{false, "", got.error().Message()};
    return testing_util::DiffOutput{true, std::move(*got), ""};
  };
  testing_util::GorootDiff(c);
}

}  // namespace
