// How a disk error becomes the failure that ends the run. One table holds
// both mappings: the errno values that make up each cause, and the failure
// for that cause at each kind of disk step, so that opening for input or
// output, creating, and reading or writing each report the failure that
// belongs to that step.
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

// The cause for an errno value; DiskError::other for one not in the table.
DiskError diskErrorOfHost(int hostError);

FailureCode failureOf(DiskError error, DiskStep step);

// Ends the run with the failure for that error at that step, reporting the
// host's errno along with it.
[[noreturn]] void failDisk(DiskStatus refusal, DiskStep step,
                           const Where& where = Where::current());

}  // namespace quorvex
