// CrashMail II, Debian's crashmail, set up in a directory of its own for
// the tests that need a real tosser: one address, one link, and echo areas
// in *.msg message bases (its JAM reader misreads offsets on 64-bit
// machines). Duplicates go to the BAD area. The tests that use it skip
// where crashmail is not installed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {

// Runs a shell command and returns what it wrote on both streams; status
// is what pclose gives.
inline std::string runCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), got);
  }
  status = pclose(pipe);
  return output;
}

inline bool haveCrashMail() {
  int status = -1;
  runCommand("command -v crashmail && command -v crashwrite && command -v faketime", status);
  return status == 0;
}

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct CrashMailArea {
  std::string tag;
  std::string directory;  // the *.msg base, under the tosser's directory
  bool exportedToLink = true;
};

struct CrashMailSetup {
  std::string address;  // the tosser's own
  std::string link;
  std::string linkPassword;
  std::vector<CrashMailArea> areas;  // BAD is added
  int logLevel = 4;
};

class CrashMail {
 public:
  explicit CrashMail(const CrashMailSetup& setup) {
    const std::string root = directory_.path().string();
    auto quoted = [&root](const std::string& name) { return "\"" + root + "/" + name + "\""; };
    std::string prefs = "SYSOP \"Sysop\"\n";
    prefs += "LOGFILE " + quoted("crashmail.log") + "\n";
    prefs += "LOGLEVEL " + std::to_string(setup.logLevel) + "\n";
    prefs += "DUPEFILE " + quoted("dupes") + " 200\nDUPEMODE BAD\n";
    prefs += "INBOUND " + quoted("in") + "\nOUTBOUND " + quoted("out") + "\n";
    prefs += "TEMPDIR " + quoted("tmp") + "\nCREATEPKTDIR " + quoted("tmp") + "\n";
    prefs += "PACKETDIR " + quoted("out") + "\nSTATSFILE " + quoted("stats.dat") + "\n";
    prefs += "AKA " + setup.address + "\nDOMAIN \"FidoNet\"\n";
    prefs += "NODE " + setup.link + " \"\" \"" + setup.linkPassword + "\"\n";
    prefs += "NETMAIL \"NETMAIL\" " + setup.address + " MSG " + quoted("netmail") + "\n";
    std::vector<CrashMailArea> areas = {{"BAD", "bad", false}};
    areas.insert(areas.end(), setup.areas.begin(), setup.areas.end());
    for (const CrashMailArea& area : areas) {
      prefs +=
          "AREA \"" + area.tag + "\" " + setup.address + " MSG " + quoted(area.directory) + "\n";
      if (area.exportedToLink) prefs += "EXPORT " + setup.link + "\n";
    }
    for (const char* name : {"in", "out", "tmp", "netmail", "packets"}) {
      std::filesystem::create_directory(path(name));
    }
    for (const CrashMailArea& area : areas) std::filesystem::create_directory(path(area.directory));
    directory_.write("crashmail.prefs", prefs);
  }

  std::filesystem::path path(const std::string& name) const { return directory_.path() / name; }
  std::string log() const { return fileBytes(path("crashmail.log")); }

  // Runs crashmail with the arguments after its settings, its clock held
  // at the time given ("YYYY-MM-DD HH:MM:SS"), or at the real time when
  // that is empty.
  void run(const std::string& arguments, const std::string& at = "") const {
    int status = -1;
    const std::string output = runCommand(
        fakeTime(at) + "crashmail SETTINGS '" + path("crashmail.prefs").string() + "' " + arguments,
        status);
    EXPECT_EQ(status, 0) << output;
  }

  // Tosses the packet (a copy of it put into the inbound) and returns the
  // log.
  std::string toss(const std::filesystem::path& packet, const std::string& at = "") const {
    std::filesystem::copy_file(packet, path("in") / packet.filename());
    run("TOSS", at);
    return log();
  }

  // A packet of one echomail message from the link, written by crashwrite
  // at the time given into the packets directory; returns its path.
  std::filesystem::path writePacket(const std::string& from, const std::string& link,
                                    const std::string& area, const std::string& at) const {
    const std::filesystem::path into = path("packets") / std::to_string(packets_++);
    std::filesystem::create_directory(into);
    directory_.write("text.txt", "A message to " + area + " written at " + at + ".\n");
    int status = -1;
    const std::string output =
        runCommand(fakeTime(at) + "crashwrite DIR '" + into.string() + "' FROMNAME Joe FROMADDR " +
                       from + " TOADDR " + link + " SUBJECT Hello AREA " + area + " TEXT '" +
                       path("text.txt").string() + "'",
                   status);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(into)) {
      written.push_back(entry.path());
    }
    EXPECT_EQ(written.size(), 1u) << output;
    return written.empty() ? std::filesystem::path() : written.front();
  }

  // A message entered on the board into an area's base, as a message
  // editor writes it: the next *.msg number (1.msg is the base's own),
  // flagged local and not sent, so that crashmail's SCAN exports it.
  void postLocally(const std::string& directory, const std::string& subject) const {
    int highest = 1;
    for (const auto& entry : std::filesystem::directory_iterator(path(directory))) {
      if (entry.path().extension() == ".msg") {
        highest = std::max(highest, std::stoi(entry.path().stem().string()));
      }
    }
    auto field = [](const std::string& text, std::size_t size) {
      std::string bytes = text.substr(0, size - 1);
      bytes.resize(size, '\0');
      return bytes;
    };
    auto word = [](std::uint16_t value) {
      return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    };
    constexpr std::uint16_t local = 0x0100;
    std::string message = field("Sysop", 36) + field("All", 36) + field(subject, 72) +
                          field("01 Jan 27  00:00:00", 20);
    // Times read, destination node, origin node, cost, origin net,
    // destination net, two dates, reply, attributes, next reply.
    message += word(0) + word(0) + word(0) + word(0) + word(0) + word(0) + std::string(8, '\0') +
               word(0) + word(local) + word(0);
    message += subject + "\r" + std::string(1, '\0');
    directory_.write(directory + "/" + std::to_string(highest + 1) + ".msg", message);
  }

 private:
  static std::string fakeTime(const std::string& at) {
    return at.empty() ? std::string() : "faketime -f '" + at + "' ";
  }

  TempDirectory directory_;
  mutable int packets_ = 0;
};

}  // namespace quorvex::testing
