// What a command line asks for: the forms of the options (short, grouped,
// long with "=" or a separate value, abbreviated), "--", the values each
// option takes, help and version wherever they stand, and the one line of
// a refusal. Each table reads its command lines one after another, so a
// reader that kept state from the reading before would fail here too.
#include "run/command_line.hpp"
#include "run/output_table.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using Arguments = std::vector<std::string_view>;

// Everything a command line asks of a run, in one line without the
// defaults, so that a table row shows only what its arguments change.
std::string summaryOf(const CommandLine& line) {
  // The parts come in the fixed order of the checks below, not in the order of the command line:
  // "a", "-n", "b" gives "dry-run [a] [b]". An expected summary in a table has to follow this
  // order, and a new option needs its own check here or the tables cannot see it.
  std::string summary;
  // The separating space goes in front of a part, and only once something stands before it, so a
  // line that changes nothing sums up to the empty string.
  auto add = [&summary](const std::string& part) {
    summary += (summary.empty() ? "" : " ") + part;
  };
  const RunOptions& options = line.options;
  if (options.dryRun) add("dry-run");
  if (!options.readRotatedCopies) add("no-rotated");
  // The option's spelling is kept with the value because the reader records it for later messages:
  // -C stays "-C", while the abbreviation --dir comes out as "--directory", the name in its row.
  for (const GivenValue& directory : line.directories)
    add(directory.option + ":" + directory.value);
  // Zero can stand for "not given" because --top=0 is refused and so never arrives here as a
  // value.
  if (options.top != 0) add("top=" + std::to_string(options.top));
  for (const std::string& pattern : options.excludes) add("exclude=" + pattern);
  // The order is that of the output table, so two outputs named on one line are summed up in table
  // order, however they were typed.
  for (const FurtherOutput& output : furtherOutputs()) {
    if (const auto path = pathOf(output, options)) {
      add(std::string(output.option) + "=" + std::string(*path));
    }
  }
  if (options.sauce) add("sauce");
  // The post and its companions form one part. They may be given in either order: with --outbound
  // first and --post last, the summary still starts with "post=".
  if (options.post) {
    const EchoPostOptions& post = *options.post;
    add("post=" + post.area + " from=" + ftnAddressText(post.from) +
        " to=" + ftnAddressText(post.to) + " outbound=" + post.outbound +
        (post.password.empty() ? "" : " password=" + post.password));
  }
  if (!options.title.empty()) add("title=" + options.title);
  if (options.quiet) add("quiet");
  // The test is for presence, not for text: --options= sets an empty name and must show as
  // "options=", which differs from no --options at all.
  if (line.optionsFile) add("options=" + *line.optionsFile);
  // The brackets tell an ignored argument from an option that was read: "-n" after "--" shows as
  // "[-n]", before it as "dry-run".
  for (const std::string& argument : line.ignoredArguments) add("[" + argument + "]");
  return summary;
}

// Reads the command line as a run without an options file does, checking
// the options that belong together at the end.
CommandLine readAlone(std::span<const std::string_view> arguments) {
  CommandLine line = readCommandLine(arguments);
  // The check across options runs only on a line that is still to be run. Otherwise it would
  // replace the first problem found while reading, or turn a request for help into a refusal, as
  // with --post=A --help.
  if (line.action == CommandLineAction::run) {
    // With no options file there is a single set of options, which serves as both arguments. An
    // empty result means that nothing is wrong.
    line.problem = checkRunOptions(line.options, line.options);
    if (!line.problem.empty()) line.action = CommandLineAction::refuse;
  }
  return line;
}

