// The string operations: slicing, trimming, searching, case, character
// codes, the fixed-width name field, whole numbers from reals, and the
// failures of each.
#include "basic/text_ops.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

// Positions count from 1 and 0 means not found. An empty pattern is found at 1 in "ABC", but
// findText answers 0 for an empty text before it searches, so the pair of empty strings gives 0.
// In the last case nine characters come before "EXPORTED :", hence 10.
TEST(TextOps, FindText) {
  struct Case {
    const char* text;
    const char* pattern;
    int position;
  };
  const Case cases[] = {
      {"LINKING", "IN", 2}, {"ABC", "", 1},  {"", "", 0},
      {"AB", "ABC", 0},     {"abc", "B", 0}, {"ABCABC", "CA", 3},
      {"ABC", "C", 3},      {"", "A", 0},    {"MESSAGES EXPORTED :", "EXPORTED :", 10}};
  for (const Case& c : cases) {
    EXPECT_EQ(findText(c.text, c.pattern), c.position) << c.text << " / " << c.pattern;
  }
}

// Strings of up to 50 characters over a three-letter alphabet against
// patterns of 2 to 4 characters, so that partial matches, matches across
// sixteen-byte steps and matches that would run past the end all occur.
TEST(TextOps, FindTextAgreesWithAPlainSearch) {
  // The fixed seed makes a failing case come back on the next run. The unsigned product wraps
  // modulo 2^32, which is well defined, and the letter comes from the upper half of the seed
  // because the low bits of such a generator repeat after short periods.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245U + 12345U;
    return static_cast<char>('A' + (seed >> 16) % 3);
  };
  for (std::size_t length = 0; length <= 50; ++length) {
    for (int round = 0; round < 40; ++round) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) text.push_back(next());
      std::string pattern;
      // round % 3 gives patterns of 2, 3 and 4 characters in turn. With texts of length 0 and 1
      // the pattern is always the longer one, so those rounds expect 0.
      for (std::size_t i = 0; i < 2 + static_cast<std::size_t>(round % 3); ++i)
        pattern.push_back(next());
      const std::size_t plain = text.find(pattern);
      const int expected = plain == std::string::npos ? 0 : static_cast<int>(plain) + 1;
      ASSERT_EQ(findText(text, pattern), expected) << text << " / " << pattern;
    }
  }
}

// A count past the end is cut to what the text has instead of failing. The text is a named string
// because the results point into it and must not outlive it.
TEST(TextOps, SlicesAreViewsIntoTheArgument) {
  const std::string abc = "ABC";
  EXPECT_EQ(leftPart(abc, 5), "ABC");
  EXPECT_EQ(leftPart(abc, 2), "AB");
  EXPECT_EQ(leftPart(abc, 0), "");
  EXPECT_EQ(rightPart(abc, 5), "ABC");
  EXPECT_EQ(rightPart(abc, 2), "BC");
  EXPECT_EQ(rightPart(abc, 0), "");
  EXPECT_EQ(midPart(abc, 2, 5), "BC");
  EXPECT_EQ(midPart(abc, 3, 1), "C");
  // Start 4 in a text of three characters lies just past the end: midPart returns an empty view
  // there and fails only for starts below 1.
  EXPECT_EQ(midPart(abc, 4, 2), "");
  EXPECT_EQ(midPart(abc, 2, 0), "");
  // Comparing addresses, not contents, shows that nothing was copied: the slice from position 2
  // begins one byte into abc.
  EXPECT_EQ(midPart(abc, 2, 1).data(), abc.data() + 1);
  EXPECT_EQ(trimBoth(abc).data(), abc.data());
}

