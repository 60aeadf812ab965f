// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line's parser makes of valid arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace plovix::cli {
namespace {

// Feeds argument lists to ParseCommandLine through the short wrapper Parse and checks the
// ParseResult that comes back, which holds either a command or an error text. The tests share no
// state: each builds its own lists, often as a table of cases walked by one loop. Accepted lines
// are checked field by field, refused ones by their message or just by having one. The help tests
// work from CommandTable and OptionTable, and read the usage texts back with ListedOptions to
// compare the two.
ParseResult Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

// Each successful parse is asserted before its command is read, because the command is an optional
// and reading an empty one is undefined. The streamed error then tells why a parse failed.
TEST(ParseCommandLine, ReadsEachCommandsArguments) {
  const ParseResult play = Parse({"play", "dcba", "3,F", "a,0", "0F,00"});
  ASSERT_TRUE(play.command) << play.error;
  EXPECT_EQ(play.command->kind, CommandKind::kPlay);
  EXPECT_EQ(play.command->sequence, "dcba");
  // A move is a pair of hexadecimal numbers, in either letter case and with leading zeros allowed:
  // "3,F" gives {3, 15}, "a,0" gives {10, 0} and "0F,00" gives {15, 0}.
  EXPECT_EQ(play.command->moves, (std::vector<Click>{{3, 15}, {10, 0}, {15, 0}}));

  const ParseResult solve = Parse({"solve", "--board=-", "--json"});
  ASSERT_TRUE(solve.command) << solve.error;
  EXPECT_EQ(solve.command->kind, CommandKind::kSolve);
  // The parser keeps "-" as it was written, so telling it from a file name is left to whoever uses
  // the path.
  EXPECT_EQ(solve.command->board_path, "-");
  EXPECT_TRUE(solve.command->sequence.empty());
  EXPECT_TRUE(solve.command->options.json);

  const ParseResult suggest = Parse({"suggest", "--board=b.txt", "--depth-triggers=1,+2, 3,$1F,-5",
                                     "--line-triggers=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"});
  ASSERT_TRUE(suggest.command) << suggest.error;
  const CliOptions& options = suggest.command->options;
  // Both lists are optionals and are dereferenced just below, so the test has to stop here if
  // either is empty.
  ASSERT_TRUE(options.depth_triggers && options.line_triggers);
  // The list was written to try each way to spell a number: a plus sign, a space after the comma,
  // a minus sign, and $ for hexadecimal, so that $1F becomes 31.
  EXPECT_EQ(*options.depth_triggers, (std::array<std::int32_t, 5>{1, 2, 3, 31, -5}));
  EXPECT_EQ((*options.line_triggers)[15], 16);
  EXPECT_FALSE(options.json);

  // Zero can only mean that the option was absent, since a typed --threads=0 is refused.
  EXPECT_EQ(options.threads, 0) << "not given: one per CPU allowed";
  const ParseResult threads = Parse({"solve", "dcba", "--threads=12"});
  ASSERT_TRUE(threads.command) << threads.error;
  EXPECT_EQ(threads.command->options.threads, 12);
  // 256 is the highest count accepted; 257 is among the refused lines further down.
  const ParseResult most = Parse({"suggest", "--board=-", "--threads=256"});
  ASSERT_TRUE(most.command) << most.error;
  EXPECT_EQ(most.command->options.threads, 256);

  // The triggers are numbered from 1 here, while the parsed arrays start at 0: depth_trigger(4) is
  // the fourth value of 1, 2, 3, 31, -5, which is 31, and line_trigger(1) is the first of the
  // sixteen.
  const SearchLimits limits = LimitsFor(options);
  EXPECT_EQ(limits.depth_trigger(4), 31);
  EXPECT_EQ(limits.line_trigger(1), 1);
  // With no trigger options given, LimitsFor falls back on built-in values, two of which are
  // pinned here. A change to those defaults has to be made here too.
  const SearchLimits defaults = LimitsFor(CliOptions{});
  EXPECT_EQ(defaults.depth_trigger(3), 25);
  EXPECT_EQ(defaults.line_trigger(8), 60);

  // --width comes before the --strategy it belongs with, so whether the two fit together cannot be
  // judged while --width is being read.
  const ParseResult beam = Parse(
      {"solve", "dcba", "--width=4096", "--strategy=beam", "--time-limit=2.5", "--threads=3"});
  ASSERT_TRUE(beam.command) << beam.error;
  EXPECT_EQ(beam.command->options.strategy, SolveStrategy::kBeam);
  EXPECT_EQ(beam.command->options.width, 4096);
  // 2.5 has an exact binary form, so comparing the doubles for equality is reliable here.
  EXPECT_EQ(beam.command->options.time_limit_seconds, 2.5);
  EXPECT_EQ(beam.command->options.threads, 3);
  const ParseResult plain = Parse({"solve", "dcba", "--strategy=lookahead"});
  ASSERT_TRUE(plain.command) << plain.error;
  EXPECT_EQ(plain.command->options.strategy, SolveStrategy::kLookahead);
  EXPECT_EQ(plain.command->options.threads, 0);  // one per CPU allowed
  // An absent width leaves the optional empty, unlike threads, which uses 0 for the same purpose.
  EXPECT_FALSE(plain.command->options.width);

  // A request for help wins over an unknown command and over a --version given before it. The
  // first element spells out its type so that the braced lists after it become vectors as well.
  for (const auto& args : {std::vector<std::string>{"--help"},
                           {"solve", "-h"},
                           {"bogus", "-h"},
                           {"--version", "--help"}}) {
    const ParseResult help = Parse(args);
    ASSERT_TRUE(help.command);
    EXPECT_EQ(help.command->kind, CommandKind::kHelp);
  }
  // --version likewise wins over a complete command line and over an unknown option that precedes
  // it.
  for (const auto& args : {std::vector<std::string>{"--version"},
                           {"play", "dcba", "--version"},
                           {"-V"},
                           {"--bogus", "-V"}}) {
    const ParseResult version = Parse(args);
    ASSERT_TRUE(version.command);
    EXPECT_EQ(version.command->kind, CommandKind::kVersion);
  }
  const ParseResult game = Parse({"play", "--game=g.plovix", "3,F", "-1,0"});
  EXPECT_FALSE(game.command) << "after --game, -1,0 is a (malformed) move";
  // With --game there is no start sequence, so every free argument is a move, even the one before
  // the option. The moves keep their order although the option and its value stand between them.
  const ParseResult continued = Parse({"play", "3,F", "--game", "g.plovix", "0,0"});
  ASSERT_TRUE(continued.command) << continued.error;
  EXPECT_EQ(continued.command->game_path, "g.plovix");
  EXPECT_TRUE(continued.command->sequence.empty());
  EXPECT_FALSE(continued.command->board_path);
  EXPECT_EQ(continued.command->moves, (std::vector<Click>{{3, 15}, {0, 0}}));
  const ParseResult saving = Parse({"solve", "--save", "out.plovix", "dcba", "--strategy=beam"});
  ASSERT_TRUE(saving.command) << saving.error;
  EXPECT_EQ(saving.command->save_path, "out.plovix");
  // The file name was used up as the value of --save, so dcba is still the first free argument and
  // becomes the sequence.
  EXPECT_EQ(saving.command->sequence, "dcba");

  // The same -h without the "--" would give a help command, as {"solve", "-h"} does above.
  const ParseResult ended = Parse({"play", "dcba", "--", "-h"});
  EXPECT_FALSE(ended.command) << "after --, -h is a (malformed) move";
}

TEST(ParseCommandLine, ReadsTheUsualConventions) {
  // Options before the command, values in the next argument, "--" ending the options.
  const ParseResult before = Parse({"--json", "--threads", "3", "solve", "--board", "-"});
  ASSERT_TRUE(before.command) << before.error;
  // The 3 belongs to --threads, which leaves solve as the first argument that can name the
  // command.
  EXPECT_EQ(before.command->kind, CommandKind::kSolve);
  EXPECT_TRUE(before.command->options.json);
  EXPECT_EQ(before.command->options.threads, 3);
  EXPECT_EQ(before.command->board_path, "-");

  // A value is taken whole, even one that starts with '-'; one that starts with "--" is
  // taken after '='.
  const ParseResult negative =
      Parse({"suggest", "--board=--odd-name", "--depth-triggers", "-1,-2,-3,-4,-5"});
  ASSERT_TRUE(negative.command) << negative.error;
  EXPECT_EQ(negative.command->board_path, "--odd-name");
  EXPECT_EQ(*negative.command->options.depth_triggers,
            (std::array<std::int32_t, 5>{-1, -2, -3, -4, -5}));

  const ParseResult ended = Parse({"solve", "--", "dcba"});
  ASSERT_TRUE(ended.command) << ended.error;
  // The "--" itself is dropped: it counts neither as the sequence nor as an extra argument.
  EXPECT_EQ(ended.command->sequence, "dcba");

  // play: from a board, every argument is a move; --board-only; sequences --json.
  const ParseResult board = Parse({"play", "3,F", "--board=b.txt", "a,0", "--board-only"});
  ASSERT_TRUE(board.command) << board.error;
  EXPECT_EQ(board.command->board_path, "b.txt");
  EXPECT_TRUE(board.command->sequence.empty());
  // 3,F comes before --board, so it can be told from a sequence only once the whole line has been
  // seen.
  EXPECT_EQ(board.command->moves, (std::vector<Click>{{3, 15}, {10, 0}}));
  EXPECT_TRUE(board.command->board_only);
  const ParseResult sequences = Parse({"sequences", "--json"});
  ASSERT_TRUE(sequences.command) << sequences.error;
  EXPECT_TRUE(sequences.command->options.json);
}

// Each option may be given once: a second one is refused by name, in either spelling.
TEST(ParseCommandLine, RefusesEveryRepeatedOption) {
  // A command and one option that may follow it. They are kept apart so that the option can be
  // appended once and then a second time.
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> option;  // one occurrence
  };
  // Each command has to be valid with its option added once. That is why suggest stands without a
  // board where --board is the option tested, and why --width and --time-limit come with
  // --strategy=beam. Options of two strings have their value in the next argument.
  const Case cases[] = {
      {{"suggest"}, {"--board=b.txt"}},
      {{"solve", "dcba"}, {"--json"}},
      {{"play", "dcba"}, {"--board-only"}},
      {{"solve", "dcba"}, {"--depth-triggers=1,2,3,4,5"}},
      {{"solve", "dcba"}, {"--line-triggers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"}},
      {{"suggest", "--board=-"}, {"--threads=2"}},
      {{"solve", "dcba"}, {"--strategy", "beam"}},
      {{"solve", "dcba", "--strategy=beam"}, {"--width=8"}},
      {{"solve", "dcba", "--strategy=beam"}, {"--time-limit", "2"}},
      {{"solve", "dcba", "--strategy=beam"}, {"--progress"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> once = c.command;
    once.insert(once.end(), c.option.begin(), c.option.end());
    // Accepting the option once shows that the refusal below comes from the repetition and not
    // from some other fault in the line.
    ASSERT_TRUE(Parse(once).command) << c.option[0] << ": " << Parse(once).error;
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), c.option.begin(), c.option.end());
    const ParseResult result = Parse(twice);
    EXPECT_FALSE(result.command) << c.option[0];
    // Cuts the value off: "--board=b.txt" gives "--board". Without an '=' find returns npos and
    // substr keeps the whole string, as for "--json".
    const std::string name = c.option[0].substr(0, c.option[0].find('='));
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(result.error.rfind("option " + name + " given twice", 0), 0u) << result.error;
  }
}

