// Collecting the warnings of a run and formatting them for standard error.
#include "basic/warnings.hpp"

#include "basic/text_ops.hpp"

namespace quorvex {
namespace {

// How the summary names the warnings of a kind beyond the first ten.
std::string_view pluralOf(WarningKind kind) {
  switch (kind) {
    case WarningKind::exportLineNotCounted:
      return "export lines not counted";
    case WarningKind::lineCut:
      return "lines cut";
    default:
      break;
  }
  return "warnings of this kind";
}

}  // namespace

void Warnings::add(WarningKind kind, std::string_view subject, std::int64_t lineNumber,
                   std::string_view message) {
  // The subject is a path and the message may name an area from the log,
  // so control bytes in either are replaced before reaching standard error.
  const std::int64_t seen = ++counts_[index(kind)];
  if (seen == 1) subjects_[index(kind)] = visibleText(subject, standardErrorControls);
  if (seen > shownPerKind) return;
  std::string line = "quorvex: warning: ";
  appendVisible(line, subject, standardErrorControls);
  if (lineNumber != 0) {
    line += " line ";
    line += std::to_string(lineNumber);
  }
  line += ": ";
  appendVisible(line, message, standardErrorControls);
  line += '\n';
  shown_.push_back(std::move(line));
}

std::string Warnings::text() const {
  std::string text;
  for (const std::string& line : shown_) text += line;
  for (std::size_t kind = 0; kind < warningKindCount; ++kind) {
    if (counts_[kind] <= shownPerKind) continue;
    text += "quorvex: warning: ";
    text += subjects_[kind];
    text += ": ";
    text += std::to_string(counts_[kind] - shownPerKind);
    text += " more ";
    text += pluralOf(static_cast<WarningKind>(kind));
    text += '\n';
  }
  return text;
}

}  // namespace quorvex
