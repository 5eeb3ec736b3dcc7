// The line files on the Linux disk, faults provoked for real: missing files
// and directories, a directory in place of a file, read-only files (also for
// the superuser), a lock held by another process, full disks and the limits
// on file size and open files (those in a forked child).
#include "host/host_file_system.hpp"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "disk/full_file_name.hpp"
#include "disk/line_files.hpp"
#include "testing/failure_assertions.hpp"
#include "testing/line_reading.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

// The failure number of the failure a call raises, 0 when it raises none,
// so that a forked child can return it as its exit status.
int failureNumberOf(const std::function<void()>& call) {
  const std::optional<FailureCode> code = testing::failureCodeOf(call);
  return code ? failureNumber(*code) : 0;
}

// Runs a call in a forked child (for limits that must not touch the test
// process) and gives its result, which must lie in 0 to 255.
int inChild(const std::function<int()>& call) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(call());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/qxXXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(directory_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(".")) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  HostFileSystem disk;
  FileTable files{disk};

 private:
  fs::path directory_;
  fs::path previous_;
};

TEST_F(HostFiles, CurrentDirectoryIsTheWorkingDirectory) {
  std::string expected = fs::current_path().string().substr(1);
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(disk.currentDirectory(), expected);
}

TEST_F(HostFiles, WritesAndReadsLines) {
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  for (int i = 0; i < 300; ++i) files.writeLine(1, "line " + std::to_string(i));
  files.closeFile(1);
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(contents("OUT.TXT"), expected);

  files.openLineFile("OUT.TXT", 1, FileMode::input);
  int count = 0;
  while (!files.atEnd(1)) EXPECT_EQ(testing::nextLine(files, 1), "line " + std::to_string(count++));
  files.closeFile(1);
  EXPECT_EQ(count, 300);

  put("MIXED.LOG", std::string("A\rB\nC\r\n\0D\r\n\x1A"
                               "E\r\n",
                               14));
  files.openLineFile("mixed.log", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "A");
  EXPECT_EQ(testing::nextLine(files, 1), "B");
  EXPECT_EQ(testing::nextLine(files, 1), "C");
  EXPECT_EQ(testing::nextLine(files, 1), "D");
  EXPECT_TRUE(files.atEnd(1));
  files.closeFile(1);
}

// An input is read ahead in blocks (on a thread of its own where the
// process may use two processors): the views give the file's bytes in
// order across the blocks, from where a seek puts them, to the end.
TEST_F(HostFiles, ViewsOfAnInputGiveItsBytesAcrossBlocksAndSeeks) {
  std::string file(2 * HostFileSystem::readAheadSize + 12345, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 251);
  put("BIG.LOG", file);
  for (bool readerThreads : {true, false}) {
    HostFileSystem host(true, readerThreads);
    const DiskResult<DiskHandle> opened =
        host.openExisting(fullFileName("BIG.LOG", host), DiskAccess::read);
    ASSERT_TRUE(opened.ok());
    const auto readFrom = [&](std::size_t from, std::size_t piece) {
      std::string read;
      for (;;) {
        const DiskResult<std::string_view> view = host.readView(opened.value, piece);
        EXPECT_TRUE(view.ok());
        if (!view.ok() || view.value.empty()) break;
        read += view.value;
      }
      EXPECT_EQ(read.size(), file.size() - from) << readerThreads;
      EXPECT_TRUE(read == std::string_view(file).substr(from)) << readerThreads;
    };
    readFrom(0, 65536);
    for (std::size_t to : {std::size_t{7}, HostFileSystem::readAheadSize + 1, std::size_t{0}}) {
      ASSERT_TRUE(host.seek(opened.value, static_cast<std::int64_t>(to)).ok());
      readFrom(to, 100000);
    }
    EXPECT_TRUE(host.close(opened.value).ok());
  }
}

TEST_F(HostFiles, AnOutputIsCutOnlyAtItsFirstWriteOut) {
  put("OLD.TXT", std::string(5000, 'o'));
  files.openLineFile("OLD.TXT", 1, FileMode::output);
  files.writeLine(1, "x");
  EXPECT_EQ(contents("OLD.TXT").size(), 5000U) << "cut before the first write-out";
  files.closeFile(1);
  EXPECT_EQ(contents("OLD.TXT"), "x\r\n");
}

TEST_F(HostFiles, PartsAreFoundWhateverTheirCase) {
  fs::create_directory("Sub");
  put("Sub/Mail.Log", "found\r\n");
  files.openLineFile("SUB\\MAIL.LOG", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "found");
  files.closeFile(1);

  // The exact spelling wins, else the first match in byte order.
  put("NOTES.TXT", "upper\r\n");
  put("notes.txt", "lower\r\n");
  put("Notes.txt", "mixed\r\n");
  for (auto [path, line] : {std::pair{"notes.txt", "lower"}, std::pair{"Notes.txt", "mixed"},
                            std::pair{"nOTES.TXT", "upper"}}) {
    files.openLineFile(path, 1, FileMode::input);
    EXPECT_EQ(testing::nextLine(files, 1), line) << path;
    files.closeFile(1);
  }

  // A new file takes the written spelling; an existing one is written under
  // its own.
  files.openLineFile("bulletin1", 1, FileMode::output);
  files.closeFile(1);
  files.openLineFile("sub\\mail.log", 1, FileMode::output);
  files.writeLine(1, "rewritten");
  files.closeFile(1);
  EXPECT_EQ(names(),
            (std::vector<std::string>{"NOTES.TXT", "Notes.txt", "Sub", "bulletin1", "notes.txt"}));
  EXPECT_EQ(contents("Sub/Mail.Log"), "rewritten\r\n");
}

