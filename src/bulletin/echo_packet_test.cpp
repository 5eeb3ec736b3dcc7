// The echo packet field by field: the header, the packed message and its
// lines, a point's header, the MSGID serial and the offset from UTC,
// lines too long for a message, and the packet's new name in the outbound
// directory.
#include "bulletin/echo_packet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Joins two bytes with the low one first, so the bytes FE 01 read as 0x01FE. The casts to unsigned
// char keep a byte of 0x80 or more from being extended with its sign, and at() throws when the
// packet is too short, which fails the test.
std::uint16_t wordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(offset)) |
                                    static_cast<unsigned char>(bytes.at(offset + 1)) << 8);
}

// The null-terminated string at the offset; the offset moves past it.
std::string stringAt(const std::string& bytes, std::size_t& offset) {
  // A null must still lie at or after the offset. Because the offset moves on with each string, a
  // caller can read the fields in their order and also check where one ended.
  const std::size_t end = bytes.find('\0', offset);
  std::string found = bytes.substr(offset, end - offset);
  offset = end + 1;
  return found;
}

EchoPost examplePost() {
  EchoPost post;
  post.area = "fido.stats";
  post.from = {2, 5020, 1042, 0};
  post.to = {2, 5020, 1, 0};
  post.password = "SECRET";
  post.boardName = "The Quiet Board";
  post.period = "04-01-93 to 04-07-93";
  // Local time, 120 minutes ahead of UTC: the header and the message's date show 21:05:09 as it
  // stands, while the serial counts from 19:05:09 UTC.
  post.time = {{1993, 4, 7}, 21, 5, 9, 120};
  post.processId = 4099;
  post.version = {1, 2, "1.2.0"};
  return post;
}

constexpr std::uint32_t exampleSerial = 0x7864bca3;

const std::vector<Text> bulletin = {"     Starting", "LOCAL        7 =    20 ***(41%)",
                                    "Bulletin Courtesy Of Quorvex"};

TEST(EchoPacket, TheHeaderFieldByField) {
  const std::string bytes = echoPacketBytes(examplePost(), exampleSerial, bulletin);
  struct Field {
    std::size_t offset;
    std::uint16_t value;
    const char* what;
  };
  // Offsets count from the start of the packet; the gap from 26 to 33 is the password, checked as
  // text below. Words 24 and 42 pack a product byte low and a version byte high, so version 1.2
  // gives 0x01 over 0xFE and 0x02 over 0x00. Word 40 repeats the capability word of 44 with its
  // bytes swapped, 0x0001 becoming 0x0100.
  const Field fields[] = {
      {0, 1042, "origin node"},
      {2, 1, "destination node"},
      {4, 1993, "year"},
      {6, 3, "month from 0"},
      {8, 7, "day"},
      {10, 21, "hour"},
      {12, 5, "minute"},
      {14, 9, "second"},
      {16, 0, "baud"},
      {18, 2, "packet type"},
      {20, 5020, "origin net"},
      {22, 5020, "destination net"},
      {24, 0x01FE, "product low, major version"},
      {34, 2, "origin zone"},
      {36, 2, "destination zone"},
      {38, 0, "auxiliary net"},
      {40, 0x0100, "capability copy"},
      {42, 0x0200, "product high, minor version"},
      {44, 1, "capability word"},
      {46, 2, "origin zone"},
      {48, 2, "destination zone"},
      {50, 0, "origin point"},
      {52, 0, "destination point"},
      {54, 0, "product data"},
      {56, 0, "product data"},
  };
  for (const Field& field : fields)
    EXPECT_EQ(wordAt(bytes, field.offset), field.value) << field.what;
  // The length is given because a string built from the literal alone would end at its first null
  // and lose the padding.
  EXPECT_EQ(bytes.substr(26, 8), std::string("SECRET\0\0", 8));
}

