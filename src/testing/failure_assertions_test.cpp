// The failure assertions themselves: they pass on the code (and the place)
// raised, and otherwise fail with a message that names what was raised, so
// that a test built on them can neither pass by mistake nor leave its reader
// guessing.
#include "testing/failure_assertions.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace quorvex::testing {
namespace {

void returns() {}
void failsWithOverflow() {
  failRun(FailureCode::overflow);
}

const Where chosenPlace = Where::current();
void failsAtTheChosenPlace() {
  failRun(FailureCode::overflow, chosenPlace);
}
const std::string chosenAddress = addressText(placeOf(chosenPlace));

TEST(FailureAssertions, PassOnTheCodeAndPlaceRaised) {
  EXPECT_FAILS_WITH(failsWithOverflow(), FailureCode::overflow);
  ASSERT_FAILS_WITH(failsWithOverflow(), FailureCode::overflow);
  EXPECT_FAILS_WITH_AT(failsAtTheChosenPlace(), FailureCode::overflow, chosenPlace);
}

TEST(FailureAssertions, FailNamingWhatWasRaisedInstead) {
  EXPECT_NONFATAL_FAILURE(EXPECT_FAILS_WITH(failsAtTheChosenPlace(), FailureCode::typeMismatch),
                          "Expected: failsAtTheChosenPlace() fails with 13 (Type mismatch)\n"
                          "  Actual: it fails with 6 (Overflow) at " +
                              chosenAddress);
  EXPECT_NONFATAL_FAILURE(EXPECT_FAILS_WITH(returns(), FailureCode::overflow),
                          "Actual: it raises no failure");
  EXPECT_FATAL_FAILURE(ASSERT_FAILS_WITH(returns(), FailureCode::overflow),
                       "Actual: it raises no failure");
  // The right code at another place.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_FAILS_WITH_AT(failsWithOverflow(), FailureCode::overflow, chosenPlace),
      "fails with 6 (Overflow) at " + chosenAddress + "\n  Actual: it fails with 6 (Overflow) at");
}

TEST(FailureAssertions, CodeOfACallThatMayAlsoSucceed) {
  EXPECT_EQ(failureCodeOf(failsWithOverflow), FailureCode::overflow);
  EXPECT_FALSE(failureCodeOf(returns).has_value());
}

}  // namespace
}  // namespace quorvex::testing
