// Full file names: the drive, the current directory, existing entries found
// under their own spelling, the DOS form of a name found on disk, new names
// kept as written and the few that are no valid Linux name, device names,
// and the length limits.
#include "disk/full_file_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

struct NameCase {
  const char* path{};
  const char* fullName{};  // nullptr when the path fails
  FailureCode failure = FailureCode::badFileName;
};

// The outer EXPECT_NO_THROW turns an unexpected failure into a reported one, so the remaining
// cases still run, and the trace names the path at fault.
void expectNames(MemoryFileSystem& disk, std::initializer_list<NameCase> cases) {
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.fullName == nullptr) {
      EXPECT_FAILS_WITH(fullFileName(c.path, disk), c.failure);
    } else {
      EXPECT_NO_THROW(EXPECT_EQ(fullFileName(c.path, disk), c.fullName));
    }
  }
}

TEST(FullFileName, DriveAndCurrentDirectory) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  // Only the drive letter changes case. Separators stay as written, so "sub/x.txt" gets a
  // backslash from the join with the current directory but keeps its own slash.
  expectNames(disk, {
                        {"MAIL.LOG", "C:\\BBS\\MAIL.LOG"},
                        {"c:\\bbs\\bull1", "C:\\bbs\\bull1"},
                        {"c:mail.log", "C:\\BBS\\mail.log"},
                        {"\\ROOT.TXT", "C:\\ROOT.TXT"},
                        {"/usr/x.txt", "C:/usr/x.txt"},
                        {"sub/x.txt", "C:\\BBS\\sub/x.txt"},
                        {"", nullptr, FailureCode::badFileNameOrNumber},
                        {"D:\\MAIL.LOG", nullptr, FailureCode::deviceUnavailable},
                        {"a:MAIL.LOG", nullptr, FailureCode::deviceUnavailable},
                    });
  // An empty current directory is the root and adds no parts.
  disk.setCurrentDirectory("");
  expectNames(disk, {{"MAIL.LOG", "C:\\MAIL.LOG"}});
  // Only a path without a leading separator asks for the current directory, so the absolute one
  // still works when there is none.
  disk.setCurrentDirectory(std::nullopt);
  expectNames(disk, {{"MAIL.LOG", nullptr, FailureCode::deviceUnavailable},
                     {"C:\\MAIL.LOG", "C:\\MAIL.LOG"}});
}

TEST(FullFileName, DotsAndParentParts) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS\\MAIL");
  expectNames(disk, {
                        {".\\X", "C:\\BBS\\MAIL\\X"},
                        {"..\\X", "C:\\BBS\\X"},
                        {"..\\..\\X", "C:\\X"},
                        {"..\\..\\..\\X", nullptr},
                        {"A\\.\\B\\..\\C", "C:\\BBS\\MAIL\\A\\C"},
                        {"\\..", nullptr},
                        {"..\\..", "C:\\"},
                        // Hidden names and dots are Linux names.
                        {".X", "C:\\BBS\\MAIL\\.X"},
                        {"...", "C:\\BBS\\MAIL\\..."},
                    });
}

// A part that names nothing stays as written, unless it cannot be a Linux
// name: a wildcard, a control byte, more than 255 bytes.
TEST(FullFileName, NewNamesStandAsWrittenButForWhatNoLinuxNameHolds) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  for (const char* refused : {"A*B", "A?B", "A\tB", "A\x1b[2JB"}) {
    SCOPED_TRACE(refused);
    EXPECT_FAILS_WITH(fullFileName(std::string("C:\\BBS\\") + refused, disk),
                      FailureCode::badFileName);
  }
  EXPECT_FAILS_WITH(fullFileName(std::string(256, 'L'), disk), FailureCode::badFileName);
  EXPECT_EQ(fullFileName(std::string(255, 'L'), disk), "C:\\BBS\\" + std::string(255, 'L'));
  expectNames(disk, {
                        {"text/weekly_bulletin.txt", "C:\\BBS\\text/weekly_bulletin.txt"},
                        {"text\\weekly_bulletin", "C:\\BBS\\text\\weekly_bulletin"},
                        {"areas-top.ans", "C:\\BBS\\areas-top.ans"},
                        {"Weekly.Bulletin.txt", "C:\\BBS\\Weekly.Bulletin.txt"},
                        {"logs/binkd-mail.log", "C:\\BBS\\logs/binkd-mail.log"},
                        {".hidden.log", "C:\\BBS\\.hidden.log"},
                        {"a+b,c;d=e[f]g|h<i>j:k\"l", "C:\\BBS\\a+b,c;d=e[f]g|h<i>j:k\"l"},
                        {"C:\\A B#$%&'\\()-@^_`{\\}~!.TXT", "C:\\A B#$%&'\\()-@^_`{\\}~!.TXT"},
                        {"C:\\\xE9T\xE9", "C:\\\xE9T\xE9"},
                    });
}

