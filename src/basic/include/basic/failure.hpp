// The one way a run ends early. No operation of the program returns an
// error: a failing operation calls failRun, which throws a RunFailure that
// carries the failure's code and the place of the failing call. The program's
// entry catches it once and prints the report (failure_report.hpp).
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace quorvex {

// The call site of a failing operation. Operations that can fail take one as
// their last parameter, defaulted to their caller's place.
using Where = std::source_location;

// The failures and their numbers; the number is also the exit status of a
// failed run.
enum class FailureCode : std::uint8_t {
  illegalFunctionCall = 5,
  overflow = 6,
  outOfMemory = 7,
  divisionByZero = 11,
  typeMismatch = 13,
  outOfStringSpace = 14,
  deviceFault = 25,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  badFileMode = 54,
  fileAlreadyOpen = 55,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badFileName = 64,
  tooManyFiles = 67,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// The fixed message that the report prints for a code.
std::string_view failureMessage(FailureCode code);

constexpr int failureNumber(FailureCode code) {
  return static_cast<int>(code);
}

// Where a failure happened: a number for the source file and its line, fixed
// for a given build. Printed as "FFFF:LLLL".
struct FailurePlace {
  std::uint16_t fileId = 0;
  std::uint16_t line = 0;
};

FailurePlace placeOf(const Where& where);

// The four and four upper-case hexadecimal digits of the report line.
std::string addressText(FailurePlace place);

class RunFailure : public std::exception {
 public:
  RunFailure(FailureCode code, FailurePlace place) : code_(code), place_(place) {}

  FailureCode code() const { return code_; }
  FailurePlace place() const { return place_; }
  const char* what() const noexcept override;

 private:
  FailureCode code_;
  FailurePlace place_;
};

// Ends the run with a failure at the given call site; never returns.
[[noreturn]] void failRun(FailureCode code, const Where& where = Where::current());

}  // namespace quorvex
