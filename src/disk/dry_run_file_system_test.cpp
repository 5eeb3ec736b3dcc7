// The dry run's file system over the in-memory disk: the disk below is
// read and never changed, whatever the line files do on top, and what was
// written can be retrieved afterwards and read again while the run continues.
#include "disk/dry_run_file_system.hpp"

#include <gtest/gtest.h>

#include "disk/line_files.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/line_reading.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

class DryRun : public ::testing::Test {
 protected:
  DryRun() {
    disk.setCurrentDirectory("BBS");
    disk.addFile("C:\\BBS\\MAIL.LOG", "log line\r\n");
    disk.addFile("C:\\BBS\\BULLETIN.TXT", "old bulletin\r\n");
    disk.addDirectory("C:\\BBS\\TEXT");
  }

  void writeLines(const std::string& path, std::initializer_list<std::string_view> lines) {
    const int fileNumber = files.freeFileNumber();
    files.openLineFile(path, fileNumber, FileMode::output);
    for (std::string_view line : lines) files.writeLine(fileNumber, line);
    files.closeFile(fileNumber);
  }

  // Every entry of the disk below with its bytes, to show that none changed.
  std::vector<std::string> diskBelow() const {
    std::vector<std::string> seen;
    for (const std::string directory : {"C:\\BBS", "C:\\BBS\\TEXT"}) {
      for (const std::string& name : disk.entryNames(directory)) {
        const std::string fullName = directory + "\\" + name;
        seen.push_back(fullName + "=" + disk.fileContents(fullName));
      }
    }
    return seen;
  }

  MemoryFileSystem disk;
  DryRunFileSystem dry{disk};
  FileTable files{dry};
};

TEST_F(DryRun, OutputsStayInMemoryAndTheDiskBelowIsLeftAsItWas) {
  const std::vector<std::string> before = diskBelow();
  writeLines("MAIL.LOG", {"not the log"});  // an existing file
  writeLines("text/weekly.txt", {"new", "file"});
  EXPECT_EQ(diskBelow(), before);
  EXPECT_EQ(disk.openHandleCount(), 0U);

  EXPECT_EQ(dry.committedOutput("C:\\BBS\\MAIL.LOG"), "not the log\r\n");
  EXPECT_EQ(dry.committedOutput("C:\\BBS\\TEXT\\WEEKLY.TXT"), "new\r\nfile\r\n");
  EXPECT_EQ(dry.committedOutput("C:\\BBS\\BULLETIN.TXT"), std::nullopt);  // never written
}

TEST_F(DryRun, InputsAreReadFromTheDiskUntilTheRunHasMadeThatFile) {
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "log line");
  files.closeFile(1);

  // What the run created replaces the file from then on, as on the disk.
  writeLines("mail.log", {"made by the run"});
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "made by the run");
  files.closeFile(1);

  // A missing configuration is created empty, in memory only.
  EXPECT_TRUE(files.openInputCreating("QUORVEX.CFG", 1));
  EXPECT_TRUE(files.atEnd(1));
  files.closeFile(1);
  EXPECT_TRUE(dry.hasEntry("C:\\BBS\\QUORVEX.CFG"));
  EXPECT_FALSE(disk.hasFile("C:\\BBS\\QUORVEX.CFG"));
  EXPECT_FALSE(files.openInputCreating("QUORVEX.CFG", 1));
  files.closeFile(1);
}

TEST_F(DryRun, TheFirstOutputOfANameIsKeptAndTheLastOneIsRead) {
  // Both bulletins may name the same file; the plain one can still be found.
  writeLines("BULL.TXT", {"plain"});
  writeLines("bull.txt", {"ansi"});
  EXPECT_EQ(dry.committedOutput("c:/bbs/Bull.Txt"), "plain\r\n");
  files.openLineFile("BULL.TXT", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "ansi");
  files.closeFile(1);
}

TEST_F(DryRun, AnOutputThatFailsIsDroppedAndAMissingDirectoryFailsAsOnTheDisk) {
  files.openLineFile("HALF.TXT", 1, FileMode::output);
  files.writeLine(1, "half");
  files.closeAllAfterFailure();
  EXPECT_EQ(dry.committedOutput("C:\\BBS\\HALF.TXT"), std::nullopt);
  EXPECT_FALSE(dry.hasEntry("C:\\BBS\\HALF.TXT"));

  EXPECT_FAILS_WITH(files.openLineFile("NODIR\\OUT.TXT", 1, FileMode::output),
                    FailureCode::pathNotFound);
  EXPECT_FAILS_WITH(files.openInputCreating("NODIR\\QUORVEX.CFG", 1), FailureCode::pathNotFound);
}

TEST_F(DryRun, TheNullDeviceKeepsWhatWasWrittenForTheEndButNoEntry) {
  writeLines("NUL", {"thrown away"});
  EXPECT_EQ(dry.committedOutput("C:\\BBS\\NUL"), "thrown away\r\n");
  files.openLineFile("NUL", 1, FileMode::input);
  EXPECT_TRUE(files.atEnd(1));
  files.closeFile(1);
}

TEST_F(DryRun, AFileOfTheDiskBelowIsNeverWrittenThroughIt) {
  const DiskResult<DiskHandle> opened = dry.openExisting("C:\\BBS\\MAIL.LOG", DiskAccess::write);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(dry.write(opened.value, "x", 1).error, DiskError::writeProtected);
  EXPECT_EQ(dry.truncate(opened.value, 0), DiskError::writeProtected);
  EXPECT_TRUE(dry.close(opened.value).ok());
  EXPECT_EQ(disk.fileContents("C:\\BBS\\MAIL.LOG"), "log line\r\n");
  EXPECT_EQ(disk.openHandleCount(), 0U);
}

}  // namespace
}  // namespace quorvex