// The faults that are easy to make by hand, each named in its message: an unknown option
// with or without a command, a flag given a value, and an option whose value was forgotten,
// so that the next option would be taken for it (a file named --json written).
TEST(ParseCommandLine, NamesTheOptionAtFault) {
  // The error is compared whole, so any change of wording in the parser has to be repeated in the
  // table.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // An unknown option is reported "for solve" even when it stands before the command, and with the
  // hint at --help when no command is given. A "--" after --save is not offered the '=' spelling:
  // it leaves the file name missing.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (try plovix-cli --help)"},
      {{"-v"}, "unknown option '-v' (try plovix-cli --help)"},
      {{"--json", "--th=2"}, "unknown option '--th=2' (try plovix-cli --help)"},
      {{"--version=3"}, "option --version takes no value: '--version=3'"},
      {{"--help=all"}, "option --help takes no value: '--help=all'"},
      {{"solve", "dcba", "--version=3"}, "option --version takes no value: '--version=3'"},
      {{"--json=1"}, "option --json takes no value: '--json=1'"},
      {{"--threads=0"}, "option --threads needs a whole number 1 .. 256: '--threads=0'"},
      {{"--bogus", "solve", "dcba"}, "unknown option '--bogus' for solve"},
      {{"solve", "--save", "--json", "dcba"},
       "option --save needs a value, not '--json' (a value that starts with -- is written "
       "'--save=--json')"},
      {{"suggest", "--board", "--odd-name"},
       "option --board needs a value, not '--odd-name' (a value that starts with -- is written "
       "'--board=--odd-name')"},
      {{"--strategy", "--beam", "solve", "dcba"},
       "option --strategy needs a value, not '--beam' (a value that starts with -- is written "
       "'--strategy=--beam')"},
      {{"solve", "dcba", "--save", "--"}, "option --save needs a file name: '--save'"},
  };
  for (const Case& c : cases) {
    const ParseResult result = Parse(c.args);
    EXPECT_FALSE(result.command) << c.error;
    EXPECT_EQ(result.error, c.error);
  }

  // The spelling that the message above recommends does work: --json becomes the file name and the
  // flag of that name stays off.
  const ParseResult equals = Parse({"solve", "--save=--json", "dcba"});
  ASSERT_TRUE(equals.command) << equals.error;
  EXPECT_EQ(equals.command->save_path, "--json");
  EXPECT_FALSE(equals.command->options.json);
}

