// UTF-8: every form by its length, the forms UTF-8 cannot carry, and the
// reading of characters that stop in the middle or are broken.
#include "basic/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

TEST(Utf8, EncodesEveryLengthAndReplacesWhatCannotBeCarried) {
  struct EncodeCase {
    char32_t character;
    const char* bytes;
  };
  // The values sit on both sides of each change of length: 7F and 80, 7FF and 800, FFFF and 10000.
  // Surrogates and values past U+10FFFF come out as EF BF BD, the replacement character U+FFFD.
  const EncodeCase cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2588, "\xE2\x96\x88"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    // The leading "x" shows that appendUtf8 adds to the string and does not replace it.
    std::string out = "x";
    appendUtf8(out, c.character);
    EXPECT_EQ(out, std::string("x") + c.bytes);
  }
}

TEST(Utf8, ReadsBackEveryCharacterItEncodes) {
  for (char32_t c = 0; c <= lastCharacter; ++c) {
    // Surrogates are encoded as the replacement character, so they would not read back as
    // themselves.
    if (c >= 0xD800 && c < 0xE000) continue;
    std::string form;
    appendUtf8(form, c);
    // The extra "z" checks that the reading stops at the end of the character and does not count
    // the byte after it.
    const Utf8Reading reading = readUtf8(form + "z");
    ASSERT_EQ(reading.result, Utf8Reading::Result::character) << static_cast<unsigned>(c);
    ASSERT_EQ(reading.character, c);
    ASSERT_EQ(reading.length, form.size());
  }
}

TEST(Utf8, TellsUnfinishedFromBrokenCharacters) {
  using Result = Utf8Reading::Result;
  struct ReadCase {
    std::string bytes;
    Result result;
    std::size_t length;
  };
  // The length counts the bytes before the one that was refused, and is 1 when the lead or second
  // byte is at fault. Literals such as "\xC3" "A" are split because the A would otherwise join the
  // hex escape.
  const ReadCase cases[] = {
      {"\xC3", Result::unfinished, 1},
      {"\xE2\x96", Result::unfinished, 2},
      {"\xF0\x9F\x98", Result::unfinished, 3},
      {"\x80", Result::broken, 1},  // a continuation byte alone
      {"\xC3"
       "A",
       Result::broken, 1},  // the character cut by another
      {"\xE2\x96"
       "A",
       Result::broken, 2},
      {"\xC0\x80", Result::broken, 1},  // longer forms than needed
      {"\xC1\xBF", Result::broken, 1},
      {"\xE0\x9F\xBF", Result::broken, 1},
      {"\xF0\x8F\xBF\xBF", Result::broken, 1},
      {"\xED\xA0\x80", Result::broken, 1},      // a surrogate
      {"\xF4\x90\x80\x80", Result::broken, 1},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Result::broken, 1},
      {"\xFF", Result::broken, 1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Reading reading = readUtf8(c.bytes);
    EXPECT_EQ(reading.result, c.result);
    EXPECT_EQ(reading.length, c.length);
    EXPECT_FALSE(isValidUtf8(c.bytes));
    // Followed by "ok", an unfinished character becomes a broken one, since 'o' is no continuation
    // byte. Both kinds must make the whole text invalid.
    EXPECT_FALSE(isValidUtf8("ok" + c.bytes + "ok"));
  }
  EXPECT_TRUE(isValidUtf8(""));
  // One character of each length from one to four bytes, then the last character Unicode allows.
  EXPECT_TRUE(isValidUtf8("A\u00e9\u2588\U0001F600\U0010FFFF"));
}

}  // namespace
}  // namespace quorvex
