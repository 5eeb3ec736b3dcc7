// The table of options, with the further outputs' rows built in among the
// others, and the usage text's list of options made from it.
#include "run/option_table.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <vector>

#include "basic/utf8.hpp"
#include "bulletin/echo_packet.hpp"
#include "run/output_table.hpp"

namespace quorvex {
namespace {

// --top: a whole number of 1 or more, digits only. A count past the range
// of int asks for more areas than any table holds, so it means every area.
std::optional<int> areaCountOf(std::string_view value) {
  // The digits are checked first because from_chars would itself accept a leading minus sign. An
  // empty value, "-3" and "5 " all end here.
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int count = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  // "99999999999" does not fit an int, and from_chars then leaves count at 0, so this case must be
  // taken before the test for a count below 1.
  if (error == std::errc::result_out_of_range) return INT_MAX;
  // What is still refused here is zero, as "0" or "000".
  if (error != std::errc() || end != value.data() + value.size() || count < 1) return std::nullopt;
  return count;
}

// All setters share the OptionSetter signature, so the parameters they do not use stay unnamed. A
// setter refuses a value by filling problem, and it then leaves the options as they were.
void setDryRun(const OptionRow&, std::string_view, std::string_view, RunOptions& options,
               std::string&) {
  options.dryRun = true;
}

void setNoRotated(const OptionRow&, std::string_view, std::string_view, RunOptions& options,
                  std::string&) {
  options.readRotatedCopies = false;
}

void setLogFormat(const OptionRow&, std::string_view shownName, std::string_view value,
                  RunOptions& options, std::string& problem) {
  // "auto" clears the format instead of storing one, so giving it on the command line undoes a
  // format named in the options file.
  if (value == "auto") {
    options.logFormat.reset();
  } else if (const std::optional<LogFormatName> format = logFormatNamed(value)) {
    options.logFormat = format;
  } else {
    problem = "option '" + std::string(shownName) + "': '" + std::string(value) +
              "' is no log format (native, hpt, sbbsecho, squish, crashmail, enigma or auto)";
  }
}

void setCount(const OptionRow&, std::string_view shownName, std::string_view value,
              RunOptions& options, std::string& problem) {
  // The words are compared exactly, so "All" is refused.
  if (value == "exported") {
    options.counted = CountedFigure::exported;
  } else if (value == "imported") {
    options.counted = CountedFigure::imported;
  } else if (value == "all") {
    options.counted = CountedFigure::all;
  } else {
    problem = "option '" + std::string(shownName) + "': '" + std::string(value) +
              "' is no count (exported, imported or all)";
  }
}

void setTop(const OptionRow&, std::string_view shownName, std::string_view value,
            RunOptions& options, std::string& problem) {
  // A top of 0 means every area, but it exists only as the default: areaCountOf never returns it.
  if (const std::optional<int> count = areaCountOf(value)) {
    options.top = *count;
  } else {
    problem = "option '" + std::string(shownName) + "': '" + std::string(value) +
              "' is no whole number of 1 or more";
  }
}

void addExclude(const OptionRow&, std::string_view, std::string_view value, RunOptions& options,
                std::string&) {
  // Patterns are appended, so those of the options file and of repeated options add up, where the
  // other setters replace the earlier value.
  options.excludes.emplace_back(value);
}

void setOutputPath(const OptionRow& row, std::string_view, std::string_view value,
                   RunOptions& options, std::string&) {
  // The key is the row's name, not the name shown to the user, which may carry dashes. That lets
  // one setter serve every further output, and a second path for the same output replaces the
  // first.
  options.outputPaths[std::string(row.name)] = std::string(value);
}

void setHistory(const OptionRow&, std::string_view shownName, std::string_view value,
                RunOptions& options, std::string& problem) {
  // An empty historyPath stands for no store, so an empty name is refused here instead of silently
  // switching the history off.
  if (value.empty()) {
    problem = "option '" + std::string(shownName) + "' needs a file name";
  } else {
    options.historyPath = std::string(value);
  }
}

void setHistoryImport(const OptionRow&, std::string_view, std::string_view, RunOptions& options,
                      std::string&) {
  options.historyImport = true;
}

void setSauce(const OptionRow&, std::string_view, std::string_view, RunOptions& options,
              std::string&) {
  options.sauce = true;
}

// --title: the board's name in UTF-8. Callers see it as it is, so it may
// hold no control character.
void setTitle(const OptionRow&, std::string_view shownName, std::string_view value,
              RunOptions& options, std::string& problem) {
  const std::string option = "option '" + std::string(shownName) + "': ";
  // The whole value is checked before the loop, which therefore decodes only well-formed
  // sequences.
  if (!isValidUtf8(value)) {
    problem = option + "the title is not valid UTF-8";
    return;
  }
  for (std::string_view rest = value; !rest.empty();) {
    const Utf8Reading reading = readUtf8(rest);
    const char32_t c = reading.character;
    // The test is on the decoded character, not on its bytes. U+00C9 is stored as C3 89, and the
    // byte 89 alone would fall in the refused range 127 to 159, but the character is 201 and
    // passes.
    if (c < 32 || (c >= 127 && c < 160)) {
      problem = option + "the title holds a control character";
      return;
    }
    rest.remove_prefix(reading.length);
  }
  options.title = std::string(value);
}

// --post: an echo's tag, printable bytes without a blank, because an AREA
// line and a tosser's configuration carry it as one word.
void setPostArea(const OptionRow&, std::string_view shownName, std::string_view value,
                 RunOptions& options, std::string& problem) {
  // Bytes of 128 and above fail whether char is signed or not: as negative values they are not
  // above ' ', and as positive ones they are not below 127.
  if (std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 127; })) {
    options.postGiven.area = std::string(value);
  } else {
    problem = "option '" + std::string(shownName) + "': '" + std::string(value) +
              "' is no echo tag (printable characters without a blank)";
  }
}

