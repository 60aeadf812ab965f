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
#include "core/version.h"
#include "search/beam_solver.h"

namespace plovix::cli {
namespace {

// Turns the argument strings of the command line into one Command, or into one message that says
// why they are refused. ParseCommandLine drives it: requests for help or the version first, then
// Tokenize, FindCommand, StoreOptions, CheckCombination and CheckOperands, where a later stage
// relies on what the earlier ones have ruled out. The option and command tables steer both parsing
// and help text, and an option's row points to the function that checks and stores its value.
// Checks return a message, with an empty optional for success. Later stages hold pointers and
// iterators into the token list, so it must outlive them.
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
  // There is always one part more than there are separators: an empty text gives one empty part,
  // and "1,2," gives "1", "2" and "". A stray comma therefore shows up in the callers as an extra
  // or empty value instead of vanishing.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(separator, start);
    // For "3,F" the first round finds the comma at 1 and takes one character, "3"; the second
    // finds none, and a length of npos takes the rest, "F". The part is stored before the return,
    // so the text after the last separator is kept too.
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// Reads exactly N comma-separated 32-bit values. On a refusal it writes the message to `error`,
// which must not be null, and returns nothing; on success `error` stays as it was. N comes from
// the caller, so the length checked here is also the length of the array that LimitsFor later
// walks.
template <std::size_t N>
std::optional<std::array<std::int32_t, N>> ParseTriggers(std::string_view option,
                                                         std::string_view value,
                                                         std::string* error) {
  const std::vector<std::string> parts = Split(value, ',');
  // Must come before the loop, which indexes parts[0] to parts[N - 1] without looking at the size.
  if (parts.size() != N) {
    *error = std::string(option) + " expects " + std::to_string(N) +
             " comma-separated values, got " + std::to_string(parts.size()) + ": " + Quote(value);
    return std::nullopt;
  }
  std::array<std::int32_t, N> values{};
  for (std::size_t i = 0; i < N; ++i) {
    // The part goes in untrimmed, so a blank before or after a number is for TextToInt to accept
    // or refuse.
    const ConversionResult result = TextToInt(parts[i]);
    // The first bad value ends the parse. Its position is reported counted from 1: a fault at i =
    // 2 is "value 3".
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
  // Returns the message for a bad sequence and nothing for a good one, so `!CheckSequence(text)`
  // means that the text is a sequence. ReadPlayOperands uses it that way round.
  const std::size_t characters = CharacterCount(text);
  // The length is judged before the letters, so "xyzzy" is told that it has 5 codes, not that x is
  // no code.
  if (characters != 4) {
    return "start sequence " + Quote(text) + " has " + std::to_string(characters) +
           " codes, 4 expected (each a, b, c or d)";
  }
  // Walks bytes, although the length was counted in characters. A byte of a multi-byte character
  // is never 'a' to 'd', so the loop stops at the character's first byte, and that index lets the
  // message show the whole character. A text that passes has four one-byte codes.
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

// Shared by play's operands and the pairs of --line, so both word a bad click alike. `error` is
// written only for the two faults below, and callers look at the returned optional to learn
// whether there is a click.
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
  // Ten digits are enough for the largest int, 2147483647, and keep the sum below at 9999999999 or
  // less, which a long long holds without overflow. Length is counted with leading zeros: "007" is
  // 7, but eleven characters are refused whatever their value.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  // Compared while still a long long: 4294967297 is refused here, where a cast made first could
  // have cut it down to a small number that looks valid.
  if (value < 1 || value > max) return std::nullopt;
  return static_cast<int>(value);
}

// Seconds as a plain decimal number ("10", "0.5"), more than 0 and at most a day.
std::optional<double> ParseSeconds(std::string_view text) {
  // Letting through digits and dots alone keeps out forms that from_chars would read, such as
  // "1e3", "inf", "nan" and "-1".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that it can't use and still reports success. "1.2.3"
  // is read as 1.2 with ".3" left over, so the end has to be compared as well; a lone "." is an
  // error outright.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // "0" and "0.0" are well-formed numbers and are refused only here. The upper limit itself is
  // allowed.
  if (!std::isfinite(value) || value <= 0 || value > kMaxTimeLimitSeconds) return std::nullopt;
  return value;
}

// The Store functions share one signature so that a row of kOptions can point to any of them: they
// write into the command and return a message, or nothing on success. This one ignores the
// option's value because CheckAlone and StoreOptions refuse a value on a kNone option before they
// call it.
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

// `--board` as the last argument has no value at all, while `--board=` has an empty one; both are
// refused here.
std::optional<std::string> StoreBoard(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --board needs a file name or -: " + Quote(given.text);
  // Kept as typed, whether a file name, a board code or "-". Nothing is opened while parsing,
  // which also lets CheckAlone call this function just to judge the value.
  command.board_path = *given.value;
  return std::nullopt;
}

// A --board beside it is not looked for here, as options may come in either order. CheckRender and
// ReadPlayOperands refuse the pair once both have been stored.
std::optional<std::string> StoreGame(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --game needs a file name or -: " + Quote(given.text);
  command.game_path = *given.value;
  return std::nullopt;
}

// A lone "-" passes here like any other name, unlike in StoreRecords, which refuses it.
std::optional<std::string> StoreSave(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --save needs a file name: " + Quote(given.text);
  command.save_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreDepthTriggers(const GivenOption& given, Command& command) {
  if (!given.value) return "option --depth-triggers needs 5 values: " + Quote(given.text);
  std::string error;
  // On a refusal the field is left empty, and that emptiness is the test on the next line.
  // LimitsFor reads an empty field as "keep the defaults".
  command.options.depth_triggers = ParseTriggers<kDepthLevels>(given.name, *given.value, &error);
  if (!command.options.depth_triggers) return error;
  return std::nullopt;
}

std::optional<std::string> StoreLineTriggers(const GivenOption& given, Command& command) {
  if (!given.value) return "option --line-triggers needs 16 values: " + Quote(given.text);
  std::string error;
  // An empty value (`--line-triggers=`) gets this far. Split makes one empty part of it, so the
  // count in ParseTriggers refuses it.
  command.options.line_triggers = ParseTriggers<kLineLevels>(given.name, *given.value, &error);
  if (!command.options.line_triggers) return error;
  return std::nullopt;
}

// The number goes into the command only once it is known to be good. StoreWidth and StoreTimeLimit
// work the other way: they assign first and then test whether the field is empty.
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
  // An optional without a value equals no text, so a missing value ends in the last branch
  // together with an unknown one. The comparison is exact: "Beam" is refused.
  if (given.value == "lookahead") {
    command.options.strategy = SolveStrategy::kLookahead;
  } else if (given.value == "beam") {
    command.options.strategy = SolveStrategy::kBeam;
  } else {
    return "unknown strategy " + Quote(given.text) + " (lookahead or beam)";
  }
  return std::nullopt;
}

// Only the number is judged here. Whether a width is of use without --strategy=beam depends on the
// command and on the other options, which StoreOptions and CheckCombination look at later.
std::optional<std::string> StoreWidth(const GivenOption& given, Command& command) {
  command.options.width = given.value ? ParsePositive(*given.value, kMaxBeamWidth) : std::nullopt;
  if (!command.options.width) {
    return "option --width needs a whole number 1 .. " + std::to_string(kMaxBeamWidth) + ": " +
           Quote(given.text);
  }
  return std::nullopt;
}

std::optional<std::string> StoreTimeLimit(const GivenOption& given, Command& command) {
  // The field is empty after a refusal, but nobody reads it then: the message makes
  // ParseCommandLine return no command.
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
  // A missing value is treated as an empty text, which `digits` refuses. The view points into
  // `given`, which outlives its use here.
  const std::string_view text = given.value ? std::string_view(*given.value) : "";
  const bool digits =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // 18446744073709551615 is the largest 64-bit value and passes; with one more, from_chars reports
  // a result out of range.
  if (!digits || error != std::errc() || end != text.data() + text.size()) {
    return "option --seed needs a whole number 0 .. 18446744073709551615: " + Quote(given.text);
  }
  command.seed = seed;
  return std::nullopt;
}

std::optional<std::string> StoreColours(const GivenOption& given, Command& command) {
  // A missing value differs from all three texts and is refused too, so below this test there is a
  // value to read.
  if (given.value != "2" && given.value != "3" && given.value != "4") {
    return "option --colours needs 2, 3 or 4: " + Quote(given.text);
  }
  // The value is exactly one digit by now, so the difference of the characters is the number: '3'
  // - '0' is 3.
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
  // Blanks become commas so that a single split serves both ways of writing: "3,F 0,0" turns into
  // "3,F,0,0" and then into four coordinates.
  std::string commas = *given.value;
  std::replace(commas.begin(), commas.end(), ' ', ',');
  std::vector<std::string> parts;
  for (std::string& part : Split(commas, ',')) {
    // Drops the empty parts that repeated separators leave, so "3,F  0,0" with two blanks reads
    // like the same text with one.
    if (!part.empty()) parts.push_back(std::move(part));
  }
  // An odd count leaves a coordinate without a partner. The loop below takes two at a time and
  // would read past the end of `parts`.
  if (parts.size() % 2 != 0) {
    return "option --line needs C,R pairs, got " + std::to_string(parts.size()) +
           " coordinates: " + Quote(given.text);
  }
  // The clicks are appended one by one, so the list starts empty. A bad click halfway leaves it
  // partly filled, which does no harm because the command is dropped along with the message.
  command.line.clear();
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    std::string error;
    // The pair is put together again as "C,R" so that ParseMove applies the same rules as for
    // play's moves. The click number counts pairs from 1: i = 2 is click 2.
    const std::optional<Click> move = ParseMove(parts[i] + "," + parts[i + 1], &error);
    if (!move) return "option --line, click " + std::to_string(i / 2 + 1) + ": " + error;
    command.line.push_back(*move);
  }
  return std::nullopt;
}

// Without this option the format stays empty and CheckRender takes it from the name of the output.
// A format given here wins over the name: --format=png with --output=a.svg stays PNG.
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
  // Takes the last four characters, or the whole name when it is shorter, as substr throws when it
  // starts past the end. "Board.SVG" gives ".SVG", lowered below to ".svg".
  std::string lower(path.substr(path.size() >= 4 ? path.size() - 4 : 0));
  // The cast matters for names with bytes above 127: where char is signed these are negative, and
  // std::tolower is undefined for negative values other than EOF.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == ".svg") return PictureFormat::kSvg;
  if (lower == ".png") return PictureFormat::kPng;
  return std::nullopt;
}

// render's needs: one board, one output, a format, and a line only where --game has none.
std::optional<std::string> CheckRender(Command& command) {
  // Runs after every option has been stored, so the order in which they were written makes no
  // difference here. The command is not const because a missing format is filled in below.
  if (command.board_path && command.game_path) return "render takes --board or --game, not both";
  if (!command.board_path && !command.game_path) {
    return "render needs --board=FILE|CODE|- or --game=FILE|CODE|-";
  }
  if (command.game_path && !command.line.empty()) {
    return "render draws the clicks of --game: not with --line";
  }
  if (!command.output_path) return "render needs --output=FILE or --output=-";
  // Tried only when --format was not given. The name "-" has no ending, so a picture sent to
  // standard output needs --format.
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
  // "-" names no file: a library is a file SQLite opens by name, never a stream.
  if (*given.value == "-")
    return "option --records: a records library is a file, not standard input or output: " +
           Quote(given.text);
  command.records_path = *given.value;
  return std::nullopt;
}

std::optional<std::string> StoreNoRecords(const GivenOption&, Command& command) {
  command.no_records = true;
  return std::nullopt;
}

// One of the three sources of positions for a sweep, next to --boards and --random. CheckSweep
// insists on exactly one of them.
std::optional<std::string> StoreSequencesFlag(const GivenOption&, Command& command) {
  command.sweep_sequences = true;
  return std::nullopt;
}

std::optional<std::string> StoreBoards(const GivenOption& given, Command& command) {
  if (!given.value || given.value->empty())
    return "option --boards needs board files or codes, comma-separated: " + Quote(given.text);
  // An empty part, as in "a,,b" or "a,", is refused rather than skipped. Since each comma
  // separates, a file whose name holds a comma can't be given in this list.
  for (const std::string& part : Split(*given.value, ',')) {
    if (part.empty()) return "option --boards holds an empty name: " + Quote(given.text);
    command.sweep_boards.push_back(part);
  }
  return std::nullopt;
}

// The most boards one --random sweep draws.
constexpr int kMaxRandomCount = 1000000;

std::optional<std::string> StoreRandomCount(const GivenOption& given, Command& command) {
  // The field stays empty when --random is not given, and CheckSweep relies on that when it counts
  // the sources and when it judges --seed.
  command.random_count = given.value ? ParsePositive(*given.value, kMaxRandomCount) : std::nullopt;
  if (!command.random_count) {
    return "option --random needs a whole number 1 .. " + std::to_string(kMaxRandomCount) + ": " +
           Quote(given.text);
  }
  return std::nullopt;
}

// K/N, 0 <= K < N: the share whose position indexes leave K divided by N.
std::optional<std::string> StoreShard(const GivenOption& given, Command& command) {
  // A missing value becomes an empty text. It has no slash, so it is refused by the same test as a
  // malformed one.
  const std::string text = given.value.value_or("");
  const std::size_t slash = text.find('/');
  // Everything after the first slash has to be the count: "1/2/3" hands "2/3" to ParsePositive,
  // which refuses it.
  const std::optional<int> count =
      slash == std::string::npos ? std::nullopt : ParsePositive(text.substr(slash + 1), 1000000);
  std::optional<int> index;
  // The index is read only once the count is known, because the count sets its upper limit. With
  // the slash at position 0, as in "/3", there is no index to read.
  if (count && slash > 0) {
    const std::string k = text.substr(0, slash);
    // "0" needs a case of its own because ParsePositive starts at 1. The limit of count - 1 is
    // what refuses "3/3": there the largest index is 2. With a count of 1 only "0/1" is left.
    index = k == "0" ? std::optional<int>(0) : ParsePositive(k, *count - 1);
  }
  // The last part refuses an index with a leading zero: in "01/3" the slash is at 2 and the text
  // starts with '0'. A plain "0/3" has its slash at 1 and passes.
  if (!count || !index || (slash > 1 && text[0] == '0')) {
    return "option --shard needs K/N with 0 <= K < N (e.g. 0/3): " + Quote(given.text);
  }
  command.shard_index = *index;
  command.shard_count = *count;
  return std::nullopt;
}

// The commands that take the trigger options; --threads adds two more to it. Only() gives the set
// of one command, `|` adds another, and the parser and the help texts test membership with `&`.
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
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kAnalyse, "--strategy=beam",
     "Beam only: stop then and print the best line found. Without\n"
     "--width the default search runs first, then five rankings\n"
     "in turn (the first at four times its widths, the others at\n"
     "twice them), then the widths double\n"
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
     "analyse, one per position (analyse: and one at least every\n"
     "10 s of a position's search). On a terminal the progress is\n"
     "shown anyway.",
     StoreProgress},
    {"--threads", "", ValueKind::kText, "N",
     kSearching | CommandKind::kSweep | CommandKind::kAnalyse, "",
     "Threads sharing the search, 1 .. 256; default one per CPU\n"
     "allowed (the affinity mask, capped by a cgroup CPU quota).\n"
     "The result is the same for every N.",
     StoreThreads},
    {"--json", "", ValueKind::kNone, "",
     Only(CommandKind::kSequences) | CommandKind::kSolve | CommandKind::kSuggest |
         CommandKind::kPlay | CommandKind::kRandom | CommandKind::kCode | CommandKind::kAnalyse |
         CommandKind::kRecords | CommandKind::kSweep,
     "",
     "Machine-readable output: one JSON object with \"version\": 3\n"
     "(man plovix-cli, \"JSON OUTPUT\"). sweep and records export\n"
     "write JSON lines with or without it.",
     StoreJson},
    {"--board", "", ValueKind::kFileOrStdin, "FILE|CODE|-",
     Only(CommandKind::kSolve) | CommandKind::kSuggest | CommandKind::kPlay | CommandKind::kCode |
         CommandKind::kRender,
     "",
     "The board text to start from (16 lines of 16 codes); - reads\n"
     "it from standard input. A board code (P1 and letters and\n"
     "digits, from plovix-cli code) is taken in place of a file;\n"
     "./NAME reads a file of such a NAME.",
     StoreBoard},
    {"--board-only", "", ValueKind::kNone, "", Only(CommandKind::kPlay), "",
     "Print the board text alone, ready for plovix-cli suggest\n"
     "--board=-.",
     StoreBoardOnly},
    {"--game", "", ValueKind::kFileOrStdin, "FILE|CODE|-",
     Only(CommandKind::kPlay) | CommandKind::kRender | CommandKind::kAnalyse, "",
     "A saved game (a game file: man plovix-cli) in place of a\n"
     "SEQUENCE or --board; render draws its start board with its\n"
     "clicks numbered. A board code is a game begun on that board.",
     StoreGame},
    {"--save", "", ValueKind::kFile, "FILE|-", Only(CommandKind::kSolve), "",
     "Save the game played (its start, the sequence or the board,\n"
     "and its moves as clicks) at FILE, replacing it whole;\n"
     "written before anything is printed. The file keeps its mode,\n"
     "owner and group; a symlink is followed; a folder, a device\n"
     "or a FIFO is refused. With -, the game file is standard\n"
     "output, and what solve prints goes to stderr.",
     StoreSave},
    {"--seed", "", ValueKind::kText, "N", Only(CommandKind::kRandom) | CommandKind::kSweep, "",
     "random: the seed, 0 .. 18446744073709551615. Without it\n"
     "one is chosen and printed on standard error (with --json, in\n"
     "the JSON). sweep --random=N: the first board's seed\n"
     "(default 0).",
     StoreSeed},
    {"--colours", "", ValueKind::kChoice, "2|3|4", Only(CommandKind::kRandom), "",
     "The colours drawn, a and b, then c, then d (default 4).", StoreColours},
    {"--no-regions", "", ValueKind::kNone, "", Only(CommandKind::kRandom), "",
     "No region of four or more blocks of one colour.", StoreNoRegions},
    {"--line", "", ValueKind::kText, "C,R,...", Only(CommandKind::kRender), "",
     "Clicks numbered in order on the picture, C,R pairs in hex:\n"
     "3,F,0,0 or \"3,F 0,0\".",
     StoreLine},
    {"--format", "", ValueKind::kChoice, "svg|png", Only(CommandKind::kRender), "",
     "The picture's format; by default the --output name's ending,\n"
     ".svg or .png.",
     StoreFormat},
    {"--output", "", ValueKind::kFileOrStdin, "FILE|-", Only(CommandKind::kRender), "",
     "Where the picture is written; - for standard output.", StoreOutput},
    {"--records", "", ValueKind::kFile, "FILE",
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kAnalyse |
         CommandKind::kRecords,
     "",
     "The records library to use (default\n"
     "$XDG_DATA_HOME/plovix/records.sqlite, else\n"
     "~/.local/share/plovix/records.sqlite).",
     StoreRecords},
    {"--no-records", "", ValueKind::kNone, "",
     Only(CommandKind::kSolve) | CommandKind::kSweep | CommandKind::kAnalyse, "",
     "Write nothing to the records library (and sweep skips\n"
     "nothing); analyse reads no line from it.",
     StoreNoRecords},
    {"--sequences", "", ValueKind::kNone, "", Only(CommandKind::kSweep), "",
     "Search the 91 accepted start sequences.", StoreSequencesFlag},
    {"--boards", "", ValueKind::kFileList, "FILE|CODE,...", Only(CommandKind::kSweep), "",
     "Search these boards, board files or codes, comma-separated.", StoreBoards},
    {"--random", "", ValueKind::kText, "N", Only(CommandKind::kSweep), "",
     "Search N seeded random full boards, the seeds --seed,\n"
     "--seed + 1, ...",
     StoreRandomCount},
    {"--shard", "", ValueKind::kText, "K/N", Only(CommandKind::kSweep), "",
     "Take the positions whose index leaves K when divided by N\n"
     "(0 <= K < N): N runs with K = 0 .. N-1 share the sweep with\n"
     "no overlap.",
     StoreShard},
    {"--help", "-h", ValueKind::kNone, "", kEveryCommand, "",
     "The usage text (this text); after a command, its own\n"
     "options alone.",
     nullptr},
    {"--version", "-V", ValueKind::kNone, "", CommandSet{0}, "", "\"plovix-cli VERSION\".",
     nullptr},
};