// A board moved over from DOS keeps its files: a name whose DOS form (eight
// characters, a dot and three) exists on disk resolves to that entry.
TEST(FullFileName, TheDosShapeOfANameFindsTheFileOfABoardMovedFromDos) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  disk.addFile("C:\\BBS\\BULLETIN.1", "");
  disk.addFile("C:\\BBS\\LOGFILE.TEX", "");
  disk.addFile("C:\\BBS\\LONGDIRN.AME\\X", "");
  expectNames(disk, {
                        {"BULLETIN1", "C:\\BBS\\BULLETIN.1"},
                        {"bulletin1", "C:\\BBS\\bulletin.1"},
                        {"LOGFILE.TEXT", "C:\\BBS\\LOGFILE.TEX"},
                        {"LONGDIRNAME\\X", "C:\\BBS\\LONGDIRN.AME\\X"},
                        // Neither name exists: kept as written.
                        {"BULLETIN2", "C:\\BBS\\BULLETIN2"},
                        {"ABCDEFGHIJKL", "C:\\BBS\\ABCDEFGHIJKL"},
                        {"BULLETINS.TXT", "C:\\BBS\\BULLETINS.TXT"},
                        {"OTHERDIRNAME\\X", "C:\\BBS\\OTHERDIRNAME\\X"},
                    });
  // The name as written wins over its DOS form.
  disk.addFile("C:\\BBS\\BULLETIN1", "");
  expectNames(disk, {{"BULLETIN1", "C:\\BBS\\BULLETIN1"}});
}

TEST(FullFileName, ExistingEntriesAreFoundAsTheyAre) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  disk.addFile("C:\\BBS\\Logs\\mailer_activity.log", "");
  disk.addFile("C:\\BBS\\Logs\\LOGFILE.TEXT", "");
  disk.addFile("C:\\BBS\\Logs\\a+b", "");
  disk.addFile("C:\\BBS\\.hidden\\MAIL.LOG", "");
  disk.addFile("C:\\BBS\\weekly.bulletin.txt", "");
  disk.addFile("C:\\BBS\\Bulletin1", "");
  expectNames(disk,
              {
                  {"Logs\\mailer_activity.log", "C:\\BBS\\Logs\\mailer_activity.log"},
                  {"LOGS/LOGFILE.TEXT", "C:\\BBS\\LOGS/LOGFILE.TEXT"},
                  {"logs\\logfile.text", "C:\\BBS\\logs\\logfile.text"},
                  {"Logs\\a+b", "C:\\BBS\\Logs\\a+b"},
                  {".hidden\\MAIL.LOG", "C:\\BBS\\.hidden\\MAIL.LOG"},
                  {"C:\\BBS\\.HIDDEN\\..\\weekly.bulletin.txt", "C:\\BBS\\weekly.bulletin.txt"},
                  {"bulletin1", "C:\\BBS\\bulletin1"},
                  // Parts that name nothing stay as written.
                  {"Logs\\mailer_other.log", "C:\\BBS\\Logs\\mailer_other.log"},
                  {"Logs\\mailer_activity", "C:\\BBS\\Logs\\mailer_activity"},
                  {"Logs\\LOGFILE.TEXTS", "C:\\BBS\\Logs\\LOGFILE.TEXTS"},
                  {".nothere\\MAIL.LOG", "C:\\BBS\\.nothere\\MAIL.LOG"},
              });
}

