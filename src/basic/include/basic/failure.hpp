// The one way a run ends early. No operation of the program returns an
// error: a failing operation calls failRun, which throws a RunFailure that
// carries the failure's code and the source location of the failing call.
// The program's entry point catches it once and prints the report
// (run/run_ends.hpp).
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace quorvex {

// The call site of a failing operation. Operations that can fail take one
// as their last parameter, defaulted to their caller's location.
using Where = std::source_location;

// The failures and their codes; a failed run also exits with its code.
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

// Where a failure happened: an id for the source file, and the line, both
// fixed for a given build. Printed as "FFFF:LLLL".
struct FailurePlace {
  std::uint16_t fileId = 0;
  std::uint16_t line = 0;
};

FailurePlace placeOf(const Where& where);

// The place as the report line prints it: two groups of four upper-case
// hexadecimal digits.
std::string addressText(FailurePlace place);

// What a failure concerns, for its line on standard error: the file as the
// configuration wrote it, the configuration line it came from, the file's
// path on the host, and the host's errno. Each layer that knows one of
// these fills it in as the failure passes through; empty fields are not
// printed.
struct FailureSubject {
  std::string pathAsWritten;  // empty when the failure concerns no file
  int configLine = 0;         // 0 when not from a numbered configuration line
  std::string hostPath;
  int hostError = 0;  // errno, or 0 for none
  // The reason in the program's own words, where the host gives none.
  std::string reason{};
};

class RunFailure : public std::exception {
 public:
  RunFailure(FailureCode code, FailurePlace place, FailureSubject subject = {})
      : code_(code), place_(place), subject_(std::move(subject)) {}

  FailureCode code() const { return code_; }
  FailurePlace place() const { return place_; }
  const FailureSubject& subject() const { return subject_; }
  // For the layers that add what they know as the failure passes through.
  FailureSubject& subject() { return subject_; }
  const char* what() const noexcept override;

 private:
  FailureCode code_;
  FailurePlace place_;
  FailureSubject subject_;
};

// Ends the run with a failure at the given call site; never returns.
[[noreturn]] void failRun(FailureCode code, const Where& where = Where::current());
// The same, for an operation that the host refused with that errno.
[[noreturn]] void failRunWithHostError(FailureCode code, int hostError,
                                       const Where& where = Where::current());

}  // namespace quorvex
