// Parsing is strict: every argument is either understood or reported by name.
#include "cli/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "core/board.h"
#include "search/beam_solver.h"
#include "ui/platform/text_to_int.h"

namespace plovix::cli {
namespace {

struct Failure {
  std::string message;
};

std::string Quote(std::string_view text) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on chained operator+ at -O3.
  std::string quoted = "'";
  quoted.append(text).append("'");
  return quoted;
}

std::optional<CommandKind> CommandNamed(std::string_view name) {
  if (name == "sequences") return CommandKind::kSequences;
  if (name == "solve") return CommandKind::kSolve;
  if (name == "suggest") return CommandKind::kSuggest;
  if (name == "play") return CommandKind::kPlay;
  return std::nullopt;
}

// Splits on commas only: blanks stay part of the values, so the conversion judges them.
std::vector<std::string> SplitOnCommas(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

template <std::size_t N>
std::optional<std::array<std::int32_t, N>> ParseTriggers(std::string_view option,
                                                         std::string_view value,
                                                         std::string* error) {
  const std::vector<std::string> parts = SplitOnCommas(value);
  if (parts.size() != N) {
    *error = std::string(option) + " expects " + std::to_string(N) +
             " comma-separated values, got " + std::to_string(parts.size()) + ": " + Quote(value);
    return std::nullopt;
  }
  std::array<std::int32_t, N> values{};
  for (std::size_t i = 0; i < N; ++i) {
    const ConversionResult result = TextToInt(parts[i]);
    if (!result.ok()) {
      *error = std::string(option) + " value " + std::to_string(i + 1) + ": " + result.error;
      return std::nullopt;
    }
    values[i] = *result.value;
  }
  return values;
}

std::optional<std::string> CheckSequence(std::string_view text) {
  if (text.size() != 4) {
    return "start sequence " + Quote(text) + " has " + std::to_string(text.size()) +
           " codes, 4 expected (each a, b, c or d)";
  }
  for (char code : text) {
    if (code < 'a' || code > 'd') {
      return "start sequence " + Quote(text) + " holds " + Quote(std::string(1, code)) +
             " (each code must be a, b, c or d)";
    }
  }
  return std::nullopt;
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// One coordinate: hexadecimal digits; -1 when malformed, 16 or more when out of range.
int ParseCoordinate(std::string_view text) {
  if (text.empty()) return -1;
  int value = 0;
  for (char ch : text) {
    const int digit = HexValue(ch);
    if (digit < 0) return -1;
    value = value * 16 + digit;
    if (value >= kBoardSize) value = kBoardSize;  // stays out of range without overflowing
  }
  return value;
}

std::optional<Move> ParseMove(std::string_view text, std::string* error) {
  const std::size_t comma = text.find(',');
  const bool one_comma =
      comma != std::string_view::npos && text.find(',', comma + 1) == std::string_view::npos;
  const int col = one_comma ? ParseCoordinate(text.substr(0, comma)) : -1;
  const int row = one_comma ? ParseCoordinate(text.substr(comma + 1)) : -1;
  if (col < 0 || row < 0) {
    *error = "malformed move " + Quote(text) + " (expected C,R in hexadecimal digits, e.g. 3,F)";
    return std::nullopt;
  }
  if (col >= kBoardSize || row >= kBoardSize) {
    *error = "move " + Quote(text) + " is off the board (column and row are 0 .. F)";
    return std::nullopt;
  }
  return Move{col, row};
}

// Decimal digits only, 1 .. max; anything else (signs, blanks, 0, overflow) is refused.
std::optional<int> ParsePositive(std::string_view text, int max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  if (value < 1 || value > max) return std::nullopt;
  return static_cast<int>(value);
}

// Seconds as a plain decimal number ("10", "0.5"), more than 0 and at most a day.
std::optional<double> ParseSeconds(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value <= 0 || value > 86400) return std::nullopt;
  return value;
}

bool Searches(CommandKind kind) {
  return kind == CommandKind::kSolve || kind == CommandKind::kSuggest;
}

std::string NameOf(CommandKind kind) {
  switch (kind) {
    case CommandKind::kSequences:
      return "sequences";
    case CommandKind::kSolve:
      return "solve";
    case CommandKind::kSuggest:
      return "suggest";
    case CommandKind::kPlay:
      return "play";
    case CommandKind::kHelp:
      break;
  }
  return "help";
}

}  // namespace

ParseResult ParseCommandLine(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return {Command{}, ""};
  }
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  if (args.empty()) return fail("no command given (try plovix-cli --help)");