TEST_F(HostFiles, LinuxNamesThatAreThereAreUsedAsTheyAre) {
  fs::create_directories("Logs/.hidden");
  put("Logs/mailer_activity.log", "long\r\n");
  put("Logs/LOGFILE.TEXT", "text\r\n");
  put("Logs/.hidden/a.b.c.log", "dots\r\n");
  for (auto [path, line] :
       {std::pair{"Logs\\mailer_activity.log", "long"}, std::pair{"logs/logfile.text", "text"},
        std::pair{"LOGS\\.HIDDEN\\A.B.C.LOG", "dots"}}) {
    files.openLineFile(path, 1, FileMode::input);
    EXPECT_EQ(testing::nextLine(files, 1), line) << path;
    files.closeFile(1);
  }
  // Written under its own name; a new name as written.
  files.openLineFile("logs\\MAILER_ACTIVITY.LOG", 1, FileMode::output);
  files.writeLine(1, "rewritten");
  files.closeFile(1);
  EXPECT_EQ(contents("Logs/mailer_activity.log"), "rewritten\r\n");
  for (const char* made : {"Logs\\mailer_summary", "Logs\\mailer_summary.log", "Logs\\.new"}) {
    files.openLineFile(made, 1, FileMode::output);
    files.closeFile(1);
  }
  std::vector<std::string> logs;
  for (const auto& entry : fs::directory_iterator("Logs")) {
    logs.push_back(entry.path().filename().string());
  }
  std::sort(logs.begin(), logs.end());
  EXPECT_EQ(logs,
            (std::vector<std::string>{".hidden", ".new", "LOGFILE.TEXT", "mailer_activity.log",
                                      "mailer_summary", "mailer_summary.log"}));
}

TEST_F(HostFiles, DosDeviceNames) {
  fs::create_directory("Sub");
  for (const char* path : {"NUL", "nul.txt", "Sub\\Nul.Bulletin.Ans", "C:\\no\\such\\NUL"}) {
    SCOPED_TRACE(path);
    files.openLineFile(path, 1, FileMode::output);
    files.writeLine(1, std::string(2000, 'n'));
    files.closeFile(1);
    files.openLineFile(path, 1, FileMode::input);
    EXPECT_TRUE(files.atEnd(1));
    files.closeFile(1);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"Sub"});
  EXPECT_TRUE(fs::is_empty("Sub"));
  for (const char* path : {"CON", "LPT1", "aux.log", "Sub\\com2.txt", "PRN"}) {
    SCOPED_TRACE(path);
    EXPECT_FAILS_WITH(files.openLineFile(path, 1, FileMode::output),
                      FailureCode::deviceUnavailable);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"Sub"});
}

TEST_F(HostFiles, AbsoluteNamesFromTheRoot) {
  const std::string here = fs::current_path().string();
  put("ABS.TXT", "abs\r\n");
  files.openLineFile("C:" + here + "/abs.txt", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "abs");
  files.closeFile(1);
  EXPECT_FAILS_WITH(files.openLineFile("D:\\ABS.TXT", 1, FileMode::input),
                    FailureCode::deviceUnavailable);
}

struct stat statusOf(const char* name, bool followLinks = true) {
  struct stat status {};
  if ((followLinks ? ::stat(name, &status) : ::lstat(name, &status)) != 0) status.st_ino = 0;
  return status;
}

// The failure of opening a path in a mode and closing it again; 0 for none.
int openingFailure(FileTable& files, const std::string& path, FileMode mode) {
  return failureNumberOf([&] {
    files.openLineFile(path, 1, mode);
    files.closeFile(1);
  });
}

constexpr int noFailure = 0;
const int fileNotFound = failureNumber(FailureCode::fileNotFound);
const int pathNotFound = failureNumber(FailureCode::pathNotFound);
const int accessError = failureNumber(FailureCode::pathFileAccessError);
const int permissionDenied = failureNumber(FailureCode::permissionDenied);
const int tooManyFiles = failureNumber(FailureCode::tooManyFiles);
const int diskFull = failureNumber(FailureCode::diskFull);
const int deviceUnavailable = failureNumber(FailureCode::deviceUnavailable);

