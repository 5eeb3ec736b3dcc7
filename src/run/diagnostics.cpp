// The messages for standard error at the end of a run.
#include "run/diagnostics.hpp"

#include <cstring>

#include "basic/text_ops.hpp"
#include "run/settings.hpp"

namespace quorvex {

std::string failureDiagnostic(const RunFailure& failure) {
  const FailureSubject& subject = failure.subject();
  std::string line = "quorvex: ";
  const std::string configLine = subject.configLine != 0 ? std::string(configFileName) + " line " +
                                                               std::to_string(subject.configLine)
                                                         : std::string();
  // The paths come from the configuration and the disk, so their control
  // bytes are shown as '?'.
  if (!subject.pathAsWritten.empty()) {
    appendVisible(line, subject.pathAsWritten, standardErrorControls);
    std::string where = configLine;
    if (!subject.hostPath.empty()) {
      if (!where.empty()) where += ", ";
      appendVisible(where, subject.hostPath, standardErrorControls);
    }
    if (!where.empty()) line += " (" + where + ")";
    line += ": ";
  } else if (!configLine.empty()) {
    // A line that gave no path (empty) or no file at all (the window).
    line += configLine + ": ";
  }
  line += failureMessage(failure.code());
  if (subject.hostError != 0) {
    line += " (";
    line += std::strerror(subject.hostError);
    line += ")";
  } else if (!subject.reason.empty()) {
    line += " (" + visibleText(subject.reason, standardErrorControls) + ")";
  }
  line += '\n';
  return line;
}

std::string diagnosticsText(const RunRecord& record) {
  std::string lines;
  if (record.failure) lines += failureDiagnostic(*record.failure);
  for (const RunFailure& closing : record.closingFailures) lines += failureDiagnostic(closing);
  lines += record.warnings.text();
  return lines;
}

}  // namespace quorvex
