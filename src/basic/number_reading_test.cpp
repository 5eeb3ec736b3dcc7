// Parsing numbers from strings: the decimal and radix forms, the digit
// limits, rounding to the nearest real, and the failures for type suffixes
// and range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "basic/number_reading.hpp"
#include "basic/text_ops.hpp"
#include "number_reading_general.hpp"
#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

struct ParseCase {
  std::string text;
  double value;
};

TEST(NumberFromText, ReadsTheDecimalForm) {
  const ParseCase cases[] = {
      {"  12", 12},
      {"1 2 3", 123},
      {"- 5", -5},
      {"+7", 7},
      {"08", 8},
      {"12-31-93", 12},
      {"940115", 940115},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"", 0},
      {"ABC", 0},
      {"-", 0},
      {"1.2.3", 1.2},
      {"1E3", 1000},
      {"1e3", 1000},
      {"2D2", 200},
      {"2d-2", 0.02},
      {"1E", 1},
      {"1E+", 1},
      {"1E 3", 1000},
      {"7 DAYS", 7},
      {"3 EXTRA", 3},
      {"5%", 5},
      {"1.5%", 1.5},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"12#", 12},
      {"12!", 12},
      {"12 %", 12},
      {"1E-400", 0},
      {"-1E-400", 0},
      {"\t\n 42", 42},
      {"\r42", 42},
      {"4\r\n2", 42},
      {" 12 IN GENERAL", 12},
      {"0.00012", 0.00012},
      {"123456789012345", 123456789012345.0},
      {"1234567890123456789", 1234567890123456780.0},
      {"1e308", 1e308},
      {"1.7976931348623157E308", 1.7976931348623157e308},
      {"4.9406564584124654E-324", 4.9406564584124654e-324},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(numberFromText(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(NumberFromText, ZeroIsNeverNegative) {
  for (const char* text : {"-0", "-0.000", "-", "-1E-400", "-0E5", "&H-0"}) {
    double value = numberFromText(text);
    EXPECT_EQ(value, 0.0) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(NumberFromText, ReadsTheRadixForms) {
  const ParseCase cases[] = {
      {"&HFF", 255},
      {"&hff", 255},
      {"&HFFFF", -1},
      {"&HFFFF&", 65535},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H80000000", -2147483648.0},
      {"&17", 15},
      {"&O17", 15},
      {"&o17", 15},
      {"&", 0},
      {"&H", 0},
      {"&H-1", -1},
      {"&H-FFFF", -65535},
      {"&H+10", 16},
      {"  &H10", 16},
      {"&H1 0", 1},
      {"&18", 1},
      {"&HFFFF%", -1},
      {"&H-8000%", -32768},
      {"&HFFFF#", -1},
      {"&H1G", 1},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(numberFromText(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(NumberFromText, RadixValuesBeyond32Bits) {
  // Only the low 32 bits of a longer value are kept ...
  EXPECT_EQ(numberFromText("&H100000001"), 1);
  EXPECT_EQ(numberFromText("&H1FFFFFFFF"), -1);
  // ... and a negative value below the 32-bit range keeps its parsed value.
  EXPECT_EQ(numberFromText("&H-80000001"), -2147483649.0);
}

TEST(NumberFromText, KeepsEighteenSignificantDigits) {
  // The 19th and later digits are dropped, not rounded ...
  EXPECT_EQ(numberFromText("1.000000000000000009"), 1.0);
  EXPECT_EQ(numberFromText("0.0001234567890123456789"), 0.0001234567890123456780);
  // ... but dropped digits before the point still shift it.
  EXPECT_EQ(numberFromText("12345678901234567890123"), 1.23456789012345678e22);
  EXPECT_EQ(numberFromText("123456789012345678999.5"), 1.23456789012345678e20);
  // Leading zeros are not significant.
  EXPECT_EQ(numberFromText("000000000000000000001.5"), 1.5);
}

TEST(NumberFromText, RoundsToNearestTiesToEven) {
  // 2^53 + 1 lies halfway between two reals: the even one is 2^53.
  EXPECT_EQ(numberFromText("9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(numberFromText("9007199254740995"), 9007199254740996.0);
  EXPECT_EQ(numberFromText("0.1"), 0.1);
  EXPECT_EQ(numberFromText("2.2250738585072014E-308"), 2.2250738585072014e-308);
  // Results in the subnormal range are kept, correctly rounded.
  EXPECT_EQ(numberFromText("1E-310"), 1e-310);
  EXPECT_EQ(numberFromText("2.4703282292062328E-324"), 4.9406564584124654e-324);
  EXPECT_EQ(numberFromText("2.4703282292062327E-324"), 0.0);
}

TEST(NumberFromText, AgreesWithTheExactReaderOnManyTexts) {
  // Strings of at most 17 digits parse exactly like strtod (nothing is dropped).
  std::srand(7);
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    int length = 1 + std::rand() % 17;
    for (int d = 0; d < length; ++d) digits += static_cast<char>('0' + std::rand() % 10);
    int point = std::rand() % (length + 1);
    int exponent = std::rand() % 700 - 350;
    std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                       digits.substr(static_cast<std::size_t>(point)) + "E" +
                       std::to_string(exponent);
    double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) continue;
    EXPECT_EQ(numberFromText(text), expected) << text;
  }
}

// The quick answer for strings that cannot hold a number must match the
// full parse: every first character, followed by tails that parse as a
// number, a type suffix or nothing.
TEST(NumberFromText, FirstCharacterShortcutAgreesWithTheWholeReading) {
  auto outcome = [](auto read, const std::string& text) -> std::string {
    double value = 0;
    const auto failure = testing::failureCodeOf([&] { value = read(text); });
    return failure ? "failure " + std::to_string(failureNumber(*failure)) : std::to_string(value);
  };
  auto quick = [](const std::string& text) { return numberFromText(text); };
  auto whole = [](const std::string& text) { return numberFromTextByGeneralRules(text); };
  for (int code = 0; code < 256; ++code) {
    for (const char* tail : {"", "12", "5%", "E3", "&H1F", " 7", "X"}) {
      const std::string text = std::string(1, static_cast<char>(code)) + tail;
      EXPECT_EQ(outcome(quick, text), outcome(whole, text)) << "code " << code << " then " << tail;
    }
  }
  EXPECT_EQ(numberFromText(""), numberFromTextByGeneralRules(""));
}

TEST(NumberFromText, StopsAfter255Characters) {
  std::string text = std::string(254, '0') + "12";  // the 2 is the 256th character
  EXPECT_EQ(numberFromText(text), 1.0);
  EXPECT_EQ(numberFromText("   " + text), 1.0);  // counted from the number's first character
  EXPECT_EQ(numberFromText(std::string(250, ' ') + "12"), 12.0);  // leading blanks not counted
  std::string radix = "&H" + std::string(254, '0') + "12";
  EXPECT_EQ(numberFromText(radix), 1.0);
}

TEST(NumberFromText, ExponentStopsGrowingInsteadOfWrapping) {
  EXPECT_EQ(numberFromText("1E-4294967297"), 0.0);
  EXPECT_EQ(numberFromText("0E4294967297"), 0.0);
  EXPECT_FAILS_WITH(numberFromText("1E4294967297"), FailureCode::overflow);
  // 10^-201 times the largest exponent is still far out of range.
  EXPECT_FAILS_WITH(numberFromText("0." + std::string(200, '0') + "1E99999"),
                    FailureCode::overflow);
}

TEST(NumberFromText, FailsOnMarksThatDoNotFit) {
  for (const char* text : {"%",
                           "-%",
                           ".5%",
                           "40000%",
                           "32768%",
                           "-32769%",
                           "1E5%",
                           "1E%",
                           "2147483648&",
                           "-2147483649&",
                           "99999999999999999999&",
                           ".5&",
                           "1D2&",
                           "&H10000%",
                           "&H-8001%",
                           "&H80000000&",
                           "&HFFFFFFFF&",
                           "&H100000000&",
                           "1E400%",
                           "\r&H10"}) {
    EXPECT_FAILS_WITH(numberFromText(text), FailureCode::typeMismatch) << "'" << text << "'";
  }
}

TEST(NumberFromText, FailsBeyondTheRange) {
  for (const char* text : {"1E400", "-1E400", "1E99999999", "1.7976931348623159E308", "1E400#"}) {
    EXPECT_FAILS_WITH(numberFromText(text), FailureCode::overflow) << "'" << text << "'";
  }
  // The largest real plus just under half a unit still rounds down to it.
  EXPECT_EQ(numberFromText("1.7976931348623158E308"), 1.7976931348623157e308);
  // The longest number of plain digits is in range.
  EXPECT_EQ(numberFromText(std::string(255, '9')), std::strtod("999999999999999999e237", nullptr));
}

TEST(NumberFromText, ReportsTheCallersPlace) {
  const Where here = Where::current();
  EXPECT_FAILS_WITH_AT(numberFromText("1E400", here), FailureCode::overflow, here);
}

}  // namespace
}  // namespace quorvex