// The checks must come before the conversion to an unsigned size, where -1 would turn into a huge
// count. Start 0 fails for the same reason, as it would become index -1.
TEST(TextOps, SlicesFailOnNegativeCountsAndStartsBelowOne) {
  EXPECT_FAILS_WITH(leftPart("ABC", -1), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(rightPart("ABC", -1), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(midPart("ABC", 0, 1), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(midPart("ABC", 1, -1), FailureCode::illegalFunctionCall);
}

TEST(TextOps, TrimmingTakesOnlyBlanks) {
  EXPECT_EQ(trimBoth("  A B  "), "A B");
  EXPECT_EQ(trimLeft("  A "), "A ");
  EXPECT_EQ(trimRight("  A "), "  A");
  EXPECT_EQ(trimBoth("\tA"), "\tA");
  EXPECT_EQ(trimBoth("    "), "");
  EXPECT_EQ(trimLeft(""), "");
  EXPECT_EQ(trimRight(""), "");
  // Eight zero bytes are also what a FixedField<8> holds before anything is stored in it. Trimming
  // keeps them, so such a field does not trim to an empty string.
  const std::string zeros(8, '\0');
  EXPECT_EQ(trimBoth(zeros), zeros);
}

TEST(TextOps, CaseAndComparison) {
  EXPECT_EQ(upperCase("Net-3"), "NET-3");
  // The backquote and the brace are the codes just before 'a' and just after 'z', so a range check
  // that is off by one at either end shows up here.
  EXPECT_EQ(upperCase("az{`@AZ"), "AZ{`@AZ");
  // Codes from 128 up stay as they are, also where char is signed and they compare as negative
  // numbers.
  EXPECT_EQ(upperCase("\x80\xe4\xff"), "\x80\xe4\xff");
  EXPECT_EQ(upperCase(""), "");
  // The output starts out longer than the result, so this fails if the old tail survives the call.
  Text reused = "a much longer text than the next one";
  upperCaseInto("short", reused);
  EXPECT_EQ(reused, "SHORT");
  EXPECT_FALSE(textEquals("abc", "ABC"));
  EXPECT_FALSE(textEquals("AB", "AB "));
  // The length is given explicitly because a string built from the literal alone would end at the
  // zero byte, and the "B" behind it would never be compared.
  EXPECT_TRUE(textEquals(std::string("A\0B", 3), std::string("A\0B", 3)));
}

// Every byte value at every position of strings of 1 to 40 bytes (long
// strings are upper-cased sixteen bytes at a time, the last sixteen
// overlapping).
TEST(TextOps, UpperCaseOfEveryCodeAtEveryPlace) {
  for (std::size_t length = 1; length <= 40; ++length) {
    // For a fixed position, the 256 values of first bring every code there once. The step of 37
    // gives neighbouring bytes different codes, so a result written to the wrong place is noticed.
    for (int first = 0; first < 256; ++first) {
      std::string text(length, '\0');
      std::string expected(length, '\0');
      for (std::size_t i = 0; i < length; ++i) {
        const auto code =
            static_cast<unsigned char>((static_cast<std::size_t>(first) + i * 37) % 256);
        text[i] = static_cast<char>(code);
        expected[i] =
            code >= 'a' && code <= 'z' ? static_cast<char>(code - 32) : static_cast<char>(code);
      }
      ASSERT_EQ(upperCase(text), expected) << "length " << length << ", first code " << first;
    }
  }
}

TEST(TextOps, CharactersAndCodes) {
  // Only the first character of the string is repeated. An empty string has none, so it fails even
  // though a count of 0 is accepted.
  EXPECT_EQ(repeatChar(3, "=x"), "===");
  EXPECT_EQ(repeatChar(0, "="), "");
  EXPECT_EQ(charText(219), "\xdb");
  EXPECT_EQ(charText(0), std::string(1, '\0'));
  EXPECT_EQ(textLength(""), 0);
  EXPECT_EQ(textLength(std::string(3, '\0')), 3);
  EXPECT_FAILS_WITH(repeatChar(1, ""), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(repeatChar(-1, "="), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(charText(256), FailureCode::illegalFunctionCall);
  EXPECT_FAILS_WITH(charText(-1), FailureCode::illegalFunctionCall);
}

TEST(TextOps, NameField) {
  FixedField<8> never;
  // A field that was never stored to reads as zero bytes, while storing an empty string fills it
  // with blanks. The two states stay distinguishable.
  EXPECT_EQ(fieldText(never), std::string(8, '\0'));
  FixedField<8> field;
  storeField(field, "NET");
  EXPECT_EQ(fieldText(field), "NET     ");
  storeField(field, "VERYLONGNAME");
  EXPECT_EQ(fieldText(field), "VERYLONG");
  // Storing cuts the name to eight characters, so a longer name no longer equals its own field,
  // even after trimming.
  EXPECT_FALSE(textEquals(trimBoth(fieldText(field)), "VERYLONGNAME"));
  storeField(field, "");
  EXPECT_EQ(fieldText(field), "        ");

  struct Record {
    FixedField<8> name;
    double sent;
  };
  Record a{{}, 1}, b{{}, 2};
  storeField(a.name, "A");
  storeField(b.name, "B");
  // The whole record has to change places: the number must travel with its name.
  swapRecords(a, b);
  EXPECT_EQ(fieldText(a.name), "B       ");
  EXPECT_EQ(a.sent, 2);
  EXPECT_EQ(fieldText(b.name), "A       ");
  EXPECT_EQ(b.sent, 1);
}

// Every byte value, once in each set of controls: only those of the set
// become '?', so that CP437 characters (128 and more) stay in the files while a
// terminal that gets the stream is sent no C1 control either.
TEST(TextOps, ControlBytesBecomeVisible) {
  std::string every;
  for (int code = 0; code < 256; ++code) every += static_cast<char>(code);
  // Without a second argument the C1 codes 128 to 159 are kept. They become '?' only when
  // ControlBytes::withC1 is passed.
  const std::string files = visibleText(every);
  const std::string terminal = visibleText(every, ControlBytes::withC1);
  for (int code = 0; code < 256; ++code) {
    const auto at = static_cast<std::size_t>(code);
    const bool control = code < 32 || code == 127;
    const bool c1 = code >= 128 && code <= 159;
    EXPECT_EQ(files[at], control ? '?' : every[at]) << code;
    EXPECT_EQ(terminal[at], control || c1 ? '?' : every[at]) << code;
  }
  Text out = "kept\x1b";
  appendVisible(out, "A\x1b[2JB");
  // The expected text is split in two because a hex escape takes every hex digit that follows, so
  // "\x1bA" would be read as one escape.
  EXPECT_EQ(out,
            "kept\x1b"
            "A?[2JB");  // what was there before is not touched
}

TEST(TextOps, WholeNumbersFromReals) {
  struct Case {
    double value;
    int rounded;
  };
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked after
  // rounding, so -32768.5 passes, as it rounds to the even -32768.
  const Case cases[] = {{2.5, 2},       {3.5, 4},         {-2.5, -2},        {-0.5, 0},
                        {0.5, 0},       {1.5, 2},         {2.4999, 2},       {-1.6, -2},
                        {32767, 32767}, {32767.4, 32767}, {-32768.5, -32768}};
  for (const Case& c : cases) EXPECT_EQ(roundToInt16(c.value), c.rounded) << c.value;
  // 32767.5 is a tie whose even neighbour is 32768, one past the largest value, and -32768.6
  // rounds to -32769.
  for (double outside : {32767.5, -32768.6, 1e10, -1e300}) {
    EXPECT_FAILS_WITH(roundToInt16(outside), FailureCode::overflow) << outside;
  }
}

}  // namespace
}  // namespace quorvex
