// Reads the command line through the C library's getopt_long, so that its
// rules are those of every other Linux tool.
#include "run/command_line.hpp"

#include <getopt.h>

#include <cstring>
#include <optional>

#include "basic/text_ops.hpp"
#include "run/option_table.hpp"

namespace quorvex {

namespace {

std::string usageString() {
  return "Usage: quorvex [OPTION]...\n"
         "\n"
         "Reads QUORVEX.CFG in the current directory (or in DIR, with -C), scans the\n"
         "mail program's activity log that it names over the configured window of\n"
         "days, and writes the plain and the ANSI area bulletin and NOTUSED.LST.\n"
         "Q stops the scan early; the bulletins are then written from what was counted.\n"
         "\n" +
         optionListText() +
         "\n"
         "Exit status: 0 for a normal end, 2 for a command line or an options file\n"
         "refused, otherwise the number of the failure reported. Failures and warnings\n"
         "also go to standard error. See quorvex(1) for the configuration file and\n"
         "quorvex.conf, the options file read from the run's directory.\n";
}

// The value getopt_long returns for a row: its short letter, or, for a row
// without one, this base plus the row's index.
constexpr int firstRowValue = 256;

int valueOf(const OptionRow& row, std::size_t index) {
  return row.letter != 0 ? row.letter : firstRowValue + static_cast<int>(index);
}

// The tables getopt_long reads, built from the rows. A leading '-' in the
// short options makes it return each argument that is not an option in its
// place (so that /? and the ignored arguments keep their order, and "--" is
// seen), whatever POSIXLY_CORRECT says; the ':' after it makes a missing
// value return ':' rather than '?'.
struct GetoptTables {
  std::string shortOptions = "-:";
  std::vector<option> longOptions;

  GetoptTables() {
    const std::span<const OptionRow> rows = optionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const OptionRow& row = rows[i];
      if (row.letter != 0) {
        shortOptions += row.letter;
        if (row.takesValue()) shortOptions += ':';
      }
      longOptions.push_back({row.name.data(), row.takesValue() ? required_argument : no_argument,
                             nullptr, valueOf(row, i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
  }
};

const GetoptTables& getoptTables() {
  static const GetoptTables tables;
  return tables;
}

const OptionRow* rowOf(int value) {
  const std::span<const OptionRow> rows = optionRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (valueOf(rows[i], i) == value) return &rows[i];
  }
  return nullptr;
}

// The option as the user should read it: "--name" when it was given long,
// "-c" when short.
std::string optionName(int value, int longIndex) {
  const OptionRow* row = rowOf(value);
  if (row != nullptr && (longIndex >= 0 || row->letter == 0)) {
    return "--" + std::string(row->name);
  }
  return std::string("-") + static_cast<char>(value);
}

// The long options that an abbreviation could stand for.
std::vector<std::string> longOptionsStartingWith(std::string_view given) {
  std::vector<std::string> names;
  for (const OptionRow& row : optionRows()) {
    if (row.name.starts_with(given)) names.push_back("--" + std::string(row.name));
  }
  return names;
}

// The problem for a long option that getopt_long matched to no single row.
std::string unknownLongOption(std::string_view argument) {
  const std::string_view written = argument.substr(0, argument.find('='));
  // "--=x" names no option at all, though every name starts with "".
  const std::vector<std::string> candidates =
      written.size() > 2 ? longOptionsStartingWith(written.substr(2)) : std::vector<std::string>();
  // The value is left out: a mistyped option may carry a secret (a packet's
  // password), and standard error goes to logs and cron's mail.
  if (candidates.size() < 2) {
    return "unknown option '" + std::string(written.size() > 2 ? written : argument) + "'";
  }
  std::string problem = "option '" + std::string(written) + "' is ambiguous: it may be ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i != 0) problem += i + 1 == candidates.size() ? " or " : ", ";
    problem += candidates[i];
  }
  return problem;
}

class Reader {
 public:
  explicit Reader(std::span<const std::string_view> arguments) {
    words_.emplace_back("quorvex");
    for (std::string_view argument : arguments) words_.emplace_back(argument);
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }

