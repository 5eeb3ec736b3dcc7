// The options file against the command line: each line sets what the same
// option on the command line sets, comments set nothing, the first faulty
// line is named by its number, and the command line is applied over the
// file.
#include "run/options_file.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "run/command_line.hpp"
#include "run/output_table.hpp"

namespace quorvex {
namespace {

// What one reading gives: the options as filled and the problem text, empty when each line was
// taken. Lines before a faulty one stay applied, since readOptionsFile sets each as it goes.
struct FileReading {
  RunOptions options;
  std::string problem;
};

FileReading readContents(const std::string& contents) {
  FileReading reading;
  // fmemopen takes a pointer to writable bytes, which the const contents cannot give. The copy
  // must outlive the stream, so the stream is closed before the return.
  std::string bytes = contents;
  std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "r");
  if (bytes.empty()) file = ::fmemopen(nullptr, 1, "r");  // fmemopen takes no empty buffer
  EXPECT_NE(file, nullptr);
  // EXPECT_NE records the failure but does not leave the function, so the null stream must be kept
  // from the reader here.
  if (file == nullptr) return reading;
  // The name given here is the prefix of each message that TheFirstLineAtFaultIsNamed expects.
  reading.problem = readOptionsFile(file, "quorvex.conf", reading.options);
  std::fclose(file);
  return reading;
}

// A command line that is not accepted as a run fails the test with its problem text, yet its
// options are still returned: ASSERT_EQ cannot be used in a function that returns a value.
RunOptions commandLineOptions(const std::vector<std::string_view>& arguments) {
  const CommandLine line = readCommandLine(arguments);
  EXPECT_EQ(line.action, CommandLineAction::run) << line.problem;
  return line.options;
}

// The whole RunOptions are compared, so a line that sets its own option and disturbs another fails
// too. Comments and blank lines are held against an empty command line.
TEST(OptionsFile, EachLineSetsWhatTheCommandLineSets) {
  struct Case {
    std::string line;
    std::vector<std::string_view> arguments;
  };
  // For "  json=a b.json \t" the outer blanks go, the first '=' divides, and the blank inside "a
  // b.json" stays. The '\r' after no-rotated meets the '\n' added below and so stands for a CR LF
  // end.
  std::vector<Case> cases = {
      {"html = text/stats.html", {"--html=text/stats.html"}},
      {"  json=a b.json \t", {"--json=a b.json"}},
      {"exclude = LOCAL.*", {"--exclude=LOCAL.*"}},
      {"exclude = a=b", {"--exclude=a=b"}},  // only the first '=' divides
      {"top = 007", {"--top=7"}},
      {"sauce", {"--sauce"}},
      {" no-rotated \r", {"--no-rotated"}},
      {"dry-run", {"-n"}},
      {"quiet", {"-q"}},
      {"title = Caf\u00e9 BBS", {"--title=Caf\u00e9 BBS"}},
      {"html = page#1.htm", {"--html=page#1.htm"}},  // a later '#' starts no comment
      {"from = 2:5020/1042.7", {"--from=2:5020/1042.7"}},
      {"packet-password = SECRET", {"--packet-password=SECRET"}},
      // Comments and blank lines.
      {"", {}},
      {"   \t", {}},
      {"# html = x.htm", {}},
      {"\t# a note", {}},
  };
  // A deque leaves its elements in place as it grows. A vector would move its strings, and a view
  // into a short one would then dangle.
  std::deque<std::string> written;  // owns the arguments that the cases' views point into
  // Each row of the output table adds its own case, so a new output is tested without a change
  // here.
  for (const FurtherOutput& output : furtherOutputs()) {
    written.push_back("--" + std::string(output.option) + "=OUT.FILE");
    cases.push_back({std::string(output.option) + " = OUT.FILE", {written.back()}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The added line end also means that the empty case reads one blank line, not an empty file.
    const FileReading reading = readContents(c.line + "\n");
    EXPECT_EQ(reading.problem, "");
    EXPECT_TRUE(reading.options == commandLineOptions(c.arguments));
  }
}

TEST(OptionsFile, TheFirstLineAtFaultIsNamed) {
  struct Case {
    std::string contents;
    std::string problem;
  };
  const Case cases[] = {
      {"htm = x", "quorvex.conf line 1: unknown option 'htm'"},
      {"--html = x", "quorvex.conf line 1: unknown option '--html'"},
      {"HTML = x", "quorvex.conf line 1: unknown option 'HTML'"},
      {"dry", "quorvex.conf line 1: unknown option 'dry'"},  // no abbreviations
      {"= x", "quorvex.conf line 1: no option named before '='"},
      {"sauce = yes", "quorvex.conf line 1: option 'sauce' takes no value"},
      {"html", "quorvex.conf line 1: option 'html' needs a value"},
      {"html =", "quorvex.conf line 1: option 'html' needs a value, not an empty one"},
      {"top = 0", "quorvex.conf line 1: option 'top': '0' is no whole number of 1 or more"},
      {"top = x", "quorvex.conf line 1: option 'top': 'x' is no whole number of 1 or more"},
      {"title = a\x1b[2Jb",
       "quorvex.conf line 1: option 'title': the title holds a control character"},
      {"title = caf\xe9", "quorvex.conf line 1: option 'title': the title is not valid UTF-8"},
      {"directory = /bbs",
       "quorvex.conf line 1: option 'directory' cannot be given in an options file"},
      {"options = other.conf",
       "quorvex.conf line 1: option 'options' cannot be given in an options file"},
      {"help", "quorvex.conf line 1: option 'help' cannot be given in an options file"},
      // Comments and blank lines are counted, CR LF ends too; the first fault stops the reading.
      {"# board\r\n\r\nsauce\r\ntop = none\r\nbogus\r\n",
       "quorvex.conf line 4: option 'top': 'none' is no whole number of 1 or more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readContents(c.contents).problem, c.problem) << c.contents;
  }
}

TEST(OptionsFile, TheCommandLineComesAfterTheFile) {
  FileReading reading = readContents(
      "exclude = LOCAL.*\nexclude = TEST\nhtml = file.htm\njson = file.jsn\ntop = 3\nsauce\n");
  ASSERT_EQ(reading.problem, "");
  const std::vector<std::string_view> arguments = {"--exclude=SYSOP", "--top=5", "--html=line.htm"};
  // The order decides who wins: top goes from 3 to 5 and html is replaced, while excludes are
  // appended and json, not given here, keeps the file's value.
  applyGivenOptions(readCommandLine(arguments), reading.options);
  const RunOptions& options = reading.options;
  EXPECT_EQ(options.excludes, (std::vector<std::string>{"LOCAL.*", "TEST", "SYSOP"}));
  EXPECT_EQ(options.top, 5);
  EXPECT_EQ(options.outputPaths.at("html"), "line.htm");
  EXPECT_EQ(options.outputPaths.at("json"), "file.jsn");
  EXPECT_TRUE(options.sauce);
}

// A board keeps its addresses in the file and posts on some runs only.
TEST(OptionsFile, APostsAddressesWaitInTheFileForTheRunsThatPost) {
  const std::string kept = "from = 2:5020/1042\nto = 2:5020/1\noutbound = /var/spool/outb\n";
  struct Case {
    std::vector<std::string_view> arguments;
    std::string problem;
    bool posts;
  };
  const Case cases[] = {
      {{}, "", false},
      {{"--post=FIDO.STATS"}, "", true},
      {{"--post=FIDO.STATS", "--to=2:5020/2"}, "", true},
      {{"--packet-password=X"}, "option '--packet-password' needs --post", false},
  };
  for (const Case& c : cases) {
    // Read afresh for each case, because applyGivenOptions changes the options it is given.
    FileReading reading = readContents(kept);
    ASSERT_EQ(reading.problem, "");
    const CommandLine line = readCommandLine(c.arguments);
    applyGivenOptions(line, reading.options);
    // The check gets the merged options and those of the command line alone. Addresses from the
    // file pass without --post, but a --packet-password given on the command line does not.
    EXPECT_EQ(checkRunOptions(reading.options, line.options), c.problem);
    EXPECT_EQ(reading.options.post.has_value(), c.posts);
  }
  // The sender comes from the file and the receiver from the command line, so outbound alone is in
  // neither.
  FileReading withoutOutbound = readContents("from = 2:5020/1042\n");
  const CommandLine line = readCommandLine(std::vector<std::string_view>{"--post=A", "--to=1:1/1"});
  applyGivenOptions(line, withoutOutbound.options);
  EXPECT_EQ(checkRunOptions(withoutOutbound.options, line.options),
            "option '--post' needs --outbound");
}

}  // namespace
}  // namespace quorvex