TEST(EchoPacket, TheMessageAndItsLines) {
  const std::string bytes = echoPacketBytes(examplePost(), exampleSerial, bulletin);
  const std::size_t message = 58;
  // These seven words are the message type, the origin and destination node, the origin and
  // destination net, the attributes and the cost. They take 14 bytes, and the strings follow them.
  const std::uint16_t words[] = {2, 1042, 1, 5020, 5020, 0, 0};
  for (std::size_t k = 0; k < std::size(words); ++k) {
    EXPECT_EQ(wordAt(bytes, message + 2 * k), words[k]) << "word " << k;
  }
  std::size_t at = message + 14;
  EXPECT_EQ(stringAt(bytes, at), "07 Apr 93  21:05:09");
  // The date has 19 characters and a null, so the next string starts at 14 + 20 = 34.
  EXPECT_EQ(at, message + 34);
  EXPECT_EQ(stringAt(bytes, at), "All");
  EXPECT_EQ(stringAt(bytes, at), "Quorvex");
  EXPECT_EQ(stringAt(bytes, at), "Area statistics 04-01-93 to 04-07-93");
  const std::string body = stringAt(bytes, at);
  EXPECT_EQ(bytes.substr(at), std::string(2, '\0')) << "the end of the packet";
  // 1993-04-07 19:05:09 UTC is 734209509 seconds after 1970.
  const std::string serial = "7864bca3";
  ASSERT_EQ(messageSerial(examplePost().time, 4099), exampleSerial);
  // The product wraps in 32 bits: 734209509 * 32 leaves 2019867808, and the 3 is what process id
  // 4099 leaves when divided by 32.
  ASSERT_EQ(exampleSerial, 734209509u * 32 + 3);
  EXPECT_EQ(body,
            "AREA:FIDO.STATS\r"
            "\x01MSGID: 2:5020/1042 " +
                serial +
                "\r"
                "\x01TZUTC: 0200\r"
                "\x01PID: Quorvex 1.2.0\r"
                "     Starting\r"
                "LOCAL        7 =    20 ***(41%)\r"
                "Bulletin Courtesy Of Quorvex\r"
                "\r"
                "--- Quorvex 1.2.0\r"
                " * Origin: The Quiet Board (2:5020/1042)\r"
                "SEEN-BY: 5020/1042\r"
                "\x01PATH: 5020/1042\r");
}

TEST(EchoPacket, APointsHeaderAndLines) {
  EchoPost post = examplePost();
  post.from = {2, 5020, 1042, 7};
  post.to = {1, 10, 20, 3};
  post.password.clear();
  const std::string bytes = echoPacketBytes(post, exampleSerial, bulletin);
  EXPECT_EQ(wordAt(bytes, 0), 1042);
  // A point's packet has 65535 in place of the origin net, and the real net goes to offset 38,
  // which is 0 for a node.
  EXPECT_EQ(wordAt(bytes, 20), 65535) << "origin net of a point";
  EXPECT_EQ(wordAt(bytes, 38), 5020) << "auxiliary net";
  EXPECT_EQ(wordAt(bytes, 50), 7);
  EXPECT_EQ(wordAt(bytes, 52), 3);
  EXPECT_EQ(wordAt(bytes, 36), 1);
  EXPECT_EQ(bytes.substr(26, 8), std::string(8, '\0'));
  const std::vector<std::string> lines = messageLines(post, exampleSerial, bulletin);
  // The point number stays in the MSGID and the Origin line but is left out of SEEN-BY, which
  // lists net and node.
  EXPECT_EQ(lines[1], "\x01MSGID: 2:5020/1042.7 7864bca3");
  EXPECT_EQ(lines[lines.size() - 3], " * Origin: The Quiet Board (2:5020/1042.7)");
  EXPECT_EQ(lines[lines.size() - 2], "SEEN-BY: 5020/1042");
}

