// Tests of the key decoding (terminal bytes to PC keys), of the code page
// 437 table and of the non-blocking reader on pipes.
#include "host/terminal_keys.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "basic/cp437.hpp"

namespace quorvex {
namespace {

Text scan(int code) {
  return Text{'\0', static_cast<char>(code)};
}

std::vector<Text> decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  std::vector<Text> keys;
  for (Text key = decoder.next(); !key.empty(); key = decoder.next()) keys.push_back(key);
  return keys;
}

TEST(KeyDecoder, TerminalSequencesBecomePcKeys) {
  struct Case {
    std::string bytes;
    std::vector<Text> keys;
  } cases[] = {
      {"q", {"q"}},
      {"Qz\r", {"Q", "z", "\r"}},
      {"\x03", {"\x03"}},
      {"\x7f", {"\b"}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {scan(59), scan(60), scan(61), scan(62)}},
      {"\x1b[11~\x1b[15~\x1b[21~\x1b[24~", {scan(59), scan(63), scan(68), scan(134)}},
      {"\x1b[[A\x1b[[E", {scan(59), scan(63)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {scan(72), scan(80), scan(77), scan(75)}},
      {"\x1bOA\x1b[1;5D", {scan(72), scan(75)}},
      {"\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {scan(71), scan(79), scan(82), scan(83), scan(73), scan(81)}},
      {"\x1b[1;2R", {scan(61)}},  // shift-F3
      {"\x1b[24;80Rq", {"q"}},    // a late cursor answer is no key
      {"\x1b[99~x", {"x"}},       // maps to no PC key
      {"\x1b", {"\x1b"}},         // the escape key
      {"\x1bx", {"\x1b", "x"}},
      {"\xc3\xa9\xe2\x96\x88", {"\x82", "\xdb"}},  // é and the full block
      {"\xe2\x82\xac!", {"!"}},                    // no such glyph
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes;
}

TEST(KeyDecoder, ACharacterSplitAcrossReadsWaitsForItsRest) {
  KeyDecoder decoder;
  decoder.feed("a\xe2\x96");
  EXPECT_EQ(decoder.next(), "a");
  EXPECT_EQ(decoder.next(), "");
  decoder.feed("\x88");
  EXPECT_EQ(decoder.next(), "\xdb");
  EXPECT_EQ(decoder.next(), "");
}

TEST(CodePage437, EveryCodeHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = cp437Character(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && !(glyph >= 0x7F && glyph < 0xA0)) << code;
    EXPECT_TRUE(seen.insert(glyph).second) << code;
    EXPECT_EQ(cp437CodeOf(glyph), code);
  }
  EXPECT_EQ(cp437Glyph(0), " ");
  EXPECT_EQ(cp437Glyph('A'), "A");
  EXPECT_EQ(cp437Glyph(1), "\u263A");
  EXPECT_EQ(cp437Glyph(27), "\u2190");
  EXPECT_EQ(cp437Glyph(127), "\u2302");
  EXPECT_EQ(cp437Glyph(176), "\u2591");
  EXPECT_EQ(cp437Glyph(219), "\u2588");
  EXPECT_EQ(cp437Glyph(255), "\u00A0");
}

TEST(InputKeys, RedirectedInputGivesByteByByteAndNeverWaits) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  InputKeys keys(ends[0], false);
  EXPECT_EQ(keys.takeKey(), "");  // nothing in the pipe yet: returns at once
  ASSERT_EQ(write(ends[1], "q\x1bOP", 4), 4);
  // The reader reads again once the coarse clock has ticked.
  Text key;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (key.empty() && std::chrono::steady_clock::now() < deadline) key = keys.takeKey();
  EXPECT_EQ(key, "q");
  EXPECT_EQ(keys.takeKey(), "\x1b");  // redirected bytes are not decoded
  EXPECT_EQ(keys.takeKey(), "O");
  EXPECT_EQ(keys.takeKey(), "P");
  EXPECT_FALSE(keys.usedUp());  // an empty pipe may still bring keys
  close(ends[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  keys.takeKey();
  EXPECT_EQ(keys.takeKey(), "");  // used up: empty every time
  EXPECT_TRUE(keys.usedUp());     // and the poll need not ask any more
  EXPECT_EQ(keys.takeKey(), "");
  close(ends[0]);
}

}  // namespace
}  // namespace quorvex