// What records does; list when none is named.
constexpr SubcommandRow kRecordsActions[] = {
    {"list", ValueKind::kNone, true},
    {"check", ValueKind::kNone, false},
    {"import", ValueKind::kFileOrStdin, false},
    {"export", ValueKind::kNone, true},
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
     "analyse --game=FILE|-\tFor each position of a saved game: the hits played, the fewest\n"
     "hits of any line found from it (solve's beam search, as\n"
     "--width, --time-limit and --threads set it; the library's\n"
     "best line; the game's own continuation), its first move,\n"
     "and the moves that lost ground (marked \"lost ground\").\n"},
    {CommandKind::kSweep, "sweep", Operands::kNone,
     "sweep --sequences\tOne beam search per position (--width, --time-limit,\n"
     "sweep --boards=FILE|CODE,...\t--threads), each result a JSON line on standard output and\n"
     "sweep --random=N [--seed=S]\tin the records library; positions searched before with the\n"
     "same options are not searched again, their lines printed again.\n"
     "--shard=K/N takes a share.\n"},
    {CommandKind::kRecords, "records", Operands::kWords,
     "records\tThe records library: each position, its best known hits and\n"
     "where they came from, and the player's best.\n"
     "records check\tThe library's integrity check (PRAGMA integrity_check).\n"
     "records export\tEvery best known line as a JSON line, for records import.\n"
     "records import FILE|-\tMerges JSON lines (a sweep's, an export's): better lines\n"
     "replace worse ones, never the reverse.\n",
     kRecordsActions},
    {CommandKind::kHelp, "help", Operands::kCommandName,
     "help [COMMAND]\tThis text, or COMMAND's usage and options alone (as\n"
     "COMMAND --help).\n"},
};