TEST_F(HostFiles, MissingFilesAndDirectories) {
  put("PLAIN", "");
  fs::create_directory("DIR");
  struct Case {
    const char* path;
    int input, output;
  };
  const Case cases[] = {
      {"MISSING", fileNotFound, noFailure},     {"NODIR\\X", pathNotFound, pathNotFound},
      {"PLAIN\\X", pathNotFound, pathNotFound}, {"DIR", accessError, accessError},
      {"DIR\\", accessError, accessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(openingFailure(files, c.path, FileMode::input), c.input);
    EXPECT_EQ(openingFailure(files, c.path, FileMode::output), c.output);
    fs::remove("MISSING");
  }
  EXPECT_TRUE(fs::is_directory("DIR"));
}

TEST_F(HostFiles, FailuresNameTheFileAndTheHostReason) {
  put("PLAIN", "");
  put("RO.TXT", "");
  ::chmod("RO.TXT", 0444);
  fs::create_directory("Dir");
  const std::string here = fs::current_path().string();
  struct Case {
    const char* path;
    FileMode mode;
    int configLine;
    std::string hostPath;  // the spelling found on disk
    int hostError;
  };
  const Case cases[] = {
      {"missing.log", FileMode::input, 6, here + "/missing.log", ENOENT},
      {"nodir\\x", FileMode::output, 7, here + "/nodir/x", ENOENT},
      {"plain\\x", FileMode::input, 0, here + "/PLAIN/x", ENOTDIR},
      {"DIR", FileMode::input, 6, here + "/Dir", EISDIR},
      {"ro.txt", FileMode::output, 8, here + "/RO.TXT", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<RunFailure> failure = testing::failureRaisedBy([&] {
      files.openLineFile({c.path, c.configLine}, files.freeFileNumber(), c.mode);
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->subject().pathAsWritten, c.path);
    EXPECT_EQ(failure->subject().configLine, c.configLine);
    EXPECT_EQ(failure->subject().hostPath, c.hostPath);
    EXPECT_EQ(failure->subject().hostError, c.hostError);
  }
}

TEST_F(HostFiles, ReadOnlyFilesEvenForTheSuperuser) {
  put("RO.TXT", "old\r\n");
  ::chmod("RO.TXT", 0444);
  EXPECT_EQ(openingFailure(files, "RO.TXT", FileMode::input), noFailure);
  EXPECT_EQ(openingFailure(files, "RO.TXT", FileMode::output), accessError);
  EXPECT_EQ(contents("RO.TXT"), "old\r\n");
  // One write bit for anybody is enough for the superuser (and for that user).
  ::chmod("RO.TXT", 0404 | (::geteuid() == 0 ? 0002 : 0200));
  EXPECT_EQ(openingFailure(files, "RO.TXT", FileMode::output), noFailure);
  EXPECT_EQ(contents("RO.TXT"), "");
}

// Another process's lock stops the files written in place (one with a
// second name); a replaced file is a new file and takes no lock.
TEST_F(HostFiles, LockHeldByAnotherProcess) {
  put("HELD.TXT", "held\r\n");
  put("LINKED.TXT", "linked\r\n");
  fs::create_hard_link("LINKED.TXT", "LINKED.TWO");
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(release[1]);  // so that the holder also ends when the test process dies
    char signal = 'y';
    for (const char* name : {"HELD.TXT", "LINKED.TXT"}) {
      if (::flock(::open(name, O_RDWR), LOCK_EX | LOCK_NB) != 0) signal = 'n';
    }
    (void)!::write(ready[1], &signal, 1);
    (void)!::read(release[0], &signal, 1);
    ::_exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_EQ(openingFailure(files, "LINKED.TXT", FileMode::output), permissionDenied);
  EXPECT_EQ(contents("HELD.TXT"), "held\r\n");
  EXPECT_EQ(contents("LINKED.TWO"), "linked\r\n");
  files.openLineFile("LINKED.TXT", 1, FileMode::input);  // readers take no lock
  EXPECT_EQ(testing::nextLine(files, 1), "linked");
  files.closeFile(1);
  EXPECT_EQ(openingFailure(files, "HELD.TXT", FileMode::output), noFailure);
  EXPECT_EQ(contents("HELD.TXT"), "");
  (void)!::write(release[1], "x", 1);
  ::waitpid(holder, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  EXPECT_EQ(openingFailure(files, "LINKED.TXT", FileMode::output), noFailure);

  // Our own writer's lock keeps the other name of a file out.
  files.openLineFile("LINKED.TXT", 1, FileMode::output);
  EXPECT_FAILS_WITH(files.openLineFile("LINKED.TWO", 2, FileMode::output),
                    FailureCode::permissionDenied);
  files.closeFile(1);
}

TEST_F(HostFiles, Devices) {
  // A device is not truncated: writing to /dev/null is not a failure.
  files.openLineFile("C:\\dev\\null", 1, FileMode::output);
  files.writeLine(1, std::string(2000, 'n'));
  files.closeFile(1);

  // /dev/full: the first write-out meets a full disk.
  files.openLineFile("C:\\dev\\full", 1, FileMode::output);
  files.writeLine(1, std::string(400, 'f'));
  EXPECT_FAILS_WITH(files.writeLine(1, std::string(400, 'f')), FailureCode::diskFull);
  EXPECT_EQ(files.freeFileNumber(), 1) << "given up";
  files.openLineFile("C:\\dev\\full", 1, FileMode::output);
  files.writeLine(1, "short");
  EXPECT_FAILS_WITH(files.closeFile(1), FailureCode::diskFull);
  EXPECT_EQ(files.freeFileNumber(), 1);
}

// An input is a file: a device other than the null device, a FIFO or a
// socket fails at once ("Device unavailable") instead of being read for
// ever (/dev/zero) or waiting for a writer.
TEST_F(HostFiles, InputsThatAreNoFilesAreUnavailable) {
  ASSERT_EQ(::mkfifo("FIFO", 0644), 0);
  fs::create_symlink("/dev/zero", "ZERO.LOG");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "SOCKET");
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* path;
    int failure;
  };
  for (const Case c :
       {Case{"ZERO.LOG", deviceUnavailable}, Case{"C:\\dev\\zero", deviceUnavailable},
        Case{"FIFO", deviceUnavailable}, Case{"SOCKET", deviceUnavailable},
        Case{"C:\\dev\\null", noFailure}, Case{"NUL", noFailure}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(openingFailure(files, c.path, FileMode::input), c.failure);
    EXPECT_EQ(files.freeFileNumber(), 1);
  }
  ::close(listener);
}

// The limit stops a file at 1000 bytes: the first write-out of 512 fits, the
// second only in part. A replacement is dropped, the old file (or none)
// stays; a file written in place keeps what fitted.
TEST_F(HostFiles, FileSizeLimitIsAFullDisk) {
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    expected += std::string(18, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  struct Case {
    const char* name{};
    std::optional<std::string> before;
    bool secondName{};
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, std::nullopt},
      {"replaced", "old\r\n", false, "old\r\n"},
      {"with a second name", "old\r\n", true, expected.substr(0, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) put("LIMITED.TXT", *c.before);
    if (c.secondName) fs::create_hard_link("LIMITED.TXT", "SECOND.TXT");
    const int result = inChild([] {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{1000, 1000};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 200;
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      childFiles.openLineFile("LIMITED.TXT", 1, FileMode::output);
      return failureNumberOf([&] {
        for (int i = 0; i < 100; ++i) {
          childFiles.writeLine(1, std::string(18, static_cast<char>('a' + i % 26)));
        }
        childFiles.closeFile(1);
      });
    });
    EXPECT_EQ(result, diskFull);
    EXPECT_EQ(fs::exists("LIMITED.TXT") ? std::optional(contents("LIMITED.TXT")) : std::nullopt,
              c.after);
    EXPECT_EQ(names().size(), (c.before ? 1U : 0U) + (c.secondName ? 1U : 0U)) << "nothing else";
    fs::remove("LIMITED.TXT");
    fs::remove("SECOND.TXT");
  }
}

TEST_F(HostFiles, TooManyOpenFiles) {
  put("EXISTS.TXT", "x\r\n");
  struct Case {
    const char* path;
    FileMode mode;
    int failure;
  };
  // Whatever the mode: the path cannot even be looked up.
  const Case cases[] = {
      {"EXISTS.TXT", FileMode::input, tooManyFiles},
      {"EXISTS.TXT", FileMode::output, tooManyFiles},
      {"NEW.TXT", FileMode::output, tooManyFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(static_cast<int>(c.mode)));
    const int result = inChild([&] {
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      // The same opening once while descriptors are left, and one failure:
      // the sanitizers need a descriptor to check a call or a type they
      // have not seen yet.
      const std::string warm = std::string(c.path) == "NEW.TXT"
                                   ? "WARM" + std::to_string(&c - cases) + ".TXT"
                                   : std::string("WARM.TXT");
      if (openingFailure(childFiles, warm, c.mode == FileMode::input ? FileMode::output : c.mode) !=
              0 ||
          openingFailure(childFiles, "MISSING.TXT", FileMode::input) != fileNotFound) {
        return 201;
      }
      // Every descriptor below the limit in use.
      rlimit limit{32, 32};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 200;
      const int spare = ::open("/dev/null", O_RDONLY);
      int last = spare;
      while (spare >= 0) {
        const int copy = ::dup(spare);
        if (copy < 0) break;
        last = copy;
      }
      const int failure = openingFailure(childFiles, c.path, c.mode);
      // Descriptors back before anything else runs in the child.
      for (int fd = spare; spare >= 0 && fd <= last; ++fd) ::close(fd);
      return failure;
    });
    EXPECT_EQ(result, c.failure);
  }
  EXPECT_FALSE(fs::exists("NEW.TXT"));
}

// With only so many descriptors left, an output over a file is replaced
// whole (a new file) or refused with "Too many files" with the old file
// kept byte for byte; never written in place, which cuts it first.
TEST_F(HostFiles, OutOfHandlesAnOutputIsReplacedOrRefusedWithTheOldFileKept) {
  put("BULL.TXT", "old\r\n");
  std::set<int> outcomes;
  for (int free = 0; free <= 6; ++free) {
    SCOPED_TRACE(std::to_string(free) + " descriptors free");
    const ino_t before = statusOf("BULL.TXT").st_ino;
    const int result = inChild([free] {
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      // Each kind of call once while descriptors are left (see TooManyOpenFiles).
      if (openingFailure(childFiles, "WARM.TXT", FileMode::output) != 0 ||
          openingFailure(childFiles, "MISSING.TXT", FileMode::input) != fileNotFound) {
        return 201;
      }
      rlimit limit{32, 32};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 200;
      std::vector<int> held;
      for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
      for (int i = 0; i < free && !held.empty(); ++i) {
        ::close(held.back());
        held.pop_back();
      }
      const int failure = failureNumberOf([&] {
        childFiles.openLineFile("BULL.TXT", 1, FileMode::output);
        childFiles.writeLine(1, "new");
        childFiles.closeFile(1);
      });
      for (const int fd : held) ::close(fd);
      return failure;
    });
    outcomes.insert(result);
    if (result == noFailure) {
      EXPECT_EQ(contents("BULL.TXT"), "new\r\n");
      EXPECT_NE(statusOf("BULL.TXT").st_ino, before) << "written in place";
      put("BULL.TXT", "old\r\n");
    } else {
      EXPECT_EQ(result, tooManyFiles);
      EXPECT_EQ(contents("BULL.TXT"), "old\r\n");
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"BULL.TXT", "WARM.TXT"}));
  }
  EXPECT_TRUE(outcomes.contains(tooManyFiles) && outcomes.contains(noFailure));
}

// Runs a call in a forked child that has a small tmpfs of its own mounted
// on the directory SMALL (the mount ends with the child). Returns 250 when
// the system does not allow the mount.
constexpr int mountRefused = 250;
int withSmallFileSystem(const char* options, const std::function<int()>& call) {
  fs::create_directory("SMALL");
  return inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return mountRefused;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return mountRefused;
    if (::mount("tmpfs", "SMALL", "tmpfs", 0, options) != 0) return mountRefused;
    return call();
  });
}

