// Reading the command line through the C library's getopt_long.
#include "run/command_line.hpp"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

#include "basic/text_ops.hpp"
#include "bulletin/echo_packet.hpp"

namespace quorvex {

const std::string_view usageText =
    "Usage: quorvex [OPTION]...\n"
    "\n"
    "Reads QUORVEX.CFG in the current directory (or in DIR, with -C), scans the\n"
    "mail program's activity log that it names over the configured window of\n"
    "days, and writes the plain and the ANSI area bulletin and NOTUSED.LST.\n"
    "Q stops the scan early; the bulletins are then written from what was counted.\n"
    "\n"
    "  -C, --directory=DIR  run in DIR, as if started there\n"
    "  -n, --dry-run        make and replace no file; print the plain bulletin\n"
    "                       that would have been written to standard output\n"
    "      --no-rotated     read the live log alone, not its rotated copies\n"
    "      --top=N          list only the first N areas in the bulletins\n"
    "      --exclude=PATTERN  leave out the areas whose name matches PATTERN\n"
    "                       (* and ?, in any case); may be given again\n"
    "      --utf8=FILE      also write the ANSI bulletin in UTF-8 to FILE\n"
    "      --html=FILE      also write the bulletin as a web page to FILE\n"
    "      --json=FILE      also write the figures of the run as JSON to FILE\n"
    "      --pipe=FILE      also write the ANSI bulletin in pipe codes to FILE\n"
    "      --ctrl-a=FILE    also write the ANSI bulletin in Ctrl-A codes to FILE\n"
    "      --sauce          end the ANSI and UTF-8 bulletins with a SAUCE record\n"
    "      --post=AREA      also post the plain bulletin to the echo AREA in a new\n"
    "                       FidoNet packet, with all three of:\n"
    "      --from=ADDRESS   the board's address, zone:net/node[.point]\n"
    "      --to=ADDRESS     the address the packet goes to\n"
    "      --outbound=DIR   the directory the packet is written to\n"
    "      --packet-password=TEXT  the packet's password (at most 8 bytes)\n"
    "  -h, --help, /?       show this text\n"
    "  -V, --version        show the version\n"
    "\n"
    "Exit status: 0 for a normal end, 2 for a command line refused, otherwise the\n"
    "number of the failure reported. Failures and warnings also go to standard error.\n"
    "See quorvex(1) for the configuration file.\n";

namespace {

// The values getopt_long gives the options that have no short form.
enum LongOnly : int {
  noRotatedOption = 256,
  topOption,
  excludeOption,
  utf8Option,
  htmlOption,
  jsonOption,
  sauceOption,
  pipeOption,
  ctrlAOption,
  postOption,
  fromOption,
  toOption,
  outboundOption,
  packetPasswordOption,
};

// A leading '-' hands back the arguments that are no option in their
// place (so that /? and the ignored ones keep their order, and "--" is
// seen), whatever POSIXLY_CORRECT says; ':' tells a missing value apart.
constexpr const char* shortOptions = "-:hVC:n";

constexpr option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"directory", required_argument, nullptr, 'C'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"no-rotated", no_argument, nullptr, noRotatedOption},
    {"top", required_argument, nullptr, topOption},
    {"exclude", required_argument, nullptr, excludeOption},
    {"utf8", required_argument, nullptr, utf8Option},
    {"html", required_argument, nullptr, htmlOption},
    {"json", required_argument, nullptr, jsonOption},
    {"sauce", no_argument, nullptr, sauceOption},
    {"pipe", required_argument, nullptr, pipeOption},
    {"ctrl-a", required_argument, nullptr, ctrlAOption},
    {"post", required_argument, nullptr, postOption},
    {"from", required_argument, nullptr, fromOption},
    {"to", required_argument, nullptr, toOption},
    {"outbound", required_argument, nullptr, outboundOption},
    {"packet-password", required_argument, nullptr, packetPasswordOption},
    {nullptr, 0, nullptr, 0},
};