TEST(EchoPacket, TheOffsetFromUtc) {
  const std::pair<int, std::string> cases[] = {
      {0, "0000"}, {-300, "-0500"}, {330, "0530"}, {-570, "-0930"}, {840, "1400"}};
  for (const auto& [minutes, offset] : cases) {
    EchoPost post = examplePost();
    post.time.utcOffsetMinutes = minutes;
    EXPECT_EQ(messageLines(post, exampleSerial, {})[2], "\x01TZUTC: " + offset);
  }
}

TEST(EchoPacket, SerialsOfTwoProcessesAndOfTwoSecondsDiffer) {
  const LocalTime time = examplePost().time;
  LocalTime next = time;
  next.second += 1;
  EXPECT_NE(messageSerial(time, 100), messageSerial(time, 101));
  EXPECT_NE(messageSerial(time, 100), messageSerial(next, 100));
  // Here both the second and the process id differ, and the larger id must not make up for the
  // earlier second. With 32 serials to a second, and ids 100 and 131 leaving 4 and 3 when divided
  // by 32, the two lie 33 apart.
  EXPECT_NE(messageSerial(next, 100), messageSerial(time, 131));
}

TEST(EchoPacket, LongLinesAndControlBytesAreMadeFitForTheMessage) {
  EchoPost post = examplePost();
  post.boardName = std::string(100, 'B') + "\x01";
  const std::string longRow = std::string(79, 'x') + "(-1.234568E+07%)";
  // The last row's literal is split because B would otherwise be read as another hex digit of the
  // escape, and its length of 5 keeps the null inside the text.
  const std::vector<std::string> lines =
      messageLines(post, exampleSerial,
                   {longRow, "SEEN-BY:     7 =     1 (100%)", "SEEN-BY:" + std::string(75, '*'),
                    Text("A\x01"
                         "B\0"
                         "C",
                         5)});
  // AREA, MSGID, TZUTC and PID come before the rows; a blank line, the tear line, Origin, SEEN-BY
  // and PATH come after. The four rows become six lines because two of them exceed 79 characters.
  ASSERT_EQ(lines.size(), 4u + 6u + 5u);
  EXPECT_EQ(lines[4], std::string(79, 'x'));
  EXPECT_EQ(lines[5], "(-1.234568E+07%)");
  // A row that begins like a SEEN-BY control line gets a space in front so that it is not taken
  // for one. The space counts towards the width: 1 + 8 + 70 characters fill the next row's first
  // line and five stars are left over.
  EXPECT_EQ(lines[6], " SEEN-BY:     7 =     1 (100%)");
  EXPECT_EQ(lines[7], " SEEN-BY:" + std::string(70, '*'));
  EXPECT_EQ(lines[8], std::string(5, '*'));
  EXPECT_EQ(lines[9], "A?B?C");
  const std::string& origin = lines[12];
  // The board's name gives way to the address: 11 characters before it and 14 after it leave 54 of
  // the 79.
  EXPECT_EQ(origin.size(), 79u);
  EXPECT_EQ(origin, " * Origin: " + std::string(54, 'B') + " (2:5020/1042)");
}

TEST(EchoPacket, IsWrittenUnderANewNameInTheOutbound) {
  MemoryFileSystem disk;
  FileTable files{disk};
  disk.setCurrentDirectory("BBS");
  disk.addDirectory("C:\\BBS\\OUT");
  const EchoPost post = examplePost();
  // The example serial's name is already taken, in capitals. The writer has to see the match
  // despite the case and go on to the next serial, leaving this file as it was.
  disk.addFile("C:\\BBS\\OUT\\7864BCA3.PKT", "someone else's");
  const std::string path = writeEchoPacket({"OUT"}, post, bulletin, files);
  // The MSGID carries the serial of the new file's name, not the one that a
  // run in the same second gave the packet beside it.
  EXPECT_EQ(path, "OUT/7864bca4.pkt");
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT\\7864bca4.pkt"),
            echoPacketBytes(post, exampleSerial + 1, bulletin));
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT\\7864BCA3.PKT"), "someone else's");
  EXPECT_EQ(disk.openHandleCount(), 0u);
}

}  // namespace
}  // namespace quorvex