TEST_F(HostFiles, ReadOnlyFileSystemIsAWriteProtectedDisk) {
  for (FileMode mode : {FileMode::output}) {
    for (const char* path : {"SMALL\\OLD.TXT", "SMALL\\NEW.TXT"}) {
      SCOPED_TRACE(std::string(path) + " mode " + std::to_string(static_cast<int>(mode)));
      const int result = withSmallFileSystem("size=64k", [&] {
        put("SMALL/OLD.TXT", "old\r\n");
        if (::mount(nullptr, "SMALL", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          return mountRefused;
        }
        HostFileSystem childDisk;
        FileTable childFiles(childDisk);
        if (openingFailure(childFiles, "SMALL\\OLD.TXT", FileMode::input) != 0) return 201;
        return openingFailure(childFiles, path, mode);
      });
      if (result == mountRefused) GTEST_SKIP() << "no tmpfs mounts here";
      EXPECT_EQ(result, permissionDenied);
    }
  }
}

TEST_F(HostFiles, NoRoomForANewFile) {
  const int result = withSmallFileSystem("nr_inodes=1", [&] {
    HostFileSystem childDisk;
    FileTable childFiles(childDisk);
    return openingFailure(childFiles, "SMALL\\NEW.TXT", FileMode::output);
  });
  if (result == mountRefused) GTEST_SKIP() << "no tmpfs mounts here";
  EXPECT_EQ(result, tooManyFiles);
}

// No inode for the new file (also with no block left): "Too many files",
// the old file kept whole, nothing else made.
TEST_F(HostFiles, NoInodeForAReplacementKeepsTheOldFile) {
  for (const char* options : {"nr_inodes=2", "nr_inodes=2,size=4k"}) {
    SCOPED_TRACE(options);
    const int result = withSmallFileSystem(options, [&] {
      put("SMALL/OLD.TXT", std::string(4000, 'o'));
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      const int failure = openingFailure(childFiles, "SMALL\\OLD.TXT", FileMode::output);
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator("SMALL")) ++entries;
      if (entries != 1 || contents("SMALL/OLD.TXT") != std::string(4000, 'o')) return 202;
      return failure;
    });
    if (result == mountRefused) GTEST_SKIP() << "no tmpfs mounts here";
    EXPECT_EQ(result, tooManyFiles);
  }
}

