// How a refusal of the disk becomes the failure that ends the run. One table
// holds both steps: the host error numbers (errno) that make up each cause,
// and the message of that cause for each kind of disk step, so that opening
// for input or output, creating, and reading or writing each get the
// message of their own failure table.
#pragma once

#include <cstdint>

#include "basic/failure.hpp"
#include "disk/file_system.hpp"

namespace quorvex {

enum class DiskStep : std::uint8_t {
  openInput,
  openOutput,
  createOutput,
  createMissing,  // the configuration, made empty when it is missing
  transfer,       // reading, write-out, cutting, closing
};

// The cause of a host error number; DiskError::other for one not in the table.
DiskError diskErrorOfHost(int hostError);

FailureCode failureOf(DiskError error, DiskStep step);

// Ends the run with the failure of the refusal at that step; the host's
// error number goes with it.
[[noreturn]] void failDisk(DiskStatus refusal, DiskStep step,
                           const Where& where = Where::current());

}  // namespace quorvex