bool isKnownOption(int value) {
  for (const option& known : longOptions) {
    if (known.name != nullptr && known.val == value) return true;
  }
  return false;
}

// The option as the user should read it: "--name" when it was given long,
// "-c" when short.
std::string optionName(int value, int longIndex) {
  if (longIndex >= 0) return std::string("--") + longOptions[longIndex].name;
  for (const option& known : longOptions) {
    if (known.name != nullptr && known.val == value) {
      if (value < 256) return std::string("-") + static_cast<char>(value);
      return std::string("--") + known.name;
    }
  }
  return std::string("-") + static_cast<char>(value);
}

// The long options that an abbreviation could stand for.
std::vector<std::string> longOptionsStartingWith(std::string_view given) {
  std::vector<std::string> names;
  for (const option& known : longOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(given)) {
      names.push_back(std::string("--") + known.name);
    }
  }
  return names;
}

// A long option that getopt_long found no single option for.
std::string unknownLongOption(std::string_view argument) {
  const std::string_view written = argument.substr(0, argument.find('='));
  // "--=x" names no option at all, though every name starts with "".
  const std::vector<std::string> candidates =
      written.size() > 2 ? longOptionsStartingWith(written.substr(2)) : std::vector<std::string>();
  if (candidates.size() < 2) return "unknown option '" + std::string(argument) + "'";
  std::string problem = "option '" + std::string(written) + "' is ambiguous: it may be ";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i != 0) problem += i + 1 == candidates.size() ? " or " : ", ";
    problem += candidates[i];
  }
  return problem;
}

// --top: a whole number of 1 or more, digits only. A number past the range
// of int asks for more areas than any table holds, which is every area.
std::optional<int> areaCountOf(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error == std::errc::result_out_of_range) return INT_MAX;
  if (error != std::errc() || end != text.data() + text.size() || count < 1) return std::nullopt;
  return count;
}