TEST(FullFileName, DeviceNames) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  disk.addFile("C:\\BBS\\con.log", "");
  expectNames(disk, {
                        {"NUL", "C:\\BBS\\NUL"},
                        {"nul.txt", "C:\\BBS\\NUL"},
                        {"C:/no/such/place/Nul.Log.Old", "C:/no/such/place/NUL"},
                        {"NUL\\X", "C:\\BBS\\NUL\\X"},
                        {"NULL", "C:\\BBS\\NULL"},
                        {"CON", nullptr, FailureCode::deviceUnavailable},
                        {"con.log", nullptr, FailureCode::deviceUnavailable},
                        {"C:\\aux", nullptr, FailureCode::deviceUnavailable},
                        {"PRN.TXT", nullptr, FailureCode::deviceUnavailable},
                        {"COM1", nullptr, FailureCode::deviceUnavailable},
                        {"com4", nullptr, FailureCode::deviceUnavailable},
                        {"LPT1", nullptr, FailureCode::deviceUnavailable},
                        {"Lpt3.prn", nullptr, FailureCode::deviceUnavailable},
                        {"COM5", "C:\\BBS\\COM5"},
                        {"LPT4", "C:\\BBS\\LPT4"},
                        {"CONFIG", "C:\\BBS\\CONFIG"},
                        {"CON\\X", "C:\\BBS\\CON\\X"},
                        // The last part once "." and ".." are resolved.
                        {"PRN\\.", nullptr, FailureCode::deviceUnavailable},
                        {"X\\..\\AUX", nullptr, FailureCode::deviceUnavailable},
                        {"NUL\\.", "C:\\BBS\\NUL"},
                    });
  EXPECT_TRUE(namesNullDevice("C:\\BBS\\NUL"));
  EXPECT_TRUE(namesNullDevice("C:/NUL"));
  EXPECT_FALSE(namesNullDevice("C:\\NUL\\X"));
  EXPECT_FALSE(namesNullDevice("C:\\BBS\\NULL"));
}

TEST(FullFileName, LengthLimit) {
  MemoryFileSystem disk;
  auto directories = [](int count) {
    std::string name = "C:";
    for (int i = 0; i < count; ++i) name += "\\ABCDEFGH";
    return name;
  };
  EXPECT_EQ(fullFileName(directories(454) + "\\ABCDEF", disk).size(), 4095U);
  EXPECT_FAILS_WITH(fullFileName(directories(454) + "\\ABCDEFG", disk), FailureCode::badFileName);
  // An existing long name is used unshaped and counts at its full length.
  const std::string existing = directories(400) + "\\" + std::string(488, 'F') + ".TXT";
  disk.addFile(existing, "");
  EXPECT_EQ(fullFileName(existing, disk), existing);
  // The current directory counts towards the limit.
  disk.setCurrentDirectory(std::string(4086, 'D'));
  EXPECT_EQ(fullFileName("ABCDE", disk).size(), 4095U);
  EXPECT_FAILS_WITH(fullFileName("ABCDEF", disk), FailureCode::badFileName);
}

TEST(FullFileName, ComparedInUpperCase) {
  EXPECT_EQ(comparableName("C:\\bbs\\Mail.Log"), "C:\\BBS\\MAIL.LOG");
  // The byte above 127 comes back unchanged.
  EXPECT_EQ(comparableName("C:\\\xE9"), "C:\\\xE9");
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// The lookup every file system and the choice of log copies share: the
// order entries come in (a directory listing promises none) never matters.
TEST(EntryLookup, ExactSpellingElseFirstMatchInByteOrder) {
  struct LookupCase {
    const char* part;
    std::vector<std::string> entries;
    std::optional<std::string> found;
  };
  const LookupCase cases[] = {
      {"Log.txt", {"LOG.TXT", "log.txt", "Log.txt"}, "Log.txt"},
      {"Log.txt", {"log.txt", "LOG.TXT"}, "LOG.TXT"},
      {"Log.txt", {"LOG.TXT", "log.txt"}, "LOG.TXT"},
      {"log.txt", {"Log.txt", "log.txt", "LOG.TXT"}, "log.txt"},
      {"log.txt", {"logs.txt", "log.tx", "other"}, std::nullopt},
      {"log.txt", {}, std::nullopt},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(entryNamed(c.part, c.entries), c.found);
  }
}

}  // namespace
}  // namespace quorvex
