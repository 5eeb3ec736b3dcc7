// The plain bulletin posted to an echo area: one echomail message in a new
// FidoNet packet of type 2+ in the outbound directory, for the board's
// tosser or mailer to send on. Integers are 16 bits, low byte first;
// strings are code page 437 bytes; the message's lines end with CR alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basic/calendar_date.hpp"
#include "basic/text_ops.hpp"
#include "bulletin/ftn_address.hpp"
#include "disk/line_files.hpp"

namespace quorvex {

inline constexpr std::size_t packetPasswordSize = 8;
// The longest line of the message: a longer bulletin line continues on
// further lines.
inline constexpr std::size_t messageLineWidth = 79;

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  std::string text;  // "1.0.0"
};

struct EchoPost {
  std::string area;  // the echo's tag, written in upper case
  FtnAddress from;
  FtnAddress to;
  std::string password;  // at most packetPasswordSize bytes; empty for none
  std::string boardName;
  std::string period;  // the bulletin's dates, for the subject
  LocalTime time;      // of the run, on the local clock
  // Goes into the first serial with the time, so that two runs in the same
  // second start from different serials.
  std::uint32_t processId = 0;
  ProgramVersion version;
};

// The first serial a post tries: the seconds since 1970 (UTC) times 32 plus
// the process ID modulo 32, all modulo 2^32, so that a serial repeats only
// after more than four years.
std::uint32_t messageSerial(const LocalTime& time, std::uint32_t processId);

// The message's lines without their CR: AREA, the kludges (with byte
// 1; the serial in the MSGID), the bulletin's lines cut to
// messageLineWidth, the tear line, the origin line, SEEN-BY and PATH.
std::vector<std::string> messageLines(const EchoPost& post, std::uint32_t serial,
                                      const std::vector<Text>& bulletinLines);

// The packet's bytes: header, the one packed message, two zero bytes.
std::string echoPacketBytes(const EchoPost& post, std::uint32_t serial,
                            const std::vector<Text>& bulletinLines);

// Writes the packet into the directory under a new name: its serial in
// eight hexadecimal digits and ".pkt". The serial is the first one,
// counting up from messageSerial, whose name is not yet in the directory,
// so that runs that post into one outbound directory in the same second
// still give their messages serials of their own. The file is replaced
// whole, as every output is. Returns the packet's path.
std::string writeEchoPacket(const ConfiguredPath& outbound, const EchoPost& post,
                            const std::vector<Text>& bulletinLines, FileTable& files);

}  // namespace quorvex
