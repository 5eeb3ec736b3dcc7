// The board's own outputs in whole runs of the program: the bulletin in pipe
// and Ctrl-A codes beside the ANSI one, and the bulletin posted to an echo
// in a packet that a real tosser, CrashMail II, tosses into its *.msg
// message base (its JAM reader misreads offsets on 64-bit machines); the
// packets that it must turn away; refused options, a missing outbound and
// one that fills up. The CrashMail tests skip where it is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crashmail_tosser.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

const std::string boardLog =
    "04-06-93 Mail run\r\n"
    "Messages exported : 20 in LOCAL\r\n"
    "Messages exported : 9 in A|15|B\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n";

// A file's characters without its codes: ESC [ ... m, and, in a file of
// that kind, |NN or byte 1 with the character after it.
enum class Codes { ansi, pipe, ctrlA };
std::string withoutCodes(const std::string& bytes, Codes codes) {
  std::string characters;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\x1b') {
      k = bytes.find('m', k);
    } else if (codes == Codes::pipe && bytes[k] == '|') {
      k += 2;
    } else if (codes == Codes::ctrlA && bytes[k] == '\x01') {
      ++k;
    } else {
      characters += bytes[k];
    }
  }
  return characters;
}

TEST(BoardCodeRuns, PipeAndCtrlAFilesHoldTheAnsiBulletinsText) {
  TempDirectory directory;
  directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
  directory.write("MAIL.LOG", boardLog);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.furtherArguments = {"--pipe=BULLETIN.PIP", "--ctrl-a", "BULLETIN.CTA"};
  const ProgramRun run = runProgram(directory.path(), options);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::string ansi = withoutCodes(directory.read("BULLETIN.ANS"), Codes::ansi);
  EXPECT_NE(ansi.find("A|15|B"), std::string::npos);
  EXPECT_EQ(withoutCodes(directory.read("BULLETIN.CTA"), Codes::ctrlA), ansi);
  for (char& c : ansi) {
    if (c == '|') c = '\xb3';
  }
  EXPECT_EQ(withoutCodes(directory.read("BULLETIN.PIP"), Codes::pipe), ansi);
}

TEST(BoardCodeRuns, APipeFileOverTheLogIsRefused) {
  TempDirectory directory;
  directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
  directory.write("MAIL.LOG", boardLog);
  for (const char* option : {"--pipe=MAIL.LOG", "--ctrl-a=MAIL.LOG"}) {
    ProgramOptions options;
    options.fakeDate = "1993-04-07";
    options.furtherArguments = {option};
    const ProgramRun run = runProgram(directory.path(), options);
    EXPECT_EQ(run.exitStatus, 55) << option;
    EXPECT_EQ(directory.read("MAIL.LOG"), boardLog);
    EXPECT_FALSE(directory.exists("BULLETIN.TXT"));
  }
}

namespace fs = std::filesystem;

const std::string postLog =
    "04-01-93 Mail run\r\n"
    "Messages exported : 20 in LOCAL\r\n"
    "Messages exported : 11 in CHAT\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n";

const std::vector<std::string> postArguments = {"--post=fido.stats", "--from=2:5020/1042",
                                                "--to=2:5020/1", "--outbound=OUT",
                                                "--packet-password=SECRET"};

std::vector<std::string> entriesOf(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A board whose run posts its bulletin into OUT.
struct PostingBoard {
  TempDirectory directory;
  PostingBoard() {
    directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
    directory.write("MAIL.LOG", postLog);
    fs::create_directory(directory.path() / "OUT");
  }
  ProgramRun run(std::vector<std::string> arguments = postArguments) const {
    ProgramOptions options;
    options.fakeDate = "1993-04-07";
    options.furtherArguments = std::move(arguments);
    return runProgram(directory.path(), options);
  }
  // The one packet in OUT, by its name.
  std::string packet() const {
    const std::vector<std::string> names = entriesOf(directory.path() / "OUT");
    EXPECT_EQ(names.size(), 1u);
    if (names.size() != 1) return "";
    EXPECT_TRUE(std::regex_match(names[0], std::regex("[0-9a-f]{8}\\.pkt"))) << names[0];
    return names[0];
  }
};

// A Fido *.msg file: the 190-byte header (from, to, subject, date, then
// integer fields) and the message body.
struct StoredMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string body;
};

