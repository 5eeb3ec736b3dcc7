// Full file names: drive, current directory, the rules for parts and the
// shaping to eight and three characters.
#include "disk/full_file_name.hpp"

#include <gtest/gtest.h>

#include "testing/failure_assertions.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

struct NameCase {
  const char* path;
  const char* fullName;  // nullptr when the path fails
  FailureCode failure = FailureCode::badFileName;
};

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
  disk.setCurrentDirectory("");
  expectNames(disk, {{"MAIL.LOG", "C:\\MAIL.LOG"}});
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
                        {".X", nullptr},
                        {"...", nullptr},
                    });
}

TEST(FullFileName, PartRules) {
  MemoryFileSystem disk;
  const std::string forbidden = "\"+,:;<=>[]|*?";
  for (char c : forbidden) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_FAILS_WITH(fullFileName(std::string("C:\\A") + c + "B", disk), FailureCode::badFileName);
  }
  EXPECT_FAILS_WITH(fullFileName("C:\\A\tB", disk), FailureCode::badFileName);
  expectNames(disk, {
                        {"C:\\A.B.C", nullptr},
                        {"C:\\A B#$%&'\\()-@^_`{\\}~!.TXT", "C:\\A B#$%&'\\()-@^_`{\\}~!.TXT"},
                        {"C:\\\xE9T\xE9", "C:\\\xE9T\xE9"},
                    });
}

TEST(FullFileName, ShapingToEightAndThree) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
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

TEST(FullFileName, LengthLimit) {
  MemoryFileSystem disk;
  std::string directories = "C:";
  for (int i = 0; i < 12; ++i) directories += "\\ABCDEFGH";  // 110 characters
  EXPECT_EQ(fullFileName(directories + "\\ABCDEFGH.TXT\\ABCDE", disk).size(), 129U);
  EXPECT_FAILS_WITH(fullFileName(directories + "\\ABCDEFGH.TXT\\ABCDEF", disk),
                    FailureCode::badFileName);
  // The limit holds for the shaped name, not the written one.
  EXPECT_EQ(fullFileName(directories + "\\ABCDEFGH.TEXT\\ABCDE", disk).size(), 129U);
  // The current directory counts towards the limit.
  disk.setCurrentDirectory(std::string(120, 'D'));
  EXPECT_EQ(fullFileName("ABCDE", disk).size(), 129U);
  EXPECT_FAILS_WITH(fullFileName("ABCDEF", disk), FailureCode::badFileName);
}

TEST(FullFileName, ComparedInUpperCase) {
  EXPECT_EQ(comparableName("C:\\bbs\\Mail.Log"), "C:\\BBS\\MAIL.LOG");
  EXPECT_EQ(comparableName("C:\\\xE9"), "C:\\\xE9");
}

}  // namespace
}  // namespace quorvex
