// Assertions on the failure that ends a run, for GoogleTest tests.
// EXPECT_FAILS_WITH(statement, code) passes when the statement raises a
// RunFailure with that code; otherwise it says which code the statement
// raised, and where, or that it raised none. EXPECT_FAILS_WITH_AT also asks
// for the failure's place: that of the call site handed to the failing
// operation. failureCodeOf serves tables in which a case may also succeed.
// Exceptions other than a RunFailure pass through, as in any test body.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "basic/failure.hpp"

namespace quorvex {

// A code prints in test messages as its number and its report message.
inline void PrintTo(FailureCode code, std::ostream* out) {
  *out << failureNumber(code) << " (" << failureMessage(code) << ")";
}

namespace testing {

// The failure a call raises; none when it returns.
template <typename Call>
std::optional<RunFailure> failureRaisedBy(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const RunFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The code of the failure a call raises; none when it returns.
template <typename Call>
std::optional<FailureCode> failureCodeOf(Call&& call) {
  const std::optional<RunFailure> failure = failureRaisedBy(std::forward<Call>(call));
  if (!failure) return std::nullopt;
  return failure->code();
}

inline std::string failureText(FailureCode code, const std::optional<FailurePlace>& place) {
  std::string text = ::testing::PrintToString(code);
  if (place) text += " at " + addressText(*place);
  return text;
}

// The result of the assertions below; the statement's source is quoted in
// the failure message.
inline ::testing::AssertionResult raisedAsExpected(const char* statement,
                                                   const std::optional<RunFailure>& raised,
                                                   FailureCode expected,
                                                   const std::optional<FailurePlace>& place) {
  const bool samePlace = !place || (raised && raised->place().fileId == place->fileId &&
                                    raised->place().line == place->line);
  if (raised && raised->code() == expected && samePlace) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Expected: " << statement << " fails with " << failureText(expected, place)
         << "\n  Actual: "
         << (raised ? "it fails with " + failureText(raised->code(), raised->place())
                    : std::string("it raises no failure"));
}

}  // namespace testing
}  // namespace quorvex

#define QUORVEX_FAILS_WITH_(statement, code, place, on_failure)                              \
  GTEST_ASSERT_(                                                                             \
      ::quorvex::testing::raisedAsExpected(                                                  \
          #statement, ::quorvex::testing::failureRaisedBy([&] { statement; }), code, place), \
      on_failure)

#define EXPECT_FAILS_WITH(statement, code) \
  QUORVEX_FAILS_WITH_(statement, code, std::nullopt, GTEST_NONFATAL_FAILURE_)
#define ASSERT_FAILS_WITH(statement, code) \
  QUORVEX_FAILS_WITH_(statement, code, std::nullopt, GTEST_FATAL_FAILURE_)
// `where` is the Where that the test handed to the failing operation.
#define EXPECT_FAILS_WITH_AT(statement, code, where) \
  QUORVEX_FAILS_WITH_(statement, code, ::quorvex::placeOf(where), GTEST_NONFATAL_FAILURE_)
