// The string forms of 4-byte and 8-byte reals, checked on a table of values
// and against an independent exact decimal expansion (glibc printf) of many
// random values of both widths, with the rounding rule written out here.
#include "basic/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

namespace quorvex {
namespace {

struct FormCase {
  double value;
  const char* single;
  const char* twice;  // the 8-byte form
};

TEST(NumberText, FormsOfTheTable) {
  const FormCase cases[] = {
      {0, " 0", " 0"},
      {-0.0, " 0", " 0"},
      {5, " 5", " 5"},
      {-3, "-3", "-3"},
      {37, " 37", " 37"},
      {100, " 100", " 100"},
      {0.5, " .5", " .5"},
      {-0.25, "-.25", "-.25"},
      {1234567, " 1234567", " 1234567"},
      {1234567.5, " 1234568", " 1234567.5"},
      {12345678, " 1.234568E+07", " 12345678"},
      {10000000, " 1E+07", " 10000000"},
      {9999999, " 9999999", " 9999999"},
      {1234567890123456, " 1.234568E+15", " 1234567890123456"},
      {1e16, " 1E+16", " 1D+16"},
      {1e-7, " .0000001", " .0000001"},
      {1.2e-7, " 1.2E-07", " .00000012"},
      {1.5e-7, " 1.5E-07", " .00000015"},
      {1e-8, " 1E-08", " .00000001"},
      {1e-17, " 1E-17", " 1D-17"},
      {1200, " 1200", " 1200"},
      {12.5, " 12.5", " 12.5"},
      {0.05, " .05", " .05"},
      {1e100, "", " 1D+100"},
  };
  for (const FormCase& c : cases) {
    if (std::fabs(c.value) < 1e38) {
      EXPECT_EQ(singleText(static_cast<float>(c.value)), c.single) << c.value;
    }
    EXPECT_EQ(doubleText(c.value), c.twice) << c.value;
  }
  EXPECT_EQ(singleText(7.1f), " 7.1");
  EXPECT_EQ(doubleText(7.1), " 7.1");
  EXPECT_EQ(singleText(2.0f / 3.0f), " .6666667");
  EXPECT_EQ(doubleText(2.0 / 3.0), " .6666666666666666");
}

TEST(NumberText, FourByteRealsRoundByTheEighthDigitAlone) {
  EXPECT_EQ(singleText(1234566.5f), " 1234567");
  EXPECT_EQ(singleText(1234567.5f), " 1234568");
  EXPECT_EQ(singleText(999999.96875f), " 1000000");  // a carry out of the first digit
  EXPECT_EQ(singleText(-1234566.5f), "-1234567");
  EXPECT_EQ(singleText(3.4028235e38f), " 3.402823E+38");
  EXPECT_EQ(singleText(1.17549435e-38f), " 1.175494E-38");
  EXPECT_EQ(singleText(1.4e-45f), " 1.401298E-45");
}

TEST(NumberText, EightByteRealsRoundHalfUpAtSixteenDigits) {
  EXPECT_EQ(doubleText(9007199254740994.0), " 9007199254740994");
  // 0.1 + 0.2 = 0.3000000000000000444...: the 17th digit 4 is dropped.
  EXPECT_EQ(doubleText(0.1 + 0.2), " .3");
  // 2^54 + 4 = 18014398509481988: the 17th digit 8 rounds up.
  EXPECT_EQ(doubleText(18014398509481988.0), " 1.801439850948199D+16");
  // Exactly half a unit rounds up, not to even.
  EXPECT_EQ(doubleText(1000000000000000.5), " 1000000000000001");
  EXPECT_EQ(doubleText(1000000000000000.25), " 1000000000000000");
  EXPECT_EQ(doubleText(1.7976931348623157e308), " 1.797693134862316D+308");
  EXPECT_EQ(doubleText(4.9406564584124654e-324), " 4.940656458412465D-324");
  EXPECT_EQ(doubleText(-1e-300), "-1D-300");
}

TEST(NumberText, WholeNumbersAreTheirDigits) {
  for (std::uint32_t v = 0; v <= 9999999; v += (v < 2000 ? 1 : 997)) {
    std::string expected = " " + std::to_string(v);
    ASSERT_EQ(singleText(static_cast<float>(v)), expected);
    ASSERT_EQ(doubleText(v), expected);
  }
  EXPECT_EQ(singleText(9999999.0f), " 9999999");
}

// The reference: the exact expansion from printf, the first 16 digits rounded
// up when the 17th is 5 or more, then for 4-byte reals the first 7 rounded up
// when the 8th is 5 or more, then the layout rules.
std::string referenceText(double x, int precision, char letter) {
  if (x == 0) return " 0";
  // 41 digits are enough unless a carry could reach the 17th digit (digits
  // 18 to 41 all zero); then take the full expansion, which always fits in
  // 800 digits.
  char exact[1100];
  std::snprintf(exact, sizeof exact, "%.40e", std::fabs(x));
  if (std::string_view(exact + 18, 24).find_first_not_of('0') == std::string_view::npos) {
    std::snprintf(exact, sizeof exact, "%.800e", std::fabs(x));
  }
  std::string digits;
  digits += exact[0];
  digits.append(exact + 2, 16);  // digits 2 to 17
  int power = std::atoi(std::strchr(exact, 'e') + 1);
  auto roundAt = [&](std::size_t keep) {
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return;
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits = "1" + std::string(keep - 1, '0');
      ++power;
    } else {
      ++digits[i - 1];
    }
  };
  roundAt(16);
  if (precision == 7) {
    roundAt(7);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int n = static_cast<int>(digits.size());
  int e = power - (n - 1);
  std::string body;
  if (std::abs(e) <= precision && e + n <= precision) {
    int k = e + n;
    if (k >= n) {
      body = digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (k > 0) {
      body = digits.substr(0, static_cast<std::size_t>(k)) + "." +
             digits.substr(static_cast<std::size_t>(k));
    } else {
      body = "." + std::string(static_cast<std::size_t>(-k), '0') + digits;
    }
  } else {
    body = digits.substr(0, 1);
    if (n > 1) body += "." + digits.substr(1);
    int p = e + n - 1;
    char exponent[24];
    std::snprintf(exponent, sizeof exponent, "%c%c%0*d", letter, p < 0 ? '-' : '+',
                  std::abs(p) >= 100 ? 3 : 2, std::abs(p));
    body += exponent;
  }
  return (x < 0 ? "-" : " ") + body;
}

TEST(NumberText, AgreesWithTheExactExpansionOnRandomValues) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 30000; ++i) {
    std::uint64_t bits = random();
    double asDouble;
    std::memcpy(&asDouble, &bits, sizeof asDouble);
    if (std::isfinite(asDouble)) {
      ASSERT_EQ(doubleText(asDouble), referenceText(asDouble, 16, 'D')) << bits;
    }
    auto bits32 = static_cast<std::uint32_t>(bits >> 32);
    float asSingle;
    std::memcpy(&asSingle, &bits32, sizeof asSingle);
    if (std::isfinite(asSingle)) {
      ASSERT_EQ(singleText(asSingle), referenceText(asSingle, 7, 'E')) << bits32;
    }
  }
  // Values of everyday size: fractions with few digits and their neighbours.
  std::uniform_int_distribution<int> numerator(-100000, 100000);
  std::uniform_int_distribution<int> scaleChoice(0, 9);
  for (int i = 0; i < 30000; ++i) {
    double value = numerator(random) / std::pow(10.0, scaleChoice(random));
    if (i % 3 == 1) value = std::nextafter(value, 1e300);
    if (i % 3 == 2) value = std::nextafter(value, -1e300);
    ASSERT_EQ(doubleText(value), referenceText(value, 16, 'D')) << value;
    auto single = static_cast<float>(value);
    ASSERT_EQ(singleText(single), referenceText(single, 7, 'E')) << value;
  }
}

}  // namespace
}  // namespace quorvex
