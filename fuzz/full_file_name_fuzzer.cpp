// Works out the full file name of arbitrary paths, under a current directory
// chosen by the first byte, on a disk that holds a few files of a board
// moved from DOS. Each path must give a full name or fail with "Bad file
// name or number", "Device unavailable" or "Bad file name". A full name must
// begin with "C:", be at most 4095 bytes long, consist only of parts that
// can be Linux file names (at most 255 bytes, no control byte, no wildcard)
// and give itself when worked out again. The same path in upper case must
// give the same name once both are in the form used for comparing names.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/full_file_name.hpp"
#include "fuzz_support.hpp"
#include "testing/memory_file_system.hpp"

namespace {

using quorvex::FailureCode;
using quorvex::fuzz::check;

const std::optional<std::string> currentDirectories[] = {
    std::string(),
    std::string("BBS"),
    std::string("bbs\\Mail.Box"),
    std::string("DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\DIRNAME7\\DIRNAME8\\"
                "DIRNAME9\\DIRNAMEA\\DIRNAMEB\\DIRNAMEC"),
    std::string("home\\board operator\\a.b.c\\" + std::string(100, 'x')),
    std::nullopt,
};

// The files of a board moved from DOS, which a path in DOS form must find.
const char* const dosFiles[] = {"C:\\BBS\\BULLETIN.1", "C:\\BBS\\LOGFILE.TEX",
                                "C:\\LONGDIRN.AME\\MAIL.LOG"};

// Whether a part of a full name can be a Linux file name.
bool mayBeLinuxName(std::string_view part) {
  if (part.size() > 255) return false;
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 32 || c == '*' || c == '?') return false;
  }
  return true;
}

struct Outcome {
  std::string name;
  std::optional<FailureCode> failure;
};

Outcome workOut(std::string_view path, quorvex::FileSystem& disk) {
  Outcome outcome;
  try {
    outcome.name = quorvex::fullFileName(path, disk);
  } catch (const quorvex::RunFailure& failure) {
    quorvex::fuzz::expectCode(failure,
                              {FailureCode::badFileNameOrNumber, FailureCode::deviceUnavailable,
                               FailureCode::badFileName},
                              path);
    outcome.failure = failure.code();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::FuzzInput input(data, size);
  const std::optional<std::string>& current =
      currentDirectories[input.byte() % std::size(currentDirectories)];
  const std::string_view path = input.rest();
  quorvex::MemoryFileSystem disk;
  for (const char* file : dosFiles) disk.addFile(file, "");
  disk.setCurrentDirectory(current);

  const Outcome outcome = workOut(path, disk);
  const Outcome upper = workOut(quorvex::upperCase(path), disk);
  check(upper.failure == outcome.failure, "upper case changes whether a path is refused", path);
  if (outcome.failure) return 0;

  const std::string& name = outcome.name;
  check(name.size() >= 3 && name.size() <= quorvex::maxFullNameLength,
        "a full name of a length out of the rule", name);
  check(name.compare(0, 2, "C:") == 0 && (name[2] == '\\' || name[2] == '/'),
        "a full name without its drive and root", name);
  std::vector<std::string> parts;
  check(quorvex::splitFullName(name, parts), "a full name that does not split", name);
  for (const std::string& part : parts) {
    check(mayBeLinuxName(part), "a part of a full name that no Linux name can be", name);
  }
  check(quorvex::comparableName(upper.name) == quorvex::comparableName(name),
        "upper case changes the full name", path);
  check(quorvex::sameIgnoringCase(upper.name, name), "the two spellings differ in more than case",
        path);

  const Outcome again = workOut(name, disk);
  check(!again.failure && again.name == name, "a full name does not work out to itself", name);
  return 0;
}
