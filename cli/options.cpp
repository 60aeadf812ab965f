// Parsing is strict: every argument is either understood or reported by name.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/board.h"
#include "core/printable_text.h"
#include "core/text_to_int.h"
#include "search/beam_solver.h"

namespace plovix::cli {
namespace {

struct Failure {
  std::string message;
};

// A text as a message quotes it: control characters and broken UTF-8 escaped.
std::string Quote(std::string_view text) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on chained operator+ at -O3.
  std::string quoted = "'";
  quoted.append(PrintableText(text)).append("'");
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
      *error = std::string(option) + " value " + std::to_string(i + 1) + ": " +
               ConversionErrorMessage(PrintableText(parts[i])) +
               " (-2147483648 .. 2147483647, or $ and 1 to 8 hexadecimal digits)";
      return std::nullopt;
    }
    values[i] = *result.value;
  }
  return values;
}

// Counted in characters: "dcb\u00E9" has four, and holds the whole 'é'.
std::optional<std::string> CheckSequence(std::string_view text) {
  const std::size_t characters = CharacterCount(text);
  if (characters != 4) {
    return "start sequence " + Quote(text) + " has " + std::to_string(characters) +
           " codes, 4 expected (each a, b, c or d)";
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 'a' || text[i] > 'd') {
      std::string code = "'";
      code.append(PrintableCharacterAt(text, i)).append("'");
      return "start sequence " + Quote(text) + " holds " + code +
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
  if (!std::isfinite(value) || value <= 0 || value > kMaxTimeLimitSeconds) return std::nullopt;
  return value;
}

bool Searches(CommandKind kind) {
  return kind == CommandKind::kSolve || kind == CommandKind::kSuggest;
}

// Whether `option` (a known one) is one of `kind`'s.
bool Applies(std::string_view option, CommandKind kind) {
  if (option == "--json") return true;
  if (option == "--board") return kind != CommandKind::kSequences;
  if (option == "--board-only" || option == "--game") return kind == CommandKind::kPlay;
  if (option == "--save") return kind == CommandKind::kSolve;
  if (option == "--depth-triggers" || option == "--line-triggers" || option == "--threads")
    return Searches(kind);
  return kind == CommandKind::kSolve;  // --strategy, --width, --time-limit
}

// The options that take a value, given as --name=VALUE or as --name VALUE.
bool TakesValue(std::string_view option) {
  return option == "--board" || option == "--game" || option == "--save" ||
         option == "--depth-triggers" || option == "--line-triggers" || option == "--threads" ||
         option == "--strategy" || option == "--width" || option == "--time-limit";
}

bool Known(std::string_view option) {
  return TakesValue(option) || option == "--json" || option == "--board-only";
}

// One argument, or an option with the value that followed it.
struct Token {
  enum Kind { kPositional, kOption, kUnknownOption, kDash } kind;
  std::string text;                  // as given; an option with its value: "--board f"
  std::string name;                  // kOption: the option's name, "--board"
  std::optional<std::string> value;  // kOption: the value, after '=' or in the next argument
};

// Sorts the arguments: after "--" all are positional; "--name" is an option (a known one
// that takes a value takes the next argument when it has no '='); another argument that
// starts with '-' (but "-" itself) is kDash: a move for play, else an unknown option.
std::vector<Token> Tokenize(std::span<const std::string> args) {
  std::vector<Token> tokens;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      tokens.push_back({Token::kPositional, arg, "", std::nullopt});
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg[1] != '-') {
      tokens.push_back({Token::kDash, arg, "", std::nullopt});
    } else {
      const std::size_t equals = arg.find('=');
      Token token{Token::kOption, arg, arg.substr(0, equals), std::nullopt};
      if (equals != std::string::npos) {
        token.value = arg.substr(equals + 1);
      } else if (TakesValue(token.name) && i + 1 < args.size() && args[i + 1] != "--") {
        token.value = args[++i];
        token.text.append(" ").append(*token.value);
      }
      if (!Known(token.name)) token.kind = Token::kUnknownOption;
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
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
    case CommandKind::kVersion:
      break;
  }
  return "help";
}

}  // namespace