// An echo's tag: printable bytes without a blank, which an AREA line and a
// tosser's configuration carry as one word.
bool isEchoTag(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

// The options of a post as they are given, checked together at the end.
struct GivenPost {
  std::optional<std::string> area;
  std::optional<FtnAddress> from;
  std::optional<FtnAddress> to;
  std::optional<std::string> outbound;
  std::optional<std::string> password;
};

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
    for (;;) {
      int longIndex = -1;
      const int found = getopt_long(count, argv_.data(), shortOptions, longOptions, &longIndex);
      if (found == -1) break;
      take(found, longIndex);
    }
    // After "--" everything is an argument, /? too.
    for (int i = optind; i < count; ++i) line_.ignoredArguments.emplace_back(argumentAt(i));

    checkPost();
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
      case 'h':
        show(CommandLineAction::showUsage);
        return;
      case 'V':
        show(CommandLineAction::showVersion);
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
    const std::string name = optionName(found, longIndex);
    RunOptions& options = line_.options;
    switch (found) {
      case 'n':
        options.dryRun = true;
        return;
      case noRotatedOption:
        options.readRotatedCopies = false;
        return;
      case sauceOption:
        options.sauce = true;
        return;
      default:
        break;
    }
    const std::string_view value = optarg;
    if (value.empty()) {
      refuse("option '" + name + "' needs a value, not an empty one");
      return;
    }
    switch (found) {
      case 'C':
        line_.directories.push_back({name, std::string(value)});
        break;
      case topOption:
        if (const std::optional<int> count = areaCountOf(value)) {
          options.top = *count;
        } else {
          refuse("option '" + name + "': '" + std::string(value) +
                 "' is no whole number of 1 or more");
        }
        break;
      case excludeOption:
        options.excludes.emplace_back(value);
        break;
      case utf8Option:
        options.utf8Path = std::string(value);
        break;
      case htmlOption:
        options.htmlPath = std::string(value);
        break;
      case jsonOption:
        options.jsonPath = std::string(value);
        break;
      case pipeOption:
        options.pipePath = std::string(value);
        break;
      case ctrlAOption:
        options.ctrlAPath = std::string(value);
        break;
      case postOption:
        if (isEchoTag(value)) {
          post_.area = std::string(value);
        } else {
          refuse("option '" + name + "': '" + std::string(value) +
                 "' is no echo tag (printable characters without a blank)");
        }
        break;
      case fromOption:
      case toOption:
        takeAddress(found == fromOption ? post_.from : post_.to, name, value);
        break;
      case outboundOption:
        post_.outbound = std::string(value);
        break;
      case packetPasswordOption:
        // The password is a secret: no refusal shows it.
        if (value.size() > packetPasswordSize) {
          refuse("option '" + name + "': the password is longer than " +
                 std::to_string(packetPasswordSize) + " bytes");
        } else {
          post_.password = std::string(value);
        }
        break;
      default:
        break;
    }
  }

  void takeAddress(std::optional<FtnAddress>& address, const std::string& name,
                   std::string_view value) {
    address = readFtnAddress(value);
    if (address) return;
    refuse("option '" + name + "': '" + std::string(value) +
           "' is no FidoNet address zone:net/node or zone:net/node.point (the zone 1 to " +
           std::to_string(largestAddressPart) + ", every other part 0 to " +
           std::to_string(largestAddressPart) + ")");
  }

  // --post needs the three others; they and the password mean nothing
  // without it.
  void checkPost() {
    if (!post_.area) {
      const std::pair<bool, const char*> others[] = {
          {post_.from.has_value(), "--from"},
          {post_.to.has_value(), "--to"},
          {post_.outbound.has_value(), "--outbound"},
          {post_.password.has_value(), "--packet-password"}};
      for (const auto& [given, name] : others) {
        if (given) {
          refuse(std::string("option '") + name + "' needs --post");
          return;
        }
      }
      return;
    }
    std::vector<std::string> missing;
    if (!post_.from) missing.emplace_back("--from");
    if (!post_.to) missing.emplace_back("--to");
    if (!post_.outbound) missing.emplace_back("--outbound");
    if (!missing.empty()) {
      std::string problem = "option '--post' needs ";
      for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i != 0) problem += i + 1 == missing.size() ? " and " : ", ";
        problem += missing[i];
      }
      refuse(problem);
      return;
    }
    line_.options.post = EchoPostOptions{*post_.area, *post_.from, *post_.to, *post_.outbound,
                                         post_.password.value_or("")};
  }

  // The option that lacks its value: the argument just read when it was a
  // long one (as abbreviated), otherwise the short letter.
  std::string optionAsWritten(int value) const {
    const std::string_view argument = argumentAt(optind - 1);
    if (argument.starts_with("--")) return std::string(argument.substr(0, argument.find('=')));
    return optionName(value, -1);
  }

  std::string unknownOption() const {
    // A long option's argument is the one just read; a short letter may sit
    // inside a group that getopt_long has not left yet.
    if (optopt != 0 && isKnownOption(optopt)) {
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
  GivenPost post_;
  CommandLineAction shown_ = CommandLineAction::run;  // the first of help and version
};

}  // namespace

CommandLine readCommandLine(std::span<const std::string_view> arguments) {
  return Reader(arguments).read();
}

std::string refusalLine(std::string_view problem) {
  return "quorvex: " + visibleText(problem, standardErrorControls) + " (see quorvex --help)\n";
}

std::string unenterableDirectory(const GivenValue& directory, int hostError) {
  return "option '" + directory.option + "': cannot enter '" + directory.value +
         "': " + std::strerror(hostError);
}

std::string ignoredArgumentWarnings(const CommandLine& line) {
  std::string text;
  for (const std::string& argument : line.ignoredArguments) {
    text += "quorvex: warning: argument '";
    appendVisible(text, argument, standardErrorControls);
    text +=
        "' ignored: quorvex reads QUORVEX.CFG in the directory it runs in; to run for another "
        "one, use -C DIR\n";
  }
  return text;
}

}  // namespace quorvex