// A file system that fills up: a replacement is dropped and leaves the old
// file (or none) and nothing else; a file written in place keeps what
// fitted.
TEST_F(HostFiles, FullFileSystemKeepsTheOldFileOrWhatFitted) {
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += "line " + std::to_string(i) + " of the bulletin\r\n";
  for (const char* before : {"", "old", "linked"}) {
    SCOPED_TRACE(*before == 0 ? "missing" : before);
    const int result = withSmallFileSystem("size=8k", [&] {
      if (*before != 0) put("SMALL/FULL.TXT", before);
      if (std::string(before) == "linked") fs::create_hard_link("SMALL/FULL.TXT", "SMALL/LINK");
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      const int failure = failureNumberOf([&] {
        childFiles.openLineFile("SMALL\\FULL.TXT", 1, FileMode::output);
        for (int i = 0; i < 2000; ++i) {
          childFiles.writeLine(1, "line " + std::to_string(i) + " of the bulletin");
        }
        childFiles.closeFile(1);
      });
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator("SMALL")) ++entries;
      const std::string kept = contents("SMALL/FULL.TXT");
      if (std::string(before) == "linked") {
        if (entries != 2) return 204;
        if (kept.empty() || kept.size() >= expected.size()) return 202;
        if (kept != expected.substr(0, kept.size())) return 203;
      } else if (entries != (*before == 0 ? 0U : 1U) || kept != before) {
        return 205;
      }
      return failure;
    });
    if (result == mountRefused) GTEST_SKIP() << "no tmpfs mounts here";
    EXPECT_EQ(result, diskFull);
  }
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// A replaced output: readers see the old file until the close, then the
// whole new one under the old permission bits, owner and group; nothing
// else appears in the directory at any moment.
TEST_F(HostFiles, AReplacementTakesTheOldFilesPlaceWhole) {
  put("BULL.TXT", "old\r\n");
  ASSERT_EQ(::chmod("BULL.TXT", 0640), 0);
  const bool root = ::geteuid() == 0;
  const gid_t otherGroup = 65534;
  if (root) {
    ASSERT_EQ(::chown("BULL.TXT", 0, otherGroup), 0);
  }
  const struct stat before = statusOf("BULL.TXT");
  const int oldReader = ::open("BULL.TXT", O_RDONLY | O_CLOEXEC);

  files.openLineFile("bull.txt", 1, FileMode::output);
  for (int i = 0; i < 300; ++i) files.writeLine(1, "new line " + std::to_string(i));
  EXPECT_EQ(contents("BULL.TXT"), "old\r\n") << "the old file while the new one is written";
  EXPECT_EQ(names(), std::vector<std::string>{"BULL.TXT"});
  files.closeFile(1);

  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "new line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(contents("BULL.TXT"), expected);
  EXPECT_EQ(names(), std::vector<std::string>{"BULL.TXT"});
  const struct stat after = statusOf("BULL.TXT");
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
  EXPECT_EQ(after.st_mode & 07777, 0640U);
  if (root) {
    EXPECT_EQ(after.st_gid, otherGroup);
  }
  char old[8] = {};
  EXPECT_EQ(::read(oldReader, old, sizeof old), 5) << "a reader of the old file keeps it";
  ::close(oldReader);
}