// Finds an option by its full long name only: neither a short name nor an abbreviation matches.
// The pointer leads into the constant table, so it stays valid and also identifies the option,
// which StoreOptions uses to notice one given twice.
const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Matches the word exactly. There is no row for kVersion, so "version" without dashes is an
// unknown command.
std::optional<CommandKind> CommandNamed(std::string_view name) {
  for (const CommandRow& row : kCommands) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

// kVersion has no row in the table. ParseCommandLine never asks for it, since
// AskedForHelpOrVersion answers that kind before RowOf is reached.
const CommandRow& RowOf(CommandKind kind) {
  for (const CommandRow& row : kCommands) {
    if (row.kind == kind) return row;
  }
  return kCommands[0];  // not reached: every command the parser gives has a row
}

// One argument, or an option with the value that followed it.
struct Token {
  // The kind decides which fields may be used. kUnknownOption has a name, and perhaps a value, but
  // its row is null, as it is for kPositional and kDash, so the kind has to be checked before the
  // row is followed.
  enum Kind { kPositional, kOption, kUnknownOption, kDash } kind;
  std::string text;                  // as given; an option with its value: "--board f"
  std::string name;                  // kOption: the option's name, "--board"
  std::optional<std::string> value;  // kOption: the value, after '=' or in the next argument
  const OptionRow* row = nullptr;    // kOption: its row
};

using TokenList = std::vector<Token>;

// The arguments as tokens, or the message that refuses them.
struct Tokens {
  // An empty `error` means success. When there is a message the list is empty, not cut off at the
  // argument at fault.
  TokenList tokens;
  std::string error;
};

// Sorts the arguments: after "--" all are positional; "--name" is an option (a known one
// that takes a value takes the next argument when it has no '='); another argument that
// starts with '-' (but "-" itself) is kDash: a move for play, else an unknown option.
// A value in the next argument that starts with "--" is refused: the message names both.
Tokens Tokenize(std::span<const std::string> args) {
  TokenList tokens;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The size test makes operands of an empty argument and of a lone "-"; the latter is how
    // `records import -` names standard input. It also makes sure that arg[1] exists for the
    // branches below.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      tokens.push_back({Token::kPositional, arg, "", std::nullopt});
    } else if (arg == "--") {
      // Only the first "--" is swallowed. A later one meets the options_ended test above and
      // becomes an operand.
      options_ended = true;
    } else if (arg[1] != '-') {
      tokens.push_back({Token::kDash, arg, "", std::nullopt});
    } else {
      // The first '=' separates the name from the value, so "--save=a=b" is --save with the value
      // "a=b". Without one, find returns npos and substr takes the whole argument as the name.
      const std::size_t equals = arg.find('=');
      Token token{Token::kOption, arg, arg.substr(0, equals), std::nullopt,
                  OptionNamed(arg.substr(0, equals))};
      if (equals != std::string::npos) {
        // May be empty: "--save=" has a value of no characters, which is not the same as having
        // none.
        token.value = arg.substr(equals + 1);
      } else if (token.row && token.row->value != ValueKind::kNone && i + 1 < args.size() &&
                 args[i + 1] != "--") {
        // Reached only for a known option that takes a value. An unknown one, or one like --json,
        // leaves the next argument alone, so `--json solve` still finds its command.
        const std::string& next = args[i + 1];
        // Catches a forgotten value: in `--board --json` the second argument is far more likely an
        // option than a file name. A single dash is let through, so `--board -` works.
        if (next.starts_with("--")) {
          std::string written = token.name;
          written.append("=").append(next);
          return {{},
                  "option " + token.name + " needs a value, not " + Quote(next) +
                      " (a value that starts with -- is written " + Quote(written) + ")"};
        }
        // The value moves into the token, and the text grows to "--board f" so that messages quote
        // both arguments. Stepping `i` past it keeps the value from being read again as an
        // operand.
        token.value = next;
        token.text.append(" ").append(next);
        ++i;
      }
      // Unknown names are only marked here. They are reported later, when the message can name the
      // command as well.
      if (!token.row) token.kind = Token::kUnknownOption;
      tokens.push_back(std::move(token));
    }
  }
  return {std::move(tokens), ""};
}

