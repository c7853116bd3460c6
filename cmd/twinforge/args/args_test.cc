/*
 * Checks that NewDefaults hands out one shared record, that parsed flags land in it, and that
 * Validate objects to an empty base name.
 */
#include "cmd/twinforge/args/args.h"

#include <gtest/gtest.h>

#include "platform/flag/flag.h"

namespace cmdargs {
namespace {

TEST(TwinforgeArgsNewDefaults, SharesTheCustomRecord) {
  auto [g, custom] = NewDefaults();
  EXPECT_EQ(g->OutputFileBaseName, "deepcopy_generated");
  EXPECT_FALSE(g->DefaultCommandLineFlags());
  // any_cast on a pointer yields null instead of throwing when the type differs, hence the
  // assertion.
  auto* held = std::any_cast<std::shared_ptr<CustomArgs>>(&g->CustomArgs);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->get(), custom.get());
  EXPECT_TRUE(custom->BoundingDirs.empty());

  flag::PosixFlagSet fs("twinforge", flag::ErrorHandling::kContinueOnError);
  AddFlags(custom.get(), fs);
  // Commas split a value and a repeated flag appends, which gives three entries.
  ASSERT_FALSE(fs.Parse(std::vector<std::string>{"--bounding-dirs=a/b/,c", "--bounding-dirs", "d"}));
  EXPECT_EQ(custom->BoundingDirs, (std::vector<std::string>{"a/b/", "c", "d"}));
}

TEST(TwinforgeArgsValidate, OnlyTheBaseNameMatters) {
  auto [g, custom] = NewDefaults();
  EXPECT_FALSE(Validate(*g));  // no inputs is fine
  g->OutputFileBaseName = "";
  EXPECT_EQ(Validate(*g).Message(), "output file base name cannot be empty");
}

}  // namespace
}  // namespace cmdargs
