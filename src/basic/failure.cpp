// The messages of the failure codes, and how the report line encodes where
// a failure happened.
#include "basic/failure.hpp"

#include <array>
#include <cstdio>

namespace quorvex {

// Each view covers a whole string literal, so it stays valid for the life of the program and has a
// NUL after its last character. RunFailure::what depends on both.
std::string_view failureMessage(FailureCode code) {
  switch (code) {
    case FailureCode::illegalFunctionCall:
      return "Illegal function call";
    case FailureCode::overflow:
      return "Overflow";
    case FailureCode::outOfMemory:
      return "Out of memory";
    case FailureCode::divisionByZero:
      return "Division by zero";
    case FailureCode::typeMismatch:
      return "Type mismatch";
    case FailureCode::outOfStringSpace:
      return "Out of string space";
    case FailureCode::deviceFault:
      return "Device fault";
    case FailureCode::badFileNameOrNumber:
      return "Bad file name or number";
    case FailureCode::fileNotFound:
      return "File not found";
    case FailureCode::badFileMode:
      return "Bad file mode";
    case FailureCode::fileAlreadyOpen:
      return "File already open";
    case FailureCode::deviceIoError:
      return "Device I/O error";
    case FailureCode::diskFull:
      return "Disk full";
    case FailureCode::inputPastEndOfFile:
      return "Input past end of file";
    case FailureCode::badFileName:
      return "Bad file name";
    case FailureCode::tooManyFiles:
      return "Too many files";
    case FailureCode::deviceUnavailable:
      return "Device unavailable";
    case FailureCode::permissionDenied:
      return "Permission denied";
    case FailureCode::diskNotReady:
      return "Disk not ready";
    case FailureCode::diskMediaError:
      return "Disk-media error";
    case FailureCode::pathFileAccessError:
      return "Path/File access error";
    case FailureCode::pathNotFound:
      return "Path not found";
  }
  // Reached only by a value that matches no case, such as a number cast to FailureCode.
  return "Unprintable error";
}

FailurePlace placeOf(const Where& where) {
  // The file id is a 16-bit FNV-1a hash of the path from "src/" on, so that
  // it does not depend on where the tree was checked out.
  std::string_view path = where.file_name();
  // The last "src/" counts, so /src/app/src/basic/a.cpp is hashed as src/basic/a.cpp. A path
  // without it is hashed whole.
  if (auto pos = path.rfind("src/"); pos != std::string_view::npos) path.remove_prefix(pos);
  std::uint32_t hash = 2166136261U;
  for (char c : path) {
    // Without the cast, a byte of 128 or more would be sign-extended where char is signed and
    // change the upper hash bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  // Folds both hash halves into 16 bits, so two files can share an id. The line wraps as well:
  // 65537 becomes 1.
  return FailurePlace{static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU)),
                      static_cast<std::uint16_t>(where.line() & 0xFFFFU)};
}

std::string addressText(FailurePlace place) {
  // Four digits, a colon, four digits and the terminating NUL fill the ten bytes exactly; 16-bit
  // fields never need more than four hex digits.
  std::array<char, 10> digits{};
  std::snprintf(digits.data(), digits.size(), "%04X:%04X", unsigned{place.fileId},
                unsigned{place.line});
  return std::string(digits.data(), 9);
}

// Returns a bare pointer without the length, which works only while failureMessage returns whole
// literals.
const char* RunFailure::what() const noexcept {
  return failureMessage(code_).data();
}

// Never returns normally. The reported place comes from where, not from this throw.
void failRun(FailureCode code, const Where& where) {
  throw RunFailure(code, placeOf(where));
}

// Like failRun, but the exception also carries the host's error number, unchanged, in its subject.
void failRunWithHostError(FailureCode code, int hostError, const Where& where) {
  FailureSubject subject;
  subject.hostError = hostError;
  throw RunFailure(code, placeOf(where), std::move(subject));
}

}  // namespace quorvex
