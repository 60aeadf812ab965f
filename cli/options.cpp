// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing is strict: every argument is either understood or reported by name.
#include "cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/board.h"
#include "core/click_text.h"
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

// Splits on `separator` only: for a list, blanks stay part of the values, so the conversion
// judges them.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(separator, start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

template <std::size_t N>
std::optional<std::array<std::int32_t, N>> ParseTriggers(std::string_view option,
                                                         std::string_view value,
                                                         std::string* error) {
  const std::vector<std::string> parts = Split(value, ',');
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

std::optional<Click> ParseMove(std::string_view text, std::string* error) {
  const ReadClick read = ParseClickText(text);
  if (read.fault == ClickTextFault::kMalformed) {
    *error = "malformed move " + Quote(text) + " (expected C,R in hexadecimal digits, e.g. 3,F)";
  } else if (read.fault == ClickTextFault::kOffBoard) {
    *error = "move " + Quote(text) + " is off the board (column and row are 0 .. F)";
  }
  return read.click;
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

std::optional<std::string> StoreJson(const GivenOption&, Command& command) {
  command.options.json = true;
  return std::nullopt;
}

std::optional<std::string> StoreProgress(const GivenOption&, Command& command) {
  command.options.progress = true;
  return std::nullopt;
}

std::optional<std::string> StoreBoardOnly(const GivenOption&, Command& command) {
  command.board_only = true;
  return std::nullopt;
}

std::optional<std::string> StoreBoard(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --board needs a file name or -: " + Quote(given.text);
  command.board_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreGame(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --game needs a file name or -: " + Quote(given.text);
  command.game_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreSave(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --save needs a file name: " + Quote(given.text);
  command.save_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreDepthTriggers(const GivenOption& given, Command& command) {
  if (!given.value) return "option --depth-triggers needs 5 values: " + Quote(given.text);
  std::string error;
  command.options.depth_triggers = ParseTriggers<kDepthLevels>(given.name, *given.value, &error);
  if (!command.options.depth_triggers) return error;
  return std::nullopt;
}

std::optional<std::string> StoreLineTriggers(const GivenOption& given, Command& command) {
  if (!given.value) return "option --line-triggers needs 16 values: " + Quote(given.text);
  std::string error;
  command.options.line_triggers = ParseTriggers<kLineLevels>(given.name, *given.value, &error);
  if (!command.options.line_triggers) return error;
  return std::nullopt;
}

std::optional<std::string> StoreThreads(const GivenOption& given, Command& command) {
  const std::optional<int> threads =
      given.value ? ParsePositive(*given.value, kMaxThreads) : std::nullopt;
  if (!threads) {
    return "option --threads needs a whole number 1 .. " + std::to_string(kMaxThreads) + ": " +
           Quote(given.text);
  }
  command.options.threads = *threads;
  return std::nullopt;
}

std::optional<std::string> StoreStrategy(const GivenOption& given, Command& command) {
  if (given.value == "lookahead") {
    command.options.strategy = SolveStrategy::kLookahead;
  } else if (given.value == "beam") {
    command.options.strategy = SolveStrategy::kBeam;
  } else {
    return "unknown strategy " + Quote(given.text) + " (lookahead or beam)";
  }
  return std::nullopt;
}

std::optional<std::string> StoreWidth(const GivenOption& given, Command& command) {
  command.options.width = given.value ? ParsePositive(*given.value, kMaxBeamWidth) : std::nullopt;
  if (!command.options.width) {
    return "option --width needs a whole number 1 .. " + std::to_string(kMaxBeamWidth) + ": " +
           Quote(given.text);
  }
  return std::nullopt;
}

std::optional<std::string> StoreTimeLimit(const GivenOption& given, Command& command) {
  command.options.time_limit_seconds = given.value ? ParseSeconds(*given.value) : std::nullopt;
  if (!command.options.time_limit_seconds) {
    return "option --time-limit needs seconds, more than 0 and at most " +
           std::to_string(kMaxTimeLimitSeconds) + " (e.g. 10 or 2.5): " + Quote(given.text);
  }
  return std::nullopt;
}

std::optional<std::string> StoreSeed(const GivenOption& given, Command& command) {
  // Decimal digits only: no sign, no blank, no hexadecimal; from_chars refuses an overflow.
  std::uint64_t seed = 0;
  const std::string_view text = given.value ? std::string_view(*given.value) : "";
  const bool digits =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (!digits || error != std::errc() || end != text.data() + text.size()) {
    return "option --seed needs a whole number 0 .. 18446744073709551615: " + Quote(given.text);
  }
  command.seed = seed;
  return std::nullopt;
}

std::optional<std::string> StoreColours(const GivenOption& given, Command& command) {
  if (given.value != "2" && given.value != "3" && given.value != "4") {
    return "option --colours needs 2, 3 or 4: " + Quote(given.text);
  }
  command.colours = (*given.value)[0] - '0';
  return std::nullopt;
}

std::optional<std::string> StoreNoRegions(const GivenOption&, Command& command) {
  command.no_regions = true;
  return std::nullopt;
}

// C,R pairs in hexadecimal: "3,F,0,0", or "3,F 0,0" with blanks between the pairs.
std::optional<std::string> StoreLine(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty()) {
    return "option --line needs clicks C,R,... in hexadecimal (e.g. 3,F,0,0): " + Quote(given.text);
  }
  std::string commas = *given.value;
  std::replace(commas.begin(), commas.end(), ' ', ',');
  std::vector<std::string> parts;
  for (std::string& part : Split(commas, ',')) {
    if (!part.empty()) parts.push_back(std::move(part));
  }
  if (parts.size() % 2 != 0) {
    return "option --line needs C,R pairs, got " + std::to_string(parts.size()) +
           " coordinates: " + Quote(given.text);
  }
  command.line.clear();
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    std::string error;
    const std::optional<Click> move = ParseMove(parts[i] + "," + parts[i + 1], &error);
    if (!move) return "option --line, click " + std::to_string(i / 2 + 1) + ": " + error;
    command.line.push_back(*move);
  }
  return std::nullopt;
}

std::optional<std::string> StoreFormat(const GivenOption& given, Command& command) {
  if (given.value == "svg") {
    command.format = PictureFormat::kSvg;
  } else if (given.value == "png") {
    command.format = PictureFormat::kPng;
  } else {
    return "unknown picture format " + Quote(given.text) + " (svg or png)";
  }
  return std::nullopt;
}

std::optional<std::string> StoreOutput(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --output needs a file name or -: " + Quote(given.text);
  command.output_path = *given.value;
  return std::nullopt;
}

// The format an --output name asks for by its ending, if any.
std::optional<PictureFormat> FormatOfName(std::string_view path) {
  std::string lower(path.substr(path.size() >= 4 ? path.size() - 4 : 0));
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == ".svg") return PictureFormat::kSvg;
  if (lower == ".png") return PictureFormat::kPng;
  return std::nullopt;
}

// render's needs: one board, one output, a format, and a line only where --game has none.
std::optional<std::string> CheckRender(Command& command) {
  if (command.board_path && command.game_path) return "render takes --board or --game, not both";
  if (!command.board_path && !command.game_path) {
    return "render needs --board=FILE|CODE|- or --game=FILE|CODE|-";
  }
  if (command.game_path && !command.line.empty()) {
    return "render draws the clicks of --game: not with --line";
  }
  if (!command.output_path) return "render needs --output=FILE or --output=-";
  if (!command.format) command.format = FormatOfName(*command.output_path);
  if (!command.format) {
    return "render needs --format=svg or --format=png (or an --output name ending in .svg or "
           ".png)";
  }
  return std::nullopt;
}

std::optional<std::string> StoreRecords(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --records needs a file name: " + Quote(given.text);
  command.records_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreNoRecords(const GivenOption&, Command& command) {
  command.no_records = true;
  return std::nullopt;
}

std::optional<std::string> StoreSequencesFlag(const GivenOption&, Command& command) {
  command.sweep_sequences = true;
  return std::nullopt;
}

std::optional<std::string> StoreBoards(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --boards needs board files or codes, comma-separated: " + Quote(given.text);
  for (const std::string& part : Split(*given.value, ',')) {
    if (part.empty()) return "option --boards holds an empty name: " + Quote(given.text);
    command.sweep_boards.push_back(part);
  }
  return std::nullopt;
}

// The most boards one --random sweep draws.
constexpr int kMaxRandomCount = 1000000;

std::optional<std::string> StoreRandomCount(const GivenOption& given, Command& command) {
  command.random_count = given.value ? ParsePositive(*given.value, kMaxRandomCount) : std::nullopt;
  if (!command.random_count) {
    return "option --random needs a whole number 1 .. " + std::to_string(kMaxRandomCount) + ": " +
           Quote(given.text);
  }
  return std::nullopt;
}

// K/N, 0 <= K < N: the share whose position indexes leave K divided by N.
std::optional<std::string> StoreShard(const GivenOption& given, Command& command) {
  const std::string text = given.value.value_or("");
  const std::size_t slash = text.find('/');
  const std::optional<int> count =
      slash == std::string::npos ? std::nullopt : ParsePositive(text.substr(slash + 1), 1000000);
  std::optional<int> index;
  if (count && slash > 0) {
    const std::string k = text.substr(0, slash);
    index = k == "0" ? std::optional<int>(0) : ParsePositive(k, *count - 1);
  }
  if (!count || !index || (slash > 1 && text[0] == '0')) {
    return "option --shard needs K/N with 0 <= K < N (e.g. 0/3): " + Quote(given.text);
  }
  command.shard_index = *index;
  command.shard_count = *count;
  return std::nullopt;
}

constexpr CommandSet kSearching = Only(CommandKind::kSolve) | CommandKind::kSuggest;

// Every option, in the order --help lists them; see options.h for how to add one.
constexpr OptionRow kOptions[] = {
    {"--depth-triggers", "", ValueKind::kText, "T1,...,T5", kSearching, "",
     "Depth level thresholds (default 256,256,25,20,15).", StoreDepthTriggers},
    {"--line-triggers", "", ValueKind::kText, "T1,...,T16", kSearching, "",
     "Line count thresholds (default 256,256,150,100,80,70,65,\n"
     "then 60 nine times).\n"
     "Values as the settings dialog reads them: \" 25\", \"+5\" and\n"
     "\"$1F\" are accepted, \"25 \" is not.",
     StoreLineTriggers},
    {"--strategy", "", ValueKind::kChoice, "lookahead|beam", Only(CommandKind::kSolve), "",
     "How solve plays (default lookahead). beam searches whole\n"
     "games for the fewest hits; its line is checked on the\n"
     "rules before it is printed.",
     StoreStrategy},
    {"--width", "", ValueKind::kText, "N",
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kAnalyse, "--strategy=beam",
     "Beam only: positions kept per hit (default 524288 for the\n"
     "first beam, 65536 for the restarts along its line; at most\n"
     "2097152), run to the end. The same width gives the same\n"
     "line. A width whose memory the system cannot give is\n"
     "refused at once; without --width the widths are narrowed\n"
     "to fit (said on stderr).\n"
     "Without --width the search keeps to a budget of work, not\n"
     "time: on a board that would take longer the widths are\n"
     "narrowed or the search ends early (said on stderr). It ends\n"
     "in about ten seconds on fifteen cores, and its line is the\n"
     "same on any machine and thread count.",
     StoreWidth},
    {"--time-limit", "", ValueKind::kText, "SECONDS",
     Only(CommandKind::kSolve) | CommandKind::kSweep, "--strategy=beam",
     "Beam only: stop then and print the best line found. Without\n"
     "--width the default search runs first, then twice its\n"
     "widths with six rankings in turn, then the widths double\n"
     "until the time is up, or until a beam that dropped nothing\n"
     "proves its line the shortest: a limit at least as long as\n"
     "the default search takes never gives a longer line. Where\n"
     "the time cuts the search, the line depends on the\n"
     "machine's speed. A limit that ends the default search\n"
     "before it is done says so on stderr.",
     StoreTimeLimit},
    {"--progress", "", ValueKind::kNone, "",
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kAnalyse, "--strategy=beam",
     "Progress on standard error even when it is not a terminal\n"
     "(a pipe, a log), as plain lines instead of the terminal's\n"
     "line rewritten in place: solve, one per new beam width or\n"
     "better line and one at least every 10 s; sweep and\n"
     "analyse, one per position. On a terminal the progress is\n"
     "shown anyway.",
     StoreProgress},
    {"--threads", "", ValueKind::kText, "N",
     kSearching | CommandKind::kSweep | CommandKind::kAnalyse, "",
     "Threads sharing the search (solve, suggest), 1 .. 256;\n"
     "default one per CPU allowed (the affinity mask, capped by\n"
     "a cgroup CPU quota). The result is the same for every N.",
     StoreThreads},
    {"--json", "", ValueKind::kNone, "",
     Only(CommandKind::kSequences) | CommandKind::kSolve | CommandKind::kSuggest |
         CommandKind::kPlay | CommandKind::kRandom | CommandKind::kCode | CommandKind::kAnalyse |
         CommandKind::kRecords,
     "",
     "Machine-readable output (sequences, solve, suggest, play,\n"
     "random, code, analyse, records):\n"
     "one JSON object with \"version\": 2 (README.md, \"JSON\n"
     "output\").",
     StoreJson},
    {"--board", "", ValueKind::kFileOrStdin, "FILE|CODE|-",
     Only(CommandKind::kSolve) | CommandKind::kSuggest | CommandKind::kPlay | CommandKind::kCode |
         CommandKind::kRender,
     "",
     "solve, suggest, play, code, render: the board text to start\n"
     "from (16 lines of 16 codes); - reads it from standard input.\n"
     "A board code (P1 and letters and digits, from plovix-cli\n"
     "code) is taken in place of a file; ./NAME reads a file of\n"
     "such a NAME.",
     StoreBoard},
    {"--board-only", "", ValueKind::kNone, "", Only(CommandKind::kPlay), "",
     "play only: print the board text alone, ready for\n"
     "plovix-cli suggest --board=-.",
     StoreBoardOnly},
    {"--game", "", ValueKind::kFileOrStdin, "FILE|CODE|-",
     Only(CommandKind::kPlay) | CommandKind::kRender | CommandKind::kAnalyse, "",
     "play, render: a saved game (game file, README.md \"Game\n"
     "files\") in place of a SEQUENCE or --board; render draws its\n"
     "start board with its clicks numbered. A board code is a game\n"
     "begun on that board.",
     StoreGame},
    {"--save", "", ValueKind::kFile, "FILE|-", Only(CommandKind::kSolve), "",
     "solve only: save the game played (its start, the sequence\n"
     "or the board, and its moves as clicks) at FILE, replacing it\n"
     "whole; written before anything is printed. The file keeps\n"
     "its mode, owner and group; a symlink is followed; a folder,\n"
     "a device or a FIFO is refused. With -, the game file is\n"
     "standard output, and what solve prints goes to stderr.",
     StoreSave},
    {"--seed", "", ValueKind::kText, "N", Only(CommandKind::kRandom) | CommandKind::kSweep, "",
     "random: the seed, 0 .. 18446744073709551615. Without it\n"
     "one is chosen and printed on standard error (with --json, in\n"
     "the JSON). sweep --random=N: the first board's seed\n"
     "(default 0).",
     StoreSeed},
    {"--colours", "", ValueKind::kChoice, "2|3|4", Only(CommandKind::kRandom), "",
     "random only: the colours drawn, a and b, then c, then d\n"
     "(default 4).",
     StoreColours},
    {"--no-regions", "", ValueKind::kNone, "", Only(CommandKind::kRandom), "",
     "random only: no region of four or more blocks of one colour.", StoreNoRegions},
    {"--line", "", ValueKind::kText, "C,R,...", Only(CommandKind::kRender), "",
     "render only: clicks numbered in order on the picture, C,R\n"
     "pairs in hex: 3,F,0,0 or \"3,F 0,0\".",
     StoreLine},
    {"--format", "", ValueKind::kChoice, "svg|png", Only(CommandKind::kRender), "",
     "render only: the picture's format; by default the --output\n"
     "name's ending, .svg or .png.",
     StoreFormat},
    {"--output", "", ValueKind::kFileOrStdin, "FILE|-", Only(CommandKind::kRender), "",
     "render only: where the picture is written; - for standard\n"
     "output.",
     StoreOutput},
    {"--records", "", ValueKind::kFile, "FILE",
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kRecords, "",
     "solve, sweep, records: the records library to use (default\n"
     "$XDG_DATA_HOME/plovix/records.sqlite, else\n"
     "~/.local/share/plovix/records.sqlite).",
     StoreRecords},
    {"--no-records", "", ValueKind::kNone, "", Only(CommandKind::kSolve) | CommandKind::kSweep, "",
     "solve, sweep: write nothing to the records library (and\n"
     "sweep skips nothing).",
     StoreNoRecords},
    {"--sequences", "", ValueKind::kNone, "", Only(CommandKind::kSweep), "",
     "sweep only: search the 91 accepted start sequences.", StoreSequencesFlag},
    {"--boards", "", ValueKind::kText, "FILE|CODE,...", Only(CommandKind::kSweep), "",
     "sweep only: search these boards, board files or codes,\n"
     "comma-separated.",
     StoreBoards},
    {"--random", "", ValueKind::kText, "N", Only(CommandKind::kSweep), "",
     "sweep only: search N seeded random full boards, the seeds\n"
     "--seed, --seed + 1, ...",
     StoreRandomCount},
    {"--shard", "", ValueKind::kText, "K/N", Only(CommandKind::kSweep), "",
     "sweep only: take the positions whose index leaves K when\n"
     "divided by N (0 <= K < N): N runs with K = 0 .. N-1 share\n"
     "the sweep with no overlap.",
     StoreShard},
    {"--help", "-h", ValueKind::kNone, "", kEveryCommand, "", "The usage text (this text).",
     nullptr},
    {"--version", "-V", ValueKind::kNone, "", CommandSet{0}, "", "\"plovix-cli VERSION\".",
     nullptr},
};

// Every command, in the order --help lists them; see options.h for how to add one.
constexpr CommandRow kCommands[] = {
    {CommandKind::kSequences, "sequences", Operands::kNone,
     "sequences\tThe 91 accepted start sequences, one per line (aaaa .. dddd order).\n"},
    {CommandKind::kSolve, "solve", Operands::kSequence,
     "solve SEQUENCE\tThe automatic solve from the start layout filled with SEQUENCE\n"
     "solve --board=FILE|-\t... or from the given board. Prints one move log line per move\n"
     "(\"D,F = FD\": column, row, then the cell index, in hex), then\n"
     "\"Total Hits: N\" and \"Blocs left: M\". With --save=FILE the game\n"
     "played is saved as a game file too, which the window opens.\n"},
    {CommandKind::kSuggest, "suggest", Operands::kNone,
     "suggest --board=FILE|-\tOne suggestion. Prints \"Depth: d\", \"Lines: l\", \"Blocs left: "
     "b\"\n"
     "(65535 when there is no candidate) and \"Step i: COL ROW SCORE\"\n"
     "for i = 0 .. 4: the move plan as stored at the end.\n"},
    {CommandKind::kPlay, "play", Operands::kSequence,
     "play SEQUENCE [C,R ...]\tPlays the moves as clicks do (C and R in hex, e.g. 3,F; a click\n"
     "on an empty cell is logged and changes nothing), then prints the\n"
     "board (16 lines of 16 codes), \"Show Grid Penalty: P\",\n"
     "\"Blocs left: N\" and \"Total Hits: H\". The move log is printed\n"
     "only with --json.\n"
     "play --board=FILE|- [C,R ...]\t... or plays them on the given board.\n"
     "play --game=FILE|- [C,R ...]\t... or after the clicks of a saved game, from its start: the\n"
     "position it reaches, with the moves given played after it.\n"},
    {CommandKind::kRandom, "random", Operands::kNone,
     "random\tA seeded random full board, printed as a board text; a seed\n"
     "gives the same board on every machine (--seed, --colours,\n"
     "--no-regions).\n"},
    {CommandKind::kCode, "code", Operands::kNone,
     "code --board=FILE|CODE|-\tThe board's code: P1 and 106 letters and digits, which\n"
     "every --board and --game takes in place of a file.\n"},
    {CommandKind::kRender, "render", Operands::kNone,
     "render --board=FILE|CODE|-\tA picture of the board, SVG or PNG, at --output=FILE (- for\n"
     "standard output), with the clicks of --line=C,R,... numbered.\n"
     "render --game=FILE|CODE|-\t... or of a game's start board with its clicks numbered.\n"},
    {CommandKind::kAnalyse, "analyse", Operands::kNone,
     "analyse --game=FILE|-\tFor each position of a saved game: the hits played, the hits\n"
     "a beam of --width (default 16) still needs, its better move,\n"
     "and the moves that lost ground (marked \"lost ground\").\n"},
    {CommandKind::kSweep, "sweep", Operands::kNone,
     "sweep --sequences\tOne beam search per position (--width, --time-limit,\n"
     "sweep --boards=FILE|CODE,...\t--threads), each result a JSON line on standard output and\n"
     "sweep --random=N [--seed=S]\tin the records library; positions searched before with the\n"
     "same options are skipped. --shard=K/N takes a share.\n"},
    {CommandKind::kRecords, "records", Operands::kWords,
     "records\tThe records library: each position, its best known hits and\n"
     "where they came from, and the player's best.\n"
     "records check\tThe library's integrity check (PRAGMA integrity_check).\n"
     "records export\tEvery best known line as a JSON line, for records import.\n"
     "records import FILE|-\tMerges JSON lines (a sweep's, an export's): better lines\n"
     "replace worse ones, never the reverse.\n"},
};

const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::optional<CommandKind> CommandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

const CommandRow& RowOf(CommandKind kind) {
  for (const CommandRow& row : kCommands) {
    if (row.kind == kind) return row;
  }
  return kCommands[0];  // not reached: every command the parser gives has a row
}

// One argument, or an option with the value that followed it.
struct Token {
  enum Kind { kPositional, kOption, kUnknownOption, kDash } kind;
  std::string text;                  // as given; an option with its value: "--board f"
  std::string name;                  // kOption: the option's name, "--board"
  std::optional<std::string> value;  // kOption: the value, after '=' or in the next argument
  const OptionRow* row = nullptr;    // kOption: its row
};

// Sorts the arguments: after "--" all are positional; "--name" is an option (a known one
// that takes a value takes the next argument when it has no '='); another argument that
// starts with '-' (but "-" itself) is kDash: a move for play, else an unknown option.
// A value in the next argument that starts with "--" is refused: `error` names both.
std::vector<Token> Tokenize(std::span<const std::string> args, std::string* error) {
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
      Token token{Token::kOption, arg, arg.substr(0, equals), std::nullopt,
                  OptionNamed(arg.substr(0, equals))};
      if (equals != std::string::npos) {
        token.value = arg.substr(equals + 1);
      } else if (token.row && token.row->value != ValueKind::kNone && i + 1 < args.size() &&
                 args[i + 1] != "--") {
        const std::string& next = args[i + 1];
        if (next.starts_with("--")) {
          std::string written = token.name;
          written.append("=").append(next);
          *error = "option " + token.name + " needs a value, not " + Quote(next) +
                   " (a value that starts with -- is written " + Quote(written) + ")";
          return {};
        }
        token.value = next;
        token.text.append(" ").append(next);
        ++i;
      }
      if (!token.row) token.kind = Token::kUnknownOption;
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// What can be said of an option without its command: whether it is known, and whether its
// value is one it could take.
std::optional<std::string> CheckAlone(const Token& token) {
  if (token.kind == Token::kPositional) return std::nullopt;
  if (token.kind != Token::kOption) {
    return "unknown option " + Quote(token.text) + " (try plovix-cli --help)";
  }
  if (token.row->value == ValueKind::kNone && token.value) {
    return "option " + token.name + " takes no value: " + Quote(token.text);
  }
  if (!token.row->store) return std::nullopt;
  Command scratch;
  return token.row->store({token.name, token.value, token.text}, scratch);
}

// Whether `needs` ("--strategy=beam") is among the given options.
bool NeedMet(const std::vector<Token>& tokens, std::string_view needs) {
  const std::size_t equals = needs.find('=');
  return std::any_of(tokens.begin(), tokens.end(), [&](const Token& token) {
    return token.kind == Token::kOption && token.name == needs.substr(0, equals) &&
           token.value == needs.substr(equals + 1);
  });
}

// Appends help lines ("LABEL\tTEXT", or "TEXT" going on from the line before; '\n' between)
// as --help prints them: the label indented by two, the text from `column`, or on the next
// line after a long label.
void AppendHelpLines(std::size_t column, std::string_view lines, std::string& text) {
  for (const std::string& line : Split(lines, '\n')) {
    if (line.empty()) continue;  // after the last line end
    const std::size_t tab = line.find('\t');
    std::string label = tab == std::string::npos ? "" : "  " + line.substr(0, tab);
    if (label.size() >= column) {
      text.append(label).append("\n");
      label.clear();
    }
    label.resize(column, ' ');
    text.append(label).append(tab == std::string::npos ? line : line.substr(tab + 1)).append("\n");
  }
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
    if (arg == "--version" || arg == "-V") {
      Command version;
      version.kind = CommandKind::kVersion;
      return {version, ""};
    }
  }

  std::string token_error;
  const std::vector<Token> tokens = Tokenize(args, &token_error);
  if (!token_error.empty()) return fail(token_error);
  const auto command_word = std::find_if(tokens.begin(), tokens.end(), [](const Token& token) {
    return token.kind == Token::kPositional;
  });
  if (command_word == tokens.end()) {
    // Without a command, a fault in an option is what went wrong, not the missing command.
    for (const Token& token : tokens) {
      if (auto error = CheckAlone(token)) return fail(*error);
    }
    return fail("no command given (try plovix-cli --help)");
  }
  const std::optional<CommandKind> kind = CommandNamed(command_word->text);
  if (!kind) {
    return fail("unknown command " + Quote(command_word->text) + " (try plovix-cli --help)");
  }
  Command command;
  command.kind = *kind;
  const std::string name(RowOf(*kind).name);
  // play's moves may look like negative numbers; its sequence (or --board, or --game) comes
  // first.
  const bool play_board =
      *kind == CommandKind::kPlay &&
      std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == Token::kOption && (token.name == "--board" || token.name == "--game");
      });

  std::vector<std::string> positional;
  std::vector<const OptionRow*> seen;    // options given so far: each may be given once
  const Token* first_needing = nullptr;  // the first option that needs another one's value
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
    const OptionRow* row = token.row;
    // --help and --version come here only with a value, which they never take.
    const bool has_no_value = row && row->value == ValueKind::kNone && token.value;
    if (row && !row->store && has_no_value) {
      return fail("option " + token.name + " takes no value: " + Quote(token.text));
    }
    if (token.kind != Token::kOption || (row->commands & Only(*kind)) == 0) {
      return fail("unknown option " + Quote(token.text) + " for " + name);
    }
    if (std::find(seen.begin(), seen.end(), row) != seen.end()) {
      return fail("option " + token.name + " given twice: " + Quote(token.text));
    }
    seen.push_back(row);
    if (has_no_value) return fail("option " + token.name + " takes no value: " + Quote(token.text));
    if (auto error = row->store({token.name, token.value, token.text}, command)) {
      return fail(*error);
    }
    // A need applies where the option it names does: --width needs --strategy=beam in solve
    // only, as sweep and analyse always search by beam.
    if (!row->needs.empty() && !first_needing) {
      const OptionRow* needed = OptionNamed(row->needs.substr(0, row->needs.find('=')));
      if (needed == nullptr || (needed->commands & Only(*kind)) != 0) first_needing = &token;
    }
  }
  if (first_needing && !NeedMet(tokens, first_needing->row->needs)) {
    return fail("option " + Quote(first_needing->text) + " needs " +
                std::string(first_needing->row->needs));
  }
  if (RowOf(*kind).operands == Operands::kNone && !positional.empty()) {
    return fail("unexpected argument " + Quote(positional[0]) + " for " + name);
  }
  if (command.board_only && command.options.json) {
    return fail("option --board-only prints the board as text: not with --json");
  }

  if (command.no_records && command.records_path) {
    return fail("option --records and --no-records: not both");
  }

  switch (*kind) {
    case CommandKind::kSequences:
      break;
    case CommandKind::kSuggest:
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
        const std::optional<Click> move = ParseMove(positional[i], &error);
        if (!move) return fail(error);
        command.moves.push_back(*move);
      }
      break;
    }
    case CommandKind::kAnalyse:
      if (!command.game_path) return fail("analyse needs --game=FILE, --game=CODE or --game=-");
      break;
    case CommandKind::kSweep: {
      const int sources = (command.sweep_sequences ? 1 : 0) +
                          (command.sweep_boards.empty() ? 0 : 1) + (command.random_count ? 1 : 0);
      if (sources != 1) return fail("sweep needs one of --sequences, --boards=LIST or --random=N");
      if (command.seed && !command.random_count)
        return fail("sweep takes --seed with --random only");
      break;
    }
    case CommandKind::kRecords: {
      if (!positional.empty()) command.records_action = positional[0];
      const std::string& action = command.records_action;
      const std::size_t operands = action == "import" ? 2 : 1;
      if (action != "list" && action != "check" && action != "import" && action != "export")
        return fail("unknown records action " + Quote(action) + " (check, import or export)");
      if (action == "import" && positional.size() < 2)
        return fail("records import needs a FILE or -");
      if (positional.size() > operands)
        return fail("unexpected argument " + Quote(positional[operands]) + " for records");
      if (action == "import") command.records_file = positional[1];
      if (command.options.json && action != "list")
        return fail("option --json is for the records list only");
      break;
    }
    case CommandKind::kRandom:
      break;
    case CommandKind::kCode:
      if (!command.board_path) return fail("code needs --board=FILE, --board=CODE or --board=-");
      break;
    case CommandKind::kRender:
      if (auto error = CheckRender(command)) return fail(*error);
      break;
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

