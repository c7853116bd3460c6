/*
 * Checks both build paths against the module path macro, so a wrong package path fails first.
 */
#include "pkg/util/build.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(UtilBoilerplatePath, IsHackBelowTheModule) {
  EXPECT_EQ(UtilPackagePath(), std::string(TF_MODULE_PATH) + "/pkg/util");
  EXPECT_EQ(BoilerplatePath(), std::string(TF_MODULE_PATH) + "/hack/boilerplate.go.txt");
}

}  // namespace
}  // namespace util
