// Full file names: drive, current directory, existing entries found as they
// are, the rules for parts and the shaping to eight and three characters,
// device names and the length limit.
#include "disk/full_file_name.hpp"

#include <gtest/gtest.h>

#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Checks fullFileName mostly through tables of written paths, each with its expected full name or
// failure. Every test builds its own MemoryFileSystem and sets the current directory and the
// entries first, because the result depends on both: relative paths start from that directory, and
// a part that breaks the rules or would be shortened is kept when it names an entry. expectNames
// runs a table against one disk, so its cases share that state. Single checks cover the length
// limit, forbidden characters, namesNullDevice and comparableName.
struct NameCase {
  const char* path;
  const char* fullName;  // nullptr when the path fails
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
  // Each ".." removes one part and fails when none is left: from BBS\MAIL two succeed and a third
  // does not. Removing exactly all of them gives the root with its backslash. "..." is no parent
  // part; it breaks the rule against a leading dot.
  expectNames(disk, {
                        {".\\X", "C:\\BBS\\MAIL\\X"},
                        {"..\\X", "C:\\BBS\\X"},
                        {"..\\..\\X", "C:\\X"},
                        {"..\\..\\..\\X", nullptr},
                        {"A\\.\\B\\..\\C", "C:\\BBS\\MAIL\\A\\C"},
                        {"\\..", nullptr},
                        {"..\\..", "C:\\"},
                        {".X", nullptr},
                        {"...", nullptr},
                    });
}

TEST(FullFileName, PartRules) {
  MemoryFileSystem disk;
  // The colon is in the list because it is accepted only as the second character of the whole
  // path, after the drive letter.
  const std::string forbidden = "\"+,:;<=>[]|*?";
  for (char c : forbidden) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_FAILS_WITH(fullFileName(std::string("C:\\A") + c + "B", disk), FailureCode::badFileName);
  }
  // A tab stands for the control characters, which are refused below code 32.
  EXPECT_FAILS_WITH(fullFileName("C:\\A\tB", disk), FailureCode::badFileName);
  // The backslashes inside the long case split it into parts of at most eight characters before a
  // dot, so nothing is reshaped. Bytes above 127 are allowed.
  expectNames(disk, {
                        {"C:\\A.B.C", nullptr},
                        {"C:\\A B#$%&'\\()-@^_`{\\}~!.TXT", "C:\\A B#$%&'\\()-@^_`{\\}~!.TXT"},
                        {"C:\\\xE9T\xE9", "C:\\\xE9T\xE9"},
                    });
}

TEST(FullFileName, ShapingToEightAndThree) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  // A ninth character gets a dot before it, and the extension is then cut to three: ABCDEFGHIJKL
  // becomes ABCDEFGH.IJKL and then ABCDEFGH.IJK. BULLETINS.TXT fails because the inserted dot
  // would be its second. Directory parts are shaped in the same way.
  expectNames(disk, {
                        {"BULLETIN1", "C:\\BBS\\BULLETIN.1"},
                        {"bulletin1", "C:\\BBS\\bulletin.1"},
                        {"ABCDEFGHIJKL", "C:\\BBS\\ABCDEFGH.IJK"},
                        {"LOGFILE.TEXT", "C:\\BBS\\LOGFILE.TEX"},
                        {"BULLETIN.TXT", "C:\\BBS\\BULLETIN.TXT"},
                        {"ABCDEFGH", "C:\\BBS\\ABCDEFGH"},
                        {"C:\\BBS\\BULLETINS.TXT", nullptr},
                        {"LONGDIRNAME\\X", "C:\\BBS\\LONGDIRN.AME\\X"},
                    });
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
  // The lookup ignores case, but the result keeps the spelling of the path, so "bulletin1" does
  // not turn into "Bulletin1". It uses the whole path up to that part, which is why the same file
  // name under Elsewhere is refused.
  expectNames(disk,
              {
                  {"Logs\\mailer_activity.log", "C:\\BBS\\Logs\\mailer_activity.log"},
                  {"LOGS/LOGFILE.TEXT", "C:\\BBS\\LOGS/LOGFILE.TEXT"},
                  {"logs\\logfile.text", "C:\\BBS\\logs\\logfile.text"},
                  {"Logs\\a+b", "C:\\BBS\\Logs\\a+b"},
                  {".hidden\\MAIL.LOG", "C:\\BBS\\.hidden\\MAIL.LOG"},
                  {"C:\\BBS\\.HIDDEN\\..\\weekly.bulletin.txt", "C:\\BBS\\weekly.bulletin.txt"},
                  {"bulletin1", "C:\\BBS\\bulletin1"},
                  // Parts that name nothing are held to the rules.
                  {"Logs\\mailer_other.log", nullptr},
                  {"Logs\\mailer_activity", "C:\\BBS\\Logs\\mailer_a.cti"},
                  {"Logs\\LOGFILE.TEXTS", "C:\\BBS\\Logs\\LOGFILE.TEX"},
                  {"Logs\\a+c", nullptr},
                  {".nothere\\MAIL.LOG", nullptr},
                  {"Elsewhere\\mailer_activity.log", nullptr},
                  {"bulletin2", "C:\\BBS\\bulletin.2"},
              });
}

TEST(FullFileName, DeviceNames) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  // An existing entry does not help: the last part is tested for a device before it is looked up.
  disk.addFile("C:\\BBS\\con.log", "");
  // The name before the first dot decides, and only in the last part. Nul.Log.Old therefore
  // becomes NUL despite its two dots, while CON\X is an ordinary path.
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
                    });
  // Just the text after the last separator of either kind counts.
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
  // The directories take 2 + 454 * 9 = 4088 characters and the last part adds 7, which reaches the
  // limit of 4095 exactly. One more letter fails.
  EXPECT_EQ(fullFileName(directories(454) + "\\ABCDEF", disk).size(), 4095U);
  EXPECT_FAILS_WITH(fullFileName(directories(454) + "\\ABCDEFG", disk), FailureCode::badFileName);
  // The limit holds for the shaped name, not the written one.
  EXPECT_EQ(fullFileName(directories(453) + "\\ABCDEFGH.TEXT\\AB", disk).size(), 4095U);
  // An existing long name counts as it is.
  const std::string existing = directories(400) + "\\" + std::string(488, 'F') + ".TXT";
  // 3602 characters of directories, a separator and a name of 492 make 4095. The long name escapes
  // shaping only because the entry exists.
  disk.addFile(existing, "");
  EXPECT_EQ(fullFileName(existing, disk), existing);
  // The current directory counts towards the limit.
  disk.setCurrentDirectory(std::string(4086, 'D'));
  // The drive, two separators, 4086 characters of directory and 5 of name make 4095. The directory
  // is not shaped, however long it is.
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