// A replacement keeps what the old file had besides its bytes: its access
// control list (a board account that reads the bulletin only through it)
// and its extended attributes.
TEST_F(HostFiles, AReplacementKeepsTheAccessListAndExtendedAttributes) {
  put("BULL.TXT", "old\r\n");
  if (::setxattr("BULL.TXT", "user.board", "main", 4, 0) != 0) {
    GTEST_SKIP() << "no user extended attributes on this file system";
  }
  acl_t list = acl_from_text("u::rw-,u:nobody:rw-,g::r--,m::rw-,o::---");
  ASSERT_NE(list, nullptr);
  const int set = acl_set_file("BULL.TXT", ACL_TYPE_ACCESS, list);
  acl_free(list);
  if (set != 0) GTEST_SKIP() << "no access control lists on this file system";
  const ino_t before = statusOf("BULL.TXT").st_ino;

  files.openLineFile("BULL.TXT", 1, FileMode::output);
  files.writeLine(1, "new");
  files.closeFile(1);

  EXPECT_NE(statusOf("BULL.TXT").st_ino, before);
  EXPECT_EQ(contents("BULL.TXT"), "new\r\n");
  char value[16] = {};
  EXPECT_EQ(::getxattr("BULL.TXT", "user.board", value, sizeof value), 4);
  EXPECT_EQ(std::string(value), "main");
  acl_t kept = acl_get_file("BULL.TXT", ACL_TYPE_ACCESS);
  ASSERT_NE(kept, nullptr);
  char* text = acl_to_any_text(kept, nullptr, ',', 0);
  EXPECT_EQ(std::string(text), "user::rw-,user:nobody:rw-,group::r--,mask::rw-,other::---");
  acl_free(text);
  acl_free(kept);
}

// In a sticky directory that anyone may write, a link is followed only when
// it belongs to the user who runs the program (here the superuser) or to
// the directory's owner, whatever the host's own setting: a link planted
// there by another user leads an output, an input and a directory part
// nowhere. Elsewhere links are followed.
TEST_F(HostFiles, ALinkInAStickyDirectoryIsFollowedOnlyForItsOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root to set up";
  const uid_t nobody = 65534;
  put("TARGET.TXT", "old\r\n");
  struct Case {
    const char* name;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link", 01777, 0, nobody, false},
      {"the user's own link", 01777, 0, 0, true},
      {"the directory owner's link", 01777, nobody, nobody, true},
      {"not sticky", 00777, 0, nobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory("SHARED");
    ASSERT_EQ(::chown("SHARED", c.directoryOwner, 0), 0);
    ASSERT_EQ(::chmod("SHARED", c.directoryMode), 0);
    fs::create_symlink("../TARGET.TXT", "SHARED/LINK");
    fs::create_symlink("..", "SHARED/UP");
    ASSERT_EQ(::lchown("SHARED/LINK", c.linkOwner, 0), 0);
    ASSERT_EQ(::lchown("SHARED/UP", c.linkOwner, 0), 0);
    const int expected = c.followed ? noFailure : accessError;
    EXPECT_EQ(openingFailure(files, "SHARED\\LINK", FileMode::input), expected);
    EXPECT_EQ(openingFailure(files, "SHARED\\UP\\TARGET.TXT", FileMode::input), expected);
    EXPECT_EQ(failureNumberOf([&] {
                files.openLineFile("SHARED\\LINK", 1, FileMode::output);
                files.writeLine(1, "through the link");
                files.closeFile(1);
              }),
              expected);
    EXPECT_EQ(contents("TARGET.TXT"), c.followed ? "through the link\r\n" : "old\r\n");
    EXPECT_TRUE(fs::is_symlink("SHARED/LINK"));
    fs::remove_all("SHARED");
    put("TARGET.TXT", "old\r\n");
  }
}

// A link is followed to the file it names, which is replaced or created;
// the link itself stays as it was.
TEST_F(HostFiles, SymbolicLinksLeadToTheFileTheyName) {
  fs::create_directory("REAL");
  put("REAL/TARGET.TXT", "old\r\n");
  const std::string absolute = (fs::current_path() / "REAL/TARGET.TXT").string();
  struct Case {
    const char* name;
    std::string linkTarget;
    const char* file;  // what the link leads to, from here
    bool existed;
    int failure;
  };
  const Case cases[] = {
      {"relative", "REAL/TARGET.TXT", "REAL/TARGET.TXT", true, noFailure},
      {"absolute", absolute, "REAL/TARGET.TXT", true, noFailure},
      {"through a second link", "HOP", "REAL/TARGET.TXT", true, noFailure},
      {"dangling", "REAL/MADE.TXT", "REAL/MADE.TXT", false, noFailure},
      {"to a directory", "REAL", "REAL", true, accessError},
      {"into a missing directory", "NONE/X.TXT", "NONE/X.TXT", false, pathNotFound},
      {"to itself", "LINK", "LINK", true, pathNotFound},
  };
  fs::create_symlink("REAL/TARGET.TXT", "HOP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.linkTarget, "LINK");
    const int failure = failureNumberOf([&] {
      files.openLineFile("LINK", 1, FileMode::output);
      files.writeLine(1, std::string("through ") + c.name);
      files.closeFile(1);
    });
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(fs::read_symlink("LINK"), c.linkTarget);
    if (c.failure == noFailure) {
      EXPECT_EQ(contents(c.file), std::string("through ") + c.name + "\r\n");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.file)));
    } else if (!c.existed) {
      EXPECT_FALSE(fs::exists(c.file));
    }
    fs::remove("LINK");
    fs::remove("REAL/MADE.TXT");
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"HOP", "REAL"}));
}