TEST(CommandLine, EachFormOfAnOptionFillsTheRunsOptions) {
  struct Case {
    Arguments arguments;
    std::string summary;
  };
  // In a group, letters without a value are read until one takes a value, and that one takes the
  // rest: -nC/bbs is -n, then -C with "/bbs". A repeated --top keeps the last number, while
  // repeated --exclude patterns add up. A number too large for an int becomes INT_MAX instead of a
  // refusal. The first "--" ends the options and vanishes; a later one is an ordinary argument.
  const Case cases[] = {
      {{}, ""},
      {{"-n"}, "dry-run"},
      {{"--dry-run"}, "dry-run"},
      {{"--dry"}, "dry-run"},  // a long option may be cut short while it is unambiguous
      {{"-C", "/bbs"}, "-C:/bbs"},
      {{"-C/bbs"}, "-C:/bbs"},
      {{"--directory=/bbs"}, "--directory:/bbs"},
      {{"--directory", "/bbs"}, "--directory:/bbs"},
      {{"--dir=/bbs"}, "--directory:/bbs"},
      {{"-nC", "/bbs"}, "dry-run -C:/bbs"},
      {{"-nC/bbs"}, "dry-run -C:/bbs"},
      {{"-C", "a", "--directory=b"}, "-C:a --directory:b"},
      {{"-C", "-n"}, "-C:-n"},  // a separate value is taken whatever it looks like
      {{"-C", "/?"}, "-C:/?"},
      {{"--top=5"}, "top=5"},
      {{"--top", "5"}, "top=5"},
      {{"--top=007"}, "top=7"},
      {{"--top=3", "--top=1"}, "top=1"},
      {{"--top=99999999999999999999"}, "top=" + std::to_string(INT_MAX)},
      {{"--exclude=A*", "--exclude", "b?", "--exclude=*"}, "exclude=A* exclude=b? exclude=*"},
      {{"--utf8=U.TXT", "--html", "P.HTM", "--json=J.JSN"}, "utf8=U.TXT html=P.HTM json=J.JSN"},
      {{"--utf8=A", "--utf8=B"}, "utf8=B"},
      {{"--pipe=B.PIP", "--ctrl-a", "B.CTA"}, "pipe=B.PIP ctrl-a=B.CTA"},
      {{"--post=fido.stats", "--from=2:5020/1042.7", "--to", "2:5020/1", "--outbound=out"},
       "post=fido.stats from=2:5020/1042.7 to=2:5020/1 outbound=out"},
      {{"--outbound=out", "--packet-password=12345678", "--to=1:1/1", "--post=A", "--from=1:1/2",
        "--post=B"},
       "post=B from=1:1/2 to=1:1/1 outbound=out password=12345678"},
      {{"--sauce", "--no-rotated"}, "no-rotated sauce"},
      {{"--exclude==x"}, "exclude==x"},  // only the first "=" divides
      {{"-qn", "--title", "The Harbour BBS"}, "dry-run title=The Harbour BBS quiet"},
      {{"--options=my.conf"}, "options=my.conf"},
      {{"--options="}, "options="},  // no options file is read
      // Arguments that are not options, in their order; the options among them are still read.
      {{"BBS", "extra"}, "[BBS] [extra]"},
      {{"a", "-n", "b"}, "dry-run [a] [b]"},
      {{"-", "/h"}, "[-] [/h]"},
      {{"--"}, ""},
      {{"--", "-n", "--help", "/?", "--"}, "[-n] [--help] [/?] [--]"},
      {{"-n", "--", "x"}, "dry-run [x]"},
      {{"--exclude", "--", "x"}, "exclude=-- [x]"},
  };
  for (const Case& c : cases) {
    const CommandLine line = readAlone(c.arguments);
    // The summary leaves out the problem, so a refused line could still match its text; the action
    // is checked as well. The printed arguments tell which row failed, since the loop goes on
    // after a failure.
    EXPECT_EQ(line.action, CommandLineAction::run) << testing::PrintToString(c.arguments);
    EXPECT_EQ(summaryOf(line), c.summary) << testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, HelpAndVersionWinWhereverTheyStand) {
  using A = CommandLineAction;
  struct Case {
    Arguments arguments;
    A action;
  };
  // Reading does not stop at a refusal or at a request for help. The reader notes the first of
  // each and lets help or version win at the end, so -V followed by a -C without its value still
  // shows the version. In --help=x the unwanted value makes getopt_long report an error, so help
  // is never noted and the refusal stands.
  const Case cases[] = {
      {{"-h"}, A::showUsage},
      {{"--help"}, A::showUsage},
      {{"--he"}, A::showUsage},
      {{"/?"}, A::showUsage},
      {{"-V"}, A::showVersion},
      {{"--version"}, A::showVersion},
      {{"ignored", "--version", "--help"}, A::showVersion},  // the first of them
      {{"/?", "-V"}, A::showUsage},
      {{"-C", "/bbs", "-n", "x", "/?"}, A::showUsage},
      {{"-nh"}, A::showUsage},
      {{"-help"}, A::showUsage},               // -h, then letters that are not options
      {{"--post=A", "--help"}, A::showUsage},  // though the post lacks its companions
      // Ahead of every refusal, before or after it.
      {{"--bogus", "--help"}, A::showUsage},
      {{"--top=0", "-V"}, A::showVersion},
      {{"-V", "-C"}, A::showVersion},
      // Not once the options have ended, nor as a value.
      {{"--", "--help"}, A::run},
      {{"--", "/?"}, A::run},
      {{"--exclude", "--help"}, A::run},
      {{"--HELP"}, A::refuse},
      {{"--help=x"}, A::refuse},
  };
  for (const Case& c : cases) {
    // Only the action is compared, because the problem may be filled in beside it: --bogus --help
    // leaves the text about --bogus in the line. A caller has to go by the action.
    EXPECT_EQ(readAlone(c.arguments).action, c.action) << testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, ARefusalNamesTheFirstOptionAtFaultAndWhy) {
  struct Case {
    Arguments arguments;
    std::string problem;
  };
  // The candidates for an ambiguous name come in the order of the option rows: "d" fits directory
  // and dry-run. An unknown name is cut at its "=", but "--=x" has no name before it and is quoted
  // whole. In a group only the letter at fault is named, so -nx gives '-x'. An abbreviation that
  // is given an unwanted value is quoted as typed, '--sau'. A bad value is reported ahead of a
  // missing companion: --from with "2:5020" is refused for its address, not for lacking --post.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=3"}, "unknown option '--bogus'"},
      {{"--packet-pasword=SECRET"}, "unknown option '--packet-pasword'"},
      {{"--=x"}, "unknown option '--=x'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"-v"}, "unknown option '-v'"},
      {{"-nx"}, "unknown option '-x'"},
      {{"-:"}, "unknown option '-:'"},
      {{"-\x1b]0;X\x07"}, "unknown option '-\x1b'"},
      {{"-C"}, "option '-C' needs a value"},
      {{"-nC"}, "option '-C' needs a value"},
      {{"--directory"}, "option '--directory' needs a value"},
      {{"-n", "--top"}, "option '--top' needs a value"},
      {{"--utf8="}, "option '--utf8' needs a value, not an empty one"},
      {{"-C", ""}, "option '-C' needs a value, not an empty one"},
      {{"--exclude="}, "option '--exclude' needs a value, not an empty one"},
      {{"--top=0"}, "option '--top': '0' is no whole number of 1 or more"},
      {{"--top", "x"}, "option '--top': 'x' is no whole number of 1 or more"},
      {{"--top=-1"}, "option '--top': '-1' is no whole number of 1 or more"},
      {{"--top=+5"}, "option '--top': '+5' is no whole number of 1 or more"},
      {{"--top=5 "}, "option '--top': '5 ' is no whole number of 1 or more"},
      {{"--top=1.5"}, "option '--top': '1.5' is no whole number of 1 or more"},
      {{"--dry-run=yes"}, "option '--dry-run' takes no value"},
      {{"--title="}, "option '--title' needs a value, not an empty one"},
      {{"--title=A\tB"}, "option '--title': the title holds a control character"},
      {{"--title=caf\xe9"}, "option '--title': the title is not valid UTF-8"},
      {{"--sau=1"}, "option '--sau' takes no value"},
      {{"--d=/bbs"}, "option '--d' is ambiguous: it may be --directory or --dry-run"},
      {{"--top=0", "--bogus"}, "option '--top': '0' is no whole number of 1 or more"},
      {{"x", "--bogus", "-C"}, "unknown option '--bogus'"},
      // A post: its three companions, addresses in range, a short password.
      {{"--post=STATS"}, "option '--post' needs --from, --to and --outbound"},
      {{"--post=STATS", "--to=1:1/1"}, "option '--post' needs --from and --outbound"},
      {{"--from=1:1/1", "--to=1:1/2", "--outbound=o", "--post="},
       "option '--post' needs a value, not an empty one"},
      {{"--to=1:1/1", "--outbound=o"}, "option '--to' needs --post"},
      {{"--packet-password=x"}, "option '--packet-password' needs --post"},
      {{"--history-import"}, "option '--history-import' needs --history"},
      {{"--history-ansi=H.ANS"},
       "options '--history-bulletin' and '--history-ansi' need --history"},
      {{"--history-bulletin", "H.TXT"},
       "options '--history-bulletin' and '--history-ansi' need --history"},
      {{"--post=MY STATS"},
       "option '--post': 'MY STATS' is no echo tag (printable characters "
       "without a blank)"},
      {{"--post=A", "--from=1:1/1", "--to=1:65535/1", "--outbound=o"},
       "option '--to': '1:65535/1' is no FidoNet address zone:net/node or zone:net/node.point "
       "(the zone 1 to 32767, every other part 0 to 32767)"},
      {{"--from", "2:5020"},
       "option '--from': '2:5020' is no FidoNet address zone:net/node or "
       "zone:net/node.point (the zone 1 to 32767, every other part 0 to "
       "32767)"},
      {{"--post=A", "--from=1:1/1", "--to=1:1/2", "--outbound=o", "--packet-password=123456789"},
       "option '--packet-password': the password is longer than 8 bytes"},
  };
  for (const Case& c : cases) {
    const CommandLine line = readAlone(c.arguments);
    EXPECT_EQ(line.action, CommandLineAction::refuse) << testing::PrintToString(c.arguments);
    // The problem is compared before any masking, which is why the row with an escape byte expects
    // that byte itself; refusalLine replaces it later.
    EXPECT_EQ(line.problem, c.problem) << testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, TheLinesForStandardErrorShowNoControlByte) {
  EXPECT_EQ(refusalLine("unknown option '--bogus'"),
            "quorvex: unknown option '--bogus' (see quorvex --help)\n");
  // The bytes 1b, 07, tab, 7f and 9b each turn into one "?", while a0, the first byte past the
  // upper control range, stays. The marks therefore fall as one, two and two around "]0;X" and
  // "Y".
  EXPECT_EQ(refusalLine("unknown option '-\x1b]0;X\x07\tY\x7f\x9b\xa0'"),
            "quorvex: unknown option '-?]0;X??Y??\xa0' (see quorvex --help)\n");
  // The directory's text is built with its raw bytes and masked by refusalLine, so the two are
  // tested together. In such literals a hex escape swallows the hex digits after it; here the "n"
  // ends it.
  EXPECT_EQ(refusalLine(unenterableDirectory({"--directory", "/no\x1bne"}, ENOENT)),
            "quorvex: option '--directory': cannot enter '/no?ne': No such file or directory "
            "(see quorvex --help)\n");

  // The argument list is a temporary that is gone after this statement. The line can still be used
  // because the ignored arguments are held as strings of their own.
  const CommandLine line = readCommandLine(Arguments{"/bbs/QUORVEX.CFG", "a\x1b[2Jb"});
  // There is one full line for each argument, in the order given. Only the escape byte is
  // replaced, so the rest of the sequence, "[2J", remains as harmless text.
  EXPECT_EQ(ignoredArgumentWarnings(line),
            "quorvex: warning: argument '/bbs/QUORVEX.CFG' ignored: quorvex reads QUORVEX.CFG "
            "in the directory it runs in; to run for another one, use -C DIR\n"
            "quorvex: warning: argument 'a?[2Jb' ignored: quorvex reads QUORVEX.CFG "
            "in the directory it runs in; to run for another one, use -C DIR\n");
  // An option that was read is not an ignored argument, so there is no warning, not even an empty
  // line.
  EXPECT_EQ(ignoredArgumentWarnings(readCommandLine(Arguments{"-n"})), "");
}

}  // namespace
}  // namespace quorvex
