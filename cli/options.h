// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's grammar: commands, options and their values, checked before anything runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/move_log.h"
#include "search/limits.h"

namespace plovix::cli {

// The most threads --threads accepts: far more than a search can use, few enough to start.
inline constexpr int kMaxThreads = 256;

// The most bytes a board text may have; a board is 16 lines of 16 codes, 272 bytes with its
// line ends. A longer text is refused after reading one byte more, never read to its end.
inline constexpr std::size_t kMaxBoardTextBytes = 4096;

// The longest --time-limit, in seconds: a day.
inline constexpr int kMaxTimeLimitSeconds = 86400;

enum class CommandKind {
  kHelp,
  kVersion,
  kSequences,
  kSolve,
  kSuggest,
  kPlay,
  kRandom,
  kCode,
  kRender,
  kAnalyse,
  kSweep,
  kRecords,
};

// The format of a picture that render writes.
enum class PictureFormat { kSvg, kPng };

// How solve chooses its moves: the look-ahead's automatic solve, or the whole-game beam.
enum class SolveStrategy { kLookahead, kBeam };

// Options shared by the commands that search.
struct CliOptions {
  std::optional<std::array<std::int32_t, kDepthLevels>> depth_triggers;  // --depth-triggers=
  std::optional<std::array<std::int32_t, kLineLevels>> line_triggers;    // --line-triggers=
  bool json = false;                                                     // --json
  // --progress: progress on standard error even when it is not a terminal, as plain lines.
  bool progress = false;
  // --threads=N (N >= 1): search threads; 0 when not given, meaning one per CPU allowed.
  int threads = 0;
  SolveStrategy strategy = SolveStrategy::kLookahead;  // --strategy= (solve only)
  std::optional<int> width;                            // --width=N (beam only)
  std::optional<double> time_limit_seconds;            // --time-limit=SECONDS (beam only)
};

struct Command {
  CommandKind kind = CommandKind::kHelp;
  // help: the command whose usage is asked ("sweep --help", "help sweep"); none for all.
  std::optional<CommandKind> help_topic;
  std::string sequence;  // solve and play: four codes a .. d
  // solve, suggest, play, code, render: a file, "-" for stdin, or a board code: a value that
  // LooksLikeBoardCode (core/board_code.h) is a code, whatever files exist.
  std::optional<std::string> board_path;
  // play and render --game=FILE: a saved game (or "-" for stdin, or a board code: a game
  // begun on that board, no clicks) in place of a sequence or a board; play plays the moves
  // after its clicks, render draws its start board with its clicks as the line.
  std::optional<std::string> game_path;
  std::vector<Click> moves;  // play
  bool board_only = false;   // play --board-only: the board text and nothing else
  // solve --save=FILE: the game played is saved there as a game file.
  std::optional<std::string> save_path;
  // random: --seed=N, or none to choose one; --colours=2..4; --no-regions.
  std::optional<std::uint64_t> seed;
  int colours = 4;
  bool no_regions = false;
  // render: --line=C,R,... (the clicks numbered on the picture), --format (else taken from
  // the --output name's .svg or .png), --output=FILE or "-".
  std::vector<Click> line;
  std::optional<PictureFormat> format;
  std::optional<std::string> output_path;
  // solve, sweep, records: --records=FILE, the library to use instead of the default one
  // (records/records.h Library::DefaultPath); --no-records: none, nothing written.
  std::optional<std::string> records_path;
  bool no_records = false;
  // sweep: what to search, one of --sequences (the accepted sequences), --boards=LIST (board
  // files or codes, comma-separated) or --random=N (N boards, seeds --seed + 0 .. N-1);
  // --shard=K/N takes the positions whose index mod N is K.
  bool sweep_sequences = false;
  std::vector<std::string> sweep_boards;
  std::optional<int> random_count;
  int shard_index = 0;
  int shard_count = 1;
  // records: the action (list, check, import, export) and import's file.
  std::string records_action = "list";
  std::string records_file;
  CliOptions options;
};

// The option table and the command table: every command and option is one row, and
// everything else is read from the rows: the parser (which options a command takes, which take
// a value, a command's subcommands), the --help text and each command's own (which commands
// take an option is written from its `commands`, never by hand), and at build time the bash
// completion and the manual page's OPTIONS and each command's option list (cli/option_docs,
// run by data/CMakeLists.txt, checked by tests/package), so none of them can drift.
//
// To add an option: a row in kOptions (cli/options.cpp), with a store function that checks its
// value and keeps it in `Command` (a member there, with a comment). Its help lines appear in
// --help, in the usage of each command that takes it and in plovix-cli(1), its name in the
// completion, in the table's order. A row:
//   {"--seed", "", ValueKind::kText, "N", Only(CommandKind::kRandom), "",
//    "The seed of the board (default 0).", StoreSeed},
// with
//   std::optional<std::string> StoreSeed(const GivenOption& given, Command& command) {
//     if (!given.value || ...) return "option --seed needs ...: " + Quote(given.text);
//     command.seed = ...;
//     return std::nullopt;
//   }
// A flag (ValueKind::kNone) never sees a value: "--flag=x" is refused before its store runs.
// To add a command: a value of `CommandKind`, a row in kCommands (cli/options.cpp), its own
// checks (what it needs, what its operands are) in CheckOperands's switch, and what it
// does in RunCli (cli/commands.cpp); then the options it takes name it in their `commands`,
// and plovix-cli.1.in gets its entry under COMMANDS, ended by the marker line of its options
// (".\" plovix-cli-docs: options of NAME"; the build fails without it).

// The commands an option applies to: one bit per `CommandKind`.
using CommandSet = std::uint32_t;
constexpr CommandSet Only(CommandKind kind) {
  return CommandSet{1} << static_cast<unsigned>(kind);
}
constexpr CommandSet operator|(CommandSet set, CommandKind kind) {
  return set | Only(kind);
}
inline constexpr CommandSet kEveryCommand = ~CommandSet{0};

// What an option's value is, for the completion (and whether it has one at all).
enum class ValueKind {
  kNone,         // a flag: --json; "--json=1" is refused
  kFile,         // a file name: files complete
  kFileOrStdin,  // a file name, or "-" for standard input
  kFileList,     // file names, comma-separated: the name after the last comma completes
  kChoice,       // one of the words of `value_name`, written a|b: the words complete
  kText,         // anything else (numbers, lists): nothing completes
};

// An option as given: its name, its value (after '=' or the next argument) and its text as
// the messages quote it ("--board f" for the two-argument form).
struct GivenOption {
  std::string_view name;
  const std::optional<std::string>& value;
  const std::string& text;
};

// Checks a given option's value and keeps it in `command`; returns the message when the
// value is refused (a missing value included: only flags come without one).
using OptionStore = std::optional<std::string> (*)(const GivenOption& given, Command& command);

struct OptionRow {
  std::string_view name;        // "--board"
  std::string_view short_name;  // "-h", or empty; only --help and --version have one
  ValueKind value;
  std::string_view value_name;  // as --help writes it after '=': "FILE|-"; empty for a flag
  // The commands it applies to. --help and --version are read wherever they stand, before
  // anything else; their set says only where the completion offers them (--version: before
  // the command).
  CommandSet commands;
  // Refused unless this option is given with this value, e.g. "--strategy=beam".
  std::string_view needs;
  // The --help lines after its name, '\n' between them, wrapped to stand from column 34.
  // The manual page joins them into one paragraph, so they are plain text.
  std::string_view help;
  OptionStore store;  // null for --help and --version
};

// What a command takes after its name, for the parser's generic check and the completion.
enum class Operands {
  kNone,  // nothing: an operand is refused ("unexpected argument")
  // A start sequence first (the completion offers the accepted ones), then what the
  // command's own checks read (play's moves).
  kSequence,
  // Words the command's own checks read (records' action and its file).
  kWords,
  // A command's name (help's topic): the commands complete.
  kCommandName,
};

// A word that a command takes first and that chooses what it does (records list, ...).
struct SubcommandRow {
  std::string_view name;  // "import"
  ValueKind operand;      // what follows it: kNone, or kFileOrStdin for one file or "-"
  bool json;              // whether --json applies: its output can be JSON
};

struct CommandRow {
  CommandKind kind;
  std::string_view name;  // "solve"
  Operands operands;
  // Its lines in the --help text's "Commands:" list: "LABEL\tTEXT", or "TEXT" going on from
  // the line before; '\n' between them. The text stands from column 30, the label before it
  // (or alone on its line when it is longer).
  std::string_view help;
  // Its subcommands, the first the one taken when none is given; empty for most commands.
  std::span<const SubcommandRow> subcommands = {};
};

// The tables, in the order --help lists them.
std::span<const OptionRow> OptionTable();
std::span<const CommandRow> CommandTable();

// An option as --help names it: "-h, --help", "--board=FILE|-".
std::string OptionLabel(const OptionRow& row);

// The commands that take an option, as its help ends: "Commands: solve, sweep, analyse."; empty
// for --help and --version, which stand anywhere.
std::string CommandsSentence(const OptionRow& row);

// A command, or a one-line message naming the offending text.
struct ParseResult {
  std::optional<Command> command;
  std::string error;
};

// Parses the arguments that follow the program name. "--help" or "-h" anywhere before "--"
// asks for help (the command's alone when a command is named, as "help COMMAND" does), else
// "--version" or "-V" for the version. Options may stand before or after
// the command, as --name=VALUE or --name VALUE, each at most once; "--" ends the options. A
// value that starts with "--" is taken only as --name=VALUE: in the next argument it is
// refused, as it is most likely an option given after one whose value was forgotten. An
// unknown option is named wherever it stands, even with no command. After
// play's sequence (or anywhere after play with --board) an argument such as "-1,0" is a move.
// Checks everything that can be checked without reading a file: the command, each option
// and whether it applies to the command, the sequence's form (not whether it is accepted),
// the trigger values (through the settings dialog's conversion) and the moves. Messages
// count characters, not bytes, and show control characters and broken UTF-8 escaped.
ParseResult ParseCommandLine(std::span<const std::string> args);

// The --help text.
std::string UsageText();

// The usage of one command ("sweep --help", "help sweep"): its lines of the command list and
// the options it takes, and nothing else.
std::string CommandUsageText(CommandKind kind);

// The --version text: "plovix-cli VERSION" and a line end, VERSION as the build names it.
std::string VersionText();

// The limits a search runs with: the defaults, then the triggers given on the command line.
SearchLimits LimitsFor(const CliOptions& options);

}  // namespace plovix::cli