// A new output gets the bits of any file the program creates: 0666 less the
// umask, not those of a private temporary file.
TEST_F(HostFiles, ANewOutputTakesTheUmask) {
  const int mode = inChild([] {
    ::umask(027);
    HostFileSystem childDisk;
    FileTable childFiles(childDisk);
    childFiles.openLineFile("NEW.TXT", 1, FileMode::output);
    childFiles.closeFile(1);
    return static_cast<int>(statusOf("NEW.TXT").st_mode & 0777) >> 3;
  });
  EXPECT_EQ(mode, 0640 >> 3);
  EXPECT_EQ(statusOf("NEW.TXT").st_mode & 0777, 0640U);
}

// Where a rename would be wrong or impossible the file itself is written:
// a file with a second name, a FIFO (with a reader), a file in a directory
// where no new file can be made.
TEST_F(HostFiles, OutputsWrittenInPlace) {
  put("LINKED.TXT", "old\r\n");
  fs::create_hard_link("LINKED.TXT", "OTHER.NAM");
  const ino_t linked = statusOf("LINKED.TXT").st_ino;
  files.openLineFile("LINKED.TXT", 1, FileMode::output);
  files.writeLine(1, "new");
  files.closeFile(1);
  EXPECT_EQ(statusOf("LINKED.TXT").st_ino, linked);
  EXPECT_EQ(contents("OTHER.NAM"), "new\r\n");

  // A FIFO with a reader takes the lines; one that no reader holds open
  // fails at once instead of waiting for one.
  ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
  const int fifoFailure = failureNumberOf([&] { files.openLineFile("PIPE", 1, FileMode::output); });
  EXPECT_EQ(fifoFailure, deviceUnavailable);
  const int reader = ::open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  files.openLineFile("PIPE", 1, FileMode::output);
  files.writeLine(1, "through the pipe");
  files.closeFile(1);
  char got[64] = {};
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(
                                 std::max<ssize_t>(0, ::read(reader, got, sizeof got)))),
            "through the pipe\r\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo("PIPE"));

  if (::geteuid() != 0) GTEST_SKIP() << "a directory that refuses new files needs another user";
  // The superuser may make files anywhere: nobody, in a read-only directory.
  fs::create_directory("LOCKED");
  put("LOCKED/BULL.TXT", "old\r\n");
  ASSERT_EQ(::chmod("LOCKED/BULL.TXT", 0666), 0);
  ASSERT_EQ(::chmod("LOCKED", 0555), 0);
  ASSERT_EQ(::chmod(".", 0755), 0);
  const ino_t held = statusOf("LOCKED/BULL.TXT").st_ino;
  const int inPlace = inChild([] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 200;
    HostFileSystem childDisk;
    FileTable childFiles(childDisk);
    return failureNumberOf([&] {
      childFiles.openLineFile("LOCKED\\BULL.TXT", 1, FileMode::output);
      childFiles.writeLine(1, "in place");
      childFiles.closeFile(1);
    });
  });
  EXPECT_EQ(inPlace, noFailure);
  EXPECT_EQ(contents("LOCKED/BULL.TXT"), "in place\r\n");
  EXPECT_EQ(statusOf("LOCKED/BULL.TXT").st_ino, held);
  ::chmod("LOCKED", 0755);
}

