// The table of disk errors: errno values, causes and failures.
#include "disk/disk_errors.hpp"

#include <array>
#include <cerrno>

namespace quorvex {
namespace {

using F = FailureCode;

struct DiskErrorRow {
  DiskError cause;
  std::array<int, 3> hostErrors;  // errno values; 0 where unused
  // Indexed by DiskStep: open input, open output, create for output,
  // create a missing input, transfer.
  std::array<FailureCode, 5> failures;
};

// A missing last part never fails an open for output, since the file is
// then created; those cells say what such an error would be if it came.
constexpr std::array diskErrorTable = {
    DiskErrorRow{DiskError::fileNotFound,
                 {ENOENT},
                 {F::fileNotFound, F::tooManyFiles, F::tooManyFiles, F::pathFileAccessError,
                  F::pathFileAccessError}},
    DiskErrorRow{DiskError::pathNotFound,
                 {ENOTDIR, ENAMETOOLONG, ELOOP},
                 {F::pathNotFound, F::pathNotFound, F::pathNotFound, F::pathNotFound,
                  F::pathFileAccessError}},
    DiskErrorRow{DiskError::accessDenied,
                 {EACCES, EPERM, EISDIR},
                 {F::pathFileAccessError, F::pathFileAccessError, F::pathFileAccessError,
                  F::pathFileAccessError, F::pathFileAccessError}},
    DiskErrorRow{DiskError::sharingViolation,
                 {EWOULDBLOCK, ETXTBSY},
                 {F::permissionDenied, F::permissionDenied, F::permissionDenied,
                  F::permissionDenied, F::permissionDenied}},
    // At every step, and also while the directories of a path are looked
    // up: the operator has to learn that file handles ran out, not that a
    // file is missing or refused.
    DiskErrorRow{
        DiskError::tooManyOpenFiles,
        {EMFILE, ENFILE},
        {F::tooManyFiles, F::tooManyFiles, F::tooManyFiles, F::tooManyFiles, F::tooManyFiles}},
    DiskErrorRow{DiskError::noRoom,
                 {ENOSPC, EDQUOT, EFBIG},
                 {F::fileNotFound, F::tooManyFiles, F::tooManyFiles, F::tooManyFiles, F::diskFull}},
    DiskErrorRow{DiskError::writeProtected,
                 {EROFS},
                 {F::permissionDenied, F::permissionDenied, F::permissionDenied,
                  F::permissionDenied, F::permissionDenied}},
    DiskErrorRow{DiskError::unknownUnit,
                 {ENXIO, ENODEV},
                 {F::deviceUnavailable, F::deviceUnavailable, F::deviceUnavailable,
                  F::deviceUnavailable, F::deviceUnavailable}},
    DiskErrorRow{
        DiskError::notReady,
        {ENOMEDIUM},
        {F::diskNotReady, F::diskNotReady, F::diskNotReady, F::diskNotReady, F::diskNotReady}},
    DiskErrorRow{DiskError::unknownMedia,
                 {EMEDIUMTYPE},
                 {F::diskMediaError, F::diskMediaError, F::diskMediaError, F::diskMediaError,
                  F::diskMediaError}},
    // Linux reports a write fault as EIO; this row is for other file systems.
    DiskErrorRow{DiskError::writeFault,
                 {},
                 {F::deviceFault, F::deviceFault, F::deviceFault, F::deviceFault, F::deviceFault}},
    DiskErrorRow{
        DiskError::ioError,
        {EIO, ESTALE, EREMOTEIO},
        {F::deviceIoError, F::deviceIoError, F::deviceIoError, F::deviceIoError, F::deviceIoError}},
    // A data error, which DOS reports as a critical error of the disk.
    DiskErrorRow{
        DiskError::damagedData,
        {},
        {F::deviceIoError, F::deviceIoError, F::deviceIoError, F::deviceIoError, F::deviceIoError}},
    DiskErrorRow{DiskError::noMemory,
                 {ENOMEM},
                 {F::outOfMemory, F::outOfMemory, F::outOfMemory, F::outOfMemory, F::outOfMemory}},
    DiskErrorRow{DiskError::other,
                 {},
                 {F::fileNotFound, F::tooManyFiles, F::tooManyFiles, F::pathFileAccessError,
                  F::pathFileAccessError}},
};

const DiskErrorRow& rowOf(DiskError error) {
  for (const DiskErrorRow& row : diskErrorTable) {
    if (row.cause == error) return row;
  }
  return diskErrorTable.back();
}

}  // namespace

DiskError diskErrorOfHost(int hostError) {
  if (hostError == 0) return DiskError::other;
  for (const DiskErrorRow& row : diskErrorTable) {
    for (int candidate : row.hostErrors) {
      if (candidate == hostError) return row.cause;
    }
  }
  return DiskError::other;
}

FailureCode failureOf(DiskError error, DiskStep step) {
  return rowOf(error).failures[static_cast<std::size_t>(step)];
}

void failDisk(DiskStatus refusal, DiskStep step, const Where& where) {
  failRunWithHostError(failureOf(refusal.error, step), refusal.hostError, where);
}

}  // namespace quorvex