// What can be said of an option without its command: whether it is known, and whether its
// value is one it could take.
std::optional<std::string> CheckAlone(const Token& token) {
  if (token.kind == Token::kPositional) return std::nullopt;
  // Catches both kDash and kUnknownOption, so from here on the row is not null.
  if (token.kind != Token::kOption) {
    return "unknown option " + Quote(token.text) + " (try plovix-cli --help)";
  }
  if (token.row->value == ValueKind::kNone && token.value) {
    return "option " + token.name + " takes no value: " + Quote(token.text);
  }
  // --help and --version have no store function, so the pointer must be tested before the call
  // below.
  if (!token.row->store) return std::nullopt;
  // The store function runs only for its message. What it writes goes into this scratch command
  // and is thrown away.
  Command scratch;
  return token.row->store({token.name, token.value, token.text}, scratch);
}

// Whether `needs` ("--strategy=beam") is among the given options.
bool NeedMet(const TokenList& tokens, std::string_view needs) {
  // Splits "--strategy=beam" into the option's name and the value wanted. The tokens are searched
  // instead of the stored command, so it doesn't matter whether the needed option stands before or
  // after the one that needs it.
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
    // A tab marks a line with a label. A line without one continues the text above and gets blanks
    // where the label would stand.
    const std::size_t tab = line.find('\t');
    std::string label = tab == std::string::npos ? "" : "  " + line.substr(0, tab);
    // A label that reaches the column would leave no gap before its text, so it gets a line of its
    // own. Once cleared, it is filled up with blanks below and the text starts on the next line at
    // the usual column.
    if (label.size() >= column) {
      text.append(label).append("\n");
      label.clear();
    }
    // Pads with blanks up to the column: "  help [COMMAND]" has 16 characters, so 13 blanks follow
    // when the column is 29.
    label.resize(column, ' ');
    text.append(label).append(tab == std::string::npos ? line : line.substr(tab + 1)).append("\n");
  }
}

