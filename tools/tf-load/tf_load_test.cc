// tf-load prints the same with threads loading ahead as without.
#include <gtest/gtest.h>

#include <string>

#include "tools/testing/oracle.h"

namespace {

const std::string kTfLoad = std::string(TF_BINARY_DIR) + "/tools/tf-load/tf-load";

TEST(TfLoadTest, OutputDoesNotDependOnWorkers) {
  // Outside any module, as users run it; messages are part of the output,
  // without the time and thread of each.
  const std::string run = "cd /tmp && " + kTfLoad + " -dump";
  const std::string untimed = R"( 2>&1 | sed -E 's/^([IWEF])[0-9]{4} [0-9:.]+ +[0-9]+ /\1 /')";
  const struct {
    const char* paths;
    const char* mark;  // a line the output must have
  } cases[] = {
      {"net/http encoding/...", "Struct net/http.Request"},
      {"no/such/package", "cannot find package \"no/such/package\""},
  };
  for (const auto& c : cases) {
    std::string want = testing_util::Output(run + " -j 0 " + c.paths + untimed);
    ASSERT_NE(want.find(c.mark), std::string::npos) << want;
    for (const char* workers : {"1", "8"}) {
      EXPECT_EQ(testing_util::Output(run + " -j " + workers + " " + c.paths + untimed), want)
          << c.paths << " with " << workers << " workers";
    }
  }
}

}  // namespace