// Only the refusal and the form of the message are checked, not its wording. Some rows are a
// single step from a valid line: --threads=257 is one above the limit, and "1,2,3,4,5," adds a
// comma to a full list of five.
TEST(ParseCommandLine, RefusesWhatDoesNotFitTheCommand) {
  // The binary tests cover the error classes end to end; these are the combinations.
  const std::vector<std::vector<std::string>> cases = {
      {"solve"},
      {"solve", "dcba", "--board=x"},
      {"solve", "dcba", "abcd"},
      {"suggest"},
      {"suggest", "dcba"},
      {"suggest", "--board="},
      {"suggest", "--board=a", "--board=b"},
      {"play"},
      {"play", "dcba", "--depth-triggers=1,2,3,4,5"},
      {"play", "dcba", "--board=x"},
      {"play", "--board=x", "dcba", "0,F"},
      {"play", "dcba", "--board-only", "--json"},
      {"sequences", "--board-only"},
      {"sequences", "--board=x"},
      {"sequences", "dcba"},
      {"solve", "dcba", "--threads=0"},
      {"solve", "dcba", "--threads="},
      {"solve", "dcba", "--threads"},
      {"play", "dcba", "--threads=2"},
      {"solve", "dcba", "--strategy="},
      {"solve", "dcba", "--strategy=beam", "--width=1x"},
      {"solve", "dcba", "--strategy=beam", "--time-limit=-1"},
      {"solve", "dcba", "--strategy=beam", "--time-limit=."},
      {"solve", "dcba", "--width=8", "--strategy=lookahead"},
      {"solve", "dcba", "--threads=4x"},
      {"solve", "dcba", "--threads=257"},
      {"solve", "dcba", "--depth-triggers"},
      {"solve", "dcba", "--depth-triggers="},
      {"solve", "dcba", "--depth-triggers=1,2,3,4,5,"},
      {"play", "dcba", "3"},
      {"play", "dcba", "3,F,1"},
      {"play", "dcba", ",F"},
      {"play", "dcba", "-1,3"},
      {"play", "-1,3"},
      {"play", "dcba", "--", "--json"},
      {"--frob", "solve", "dcba"},
      {"--json"},
      {"--"},
      {"solve", "dcba", "--board"},
      {"solve", "dcba", "--threads", "--", "2"},
      {"play", "--game=a", "--board=b"},
      {"play", "dcba", "--game=a"},
      {"play", "--game="},
      {"play", "--game"},
      {"suggest", "--board=b", "--game=a"},
      {"solve", "dcba", "--game=a"},
      {"solve", "dcba", "--save="},
      {"solve", "dcba", "--save=a", "--save=b"},
      {"play", "dcba", "--save=a"},
      {"sequences", "--save=a"},
  };
  for (const auto& args : cases) {
    const ParseResult result = Parse(args);
    // The arguments are joined into one string so that a failure shows which row of the table it
    // came from.
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    EXPECT_FALSE(result.command) << joined;
    EXPECT_FALSE(result.error.empty()) << joined;
    // The message has to fit on one line and brings no line break of its own, not even at its end.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
  }
}