  const std::optional<CommandKind> kind = CommandNamed(args[0]);
  if (!kind) return fail("unknown command " + Quote(args[0]) + " (try plovix-cli --help)");
  Command command;
  command.kind = *kind;
  const std::string name = NameOf(*kind);

  std::vector<std::string> positional;
  std::string first_beam_only_option;  // the beam's options are refused with the look-ahead
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    const std::optional<std::string> value =
        equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
    std::string error;
    if (option == "--json" && *kind != CommandKind::kSequences) {
      if (value) return fail("option --json takes no value: " + Quote(arg));
      command.options.json = true;
    } else if (option == "--board" && Searches(*kind)) {
      if (!value || value->empty())
        return fail("option --board needs a file name or -: " + Quote(arg));
      if (command.board_path) return fail("option --board given twice: " + Quote(arg));
      command.board_path = *value;
    } else if (option == "--depth-triggers" && Searches(*kind)) {
      if (!value) return fail("option --depth-triggers needs 5 values: " + Quote(arg));
      command.options.depth_triggers = ParseTriggers<kDepthLevels>(option, *value, &error);
      if (!command.options.depth_triggers) return fail(error);
    } else if (option == "--line-triggers" && Searches(*kind)) {
      if (!value) return fail("option --line-triggers needs 16 values: " + Quote(arg));
      command.options.line_triggers = ParseTriggers<kLineLevels>(option, *value, &error);
      if (!command.options.line_triggers) return fail(error);
    } else if (option == "--threads" && Searches(*kind)) {
      const std::optional<int> threads = value ? ParsePositive(*value, kMaxThreads) : std::nullopt;
      if (!threads) {
        return fail("option --threads needs a whole number 1 .. " + std::to_string(kMaxThreads) +
                    ": " + Quote(arg));
      }
      command.options.threads = *threads;
    } else if (option == "--strategy" && *kind == CommandKind::kSolve) {
      if (value == "lookahead") {
        command.options.strategy = SolveStrategy::kLookahead;
      } else if (value == "beam") {
        command.options.strategy = SolveStrategy::kBeam;
      } else {
        return fail("unknown strategy " + Quote(arg) + " (lookahead or beam)");
      }
    } else if (option == "--width" && *kind == CommandKind::kSolve) {
      command.options.width = value ? ParsePositive(*value, kMaxBeamWidth) : std::nullopt;
      if (!command.options.width) {
        return fail("option --width needs a whole number 1 .. " + std::to_string(kMaxBeamWidth) +
                    ": " + Quote(arg));
      }
    } else if (option == "--time-limit" && *kind == CommandKind::kSolve) {
      command.options.time_limit_seconds = value ? ParseSeconds(*value) : std::nullopt;
      if (!command.options.time_limit_seconds) {
        return fail("option --time-limit needs seconds, more than 0 (e.g. 10 or 2.5): " +
                    Quote(arg));
      }
    } else {
      return fail("unknown option " + Quote(arg) + " for " + name);
    }
    if ((option == "--width" || option == "--time-limit") && first_beam_only_option.empty())
      first_beam_only_option = arg;
  }
  if (command.options.strategy != SolveStrategy::kBeam && !first_beam_only_option.empty()) {
    return fail("option " + Quote(first_beam_only_option) + " needs --strategy=beam");
  }

  switch (*kind) {
    case CommandKind::kSequences:
      if (!positional.empty())
        return fail("unexpected argument " + Quote(positional[0]) + " for sequences");
      break;
    case CommandKind::kSuggest:
      if (!positional.empty())
        return fail("unexpected argument " + Quote(positional[0]) + " for suggest");
      if (!command.board_path) return fail("suggest needs --board=FILE or --board=-");
      break;
    case CommandKind::kSolve:
      if (positional.size() > 1)
        return fail("unexpected argument " + Quote(positional[1]) + " for solve");
      if (positional.empty() && !command.board_path) {
        return fail("solve needs a start sequence or --board=FILE");
      }
      if (!positional.empty() && command.board_path) {
        return fail("solve takes a start sequence or --board, not both: " + Quote(positional[0]));
      }
      if (!positional.empty()) {
        if (auto error = CheckSequence(positional[0])) return fail(*error);
        command.sequence = positional[0];
      }
      break;
    case CommandKind::kPlay:
      if (positional.empty()) return fail("play needs a start sequence");
      if (auto error = CheckSequence(positional[0])) return fail(*error);
      command.sequence = positional[0];
      for (std::size_t i = 1; i < positional.size(); ++i) {
        std::string error;
        const std::optional<Move> move = ParseMove(positional[i], &error);
        if (!move) return fail(error);
        command.moves.push_back(*move);
      }
      break;
    case CommandKind::kHelp:
      break;
  }
  return {command, ""};
}

