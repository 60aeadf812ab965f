// The command line's grammar: commands, options and their values, checked before anything runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "search/limits.h"

namespace plovix::cli {

// The most threads --threads accepts: far more than a search can use, few enough to start.
inline constexpr int kMaxThreads = 256;

// The most bytes a board text may have; a board is 16 lines of 16 codes, 272 bytes with its
// line ends. A longer text is refused after reading one byte more, never read to its end.
inline constexpr std::size_t kMaxBoardTextBytes = 4096;

// The longest --time-limit, in seconds: a day.
inline constexpr int kMaxTimeLimitSeconds = 86400;

enum class CommandKind { kHelp, kVersion, kSequences, kSolve, kSuggest, kPlay };

// How solve chooses its moves: the look-ahead's automatic solve, or the whole-game beam.
enum class SolveStrategy { kLookahead, kBeam };

// A click written C,R in the move log's hexadecimal digits; both 0 .. 15.
struct Move {
  std::int32_t col;
  std::int32_t row;

  friend bool operator==(const Move&, const Move&) = default;
};

// Options shared by the commands that search.
struct CliOptions {
  std::optional<std::array<std::int32_t, kDepthLevels>> depth_triggers;  // --depth-triggers=
  std::optional<std::array<std::int32_t, kLineLevels>> line_triggers;    // --line-triggers=
  bool json = false;                                                     // --json
  // --threads=N (N >= 1): search threads; 0 when not given, meaning one per hardware thread.
  int threads = 0;
  SolveStrategy strategy = SolveStrategy::kLookahead;  // --strategy= (solve only)
  std::optional<int> width;                            // --width=N (beam only)
  std::optional<double> time_limit_seconds;            // --time-limit=SECONDS (beam only)
};

struct Command {
  CommandKind kind = CommandKind::kHelp;
  std::string sequence;                   // solve and play: four codes a .. d
  std::optional<std::string> board_path;  // solve, suggest, play: a file, or "-" for stdin
  // play --game=FILE: a saved game (or "-" for stdin) in place of a sequence or a board; the
  // moves are played after its clicks.
  std::optional<std::string> game_path;
  std::vector<Move> moves;  // play
  bool board_only = false;  // play --board-only: the board text and nothing else
  // solve --save=FILE: the game played is saved there as a game file.
  std::optional<std::string> save_path;
  CliOptions options;
};

// A command, or a one-line message naming the offending text.
struct ParseResult {
  std::optional<Command> command;
  std::string error;
};

// Parses the arguments that follow the program name. "--help" or "-h" anywhere before "--"
// asks for help, else "--version" for the version. Options may stand before or after the
// command, as --name=VALUE or --name VALUE, each at most once; "--" ends the options. After
// play's sequence (or anywhere after play with --board) an argument such as "-1,0" is a move.
// Checks everything that can be checked without reading a file: the command, each option
// and whether it applies to the command, the sequence's form (not whether it is accepted),
// the trigger values (through the settings dialog's conversion) and the moves. Messages
// count characters, not bytes, and show control characters and broken UTF-8 escaped.
ParseResult ParseCommandLine(std::span<const std::string> args);

// The --help text.
std::string UsageText();

// The --version text: "plovix-cli VERSION" and a line end, VERSION as the build names it.
std::string VersionText();

// The limits a search runs with: the defaults, then the triggers given on the command line.
SearchLimits LimitsFor(const CliOptions& options);

}  // namespace plovix::cli