// The option labels that a usage text lists under "Options:", in order.
std::vector<std::string> ListedOptions(const std::string& usage) {
  std::vector<std::string> labels;
  // The line breaks on both sides make the heading match only as a line of its own. Without one
  // the result is empty.
  const std::size_t options = usage.find("\nOptions:\n");
  if (options == std::string::npos) return labels;
  // 10 is the length of the text searched for, "\nOptions:\n": eight characters and two line
  // breaks. It has to change along with the heading.
  std::size_t at = options + 10;
  // Walks the text line by line up to the first blank line, which ends the list. A last line
  // without a line break would not be read.
  for (std::size_t end; (end = usage.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = usage.substr(at, end - at);
    if (line.empty()) break;
    // An entry has exactly two spaces before its dash, so lines indented further are passed over.
    // The label ends at the next double space: in "  --json  text" that is at 8, which leaves the
    // six characters of "--json". With no double space the count is huge and the rest of the line
    // is taken.
    if (line.starts_with("  -")) labels.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  return labels;
}

// Each command's usage, asked as "COMMAND --help" or "help COMMAND", lists exactly the
// options that the table says it takes, in the table's order.
TEST(ParseCommandLine, HelpForOneCommandListsItsOptionsAlone) {
  // The loop runs over the table itself, so a command added there is tested without a change here.
  for (const CommandRow& command : CommandTable()) {
    const std::string name(command.name);
    SCOPED_TRACE(name);
    for (const auto& args : {std::vector<std::string>{name, "--help"},
                             {"-h", name},
                             {"help", name},
                             {"help", name, "--help"}}) {
      const ParseResult help = Parse(args);
      ASSERT_TRUE(help.command) << help.error;
      EXPECT_EQ(help.command->kind, CommandKind::kHelp);
      EXPECT_EQ(help.command->help_topic, command.kind);
    }
    std::vector<std::string> expected;
    for (const OptionRow& row : OptionTable()) {
      // The commands of a row form a bit mask, and Only gives the mask of a single command. A
      // common bit means that this command takes the option.
      if ((row.commands & Only(command.kind)) != 0) expected.push_back(OptionLabel(row));
    }
    const std::string usage = CommandUsageText(command.kind);
    // The space after the name keeps a longer name with the same beginning from passing.
    EXPECT_EQ(usage.rfind("Usage: plovix-cli " + name + " ", 0), 0u) << usage;
    EXPECT_EQ(ListedOptions(usage), expected);
  }
  // Without a command, or with one that is not known, the whole text.
  for (const auto& args : {std::vector<std::string>{"help"}, {"--help"}, {"bogus", "--help"}}) {
    const ParseResult help = Parse(args);
    ASSERT_TRUE(help.command) << help.error;
    EXPECT_FALSE(help.command->help_topic);
  }
  // Only the number of entries is compared here, so an option missing from the full text shows up
  // but a wrong label does not.
  EXPECT_EQ(ListedOptions(UsageText()).size(), OptionTable().size());
}

// The whole --help says under each option which commands take it, as the parser decides.
TEST(ParseCommandLine, HelpNamesTheCommandsThatTakeEachOption) {
  struct Case {
    std::string option;
    std::string commands;
  };
  // The text is searched for anywhere in the entry. The --json row gives just the end of its list,
  // so the commands named before sweep are not checked.
  const Case cases[] = {
      {"--threads=N", "Commands: solve, suggest, analyse, sweep."},
      {"--game=FILE|CODE|-", "Commands: play, render, analyse."},
      {"--no-records", "Commands: solve, analyse, sweep."},
      {"--strategy=lookahead|beam", "Commands: solve."},
      {"--json", "sweep, records list, records export."},
  };
  const std::string usage = UsageText();
  for (const Case& c : cases) {
    // The line break and two spaces before the label, and the space after it, tie the match to the
    // start of an entry and to the whole label.
    const std::size_t entry = usage.find("\n  " + c.option + " ");
    ASSERT_NE(entry, std::string::npos) << c.option;
    // Starting one further on skips the entry's own line break. For the last option the result is
    // npos, and the substr below then runs to the end of the text. The cut keeps the commands of a
    // later option from being counted for this one.
    const std::size_t next = usage.find("\n  -", entry + 1);
    const std::string text = usage.substr(entry, next - entry);
    EXPECT_NE(text.find(c.commands), std::string::npos) << text;
  }
}

// --json wherever the output is JSON, with or without it; analyse takes --no-records as the
// other searching commands do; help takes one command's name.
TEST(ParseCommandLine, TakesEachOptionWhereverItMeansSomething) {
  // Each row needs at least two arguments, because the failure messages below read args[1].
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  // records takes --json for some of its actions only, so the parser has to look at the action as
  // well: list and export pass, check and import are refused. To help, which has no such option,
  // it is unknown.
  const Case cases[] = {
      {{"sweep", "--sequences", "--json"}, ""},
      {{"records", "export", "--json"}, ""},
      {{"records", "list", "--json"}, ""},
      {{"analyse", "--game=g.plovix", "--no-records"}, ""},
      {{"analyse", "--game=g.plovix", "--records=r"}, ""},
      {{"analyse", "--game=g.plovix", "--no-records", "--records=r"},
       "option --records and --no-records: not both"},
      {{"records", "check", "--json"}, "option --json is for records list and export only"},
      {{"records", "import", "-", "--json"}, "option --json is for records list and export only"},
      {{"records", "list", "x"}, "unexpected argument 'x' for records"},
      {{"help", "bogus"}, "unknown command 'bogus' (try plovix-cli --help)"},
      {{"help", "solve", "sweep"}, "unexpected argument 'sweep' for help"},
      {{"help", "--json"}, "unknown option '--json' for help"},
  };
  for (const Case& c : cases) {
    const ParseResult result = Parse(c.args);
    EXPECT_EQ(result.error, c.error) << c.args[0] << " " << c.args[1];
    // A command is present exactly when the error is empty, so a result never carries both or
    // neither.
    EXPECT_EQ(result.command.has_value(), c.error.empty()) << c.args[0] << " " << c.args[1];
  }
  // The table shows only that these lines are accepted. They are parsed again here to see that the
  // flags reach the command.
  const ParseResult sweep = Parse({"sweep", "--sequences", "--json"});
  ASSERT_TRUE(sweep.command);
  EXPECT_TRUE(sweep.command->options.json);
  const ParseResult analyse = Parse({"analyse", "--game=g.plovix", "--no-records"});
  ASSERT_TRUE(analyse.command);
  EXPECT_TRUE(analyse.command->no_records);
}

}  // namespace
}  // namespace plovix::cli