// Serves both --from and --to. The row's name picks the field, because shownName can be "--from"
// or "from" depending on where the option was given.
void setAddress(const OptionRow& row, std::string_view shownName, std::string_view value,
                RunOptions& options, std::string& problem) {
  const std::optional<FtnAddress> address = readFtnAddress(value);
  if (!address) {
    problem = "option '" + std::string(shownName) + "': '" + std::string(value) +
              "' is no FidoNet address zone:net/node or zone:net/node.point (the zone 1 to " +
              std::to_string(largestAddressPart) + ", every other part 0 to " +
              std::to_string(largestAddressPart) + ")";
    return;
  }
  (row.name == "from" ? options.postGiven.from : options.postGiven.to) = address;
}

void setOutbound(const OptionRow&, std::string_view, std::string_view value, RunOptions& options,
                 std::string&) {
  options.postGiven.outbound = std::string(value);
}

void setPacketPassword(const OptionRow&, std::string_view shownName, std::string_view value,
                       RunOptions& options, std::string& problem) {
  // The password is a secret: no refusal shows it.
  if (value.size() > packetPasswordSize) {
    // The size counts bytes, and a password of exactly packetPasswordSize bytes is accepted.
    problem = "option '" + std::string(shownName) + "': the password is longer than " +
              std::to_string(packetPasswordSize) + " bytes";
  } else {
    options.postGiven.password = std::string(value);
  }
}

void setQuiet(const OptionRow&, std::string_view, std::string_view, RunOptions& options,
              std::string&) {
  options.quiet = true;
}

// The rows that come before and after the further outputs' rows.
constexpr OptionRow leadingRows[] = {
    {"directory", 'C', "DIR", "run in DIR, as if started there", OptionKind::directory},
    {"dry-run", 'n', "",
     "make and replace no file; print the plain bulletin\nthat would have been written to "
     "standard output",
     OptionKind::setting, setDryRun},
    {"no-rotated", 0, "", "read the live log alone, not its rotated copies", OptionKind::setting,
     setNoRotated},
    {"log-format", 0, "NAME",
     "read the log as NAME writes it: native, hpt, sbbsecho,\nsquish, crashmail or enigma; auto "
     "(the default) reads\nit as native unless its first lines are another's",
     OptionKind::setting, setLogFormat},
    {"count", 0, "WHAT",
     "count WHAT of a log that gives imports: exported (the\ndefault), imported, or all of "
     "both",
     OptionKind::setting, setCount},
    {"top", 0, "N", "list only the first N areas in the bulletins", OptionKind::setting, setTop},
    {"exclude", 0, "PATTERN",
     "leave out the areas whose name matches PATTERN\n(* and ?, in any case); may be given again",
     OptionKind::setting, addExclude},
    {"history", 0, "FILE", "keep the counts of every day across runs in the SQLite\ndatabase FILE",
     OptionKind::setting, setHistory},
    {"history-import", 0, "",
     "also read every rotated copy of the log for the history,\nnot only those the window "
     "needs",
     OptionKind::setting, setHistoryImport},
};

// The order matters to the usage text: the help of "post" ends with "with all three of:", so from,
// to and outbound must follow it directly. The rows for options, help and version have no setter,
// so their set stays null and their kind tells the caller what to do.
constexpr OptionRow trailingRows[] = {
    {"sauce", 0, "", "end the ANSI and UTF-8 bulletins with a SAUCE record", OptionKind::setting,
     setSauce},
    {"post", 0, "AREA",
     "also post the plain bulletin to the echo AREA in a new\nFidoNet packet, with all three of:",
     OptionKind::setting, setPostArea},
    {"from", 0, "ADDRESS", "the board's address, zone:net/node[.point]", OptionKind::setting,
     setAddress},
    {"to", 0, "ADDRESS", "the address the packet goes to", OptionKind::setting, setAddress},
    {"outbound", 0, "DIR", "the directory the packet is written to", OptionKind::setting,
     setOutbound},
    {"packet-password", 0, "TEXT", "the packet's password (at most 8 bytes)", OptionKind::setting,
     setPacketPassword},
    {"title", 0, "TEXT", "the board's name, for the web page and the SAUCE record",
     OptionKind::setting, setTitle},
    {"quiet", 'q', "",
     "write nothing on standard output unless it is a terminal\n(warnings and failures still "
     "go to standard error)",
     OptionKind::setting, setQuiet},
    {"options", 0, "FILE", "read the options in FILE, not quorvex.conf;\nan empty FILE reads none",
     OptionKind::optionsFile},
    {"help", 'h', "", "show this text", OptionKind::help},
    {"version", 'V', "", "show the version", OptionKind::version},
};

