// The conversion of code page 437 text to UTF-8 against an independent
// table, the C library's own CP437 converter (iconv), for all 128 high
// codes; bytes below 128 and escape sequences pass unchanged and the result
// is valid UTF-8.
#include "basic/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "basic/utf8.hpp"

namespace quorvex {
namespace {

// One code through iconv; empty when the C library has no such converter.
std::string iconvUtf8Of(iconv_t converter, unsigned char code) {
  char in[1] = {static_cast<char>(code)};
  char out[8] = {};
  char* inAt = in;
  char* outAt = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
    return {};
  }
  return std::string(out, sizeof out - outLeft);
}

TEST(CodePage437ToUtf8, EveryHighCodeIsTheCLibrarysCp437Character) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  // iconv_open's documented failure value.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    GTEST_SKIP() << "the C library has no CP437 converter (gconv modules missing)";
  }
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string expected = iconvUtf8Of(converter, static_cast<unsigned char>(code));
    ASSERT_FALSE(expected.empty());
    std::string converted;
    appendUtf8OfCp437(converted, std::string(1, static_cast<char>(code)));
    EXPECT_EQ(converted, expected);
  }
  iconv_close(converter);
}

TEST(CodePage437ToUtf8, LowBytesAndEscapesStayAndTheResultIsValid) {
  std::string all;
  for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
  std::string converted;
  appendUtf8OfCp437(converted, all);
  EXPECT_EQ(converted.substr(0, 128), all.substr(0, 128));
  EXPECT_TRUE(isValidUtf8(converted));

  const std::string row = "\x1b[1;32;40mGENERAL  \xdb\xdb(4%)\x1b[0m\r\n";
  std::string out = "kept ";
  appendUtf8OfCp437(out, row);
  EXPECT_EQ(out, "kept \x1b[1;32;40mGENERAL  \u2588\u2588(4%)\x1b[0m\r\n");
}

}  // namespace
}  // namespace quorvex