ParseResult ParseCommandLine(std::span<const std::string> args) {
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  // Help first, then the version, wherever they stand before "--".
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return {Command{}, ""};
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--version") {
      Command version;
      version.kind = CommandKind::kVersion;
      return {version, ""};
    }
  }

  const std::vector<Token> tokens = Tokenize(args);
  const auto command_word = std::find_if(tokens.begin(), tokens.end(), [](const Token& token) {
    return token.kind == Token::kPositional;
  });
  if (command_word == tokens.end()) return fail("no command given (try plovix-cli --help)");
  const std::optional<CommandKind> kind = CommandNamed(command_word->text);
  if (!kind) {
    return fail("unknown command " + Quote(command_word->text) + " (try plovix-cli --help)");
  }
  Command command;
  command.kind = *kind;
  const std::string name = NameOf(*kind);
  // play's moves may look like negative numbers; its sequence (or --board, or --game) comes
  // first.
  const bool play_board =
      *kind == CommandKind::kPlay &&
      std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == Token::kOption && (token.name == "--board" || token.name == "--game");
      });

  std::vector<std::string> positional;
  std::vector<std::string> seen;       // options given so far: each may be given once
  std::string first_beam_only_option;  // the beam's options are refused with the look-ahead
  for (auto it = tokens.begin(); it != tokens.end(); ++it) {
    if (it == command_word) continue;
    const Token& token = *it;
    const bool after_command = it > command_word;
    if (token.kind == Token::kPositional ||
        (token.kind == Token::kDash && *kind == CommandKind::kPlay && after_command &&
         (play_board || !positional.empty()))) {
      positional.push_back(token.text);
      continue;
    }
    if (token.kind != Token::kOption || !Applies(token.name, *kind)) {
      return fail("unknown option " + Quote(token.text) + " for " + name);
    }
    const std::string& option = token.name;
    if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
      return fail("option " + option + " given twice: " + Quote(token.text));
    }
    seen.push_back(option);
    const std::optional<std::string>& value = token.value;
    const std::string& arg = token.text;
    std::string error;
    if (option == "--json" || option == "--board-only") {
      if (value) return fail("option " + option + " takes no value: " + Quote(arg));
      (option == "--json" ? command.options.json : command.board_only) = true;
    } else if (option == "--board") {
      if (!value || value->empty())
        return fail("option --board needs a file name or -: " + Quote(arg));
      command.board_path = *value;
    } else if (option == "--game") {
      if (!value || value->empty())
        return fail("option --game needs a file name or -: " + Quote(arg));
      command.game_path = *value;
    } else if (option == "--save") {
      if (!value || value->empty()) return fail("option --save needs a file name: " + Quote(arg));
      command.save_path = *value;
    } else if (option == "--depth-triggers") {
      if (!value) return fail("option --depth-triggers needs 5 values: " + Quote(arg));
      command.options.depth_triggers = ParseTriggers<kDepthLevels>(option, *value, &error);
      if (!command.options.depth_triggers) return fail(error);
    } else if (option == "--line-triggers") {
      if (!value) return fail("option --line-triggers needs 16 values: " + Quote(arg));
      command.options.line_triggers = ParseTriggers<kLineLevels>(option, *value, &error);
      if (!command.options.line_triggers) return fail(error);
    } else if (option == "--threads") {
      const std::optional<int> threads = value ? ParsePositive(*value, kMaxThreads) : std::nullopt;
      if (!threads) {
        return fail("option --threads needs a whole number 1 .. " + std::to_string(kMaxThreads) +
                    ": " + Quote(arg));
      }
      command.options.threads = *threads;
    } else if (option == "--strategy") {
      if (value == "lookahead") {
        command.options.strategy = SolveStrategy::kLookahead;
      } else if (value == "beam") {
        command.options.strategy = SolveStrategy::kBeam;
      } else {
        return fail("unknown strategy " + Quote(arg) + " (lookahead or beam)");
      }
    } else if (option == "--width") {
      command.options.width = value ? ParsePositive(*value, kMaxBeamWidth) : std::nullopt;
      if (!command.options.width) {
        return fail("option --width needs a whole number 1 .. " + std::to_string(kMaxBeamWidth) +
                    ": " + Quote(arg));
      }
    } else if (option == "--time-limit") {
      command.options.time_limit_seconds = value ? ParseSeconds(*value) : std::nullopt;
      if (!command.options.time_limit_seconds) {
        return fail("option --time-limit needs seconds, more than 0 and at most " +
                    std::to_string(kMaxTimeLimitSeconds) + " (e.g. 10 or 2.5): " + Quote(arg));
      }
    }
    if ((option == "--width" || option == "--time-limit") && first_beam_only_option.empty())
      first_beam_only_option = arg;
  }
  if (command.options.strategy != SolveStrategy::kBeam && !first_beam_only_option.empty()) {
    return fail("option " + Quote(first_beam_only_option) + " needs --strategy=beam");
  }
  if (command.board_only && command.options.json) {
    return fail("option --board-only prints the board as text: not with --json");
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
    case CommandKind::kPlay: {
      std::size_t first_move = 0;
      if (command.board_path && command.game_path) {
        return fail("play takes --board or --game, not both");
      }
      if (!command.board_path && !command.game_path) {
        if (positional.empty()) {
          return fail("play needs a start sequence, --board=FILE or --game=FILE");
        }
        if (auto error = CheckSequence(positional[0])) return fail(*error);
        command.sequence = positional[0];
        first_move = 1;
      } else if (!positional.empty() && !CheckSequence(positional[0])) {
        return fail(std::string("play takes a start sequence or ") +
                    (command.board_path ? "--board" : "--game") +
                    ", not both: " + Quote(positional[0]));
      }
      for (std::size_t i = first_move; i < positional.size(); ++i) {
        std::string error;
        const std::optional<Move> move = ParseMove(positional[i], &error);
        if (!move) return fail(error);
        command.moves.push_back(*move);
      }
      break;
    }
    case CommandKind::kHelp:
    case CommandKind::kVersion:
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
  std::string text = R"(Usage: plovix-cli COMMAND [ARGUMENTS] [OPTIONS]

Commands:
  sequences                  The 91 accepted start sequences, one per line (aaaa .. dddd order).
  solve SEQUENCE             The automatic solve from the start layout filled with SEQUENCE
  solve --board=FILE|-       ... or from the given board. Prints one move log line per move
                             ("D,F = FD": column, row, then the cell index, in hex), then
                             "Total Hits: N" and "Blocs left: M". With --save=FILE the game
                             played is saved as a game file too, which the window opens.
  suggest --board=FILE|-     One suggestion. Prints "Depth: d", "Lines: l", "Blocs left: b"
                             (65535 when there is no candidate) and "Step i: COL ROW SCORE"
                             for i = 0 .. 4: the move plan as stored at the end.
  play SEQUENCE [C,R ...]    Plays the moves as clicks do (C and R in hex, e.g. 3,F; a click
                             on an empty cell is logged and changes nothing), then prints the
                             board (16 lines of 16 codes), "Show Grid Penalty: P",
                             "Blocs left: N" and "Total Hits: H". The move log is printed
                             only with --json.
  play --board=FILE|- [C,R ...]
                             ... or plays them on the given board.
  play --game=FILE|- [C,R ...]
                             ... or after the clicks of a saved game, from its start: the
                             position it reaches, with the moves given played after it.

A SEQUENCE is four codes from a (red), b (green), c (blue), d (yellow), e.g. dcba; one that
forms a cluster on the start layout is refused. A board text is 16 lines of 16 codes from
a, b, c, d and ? (empty); "-" reads it from standard input.

Options may stand before or after the command, as --NAME=VALUE or --NAME VALUE; each is
given at most once, and "--" ends the options. After play's SEQUENCE (or --board), an
argument such as "-1,0" is read as a move (a malformed one), not as an option.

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
                                 2097152), run to the end. The same width gives the same
                                 line. A width whose memory the system cannot give is
                                 refused at once; without --width the widths are narrowed
                                 to fit (said on stderr).
                                 Without --width the search keeps to a budget of work, not
                                 time: on a board that would take longer the widths are
                                 narrowed or the search ends early (said on stderr). It ends
                                 in about ten seconds on fifteen cores, and its line is the
                                 same on any machine and thread count.
  --time-limit=SECONDS           Beam only: stop then and print the best line found. Without
                                 --width the default search runs first, then twice its
                                 widths with six rankings in turn, then the widths double
                                 until the time is up, or until a beam that dropped nothing
                                 proves its line the shortest: a limit at least as long as
                                 the default search takes never gives a longer line. Where
                                 the time cuts the search, the line depends on the
                                 machine's speed.
  --threads=N                    Threads sharing the search (solve, suggest), 1 .. 256;
                                 default one per hardware thread. The result is the same
                                 for every N.
  --json                         Machine-readable output (sequences, solve, suggest, play):
                                 one JSON object with "version": 1 (README.md, "JSON
                                 output").
  --board-only                   play only: print the board text alone, ready for
                                 plovix-cli suggest --board=-.
  --game=FILE|-                  play only: a saved game (game file, README.md "Game
                                 files") in place of a SEQUENCE or --board.
  --save=FILE|-                  solve only: save the game played (its start, the sequence
                                 or the board, and its moves as clicks) at FILE, replacing it
                                 whole; written before anything is printed. With -, the game
                                 file is standard output and the report goes to stderr.
  -h, --help                     This text.
  --version                      "plovix-cli VERSION".

Exit codes: 0 success; 1 the output could not be written (a full disk, a closed pipe or
standard output); 2 bad input (nothing is printed on standard output); 3 refused start
sequence ("Combinaison invalide car elle provoque des clusters"); 4 not enough memory or
threads for the search (try a smaller --width or fewer --threads); 129 (SIGHUP), 130
(SIGINT, Ctrl-C) or 143 (SIGTERM) during a beam search: the best line found so far is
printed as usual, and a line on stderr says so (a second signal ends the program at once). A game file that cannot
be read or is not valid is bad input (the line at fault is named); a --save file that cannot
be written ends with 1, one line on standard error and nothing on standard output. A board
text longer than )";
  text.append(std::to_string(kMaxBoardTextBytes)).append(" bytes is bad input.\n");
  return text;
}

std::string VersionText() {
  return std::string("plovix-cli ") + PLOVIX_VERSION + "\n";
}

}  // namespace plovix::cli