StoredMessage readStoredMessage(const fs::path& path) {
  const std::string bytes = fileBytes(path);
  auto field = [&bytes](std::size_t offset, std::size_t size) {
    const std::string part = bytes.substr(offset, size);
    return part.substr(0, part.find('\0'));
  };
  EXPECT_GT(bytes.size(), 190u);
  if (bytes.size() <= 190) return {};
  return {field(0, 36), field(36, 36), field(72, 72), field(190, std::string::npos)};
}

// CrashMail II as this board's uplink 2:5020/1, with the board 2:5020/1042
// as its link and the echo FIDO.STATS.
CrashMail uplinkOfTheBoard(const std::string& linkPassword) {
  return CrashMail({.address = "2:5020/1",
                    .link = "2:5020/1042",
                    .linkPassword = linkPassword,
                    .areas = {{"FIDO.STATS", "stats"}}});
}

// The lines of a log that report a problem: CrashMail marks them with '!'.
std::vector<std::string> complaintsIn(const std::string& log) {
  std::vector<std::string> complaints;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("!")) complaints.push_back(line);
  }
  return complaints;
}

TEST(PostRuns, CrashMailTossesThePostedBulletinIntoItsBase) {
  PostingBoard board;
  std::vector<std::string> dryRun = postArguments;
  dryRun.emplace_back("-n");
  EXPECT_EQ(board.run(dryRun).exitStatus, 0);
  EXPECT_EQ(entriesOf(board.directory.path() / "OUT"), std::vector<std::string>{})
      << "a dry run posts nothing";

  std::vector<std::string> titled = postArguments;
  titled.emplace_back("--title=Caf\u00e9 Board");
  const ProgramRun run = board.run(titled);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput.find("SECRET"), std::string::npos);
  const std::string packet = board.packet();
  ASSERT_FALSE(packet.empty());
  if (!haveCrashMail()) GTEST_SKIP() << "crashmail (Debian package crashmail) is not installed";

  const CrashMail tosser = uplinkOfTheBoard("SECRET");
  const std::string log = tosser.toss(board.directory.path() / "OUT" / packet);
  EXPECT_EQ(complaintsIn(log), std::vector<std::string>{}) << log;
  EXPECT_NE(log.find("Tossing " + packet + " (1K) from 2:5020/1042.0 (07-Apr-93 12:00:"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("/ pw, 4d"), std::string::npos) << "the password checked: " << log;
  EXPECT_NE(log.find("Area FIDO.STATS -- 1 messages"), std::string::npos) << log;
  EXPECT_EQ(entriesOf(tosser.path("in")), std::vector<std::string>{});
  const std::vector<std::string> stored = entriesOf(tosser.path("stats"));
  ASSERT_EQ(stored.size(), 1u);

  const StoredMessage message = readStoredMessage(tosser.path("stats") / stored[0]);
  EXPECT_EQ(message.from, "Quorvex");
  EXPECT_EQ(message.to, "All");
  EXPECT_EQ(message.subject, "Area statistics 04-01-93 to 04-07-93");
  EXPECT_TRUE(message.body.starts_with("\x01MSGID: 2:5020/1042 ")) << message.body;
  EXPECT_NE(message.body.find("\r\x01PID: Quorvex "), std::string::npos);
  std::string bulletin = board.directory.read("BULLETIN.TXT");
  bulletin = std::regex_replace(bulletin, std::regex("\r\n"), "\r");
  EXPECT_NE(message.body.find("\r" + bulletin + "\r--- Quorvex "), std::string::npos)
      << message.body;
  // The board's name in code page 437.
  EXPECT_NE(message.body.find("\r * Origin: Caf\x82 Board (2:5020/1042)\r"), std::string::npos);

  // A second run in the same second (the clock is held) puts a packet
  // beside the first one with a message of its own, which CrashMail's
  // check for duplicate MSGIDs lets through; the first packet tossed again
  // is held back as a duplicate.
  ASSERT_EQ(board.run().exitStatus, 0);
  std::vector<std::string> packets = entriesOf(board.directory.path() / "OUT");
  ASSERT_EQ(packets.size(), 2u);
  const std::string second = packets[0] == packet ? packets[1] : packets[0];
  fs::remove(tosser.path("crashmail.log"));
  const std::string secondLog = tosser.toss(board.directory.path() / "OUT" / second);
  EXPECT_EQ(complaintsIn(secondLog), std::vector<std::string>{}) << secondLog;
  EXPECT_NE(secondLog.find("Duplicate messages:      0"), std::string::npos) << secondLog;
  fs::remove(tosser.path("crashmail.log"));
  const std::string againLog = tosser.toss(board.directory.path() / "OUT" / packet);
  EXPECT_NE(againLog.find("Duplicate messages:      1"), std::string::npos) << againLog;
  EXPECT_EQ(entriesOf(tosser.path("stats")).size(), 2u);
  EXPECT_EQ(entriesOf(tosser.path("stats")).size(), 2u);
}