// Words joined as a sentence lists them: "a", "a and b", "a, b and c".
std::string JoinWords(const std::vector<std::string_view>& words) {
  std::string joined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The last joint must stay exactly " and ", since ReadRecordsOperands looks for that text and
    // turns it into " or ".
    if (i > 0) joined.append(i + 1 == words.size() ? " and " : ", ");
    joined.append(words[i]);
  }
  return joined;
}

// The text broken into lines of at most `width` characters at its blanks, '\n' between.
std::string Wrap(std::string_view text, std::size_t width) {
  std::string wrapped;
  // The offset in `wrapped` where the current line begins, so wrapped.size() - line_start is the
  // length of that line.
  std::size_t line_start = 0;
  for (const std::string& word : Split(text, ' ')) {
    // The 1 is the blank before the word. At a width of 60, a line of 55 characters and a word of
    // 5 would make 61, so the word starts a new line. On an empty line the first condition fails,
    // so a word longer than the width stands there unbroken instead of causing an empty line.
    if (wrapped.size() > line_start && wrapped.size() - line_start + 1 + word.size() > width) {
      wrapped.append("\n");
      line_start = wrapped.size();
    } else if (wrapped.size() > line_start) {
      wrapped.append(" ");
    }
    wrapped.append(word);
  }
  return wrapped;
}

// "--help" or "--version" wherever it stands before "--": help first, for the command named
// (the first operand, or after "help" the second, if there is one), if any; else the version.
std::optional<Command> AskedForHelpOrVersion(std::span<const std::string> args) {
  // Works on the raw arguments, ahead of the other checks, so that help is given even when the
  // rest of the line is faulty. Only the bare forms match; "--help=x" goes on to StoreOptions,
  // which refuses its value.
  const auto options_end = std::find(args.begin(), args.end(), "--");
  const auto given = [&](std::string_view name, std::string_view short_name) {
    return std::any_of(args.begin(), options_end,
                       [&](const std::string& arg) { return arg == name || arg == short_name; });
  };
  Command asked;
  if (given("--help", "-h")) {
    // The arguments are split into tokens so that the value of an option is not taken for the
    // command: in `--board solve --help` the word "solve" is a file name. A message from Tokenize
    // is ignored here; its list is then empty and no topic is set.
    const Tokens tokenized = Tokenize(args);
    std::vector<std::string_view> words;  // into `tokenized`
    for (const Token& token : tokenized.tokens) {
      if (token.kind == Token::kPositional) words.push_back(token.text);
    }
    // A word that names no command leaves the topic empty instead of being an error, unlike in
    // ReadHelpOperands.
    if (!words.empty()) asked.help_topic = CommandNamed(words[0]);
    // `help solve --help` is about solve. With `help --help` there is no second word, and the
    // topic stays help itself.
    if (asked.help_topic == CommandKind::kHelp && words.size() > 1) {
      asked.help_topic = CommandNamed(words[1]);
    }
    return asked;
  }
  if (!given("--version", "-V")) return std::nullopt;
  asked.kind = CommandKind::kVersion;
  return asked;
}

// The command word (the first operand) and the command it names.
struct FoundCommand {
  // Points into the list given to FindCommand, which has to stay alive and unchanged while
  // StoreOptions compares its own position with it.
  TokenList::const_iterator word;
  // Means something only while `error` is empty. The refusals below fill in kHelp because a kind
  // has to stand there.
  CommandKind kind = CommandKind::kHelp;
  std::string error;
};