std::span<const OptionRow> OptionTable() {
  return kOptions;
}

std::span<const CommandRow> CommandTable() {
  return kCommands;
}

std::string OptionLabel(const OptionRow& row) {
  std::string label;
  if (!row.short_name.empty()) label.append(row.short_name).append(", ");
  label.append(row.name);
  if (row.value != ValueKind::kNone) label.append("=").append(row.value_name);
  return label;
}

std::string UsageText() {
  // The columns the commands' and the options' descriptions stand from.
  constexpr std::size_t kCommandColumn = 29;
  constexpr std::size_t kOptionColumn = 33;
  std::string text = "Usage: plovix-cli COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
  for (const CommandRow& row : kCommands) AppendHelpLines(kCommandColumn, row.help, text);
  text.append(R"(
A SEQUENCE is four codes from a (red), b (green), c (blue), d (yellow), e.g. dcba; one that
forms a cluster on the start layout is refused. A board text is 16 lines of 16 codes from
a, b, c, d and ? (empty); "-" reads it from standard input. A board code (what code prints:
P1 and 106 letters and digits) stands for a board wherever a board or game file is named.

Options may stand before or after the command, as --NAME=VALUE or --NAME VALUE; each is
given at most once, and "--" ends the options. A value that starts with "--" is given as
--NAME=VALUE (--save=--json). After play's SEQUENCE (or --board), an argument such as "-1,0"
is read as a move (a malformed one), not as an option.

Options:
)");
  for (const OptionRow& row : kOptions) {
    AppendHelpLines(kOptionColumn, OptionLabel(row) + "\t" + std::string(row.help), text);
  }
  text.append(R"(
Exit codes: 0 success; 1 the output could not be written (a full disk, a closed standard
output, or a closed pipe where SIGPIPE is ignored; where it is not, a closed pipe ends the
program by SIGPIPE, 141 in the shell); 2 bad input (nothing is printed on standard output); 3
refused start sequence ("Combinaison invalide car elle provoque des clusters"); 4 not enough
memory or threads for the search (try a smaller --width or fewer --threads); 5 the records
library cannot be opened or read, or records check found damage; 129 (SIGHUP), 130 (SIGINT,
Ctrl-C) or 143 (SIGTERM) during a beam search: the best line found so far is printed as
usual, and a line on stderr says so (a second signal ends the program at once). A game file
that cannot be read or is not valid is bad input (the line at fault is named); a --save file
that cannot be written ends with 1, one line on standard error and nothing on standard
output. A board text longer than )");
  text.append(std::to_string(kMaxBoardTextBytes)).append(" bytes is bad input.\n");
  return text;
}

std::string VersionText() {
  return std::string("plovix-cli ") + PLOVIX_VERSION + "\n";
}

}  // namespace plovix::cli