// What CrashMail does with packets that it must not take as they are: one
// with a password other than the link's is renamed .bad unread; one with a
// password where the link has none is tossed (the link asks for none); one
// to an area that CrashMail does not carry goes to BAD, the area added
// unconfirmed.
TEST(PostRuns, CrashMailHandlesAWrongPasswordAndAnUnknownArea) {
  if (!haveCrashMail()) GTEST_SKIP() << "crashmail (Debian package crashmail) is not installed";
  struct Case {
    const char* what;
    std::string linkPassword;
    std::string area;
    char mark;  // the log's mark of the line: '!' a problem
    std::string logged;
    std::vector<std::string> inbound;  // with "P" for the packet's name
    const char* base;                  // where the message went; none: empty
  };
  const Case cases[] = {
      {"another password", "OTHER", "fido.stats", '!', "Wrong password", {"P.bad"}, nullptr},
      {"no password for the link",
       "",
       "fido.stats",
       '=',
       "Area FIDO.STATS -- 1 messages",
       {},
       "stats"},
      {"an unknown area", "SECRET", "no.such.area", '!', "Unknown area NO.SUCH.AREA", {}, "bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostingBoard board;
    std::vector<std::string> arguments = postArguments;
    arguments[0] = "--post=" + c.area;
    ASSERT_EQ(board.run(arguments).exitStatus, 0);
    const std::string packet = board.packet();
    const CrashMail tosser = uplinkOfTheBoard(c.linkPassword);
    const std::string log = tosser.toss(board.directory.path() / "OUT" / packet);
    std::istringstream lines(log);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
      found = found || (line.starts_with(c.mark) && line.find(c.logged) != std::string::npos);
    }
    EXPECT_TRUE(found) << log;
    if (c.mark != '!') {
      EXPECT_EQ(complaintsIn(log), std::vector<std::string>{});
    }
    std::vector<std::string> inbound;
    for (const std::string& name : c.inbound) inbound.push_back(packet + name.substr(1));
    EXPECT_EQ(entriesOf(tosser.path("in")), inbound);
    for (const char* base : {"stats", "bad"}) {
      const std::vector<std::string> stored = entriesOf(tosser.path(base));
      EXPECT_EQ(stored.size(), c.base != nullptr && std::string(c.base) == base ? 1u : 0u) << base;
      if (std::string(base) == "bad" && stored.size() == 1) {
        EXPECT_NE(readStoredMessage(tosser.path(base) / stored[0]).body.find("AREA:NO.SUCH.AREA\r"),
                  std::string::npos);
      }
    }
  }
}