FoundCommand FindCommand(const TokenList& tokens) {
  // The command need not be the first argument. Tokenize has already joined separate values to
  // their options, so in `--threads 4 solve dcba` the first operand is "solve", not "4".
  const auto word = std::find_if(tokens.begin(), tokens.end(), [](const Token& token) {
    return token.kind == Token::kPositional;
  });
  if (word == tokens.end()) {
    // Without a command, a fault in an option is what went wrong, not the missing command.
    for (const Token& token : tokens) {
      if (auto error = CheckAlone(token)) return {word, CommandKind::kHelp, *error};
    }
    return {word, CommandKind::kHelp, "no command given (try plovix-cli --help)"};
  }
  const std::optional<CommandKind> kind = CommandNamed(word->text);
  if (!kind) {
    return {word, CommandKind::kHelp,
            "unknown command " + Quote(word->text) + " (try plovix-cli --help)"};
  }
  return {word, *kind, ""};
}

// The command with its options stored, and its operands, not yet read.
struct StoredOptions {
  Command command;
  std::vector<std::string> operands;
  // Points into the token list that StoreOptions was given and is followed in CheckCombination, so
  // that list must still exist then.
  const Token* first_needing = nullptr;  // the first option that needs another one's value
  std::string error;
};

// Stores each option the command takes, once each; every other token is an operand.
StoredOptions StoreOptions(const TokenList& tokens, const FoundCommand& found) {
  StoredOptions stored;
  stored.command.kind = found.kind;
  const std::string name(RowOf(found.kind).name);
  // Moves `stored` out together with the message. It is not to be used afterwards, which is why
  // each call of this lambda is returned at once.
  const auto fail = [&](std::string message) {
    stored.error = std::move(message);
    return std::move(stored);
  };
  // play's moves may look like negative numbers; its sequence (or --board, or --game) comes
  // first.
  const bool play_board =
      found.kind == CommandKind::kPlay &&
      std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        // Looked up before the loop because --board or --game may stand after the moves, as in
        // `play -1,0 --board=f`.
        return token.kind == Token::kOption && (token.name == "--board" || token.name == "--game");
      });
  std::vector<const OptionRow*> seen;  // options given so far: each may be given once
  for (auto it = tokens.begin(); it != tokens.end(); ++it) {
    if (it == found.word) continue;
    const Token& token = *it;
    // The tokens keep the order of the command line, so comparing positions tells whether an
    // argument came after the command word. An argument with one dash before it is never taken as
    // a move.
    const bool after_command = it > found.word;
    if (token.kind == Token::kPositional ||
        (token.kind == Token::kDash && found.kind == CommandKind::kPlay && after_command &&
         (play_board || !stored.operands.empty()))) {
      // In `play dcba -1,0` the second operand comes here as a dash token, because the sequence is
      // already stored. ParseMove can then call it a malformed move, where it would otherwise be
      // an unknown option.
      stored.operands.push_back(token.text);
      continue;
    }
    const OptionRow* row = token.row;
    // --help and --version come here only with a value, which they never take.
    const bool has_no_value = row && row->value == ValueKind::kNone && token.value;
    // Has to stand before the test of the command set. --version belongs to no command, so
    // "--version=1" would be reported there as unknown instead of being told that it takes no
    // value.
    if (row && !row->store && has_no_value) {
      return fail("option " + token.name + " takes no value: " + Quote(token.text));
    }
    // The kind is tested first because tokens of other kinds have a null row. An option that
    // exists but doesn't belong to this command gets the same message as one that doesn't exist.
    if (token.kind != Token::kOption || (row->commands & Only(found.kind)) == 0) {
      return fail("unknown option " + Quote(token.text) + " for " + name);
    }
    // Comparing rows catches a repeat however it is written: `--seed=1 --seed 2` leads to the same
    // row twice.
    if (std::find(seen.begin(), seen.end(), row) != seen.end()) {
      return fail("option " + token.name + " given twice: " + Quote(token.text));
    }
    seen.push_back(row);
    // Comes before the store call, because the functions for options without a value ignore what
    // they are given and would let "--json=no" switch JSON on.
    if (has_no_value) return fail("option " + token.name + " takes no value: " + Quote(token.text));
    if (auto error = row->store({token.name, token.value, token.text}, stored.command)) {
      return fail(*error);
    }
    // A need applies where the option it names does: --width needs --strategy=beam in solve
    // only, as sweep and analyse always search by beam.
    if (!row->needs.empty() && !stored.first_needing) {
      // One remembered option is enough because the rows that have a need (--width, --time-limit
      // and --progress) all name the same one, --strategy=beam. A row with a different need would
      // call for a list here.
      const OptionRow* needed = OptionNamed(row->needs.substr(0, row->needs.find('=')));
      if (needed == nullptr || (needed->commands & Only(found.kind)) != 0) {
        stored.first_needing = &token;
      }
    }
  }
  return stored;
}

// The checks across options: the needs, operands where none is taken, and the pairs that
// exclude each other.
std::optional<std::string> CheckCombination(const TokenList& tokens, const StoredOptions& stored) {
  const Command& command = stored.command;
  // Checked after the whole line has been read, so --strategy=beam may follow the option that
  // needs it.
  if (stored.first_needing && !NeedMet(tokens, stored.first_needing->row->needs)) {
    return "option " + Quote(stored.first_needing->text) + " needs " +
           std::string(stored.first_needing->row->needs);
  }
  // Commands that take no operands are settled here from their table row. The others are left to
  // CheckOperands, which knows how many each one takes.
  if (RowOf(command.kind).operands == Operands::kNone && !stored.operands.empty()) {
    return "unexpected argument " + Quote(stored.operands[0]) + " for " +
           std::string(RowOf(command.kind).name);
  }
  // The two options may come in either order, so neither store function could notice the conflict
  // alone.
  if (command.board_only && command.options.json) {
    return "option --board-only prints the board as text: not with --json";
  }
  if (command.no_records && command.records_path) {
    return "option --records and --no-records: not both";
  }
  return std::nullopt;
}

using OperandList = std::vector<std::string>;

