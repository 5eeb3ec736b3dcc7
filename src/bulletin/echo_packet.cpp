// Builds the echo packet (its header, the packed message and the message's
// lines) and writes it into the outbound directory.
#include "bulletin/echo_packet.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quorvex {
namespace {

// Turns a post and finished bulletin lines into a packet that carries one message. Control starts
// in writeEchoPacket, which takes a serial from the post's time and process number and raises it
// until the file name made from it is free in the outbound directory. Only then are the bytes
// built, because the same serial also goes into the MSGID line. echoPacketBytes puts the packet
// header first, then the message header, then the lines from messageLines, and closes with the end
// marks.
constexpr std::string_view fromName = "Quorvex";
constexpr std::string_view toName = "All";
constexpr std::string_view subjectStart = "Area statistics";
constexpr std::size_t longestName = 35;
constexpr std::size_t longestSubject = 71;
constexpr std::uint16_t pointNet = 65535;
constexpr std::uint8_t productCodeLow = 0xFE;
constexpr std::uint16_t capabilityWord = 0x0001;
constexpr char kludge = 1;
constexpr std::array<std::string_view, 12> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Low byte first, whatever the machine's own order: 1993 is 0x07C9 and goes out as C9 07.
void putWord(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void putString(std::string& out, std::string_view s, std::size_t longest) {
  out.append(s.substr(0, longest));
  out.push_back('\0');
}

std::string twoDigits(int value) {
  std::array<char, 4> digits{};
  std::snprintf(digits.data(), digits.size(), "%02d", value % 100);
  return digits.data();
}

std::string header(const EchoPost& post) {
  const FtnAddress& from = post.from;
  const FtnAddress& to = post.to;
  const LocalTime& time = post.time;
  const bool point = from.point != 0;
  std::string out;
  putWord(out, from.node);
  putWord(out, to.node);
  putWord(out, static_cast<std::uint16_t>(time.date.year));
  putWord(out, static_cast<std::uint16_t>(time.date.month - 1));
  putWord(out, static_cast<std::uint16_t>(time.date.day));
  putWord(out, static_cast<std::uint16_t>(time.hour));
  putWord(out, static_cast<std::uint16_t>(time.minute));
  putWord(out, static_cast<std::uint16_t>(time.second));
  putWord(out, 0);  // baud
  putWord(out, 2);  // packet type
  // A point's packet carries 65535 here and its real net in the auxiliary word further on; for a
  // node the net stands here and the auxiliary word is 0. The two lines must change together.
  putWord(out, point ? pointNet : from.net);
  putWord(out, to.net);
  out.push_back(static_cast<char>(productCodeLow));
  out.push_back(static_cast<char>(post.version.major));
  // Cut or filled with NULs to a fixed size, because the fields after it are found by their
  // offset.
  std::string password = post.password.substr(0, packetPasswordSize);
  password.resize(packetPasswordSize, '\0');
  out.append(password);
  putWord(out, from.zone);
  putWord(out, to.zone);
  putWord(out, point ? from.net : 0);                             // auxiliary net
  // The same word with its bytes swapped: this writes 00 01, and the plain copy below writes 01
  // 00.
  putWord(out, static_cast<std::uint16_t>(capabilityWord << 8));  // the validation copy
  out.push_back('\0');                                            // product code, high byte
  out.push_back(static_cast<char>(post.version.minor));
  putWord(out, capabilityWord);
  putWord(out, from.zone);
  putWord(out, to.zone);
  putWord(out, from.point);
  putWord(out, to.point);
  putWord(out, 0);  // product data
  putWord(out, 0);
  return out;
}

// "DD Mon YY  HH:MM:SS"
std::string messageDate(const LocalTime& time) {
  // The month must be 1 to 12, as it indexes the table unchecked. 7 April 1993 at 09:05:30 gives
  // "07 Apr 93  09:05:30", exactly the 19 characters that echoPacketBytes allows.
  return twoDigits(time.date.day) + " " +
         std::string(monthNames[static_cast<std::size_t>(time.date.month - 1)]) + " " +
         twoDigits(time.date.year) + "  " + twoDigits(time.hour) + ":" + twoDigits(time.minute) +
         ":" + twoDigits(time.second);
}

// "+HHMM" written without its plus, "-HHMM" for a negative offset.
std::string utcOffsetOf(int minutes) {
  // The sign is taken off first, or both the quotient and the remainder would carry it: -210 gives
  // 3 and 30, so "-0330".
  const int whole = std::abs(minutes);
  return (minutes < 0 ? "-" : "") + twoDigits(whole / 60) + twoDigits(whole % 60);
}

std::string hexDigitsOf(std::uint32_t value) {
  std::array<char, 12> digits{};
  std::snprintf(digits.data(), digits.size(), "%08x", value);
  return digits.data();
}

// Adds a bulletin line as lines of the message: cut into pieces that fit,
// with a piece that a tosser would read as a SEEN-BY line of its own moved
// right by one blank.
void addBodyLines(std::vector<std::string>& lines, std::string_view bulletinLine) {
  // No control byte may reach the message: a byte 1 would start a kludge
  // line and a NUL would end the message's body.
  std::string line = visibleText(bulletinLine);
  // The body runs at least once, so an empty bulletin line still becomes an empty message line.
  do {
    // Tested again for each piece, since a cut can bring this text to the start of a line.
    const bool seenBy = line.starts_with("SEEN-BY:");
    std::string piece = seenBy ? " " : "";
    piece.append(line, 0, messageLineWidth - piece.size());
    // The added blank is not part of the source line, so it is left out of the count erased.
    line.erase(0, piece.size() - (seenBy ? 1 : 0));
    lines.push_back(std::move(piece));
  } while (!line.empty());
}

}  // namespace

std::uint32_t messageSerial(const LocalTime& time, std::uint32_t processId) {
  using namespace std::chrono;
  const sys_days day{year{time.date.year} / month{static_cast<unsigned>(time.date.month)} /
                     std::chrono::day{static_cast<unsigned>(time.date.day)}};
  // Subtracting the offset gives UTC seconds, so serials do not step back when local clocks do.
  const std::int64_t seconds = day.time_since_epoch().count() * std::int64_t{86400} +
                               std::int64_t{time.hour} * 3600 + std::int64_t{time.minute} * 60 +
                               time.second - std::int64_t{time.utcOffsetMinutes} * 60;
  // Each second has 32 serials, and the process number picks one: second 10 with process 70 gives
  // 320 + 6 = 326. The cast to 32 bits makes the values start over after 2^27 seconds, a little
  // over four years.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds) * 32 + processId % 32);
}

std::vector<std::string> messageLines(const EchoPost& post, std::uint32_t serial,
                                      const std::vector<Text>& bulletinLines) {
  const std::string address = ftnAddressText(post.from);
  std::vector<std::string> lines;
  lines.push_back("AREA:" + upperCase(post.area));
  // The inner parentheses matter: a char added straight to a literal would move its pointer and
  // drop the M instead of putting byte 1 in front.
  lines.push_back(kludge + ("MSGID: " + address + " " + hexDigitsOf(serial)));
  lines.push_back(kludge + ("TZUTC: " + utcOffsetOf(post.time.utcOffsetMinutes)));
  lines.push_back(kludge + ("PID: Quorvex " + post.version.text));
  for (const Text& line : bulletinLines) addBodyLines(lines, line);
  lines.emplace_back();
  lines.push_back("--- Quorvex " + post.version.text);
  const std::string originStart = " * Origin: ";
  const std::string originEnd = " (" + address + ")";
  // The name gets what the fixed parts leave. The min keeps the unsigned subtraction from wrapping
  // when the address alone fills the line; the room is then 0.
  const std::size_t nameRoom =
      messageLineWidth - std::min(messageLineWidth, originStart.size() + originEnd.size());
  lines.push_back(originStart + visibleText(post.boardName).substr(0, nameRoom) + originEnd);
  lines.push_back("SEEN-BY: " + netNodeText(post.from));
  lines.push_back(kludge + ("PATH: " + netNodeText(post.from)));
  return lines;
}

std::string echoPacketBytes(const EchoPost& post, std::uint32_t serial,
                            const std::vector<Text>& bulletinLines) {
  std::string out = header(post);
  putWord(out, 2);  // message type
  putWord(out, post.from.node);
  putWord(out, post.to.node);
  // The message header holds the real net even for a point, unlike the packet header.
  putWord(out, post.from.net);
  putWord(out, post.to.net);
  putWord(out, 0);  // attributes: echomail
  putWord(out, 0);  // cost
  putString(out, messageDate(post.time), 19);
  putString(out, toName, longestName);
  putString(out, fromName, longestName);
  std::string subject(subjectStart);
  if (!post.period.empty()) subject += " " + visibleText(post.period);
  putString(out, subject, longestSubject);
  for (const std::string& line : messageLines(post, serial, bulletinLines)) {
    out.append(line);
    out.push_back('\r');
  }
  out.push_back('\0');
  // This zero word stands where the type word of a further message would.
  putWord(out, 0);  // the end of the packet
  return out;
}

std::string writeEchoPacket(const ConfiguredPath& outbound, const EchoPost& post,
                            const std::vector<Text>& bulletinLines, FileTable& files) {
  const std::vector<std::string> entries = files.entriesOf(files.fullNameOf(outbound));
  // Compares without regard to case, so an existing 0000ABCD.PKT also blocks 0000abcd.pkt.
  auto taken = [&entries](std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [name](const std::string& entry) {
      return upperCase(entry) == upperCase(name);
    });
  };
  std::uint32_t serial = messageSerial(post.time, post.processId);
  std::string name = hexDigitsOf(serial) + ".pkt";
  while (taken(name)) name = hexDigitsOf(++serial) + ".pkt";
  std::string path(outbound.path);
  // An empty path gets no separator, which would otherwise turn the bare file name into one at the
  // root.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += name;
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(ConfiguredPath(path), fileNumber, FileMode::output);
  files.writeBytes(fileNumber, echoPacketBytes(post, serial, bulletinLines));
  files.closeFile(fileNumber);
  return path;
}

}  // namespace quorvex