// Refusals for a user who may not read or write a file, in a directory where
// that user may make files: a file the run may not write is not replaced.
TEST_F(HostFiles, AFileOfAnotherUserIsRefusedEvenInAWritableDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to set up";
  put("ROOTS.TXT", "root's\r\n");
  ASSERT_EQ(::chmod("ROOTS.TXT", 0600), 0);
  ASSERT_EQ(::chmod(".", 0777), 0);
  struct Case {
    FileMode mode;
    int failure;
  };
  for (const Case c : {Case{FileMode::input, accessError}, Case{FileMode::output, accessError}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    const int result = inChild([&] {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 200;
      HostFileSystem childDisk;
      FileTable childFiles(childDisk);
      return openingFailure(childFiles, "ROOTS.TXT", c.mode);
    });
    EXPECT_EQ(result, c.failure);
  }
  EXPECT_EQ(contents("ROOTS.TXT"), "root's\r\n");
  EXPECT_EQ(statusOf("ROOTS.TXT").st_uid, 0U);
  EXPECT_EQ(names(), std::vector<std::string>{"ROOTS.TXT"});
}

// Without unnamed files a replacement has a temporary name of its process
// until it is closed; a dropped replacement removes its name, and a later
// run removes the names left by processes that have ended (as after a
// kill), whatever output they were meant for, and no others.
TEST_F(HostFiles, NamedReplacementsLeaveNothingBehind) {
  HostFileSystem namedDisk(false);
  FileTable namedFiles(namedDisk);
  const std::string own = ".OUT.TXT.quorvex-" + std::to_string(::getpid());
  std::fflush(nullptr);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string leftover = ".OUT.TXT.quorvex-" + std::to_string(gone);
  const std::string living = ".OUT.TXT.quorvex-" + std::to_string(::getppid());
  const std::string otherFile = ".BULL.TXT.quorvex-" + std::to_string(gone);
  const std::string cutName =
      "." + std::string(200, 'L') + "~0123456789abcdef.quorvex-" + std::to_string(gone);
  const std::string notOurs = ".NOTES.quorvex-" + std::to_string(gone) + "x";
  for (const std::string& name : {leftover, living, otherFile, cutName, notOurs, own}) {
    put(name, "left");
  }
  put("OUT.TXT", "old\r\n");

  namedFiles.openLineFile("OUT.TXT", 1, FileMode::output);
  namedFiles.writeLine(1, "new");
  EXPECT_EQ(contents(own), "") << "its own name taken again";
  EXPECT_FALSE(fs::exists(leftover));
  namedFiles.closeFile(1);
  EXPECT_EQ(contents("OUT.TXT"), "new\r\n");
  const std::vector<std::string> kept = {notOurs, living, "OUT.TXT"};
  EXPECT_EQ(names(), kept);

  namedFiles.openLineFile("OUT.TXT", 1, FileMode::output);
  namedFiles.writeLine(1, "dropped");
  namedFiles.closeAllAfterFailure();
  EXPECT_EQ(contents("OUT.TXT"), "new\r\n");
  EXPECT_EQ(names(), kept);
}

// The new file's name fits the host's limit whatever the length of the
// output's name, by either way of replacing; two long names that differ
// only at their end are written at once without meeting.
TEST_F(HostFiles, OutputsOfLongNamesAreReplacedUnderTheirOwnNames) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed new files" : "named new files");
    HostFileSystem longDisk(unnamed);
    FileTable longFiles(longDisk);
    for (const std::size_t length : {200U, 239U, 240U, 254U, 255U}) {
      SCOPED_TRACE(length);
      const std::string name(length, 'b');
      put(name, "old\r\n");
      longFiles.openLineFile(name, 1, FileMode::output);
      longFiles.writeLine(1, "new");
      longFiles.closeFile(1);
      EXPECT_EQ(contents(name), "new\r\n");
      EXPECT_EQ(names(), std::vector<std::string>{name});
      fs::remove(name);
    }
    const std::string first = std::string(254, 'c') + "1";
    const std::string second = std::string(254, 'c') + "2";
    longFiles.openLineFile(first, 1, FileMode::output);
    longFiles.openLineFile(second, 2, FileMode::output);
    longFiles.writeLine(1, "first");
    longFiles.writeLine(2, "second");
    longFiles.closeFile(1);
    longFiles.closeFile(2);
    EXPECT_EQ(contents(first), "first\r\n");
    EXPECT_EQ(contents(second), "second\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{first, second}));
    fs::remove(first);
    fs::remove(second);
  }
}

// A named new file does not outlive a signal from outside that ends the
// run: the file system removes it first, and the old file stays.
TEST_F(HostFiles, AnEndingSignalRemovesANamedNewFile) {
  put("OUT.TXT", "old\r\n");
  for (const int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(number);
    const int result = inChild([number] {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::signal(number, SIG_DFL);
      HostFileSystem namedDisk(false);
      FileTable namedFiles(namedDisk);
      namedFiles.openLineFile("OUT.TXT", 1, FileMode::output);
      namedFiles.writeLine(1, std::string(3000, 'n'));
      ::kill(::getpid(), number);
      return 0;
    });
    EXPECT_EQ(result, 1000 + number);
    EXPECT_EQ(names(), std::vector<std::string>{"OUT.TXT"});
    EXPECT_EQ(contents("OUT.TXT"), "old\r\n");
  }
}

}  // namespace
}  // namespace quorvex