std::optional<std::string> ReadSolveOperands(const OperandList& operands, Command& command) {
  if (operands.size() > 1) return "unexpected argument " + Quote(operands[1]) + " for solve";
  // Together with the next test this leaves exactly one start: a sequence or a board, never none
  // and never both.
  if (operands.empty() && !command.board_path) {
    return "solve needs a start sequence or --board=FILE";
  }
  if (!operands.empty() && command.board_path) {
    return "solve takes a start sequence or --board, not both: " + Quote(operands[0]);
  }
  if (!operands.empty()) {
    // Judges only the form, four codes from a to d. Whether the start layout filled with it forms
    // a cluster is not examined while parsing.
    if (auto error = CheckSequence(operands[0])) return error;
    command.sequence = operands[0];
  }
  return std::nullopt;
}

std::optional<std::string> ReadPlayOperands(const OperandList& operands, Command& command) {
  // Index of the first operand that is a move: 0 when the position comes from --board or --game, 1
  // when operand 0 is the start sequence.
  std::size_t first_move = 0;
  if (command.board_path && command.game_path) return "play takes --board or --game, not both";
  if (!command.board_path && !command.game_path) {
    if (operands.empty()) return "play needs a start sequence, --board=FILE or --game=FILE";
    if (auto error = CheckSequence(operands[0])) return error;
    command.sequence = operands[0];
    first_move = 1;
  } else if (!operands.empty() && !CheckSequence(operands[0])) {
    // CheckSequence returned no message, so the operand is a valid sequence: `play --board=f dcba`
    // ends here. Another operand, such as "3,F", goes on to the loop and is read as a move.
    return std::string("play takes a start sequence or ") +
           (command.board_path ? "--board" : "--game") + ", not both: " + Quote(operands[0]);
  }
  // Moves are kept in the order given. The first one that can't be read ends the parse with
  // ParseMove's message.
  for (std::size_t i = first_move; i < operands.size(); ++i) {
    std::string error;
    const std::optional<Click> move = ParseMove(operands[i], &error);
    if (!move) return error;
    command.moves.push_back(*move);
  }
  return std::nullopt;
}

std::optional<std::string> CheckSweep(const Command& command) {
  // Counts the kinds of source given, not the positions: --boards with five files counts as 1.
  // Both 0 and 2 or more are refused below.
  const int sources = (command.sweep_sequences ? 1 : 0) + (command.sweep_boards.empty() ? 0 : 1) +
                      (command.random_count ? 1 : 0);
  if (sources != 1) return "sweep needs one of --sequences, --boards=LIST or --random=N";
  if (command.seed && !command.random_count) return "sweep takes --seed with --random only";
  return std::nullopt;
}

// records' action (list unless one is named) and import's file; --json only where the
// action's output can be JSON.
std::optional<std::string> ReadRecordsOperands(const OperandList& operands, Command& command) {
  const std::span<const SubcommandRow> actions = RowOf(CommandKind::kRecords).subcommands;
  // Without an operand the action keeps the value that a new Command has, and that value is looked
  // up in the table like one that was typed.
  if (!operands.empty()) command.records_action = operands[0];
  const auto action = std::find_if(actions.begin(), actions.end(), [&](const SubcommandRow& row) {
    return row.name == command.records_action;
  });
  std::vector<std::string_view> named;  // the actions an unknown one is told to choose from
  std::vector<std::string_view> json;   // the actions that take --json
  // Both lists are built from the table, so the messages follow when an action is added. The first
  // row is left out of the choices because it is what plain `records` does.
  for (const SubcommandRow& row : actions) {
    if (&row != &actions.front()) named.push_back(row.name);
    if (row.json) json.push_back(row.name);
  }
  if (action == actions.end()) {
    std::string choices = JoinWords(named);
    // Only the last joint is changed: "check, import and export" becomes "check, import or
    // export". With a single choice there is no joint, and the text stays as it is.
    if (const std::size_t last = choices.rfind(" and "); last != std::string::npos) {
      choices.replace(last, 5, " or ");
    }
    return "unknown records action " + Quote(command.records_action) + " (" + choices + ")";
  }
  // How many operands the action may have, counting its own word: 1 for `records check`, 2 for
  // `records import FILE`.
  const std::size_t count = action->operand == ValueKind::kNone ? 1 : 2;
  if (count == 2 && operands.size() < 2) {
    return "records " + std::string(action->name) + " needs a FILE or -";
  }
  if (operands.size() > count) {
    // operands[count] is the first one too many: for `records export x` the count is 1 and
    // operands[1], "x", is quoted.
    return "unexpected argument " + Quote(operands[count]) + " for records";
  }
  if (count == 2) command.records_file = operands[1];
  // The option table allows --json for records as a whole, so StoreOptions has let it through. The
  // limit to certain actions can be applied only here, once the action is known.
  if (command.options.json && !action->json) {
    return "option --json is for records " + JoinWords(json) + " only";
  }
  return std::nullopt;
}

// help's topic: the command whose usage it prints, if one is named.
std::optional<std::string> ReadHelpOperands(const OperandList& operands, Command& command) {
  if (operands.size() > 1) return "unexpected argument " + Quote(operands[1]) + " for help";
  if (operands.empty()) return std::nullopt;
  command.help_topic = CommandNamed(operands[0]);
  // An unknown topic is an error here, whereas AskedForHelpOrVersion passes over it: `help foo` is
  // refused, but `foo --help` is not.
  if (!command.help_topic) {
    return "unknown command " + Quote(operands[0]) + " (try plovix-cli --help)";
  }
  return std::nullopt;
}

// What each command needs, and its operands read into the command.
std::optional<std::string> CheckOperands(const OperandList& operands, Command& command) {
  // The kinds are listed by name without a default, so a compiler that warns about unhandled enum
  // values can point out a new command that has no case yet.
  switch (command.kind) {
    case CommandKind::kSolve:
      return ReadSolveOperands(operands, command);
    case CommandKind::kPlay:
      return ReadPlayOperands(operands, command);
    case CommandKind::kSuggest:
      // Operands need no test in this case or in the others that only look for an option: the rows
      // of these commands say Operands::kNone, and CheckCombination has refused strays by now.
      if (!command.board_path) return "suggest needs --board=FILE or --board=-";
      break;
    case CommandKind::kAnalyse:
      if (!command.game_path) return "analyse needs --game=FILE, --game=CODE or --game=-";
      break;
    case CommandKind::kSweep:
      return CheckSweep(command);
    case CommandKind::kRecords:
      return ReadRecordsOperands(operands, command);
    case CommandKind::kCode:
      if (!command.board_path) return "code needs --board=FILE, --board=CODE or --board=-";
      break;
    case CommandKind::kRender:
      return CheckRender(command);
    case CommandKind::kHelp:
      return ReadHelpOperands(operands, command);
    case CommandKind::kSequences:
    case CommandKind::kRandom:
    case CommandKind::kVersion:
      // sequences and random need nothing beyond the general checks, and kVersion has been
      // answered before the operands are looked at.
      break;
  }
  return std::nullopt;
}

}  // namespace