  CommandLine read() {
    opterr = 0;
    optind = 0;  // a fresh start, also after an earlier reading
    const int count = static_cast<int>(words_.size());
    const GetoptTables& tables = getoptTables();
    for (;;) {
      int longIndex = -1;
      const int found = getopt_long(count, argv_.data(), tables.shortOptions.c_str(),
                                    tables.longOptions.data(), &longIndex);
      if (found == -1) break;
      take(found, longIndex);
    }
    // After "--" everything is an argument, /? too.
    for (int i = optind; i < count; ++i) line_.ignoredArguments.emplace_back(argumentAt(i));

    if (shown_ != CommandLineAction::run) {
      line_.action = shown_;
    } else if (!line_.problem.empty()) {
      line_.action = CommandLineAction::refuse;
    }
    return std::move(line_);
  }

 private:
  void take(int found, int longIndex) {
    switch (found) {
      case 1:
        if (std::string_view(optarg) == "/?") {
          show(CommandLineAction::showUsage);
        } else {
          line_.ignoredArguments.emplace_back(optarg);
        }
        return;
      case ':':
        refuse("option '" + optionAsWritten(optopt) + "' needs a value");
        return;
      case '?':
        refuse(unknownOption());
        return;
      default:
        break;
    }
    const OptionRow* row = rowOf(found);
    if (row == nullptr) return;
    switch (row->kind) {
      case OptionKind::help:
        show(CommandLineAction::showUsage);
        return;
      case OptionKind::version:
        show(CommandLineAction::showVersion);
        return;
      default:
        break;
    }
    const std::string name = optionName(found, longIndex);
    const std::string_view value = row->takesValue() ? optarg : "";
    // An empty value is allowed only for --options, where it means that no
    // options file is read.
    if (row->takesValue() && value.empty() && row->kind != OptionKind::optionsFile) {
      refuse("option '" + name + "' needs a value, not an empty one");
      return;
    }
    switch (row->kind) {
      case OptionKind::directory:
        line_.directories.push_back({name, std::string(value)});
        return;
      case OptionKind::optionsFile:
        line_.optionsFile = std::string(value);
        return;
      default:
        break;
    }
    std::string problem;
    row->set(*row, name, value, line_.options, problem);
    if (!problem.empty()) {
      refuse(std::move(problem));
      return;
    }
    line_.given.push_back({row, std::string(value)});
  }

  // The option that lacks its value, as the user wrote it: the argument just
  // read when it was a long one (possibly abbreviated), otherwise the short
  // letter.
  std::string optionAsWritten(int value) const {
    const std::string_view argument = argumentAt(optind - 1);
    if (argument.starts_with("--")) return std::string(argument.substr(0, argument.find('=')));
    return optionName(value, -1);
  }

  std::string unknownOption() const {
    // A long option's argument is the one just read; a short letter may sit
    // inside a group that getopt_long has not left yet.
    if (optopt != 0 && rowOf(optopt) != nullptr) {
      return "option '" + optionAsWritten(optopt) + "' takes no value";
    }
    if (optopt != 0) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
    return unknownLongOption(argumentAt(optind - 1));
  }

  std::string_view argumentAt(int index) const { return argv_[static_cast<std::size_t>(index)]; }
  void show(CommandLineAction action) {
    if (shown_ == CommandLineAction::run) shown_ = action;
  }
  void refuse(std::string problem) {
    if (line_.problem.empty()) line_.problem = std::move(problem);
  }

  std::vector<std::string> words_;
  std::vector<char*> argv_;
  CommandLine line_;
  CommandLineAction shown_ = CommandLineAction::run;  // the first of help and version asked for
};

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  return Reader(arguments).read();
}

const std::string_view usageText = [] {
  static const std::string usage = usageString();
  return std::string_view(usage);
}();

void applyGivenOptions(const CommandLine& line, RunOptions& options) {
  std::string problem;
  for (const GivenOption& given : line.given) {
    given.row->set(*given.row, "--" + std::string(given.row->name), given.value, options, problem);
  }
}

std::string refusalLine(std::string_view problem) {
  return "quorvex: " + visibleText(problem, standardErrorControls) + " (see quorvex --help)\n";
}

std::string unenterableDirectory(const GivenValue& directory, int hostError) {
  return "option '" + directory.option + "': cannot enter '" + directory.value +
         "': " + std::strerror(hostError);
}

std::string ignoredArgumentWarnings(const CommandLine& line) {
  std::string warnings;
  for (const std::string& argument : line.ignoredArguments) {
    warnings += "quorvex: warning: argument '";
    appendVisible(warnings, argument, standardErrorControls);
    warnings +=
        "' ignored: quorvex reads QUORVEX.CFG in the directory it runs in; to run for another "
        "one, use -C DIR\n";
  }
  return warnings;
}

}  // namespace quorvex
