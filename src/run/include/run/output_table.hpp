// The further outputs, one row each: the long option that asks for it
// (with a FILE value), its line in the usage text, and its writer. The
// option table, the usage text, the options file and the run's order of
// writing are all made from these rows; an output's path is kept in the
// run's options under the row's option name. A new output is its writer in
// the bulletin layer and one row here.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "bulletin/output_job.hpp"
#include "run/run_options.hpp"

namespace quorvex {

struct FurtherOutput {
  std::string_view option;  // the long option without its dashes
  std::string_view help;    // what it writes, for the usage text
  OutputWriter write;
  // It shows the figures of the history store (OutputJob::history), which
  // a run reads from the store only for such an output.
  bool showsHistory = false;
};

// In the order the run writes them, after NOTUSED.LST.
std::span<const FurtherOutput> furtherOutputs();

// The path that the options give the output, if they ask for it.
std::optional<std::string_view> pathOf(const FurtherOutput& output, const RunOptions& options);

}  // namespace quorvex