// Returns either a command with an empty message or a message without a command. The first stage
// that finds a fault ends the parse, so one fault is reported at a time.
ParseResult ParseCommandLine(std::span<const std::string> args) {
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };
  if (std::optional<Command> asked = AskedForHelpOrVersion(args)) return {std::move(asked), ""};
  // Stays in this scope to the end: `found.word` and `stored.first_needing` point into its list
  // and are used by the stages below.
  const Tokens tokenized = Tokenize(args);
  if (!tokenized.error.empty()) return fail(tokenized.error);
  const FoundCommand found = FindCommand(tokenized.tokens);
  if (!found.error.empty()) return fail(found.error);
  StoredOptions stored = StoreOptions(tokenized.tokens, found);
  if (!stored.error.empty()) return fail(stored.error);
  // Goes before CheckOperands, which leaves it to this call to refuse operands for the commands
  // that take none.
  if (auto error = CheckCombination(tokenized.tokens, stored)) return fail(*error);
  if (auto error = CheckOperands(stored.operands, stored.command)) return fail(*error);
  return {std::move(stored.command), ""};
}

SearchLimits LimitsFor(const CliOptions& options) {
  // Starts from the defaults, so a group of triggers whose option was not given keeps them. A
  // group that was given is replaced whole, since ParseTriggers demands all of its values.
  SearchLimits limits = DefaultSearchLimits();
  if (options.depth_triggers) {
    // Levels count from 1 and the array from 0: level 1 takes the first value of --depth-triggers.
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

// A view of the constant table itself, not a copy, so it stays valid for the whole run. The same
// holds for CommandTable.
std::span<const OptionRow> OptionTable() {
  return kOptions;
}

std::span<const CommandRow> CommandTable() {
  return kCommands;
}

// Gives "--seed=N" or "-h, --help". The column of the help text follows from the length of this
// label, in AppendHelpLines.
std::string OptionLabel(const OptionRow& row) {
  std::string label;
  if (!row.short_name.empty()) label.append(row.short_name).append(", ");
  label.append(row.name);
  if (row.value != ValueKind::kNone) label.append("=").append(row.value_name);
  return label;
}

// The columns the commands' and the options' descriptions stand from, and the width of an
// option's lines after its column.
constexpr std::size_t kCommandColumn = 29;
// Counts the indent of two as well: "  --line-triggers=T1,...,T16" has 28 characters, so 5 blanks
// follow. A label that reaches 33 with its indent pushes its text to the next line.
constexpr std::size_t kOptionColumn = 33;
// Applies only to the sentence that lists the commands. The help texts in the table carry their
// own line breaks and have to be kept short by hand.
constexpr std::size_t kOptionTextWidth = 60;

std::string CommandsSentence(const OptionRow& row) {
  // --help and --version have no store function and get no sentence. UsageText takes the empty
  // text as a sign to add no line.
  if (!row.store) return "";
  std::vector<std::string> names;
  for (const CommandRow& command : kCommands) {
    if ((row.commands & Only(command.kind)) == 0) continue;
    // --json where only some of a command's actions print JSON: those actions by name, as the
    // parser refuses it on the others.
    std::vector<std::string> actions;
    // Starts as true so that a command without subcommands, whose loop doesn't run, is listed
    // under its own name.
    bool every_action = true;
    for (const SubcommandRow& action : command.subcommands) {
      if (action.json) {
        actions.push_back(std::string(command.name) + " " + std::string(action.name));
      } else {
        every_action = false;
      }
    }
    // For --json, records has actions that don't take it, so the line names "records list" and
    // "records export" instead of "records". For other options the plain command name is used.
    if (row.name == "--json" && !every_action) {
      names.insert(names.end(), actions.begin(), actions.end());
    } else {
      names.emplace_back(command.name);
    }
  }
  std::string sentence = "Commands: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    sentence.append(i ? ", " : "").append(names[i]);
  }
  return sentence + ".";
}

std::string UsageText() {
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
    // Puts the row into the "LABEL\tTEXT" form that AppendHelpLines reads. Only the first line has
    // a tab, so the lines of help after it stand under the text, not under the label.
    std::string lines = OptionLabel(row) + "\t" + std::string(row.help);
    if (const std::string commands = CommandsSentence(row); !commands.empty()) {
      // The sentence is broken with '\n' before it is added, and its lines have no tab, so they
      // line up with the help text above them.
      lines.append("\n").append(Wrap(commands, kOptionTextWidth));
    }
    AppendHelpLines(kOptionColumn, lines, text);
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
  // The limit is appended from the constant so that the help states the value in force; it can't
  // stand inside the raw string.
  text.append(std::to_string(kMaxBoardTextBytes)).append(" bytes is bad input.\n");
  return text;
}

std::string CommandUsageText(CommandKind kind) {
  // The kind should have a row in kCommands. For one without, such as kVersion, RowOf falls back
  // to the first row and the text would describe that command.
  const CommandRow& command = RowOf(kind);
  std::string text = "Usage: plovix-cli ";
  text.append(command.name)
      .append(command.operands == Operands::kNone ? "" : " [ARGUMENTS]")
      .append(" [OPTIONS]\n\n");
  AppendHelpLines(kCommandColumn, command.help, text);
  text.append("\nOptions:\n");
  for (const OptionRow& row : kOptions) {
    // Leaves out the options that the command refuses, by the same test as in StoreOptions, so the
    // help and the parser agree. --version belongs to no command and is never listed here.
    if ((row.commands & Only(kind)) == 0) continue;
    AppendHelpLines(kOptionColumn, OptionLabel(row) + "\t" + std::string(row.help), text);
  }
  text.append("\nplovix-cli --help: every command, how options are written, the exit codes.\n");
  return text;
}

std::string VersionText() {
  // Starts with a std::string because + joins text only when one side is a string object.
  return std::string("plovix-cli ") + PLOVIX_VERSION + "\n";
}

}  // namespace plovix::cli
