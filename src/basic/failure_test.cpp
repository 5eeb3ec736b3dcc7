// The failure that ends a run: the messages and values of its codes, the
// location of the failing call, and how the report line prints it.
#include "basic/failure.hpp"

#include <gtest/gtest.h>

#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

TEST(Failure, MessagesAndNumbers) {
  EXPECT_EQ(failureMessage(FailureCode::fileNotFound), "File not found");
  EXPECT_EQ(failureMessage(FailureCode::pathFileAccessError), "Path/File access error");
  EXPECT_EQ(failureNumber(FailureCode::diskFull), 61);
}

TEST(Failure, CarriesCodeAndCallSite) {
  const Where here = Where::current();
  EXPECT_FAILS_WITH_AT(failRun(FailureCode::overflow, here), FailureCode::overflow, here);
  EXPECT_EQ(placeOf(here).line, here.line());
}

TEST(Failure, AddressIsFourAndFourUpperHexDigits) {
  EXPECT_EQ(addressText(FailurePlace{0xAB1, 0x2F}), "0AB1:002F");
}

}  // namespace
}  // namespace quorvex