SearchLimits LimitsFor(const CliOptions& options) {
  SearchLimits limits = DefaultSearchLimits();
  if (options.depth_triggers) {
    for (int k = 1; k <= kDepthLevels; ++k) {
      limits.set_depth_trigger(k, (*options.depth_triggers)[static_cast<std::size_t>(k - 1)]);
    }
  }
  if (options.line_triggers) {
    for (int k = 1; k <= kLineLevels; ++k) {
      limits.set_line_trigger(k, (*options.line_triggers)[static_cast<std::size_t>(k - 1)]);
    }
  }
  return limits;
}

std::string UsageText() {
  return R"(Usage: plovix-cli COMMAND [ARGUMENTS] [OPTIONS]

Commands:
  sequences                  The 91 accepted start sequences, one per line (aaaa .. dddd order).
  solve SEQUENCE             The automatic solve from the start layout filled with SEQUENCE
  solve --board=FILE|-       ... or from the given board. Prints one move log line per move
                             ("D,F = FD": column, row, then the cell index, in hex), then
                             "Total Hits: N" and "Blocs left: M".
  suggest --board=FILE|-     One suggestion. Prints "Depth: d", "Lines: l", "Blocs left: b"
                             (65535 when there is no candidate) and "Step i: COL ROW SCORE"
                             for i = 0 .. 4: the move plan as stored at the end.
  play SEQUENCE [C,R ...]    Plays the moves as clicks do (C and R in hex, e.g. 3,F; a click
                             on an empty cell is logged and changes nothing), then prints the
                             board (16 lines of 16 codes), "Show Grid Penalty: P",
                             "Blocs left: N" and "Total Hits: H". The move log is printed
                             only with --json.

A SEQUENCE is four codes from a (red), b (green), c (blue), d (yellow), e.g. dcba; one that
forms a cluster on the start layout is refused. A board text is 16 lines of 16 codes from
a, b, c, d and ? (empty); "-" reads it from standard input.

Options:
  --depth-triggers=T1,...,T5     Depth level thresholds (default 256,256,25,20,15).
  --line-triggers=T1,...,T16     Line count thresholds (default 256,256,150,100,80,70,65,
                                 then 60 nine times).
                                 Values as the settings dialog reads them: " 25", "+5" and
                                 "$1F" are accepted, "25 " is not.
  --strategy=lookahead|beam      How solve plays (default lookahead). beam searches whole
                                 games for the fewest hits; its line is checked on the
                                 rules before it is printed.
  --width=N                      Beam only: positions kept per hit (default 524288 for the
                                 first beam, 65536 for the restarts along its line; at most
                                 1048576). The same width gives the same line. A width whose
                                 memory the system cannot give is refused at once; without
                                 --width the widths are narrowed to fit (said on stderr).
  --time-limit=SECONDS           Beam only: stop then and print the best line found. Without
                                 --width the beams start twice as wide (1048576, restarts
                                 131072) and try six rankings in turn, then the restarts
                                 widen (doubling) until the time is up, or until a beam
                                 that dropped nothing proves its line the shortest.
  --threads=N                    Threads sharing the search (solve, suggest), 1 .. 256;
                                 default one per hardware thread. The result is the same
                                 for every N.
  --json                         Machine-readable output (solve, suggest, play).
  -h, --help                     This text.

Exit codes: 0 success; 2 bad input (nothing is printed on standard output);
3 refused start sequence ("Combinaison invalide car elle provoque des clusters");
4 not enough memory or threads for the search (try a smaller --width or fewer --threads).
)";
}

}  // namespace plovix::cli