// Joins the three groups in the order the usage text shows them.
std::vector<OptionRow> allRows() {
  std::vector<OptionRow> rows(std::begin(leadingRows), std::end(leadingRows));
  for (const FurtherOutput& output : furtherOutputs()) {
    // The value name "FILE" is what makes takesValue true for these rows. The row holds only views
    // of the output's name and help, so the text behind them must outlive the table.
    rows.push_back({output.option, 0, "FILE", output.help, OptionKind::setting, setOutputPath});
  }
  rows.insert(rows.end(), std::begin(trailingRows), std::end(trailingRows));
  return rows;
}

// The column where the help lines start.
constexpr std::size_t helpColumn = 23;

}  // namespace

// The table is built on the first call and never changed afterwards, so the span and the row
// pointers handed out, such as GivenOption::row, stay valid until the program ends.
std::span<const OptionRow> optionRows() {
  static const std::vector<OptionRow> rows = allRows();
  return rows;
}

// Rows of every kind are found, also those without a setter, so a caller has to look at kind
// before it calls set.
const OptionRow* optionNamed(std::string_view name) {
  for (const OptionRow& row : optionRows()) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Expects options to hold both sources already merged, while commandLine holds the command line's
// settings alone. The checks run in turn and the first problem found is returned.
std::string checkRunOptions(RunOptions& options, const RunOptions& commandLine) {
  if (options.historyImport && options.historyPath.empty()) {
    return "option '--history-import' needs --history";
  }
  // These keys are option names of the further outputs, under which setOutputPath stored the
  // paths; a renamed row there needs the same change here.
  if (options.historyPath.empty() && (options.outputPaths.contains("history-bulletin") ||
                                      options.outputPaths.contains("history-ansi"))) {
    return "options '--history-bulletin' and '--history-ansi' need --history";
  }
  const GivenPost& given = options.postGiven;
  // Without an area nothing is posted, and options.post stays unset on both ways out of this
  // branch.
  if (!given.area) {
    // In the options file these options may wait for the runs that post; on
    // the command line without --post they are a mistake.
    const GivenPost& onCommandLine = commandLine.postGiven;
    const std::pair<bool, const char*> others[] = {
        {onCommandLine.from.has_value(), "--from"},
        {onCommandLine.to.has_value(), "--to"},
        {onCommandLine.outbound.has_value(), "--outbound"},
        {onCommandLine.password.has_value(), "--packet-password"}};
    // Only the first option set is named, in the order of the list above.
    for (const auto& [set, name] : others) {
      if (set) return std::string("option '") + name + "' needs --post";
    }
    return {};
  }
  std::vector<std::string> missing;
  if (!given.from) missing.emplace_back("--from");
  if (!given.to) missing.emplace_back("--to");
  if (!given.outbound) missing.emplace_back("--outbound");
  if (!missing.empty()) {
    std::string problem = "option '--post' needs ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
      // The last name is joined with "and", the ones before it with commas: three missing options
      // give "--from, --to and --outbound", two give "--from and --to".
      if (i != 0) problem += i + 1 == missing.size() ? " and " : ", ";
      problem += missing[i];
    }
    return problem;
  }
  // The area was tested above and an empty missing list proves the other three, so each
  // dereference has a value. A password that was not given becomes the empty string, which means
  // none.
  options.post = EchoPostOptions{*given.area, *given.from, *given.to, *given.outbound,
                                 given.password.value_or("")};
  return {};
}

std::string optionListText() {
  std::string list;
  for (const OptionRow& row : optionRows()) {
    std::string forms = "  ";
    // Four blanks take the place of "-n, ", so the long names line up whether or not a row has a
    // letter.
    forms += row.letter != 0 ? std::string("-") + row.letter + ", " : "    ";
    forms.append("--").append(row.name);
    if (row.takesValue()) forms.append("=").append(row.valueName);
    if (row.kind == OptionKind::help) forms += ", /?";
    list += forms;
    // "  -n, --dry-run" is 15 characters and gets 8 blanks to reach column 23. "
    // --packet-password=TEXT" is 28, already past the column, so it gets 2 blanks and its help
    // starts further right. The subtraction is reached only for forms of at most 21 characters, so
    // it cannot wrap around.
    list.append(forms.size() + 2 > helpColumn ? 2 : helpColumn - forms.size(), ' ');
    for (const char c : row.help) {
      list += c;
      // Continued lines start at the help column even when the first one had to start further
      // right.
      if (c == '\n') list.append(helpColumn, ' ');
    }
    list += '\n';
  }
  return list;
}

}  // namespace quorvex
