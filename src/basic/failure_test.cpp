#include "basic/failure.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Failure, MessagesAndNumbers) {
  EXPECT_EQ(failureMessage(FailureCode::fileNotFound), "File not found");
  EXPECT_EQ(failureMessage(FailureCode::pathFileAccessError), "Path/File access error");
  EXPECT_EQ(failureNumber(FailureCode::diskFull), 61);
}

TEST(Failure, CarriesCodeAndCallSite) {
  const Where here = Where::current();
  try {
    failRun(FailureCode::overflow, here);
    FAIL();
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::overflow);
    EXPECT_EQ(failure.place().line, here.line());
    EXPECT_EQ(failure.place().fileId, placeOf(here).fileId);
  }
}

TEST(Failure, AddressIsFourAndFourUpperHexDigits) {
  EXPECT_EQ(addressText(FailurePlace{0xAB1, 0x2F}), "0AB1:002F");
}

}  // namespace
}  // namespace quorvex