TEST(PostRuns, BadPostOptionsAreRefusedBeforeAnythingIsMade) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {{"--post=A", "--from=2:5020", "--to=2:5020/1", "--outbound=OUT"},
       "quorvex: option '--from': '2:5020' is no FidoNet address"},
      {{"--post=A", "--from=2:5020/1042", "--to=2:5020/1.65536", "--outbound=OUT"},
       "quorvex: option '--to': '2:5020/1.65536' is no FidoNet address"},
      {{"--post=A", "--from=2:5020/1042", "--to=2:5020/1"},
       "quorvex: option '--post' needs --outbound (see quorvex --help)\n"},
      {{"--outbound=OUT"}, "quorvex: option '--outbound' needs --post (see quorvex --help)\n"},
      {{"--post=A", "--from=2:5020/1042", "--to=2:5020/1", "--outbound=OUT",
        "--packet-password=TOPSECRET"},
       "quorvex: option '--packet-password': the password is longer than 8 bytes (see quorvex "
       "--help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PostingBoard board;
    const ProgramRun run = board.run(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(run.standardError.starts_with(c.line)) << run.standardError;
    EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1);
    EXPECT_EQ(run.standardError.find("SECRET"), std::string::npos);
    EXPECT_FALSE(board.directory.exists("BULLETIN.TXT"));
    EXPECT_EQ(entriesOf(board.directory.path() / "OUT"), std::vector<std::string>{});
  }
}

TEST(PostRuns, AMissingOutboundEndsTheRunWithoutAPacket) {
  PostingBoard board;
  fs::remove(board.directory.path() / "OUT");
  const ProgramRun run = board.run();
  EXPECT_EQ(run.exitStatus, 76);
  EXPECT_TRUE(std::regex_search(run.standardError,
                                std::regex("^quorvex: OUT/[0-9a-f]{8}\\.pkt \\(.*\\): Path not "
                                           "found \\(No such file or directory\\)\n$")))
      << run.standardError;
  EXPECT_EQ(run.standardError.find("SECRET"), std::string::npos);
  EXPECT_FALSE(fs::exists(board.directory.path() / "OUT"));
}

// An outbound on a file system too small for the packet: the run ends with
// "Disk full" and the outbound holds nothing, not a part of it; with room,
// the whole packet.
TEST(PostRuns, AnOutboundThatFillsHoldsTheWholePacketOrNone) {
  PostingBoard board;
  std::string log = "04-07-93 Mail run\r\n";
  for (int area = 0; area < 400; ++area) {
    log += "Messages exported : " + std::to_string(area + 1) + " in AREA" + std::to_string(area) +
           "\r\n";
  }
  board.directory.write("MAIL.LOG", log);
  const fs::path outbound = board.directory.path() / "OUT";
  struct Case {
    const char* size;
    bool namedNewFiles;  // a file system without unnamed files
    const char* outcome;
  };
  const Case cases[] = {{"8k", false, "61 0"}, {"8k", true, "61 0"}, {"1m", false, "0 1 whole"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + (c.namedNewFiles ? ", named new files" : ""));
    const std::string said = inSmallFileSystem(outbound, std::string("size=") + c.size, [&] {
      ProgramOptions options;
      options.fakeDate = "1993-04-07";
      options.furtherArguments = postArguments;
      if (c.namedNewFiles) {
        options.preload = {heldStepsLibrary()};
        options.environment = {"QUORVEX_TEST_NO_UNNAMED_FILES=1"};
      }
      const ProgramRun run = runProgram(board.directory.path(), options);
      const std::vector<std::string> names = entriesOf(outbound);
      std::string outcome = std::to_string(run.exitStatus) + " " + std::to_string(names.size());
      if (names.size() == 1) {
        const std::string bytes = fileBytes(outbound / names[0]);
        outcome += bytes.size() > 8192 && bytes.ends_with(std::string(3, '\0')) ? " whole" : " cut";
      }
      return outcome;
    });
    if (said == "refused") GTEST_SKIP() << "no tmpfs mounts here (needs root or a user namespace)";
    EXPECT_EQ(said, c.outcome);
  }
}

}  // namespace
}  // namespace quorvex::testing
