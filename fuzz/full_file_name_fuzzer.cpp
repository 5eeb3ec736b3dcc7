// The full file name of arbitrary paths, under a current directory chosen by
// the first byte: it is worked out or refused with "Bad file name or
// number", "Device unavailable" or "Bad file name". A name that is worked
// out begins with "C:", keeps to 4095 bytes, has only parts that obey
// the rules and comes out the same when worked out again (when the current
// directory's parts obey them too), and upper-casing the path gives the name in the
// form in which names are compared.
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

struct CurrentDirectory {
  std::optional<std::string> directory;
  bool partsObeyRules;
};

const CurrentDirectory currentDirectories[] = {
    {std::string(), true},
    {std::string("BBS"), true},
    {std::string("bbs\\Mail.Box"), true},
    {std::string("DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\DIRNAME7\\DIRNAME8\\"
                 "DIRNAME9\\DIRNAMEA\\DIRNAMEB\\DIRNAMEC"),
     true},
    // The host's own spelling, not held to the rules of parts.
    {std::string("home\\board operator\\a.b.c\\" + std::string(100, 'x')), false},
    {std::nullopt, true},
};

bool isForbidden(unsigned char c) {
  return c < 32 ||
         std::string_view("\"+,:;<=>[]|*?").find(static_cast<char>(c)) != std::string_view::npos;
}

// A part of eight characters at most, then at most one dot and three more.
bool obeysRules(std::string_view part) {
  if (part.front() == '.') return false;
  for (char c : part) {
    if (isForbidden(static_cast<unsigned char>(c))) return false;
  }
  const std::size_t dot = part.find('.');
  if (dot == std::string_view::npos) return part.size() <= 8;
  return dot <= 8 && part.size() - dot - 1 <= 3 &&
         part.find('.', dot + 1) == std::string_view::npos;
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
  const CurrentDirectory& current =
      currentDirectories[input.byte() % std::size(currentDirectories)];
  const std::string_view path = input.rest();
  quorvex::MemoryFileSystem disk;
  disk.setCurrentDirectory(current.directory);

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
  if (current.partsObeyRules) {
    for (const std::string& part : parts) {
      check(obeysRules(part), "a part of a full name that breaks the rules", name);
    }
  }
  check(quorvex::comparableName(upper.name) == quorvex::comparableName(name),
        "upper case changes the full name", path);
  check(quorvex::sameIgnoringCase(upper.name, name), "the two spellings differ in more than case",
        path);

  if (current.partsObeyRules) {
    const Outcome again = workOut(name, disk);
    check(!again.failure && again.name == name, "a full name does not work out to itself", name);
  }
  return 0;
}
