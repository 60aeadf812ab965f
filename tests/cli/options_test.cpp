// What the command line's parser makes of valid arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace plovix::cli {
namespace {

ParseResult Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

TEST(ParseCommandLine, ReadsEachCommandsArguments) {
  const ParseResult play = Parse({"play", "dcba", "3,F", "a,0", "0F,00"});
  ASSERT_TRUE(play.command) << play.error;
  EXPECT_EQ(play.command->kind, CommandKind::kPlay);
  EXPECT_EQ(play.command->sequence, "dcba");
  EXPECT_EQ(play.command->moves, (std::vector<Move>{{3, 15}, {10, 0}, {15, 0}}));

  const ParseResult solve = Parse({"solve", "--board=-", "--json"});
  ASSERT_TRUE(solve.command) << solve.error;
  EXPECT_EQ(solve.command->kind, CommandKind::kSolve);
  EXPECT_EQ(solve.command->board_path, "-");
  EXPECT_TRUE(solve.command->sequence.empty());
  EXPECT_TRUE(solve.command->options.json);

  const ParseResult suggest = Parse({"suggest", "--board=b.txt", "--depth-triggers=1,+2, 3,$1F,-5",
                                     "--line-triggers=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"});
  ASSERT_TRUE(suggest.command) << suggest.error;
  const CliOptions& options = suggest.command->options;
  ASSERT_TRUE(options.depth_triggers && options.line_triggers);
  EXPECT_EQ(*options.depth_triggers, (std::array<std::int32_t, 5>{1, 2, 3, 31, -5}));
  EXPECT_EQ((*options.line_triggers)[15], 16);
  EXPECT_FALSE(options.json);

  EXPECT_EQ(options.threads, 0) << "not given: one per hardware thread";
  const ParseResult threads = Parse({"solve", "dcba", "--threads=12"});
  ASSERT_TRUE(threads.command) << threads.error;
  EXPECT_EQ(threads.command->options.threads, 12);
  const ParseResult most = Parse({"suggest", "--board=-", "--threads=256"});
  ASSERT_TRUE(most.command) << most.error;
  EXPECT_EQ(most.command->options.threads, 256);

  const SearchLimits limits = LimitsFor(options);
  EXPECT_EQ(limits.depth_trigger(4), 31);
  EXPECT_EQ(limits.line_trigger(1), 1);
  const SearchLimits defaults = LimitsFor(CliOptions{});
  EXPECT_EQ(defaults.depth_trigger(3), 25);
  EXPECT_EQ(defaults.line_trigger(8), 60);

  const ParseResult beam = Parse(
      {"solve", "dcba", "--width=4096", "--strategy=beam", "--time-limit=2.5", "--threads=3"});
  ASSERT_TRUE(beam.command) << beam.error;
  EXPECT_EQ(beam.command->options.strategy, SolveStrategy::kBeam);
  EXPECT_EQ(beam.command->options.width, 4096);
  EXPECT_EQ(beam.command->options.time_limit_seconds, 2.5);
  EXPECT_EQ(beam.command->options.threads, 3);
  const ParseResult plain = Parse({"solve", "dcba", "--strategy=lookahead"});
  ASSERT_TRUE(plain.command) << plain.error;
  EXPECT_EQ(plain.command->options.strategy, SolveStrategy::kLookahead);
  EXPECT_EQ(plain.command->options.threads, 0);  // one per hardware thread
  EXPECT_FALSE(plain.command->options.width);

  for (const auto& args : {std::vector<std::string>{"--help"}, {"solve", "-h"}, {"bogus", "-h"}}) {
    const ParseResult help = Parse(args);
    ASSERT_TRUE(help.command);
    EXPECT_EQ(help.command->kind, CommandKind::kHelp);
  }
}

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
      {"sequences", "--json"},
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
  };
  for (const auto& args : cases) {
    const ParseResult result = Parse(args);
    std::string joined;
    for (const std::string& arg : args) joined += arg + " ";
    EXPECT_FALSE(result.command) << joined;
    EXPECT_FALSE(result.error.empty()) << joined;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
  }
}

}  // namespace
}  // namespace plovix::cli
