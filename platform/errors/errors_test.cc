/*
 * Checks the three states callers rely on: an empty error, an error with a kind, and a result
 * holding a value, an error or both.
 */
#include "platform/errors/errors.h"

#include <gtest/gtest.h>

namespace errors {
namespace {

TEST(Error, EmptyIsNil) {
  Error e;
  EXPECT_FALSE(e);
  EXPECT_EQ(e.Message(), "<nil>");
  // The empty error's kind is also "", yet Is stays false because it requires an error to be
  // present.
  EXPECT_FALSE(e.Is(""));
}

TEST(Error, KindTellsErrorsApart) {
  Error e("no buildable Go source files in /x", "NoGoError");
  EXPECT_TRUE(e);
  EXPECT_TRUE(e.Is("NoGoError"));
  EXPECT_FALSE(e.Is("other"));
}

TEST(Result, CarriesValueAndError) {
  Result<int> good(3);
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  Result<int> bad(New("boom"));
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "boom");
  // A value beside an error is kept, so has_value() alone does not mean success.
  Result<int> both(4, New("partial"));
  EXPECT_TRUE(both.has_value());
  EXPECT_FALSE(both.ok());
}

}  // namespace
}  // namespace errors
