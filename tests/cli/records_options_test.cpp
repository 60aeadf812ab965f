// SPDX-License-Identifier: GPL-3.0-or-later
// The grammar of analyse, sweep and records: what each reads, and each refusal by its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace plovix::cli {
namespace {

// Hands argument lists straight to ParseCommandLine and looks at the result, so no command is run
// and the files named need not exist. An accepted line gives a ParseResult whose command is set,
// and the tests assert that before they read its fields; a refused line leaves command unset and
// puts the reason in error. The first test covers accepted lines field by field, the second goes
// through a table of refused ones and compares whole messages, so a change of wording in the
// parser has to be made here too.
ParseResult Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

TEST(RecordsOptions, ReadsTheSweepsSourcesShardsAndBeamOptions) {
  const ParseResult sweep = Parse({"sweep", "--boards=a.txt,P1x,./c", "--shard=2/3", "--width=64",
                                   "--time-limit=2", "--threads=3", "--records=r.sqlite"});
  ASSERT_TRUE(sweep.command) << sweep.error;
  EXPECT_EQ(sweep.command->kind, CommandKind::kSweep);
  // The list is split at commas and its parts are kept as written, in order. P1x is far too short
  // for a board code and still passes, so the parser leaves judging the names to later steps.
  EXPECT_EQ(sweep.command->sweep_boards, (std::vector<std::string>{"a.txt", "P1x", "./c"}));
  // Shards count from 0, so 2/3 is the last of three.
  EXPECT_EQ(sweep.command->shard_index, 2);
  EXPECT_EQ(sweep.command->shard_count, 3);
  EXPECT_EQ(sweep.command->options.width, 64);  // no --strategy=beam: a sweep is always beam
  EXPECT_EQ(sweep.command->records_path, "r.sqlite");

  const ParseResult random = Parse({"sweep", "--random=5", "--seed=9", "--no-records"});
  ASSERT_TRUE(random.command) << random.error;
  EXPECT_EQ(random.command->random_count, 5);
  EXPECT_EQ(random.command->seed, 9u);
  EXPECT_TRUE(random.command->no_records);

  const ParseResult analyse = Parse({"analyse", "--game=g.plovix", "--width=8", "--json"});
  ASSERT_TRUE(analyse.command) << analyse.error;
  EXPECT_EQ(analyse.command->game_path, "g.plovix");
  // The solver's time budget, and the library read or not.
  const ParseResult timed =
      Parse({"analyse", "--game=g", "--time-limit=3", "--threads=2", "--records=r.sqlite"});
  ASSERT_TRUE(timed.command) << timed.error;
  EXPECT_EQ(timed.command->options.time_limit_seconds, 3.0);
  EXPECT_EQ(timed.command->options.threads, 2);
  EXPECT_EQ(timed.command->records_path, "r.sqlite");
  const ParseResult unread = Parse({"analyse", "--game=g", "--no-records"});
  ASSERT_TRUE(unread.command) << unread.error;
  EXPECT_TRUE(unread.command->no_records);

  // One accepted records line with the action and file it should give. With no action the parser
  // fills in "list", with or without --json, and the file stays empty except for import, where "-"
  // is kept as it is.
  struct Records {
    std::vector<std::string> args;
    std::string action;
    std::string file;
  };
  for (const Records& r :
       {Records{{"records"}, "list", ""}, Records{{"records", "--json"}, "list", ""},
        Records{{"records", "check"}, "check", ""}, Records{{"records", "export"}, "export", ""},
        Records{{"records", "import", "-"}, "import", "-"}}) {
    const ParseResult parsed = Parse(r.args);
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->records_action, r.action);
    EXPECT_EQ(parsed.command->records_file, r.file);
  }
  // solve still needs --strategy=beam for --width.
  EXPECT_EQ(Parse({"solve", "dcba", "--width=8"}).error,
            "option '--width=8' needs --strategy=beam");
}

TEST(RecordsOptions, RefusesWhatCannotBeMeant) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The sources of a sweep exclude one another, so none and two give the same message. For
  // --shard=K/N, 3/3 fails because K ends at 2, 1 has no slash, and 01/3 is refused for its
  // leading zero although its value would be in range. The list a,,b splits into three names with
  // an empty one in the middle. Analyse takes --width but does not know --strategy.
  const Case cases[] = {
      {{"sweep"}, "sweep needs one of --sequences, --boards=LIST or --random=N"},
      {{"sweep", "--sequences", "--random=3"},
       "sweep needs one of --sequences, --boards=LIST or --random=N"},
      {{"sweep", "--sequences", "--seed=3"}, "sweep takes --seed with --random only"},
      {{"sweep", "--sequences", "--shard=3/3"},
       "option --shard needs K/N with 0 <= K < N (e.g. 0/3): '--shard=3/3'"},
      {{"sweep", "--sequences", "--shard=1"},
       "option --shard needs K/N with 0 <= K < N (e.g. 0/3): '--shard=1'"},
      {{"sweep", "--sequences", "--shard=01/3"},
       "option --shard needs K/N with 0 <= K < N (e.g. 0/3): '--shard=01/3'"},
      {{"sweep", "--sequences", "--shard=-1/3"},
       "option --shard needs K/N with 0 <= K < N (e.g. 0/3): '--shard=-1/3'"},
      {{"sweep", "--random=0"}, "option --random needs a whole number 1 .. 1000000: '--random=0'"},
      {{"sweep", "--boards=a,,b"}, "option --boards holds an empty name: '--boards=a,,b'"},
      {{"sweep", "--sequences", "--no-records", "--records=x"},
       "option --records and --no-records: not both"},
      {{"analyse"}, "analyse needs --game=FILE, --game=CODE or --game=-"},
      {{"analyse", "--game=g", "--strategy=beam"}, "unknown option '--strategy=beam' for analyse"},
      {{"analyse", "--game=g", "--records=x", "--no-records"},
       "option --records and --no-records: not both"},
      {{"records", "frob"}, "unknown records action 'frob' (check, import or export)"},
      {{"records", "import"}, "records import needs a FILE or -"},
      {{"records", "export", "x"}, "unexpected argument 'x' for records"},
      {{"records", "check", "--json"}, "option --json is for records list and export only"},
      {{"records", "--no-records"}, "unknown option '--no-records' for records"},
  };
  for (const Case& c : cases) {
    const ParseResult parsed = Parse(c.args);
    // A plain expectation is enough here, as the next check reads only error and never the unset
    // command; the loop can then go on to the remaining cases after a failure.
    EXPECT_FALSE(parsed.command) << c.args[0];
    EXPECT_EQ(parsed.error, c.error);
  }
}

}  // namespace
}  // namespace plovix::cli
