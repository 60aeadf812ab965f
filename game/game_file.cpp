// The game file is read line by line with every line checked before the next; saving is
// game/file_save's.
#include "game/game_file.h"

#include <cstring>

#include "game/bounded_read.h"
#include "game/file_save.h"

namespace plovix {
namespace {

constexpr std::string_view kStartPrefix = "start ";
constexpr std::string_view kBoardLine = "board";
constexpr std::string_view kClickPrefix = "click ";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kFormatPrefix = "plovix-game ";
// Quoted lines are cut here: a line of the file may be as long as the file.
constexpr std::size_t kMaxQuoted = 40;

bool IsBoardCode(char c) {
  return c == kEmpty || (c >= 'a' && c <= 'd');
}

// A byte as a message shows it: printable ones as themselves, others as \xNN.
std::string Shown(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMaxQuoted; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out.push_back(static_cast<char>(byte));
    } else {
      out.append("\\x").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  if (text.size() > kMaxQuoted) out.append("...");
  return out;
}

std::string Quote(std::string_view text) {
  std::string quoted = "'";
  quoted.append(Shown(text)).append("'");
  return quoted;
}

int UpperHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One coordinate of "C,R": -1 when it is not hexadecimal digits 0 .. F, 16 when they name a
// value past the board.
int Coordinate(std::string_view text) {
  if (text.empty()) return -1;
  int value = 0;
  for (char c : text) {
    const int digit = UpperHexValue(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
    if (value >= kBoardSize) value = kBoardSize;  // stays past the board without overflowing
  }
  return value;
}

// The lines of a text, each handed out without its line feed.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The number of the line that Next returns next.
  int next_number() const { return number_ + 1; }

  // The next line, or nothing with `error` set when the text has ended, the line ends with a
  // carriage return, or the text ends inside it.
  std::optional<std::string_view> Next(std::string_view expected, std::string* error) {
    ++number_;
    if (at_end()) {
      *error = Prefix() + "the file ends here; expected " + std::string(expected);
      return std::nullopt;
    }
    const std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) {
      *error = Prefix() + "no line end: the file is cut short";
      return std::nullopt;
    }
    const std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') {
      *error = Prefix() + "ends with a carriage return; lines end with a line feed alone";
      return std::nullopt;
    }
    return line;
  }

  std::string Prefix() const { return "line " + std::to_string(number_) + ": "; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// The start sequence's problem, or nothing when it starts a game.
std::optional<std::string> SequenceProblem(std::string_view sequence) {
  if (!IsStartSequenceText(sequence)) {
    return "start sequence " + Quote(sequence) + " is not four codes a, b, c or d";
  }
  if (!StartSequenceAccepted(sequence)) {
    return "start sequence " + Quote(sequence) +
           " is refused: " + std::string(kRefusedSequenceText);
  }
  return std::nullopt;
}

bool ParseHeader(LineReader& reader, std::string* error) {
  const auto line = reader.Next(Quote(kGameFileHeader), error);
  if (!line) return false;
  if (*line == kGameFileHeader) return true;
  if (line->starts_with(kFormatPrefix)) {
    const std::string_view version = line->substr(kFormatPrefix.size());
    return Fail(error, reader.Prefix() + "unknown version " + Quote(version) +
                           " of the game file format (this program reads version 1)");
  }
  return Fail(error,
              reader.Prefix() + "not a Plovix game file (expected " + Quote(kGameFileHeader) + ")");
}

std::optional<GameStart> ParseStart(LineReader& reader, std::string* error) {
  const auto line = reader.Next("'start ABCD' or 'board'", error);
  if (!line) return std::nullopt;
  if (line->starts_with(kStartPrefix)) {
    const std::string_view sequence = line->substr(kStartPrefix.size());
    if (const auto problem = SequenceProblem(sequence)) {
      Fail(error, reader.Prefix() + *problem);
      return std::nullopt;
    }
    return GameStart{std::string(sequence), TemplateWithSequence(sequence)};
  }
  if (*line != kBoardLine) {
    Fail(error, reader.Prefix() + "expected 'start ABCD' or 'board', got " + Quote(*line));
    return std::nullopt;
  }
  GameStart start;
  for (int row = 0; row < kBoardSize; ++row) {
    const auto cells = reader.Next("board line " + std::to_string(row + 1) + " of 16", error);
    if (!cells) return std::nullopt;
    for (std::size_t col = 0; col < cells->size() && col < kBoardSize; ++col) {
      const char code = (*cells)[col];
      if (!IsBoardCode(code)) {
        Fail(error, reader.Prefix() + "column " + std::to_string(col + 1) +
                        ": unexpected character " + Quote(std::string_view(&code, 1)) +
                        " (expected a, b, c, d or ?)");
        return std::nullopt;
      }
      start.board.at(static_cast<int>(col), row) = code;
    }
    if (cells->size() != kBoardSize) {
      Fail(error, reader.Prefix() + "a board line holds 16 codes, this one " +
                      std::to_string(cells->size()));
      return std::nullopt;
    }
  }
  return start;
}

// The click of a line "click C,R", or nothing with `error` set.
std::optional<Click> ParseClick(const LineReader& reader, std::string_view text,
                                std::string* error) {
  const std::size_t comma = text.find(',');
  const bool one_comma =
      comma != std::string_view::npos && text.find(',', comma + 1) == std::string_view::npos;
  const int col = one_comma ? Coordinate(text.substr(0, comma)) : -1;
  const int row = one_comma ? Coordinate(text.substr(comma + 1)) : -1;
  if (col >= kBoardSize || row >= kBoardSize) {
    Fail(error, reader.Prefix() + "click " + Quote(text) +
                    " is off the board (column and row are 0 .. F)");
    return std::nullopt;
  }
  // The file writes one digit each; "03" is refused rather than read as 3.
  if (col < 0 || row < 0 || text.size() != 3) {
    Fail(error, reader.Prefix() + "click " + Quote(text) +
                    " is not C,R with one hexadecimal digit 0 .. F each");
    return std::nullopt;
  }
  return Click{col, row};
}

}  // namespace

GameFile GameFileOf(const Game& game) {
  return GameFile{game.start(), {game.clicks().begin(), game.clicks().end()}};
}

std::string GameFileText(const GameFile& file) {
  std::string text(kGameFileHeader);
  text.push_back('\n');
  if (file.start.from_sequence()) {
    text.append(kStartPrefix).append(file.start.sequence).push_back('\n');
  } else {
    text.append(kBoardLine).push_back('\n');
    text.append(BoardToText(file.start.board));
  }
  for (const Click& click : file.clicks) {
    text.append(kClickPrefix).append(ClickText(click)).push_back('\n');
  }
  text.append(kEndLine).push_back('\n');
  return text;
}

bool ValidGameFile(const GameFile& file, std::string* error) {
  if (file.start.from_sequence()) {
    if (const auto problem = SequenceProblem(file.start.sequence)) return Fail(error, *problem);
    if (file.start.board != TemplateWithSequence(file.start.sequence)) {
      return Fail(error, "the start board is not the start layout with its sequence");
    }
  } else {
    for (int index = 0; index < kCellCount; ++index) {
      if (!IsBoardCode(file.start.board[index])) {
        return Fail(error, "the start board holds " +
                               Quote(std::string(1, file.start.board[index])) +
                               " (expected a, b, c, d or ?)");
      }
    }
  }
  for (std::size_t i = 0; i < file.clicks.size(); ++i) {
    const Click& click = file.clicks[i];
    if (click.col < 0 || click.col >= kBoardSize || click.row < 0 || click.row >= kBoardSize) {
      return Fail(error, "click " + std::to_string(i + 1) + " is off the board");
    }
  }
  return true;
}

std::optional<GameFile> ParseGameFile(std::string_view text, std::string* error) {
  std::string message;
  const auto fail = [&]() -> std::optional<GameFile> {
    if (error != nullptr) *error = message;
    return std::nullopt;
  };
  if (text.size() > kMaxGameFileBytes) {
    message = "the file is longer than " + std::to_string(kMaxGameFileBytes) + " bytes";
    return fail();
  }
  LineReader reader(text);
  if (!ParseHeader(reader, &message)) return fail();
  std::optional<GameStart> start = ParseStart(reader, &message);
  if (!start) return fail();
  GameFile file{std::move(*start), {}};
  for (;;) {
    const auto line = reader.Next("a click or 'end'", &message);
    if (!line) return fail();
    if (*line == kEndLine) break;
    if (!line->starts_with(kClickPrefix)) {
      message = reader.Prefix() + "expected 'click C,R' or 'end', got " + Quote(*line);
      return fail();
    }
    const auto click = ParseClick(reader, line->substr(kClickPrefix.size()), &message);
    if (!click) return fail();
    file.clicks.push_back(*click);
  }
  if (!reader.at_end()) {
    message = "line " + std::to_string(reader.next_number()) + ": unexpected text after 'end'";
    return fail();
  }
  return file;
}

bool OpenGame(Game& game, const GameFile& file, std::string* error) {
  if (!ValidGameFile(file, error)) return false;
  if (file.start.from_sequence()) {
    // Accepted: ValidGameFile asked StartSequenceAccepted.
    game.StartFromSequence(file.start.sequence);
  } else {
    game.StartFromBoard(file.start.board);
  }
  for (const Click& click : file.clicks) game.PlayMove(click.col, click.row);
  return true;
}

std::optional<GameFile> ReadGameFile(const std::string& path, std::string* error) {
  const std::string name = "game file '" + path + "': ";
  const auto fail = [&](std::string message) -> std::optional<GameFile> {
    if (error != nullptr) *error = name + message;
    return std::nullopt;
  };
  const BoundedText read_text = ReadBoundedFile(path, kMaxGameFileBytes);
  if (read_text.error != 0) return fail(std::strerror(read_text.error));
  if (read_text.too_long) {
    return fail("longer than " + std::to_string(kMaxGameFileBytes) + " bytes");
  }
  std::string message;
  std::optional<GameFile> file = ParseGameFile(read_text.text, &message);
  if (!file) return fail(message);
  return file;
}

std::optional<std::string> CheckedGameFileText(const GameFile& file, std::string* error) {
  if (!ValidGameFile(file, error)) return std::nullopt;
  std::string text = GameFileText(file);
  if (text.size() > kMaxGameFileBytes) {
    Fail(error, "the game takes " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(kMaxGameFileBytes) + " a game file may hold");
    return std::nullopt;
  }
  return text;
}

bool WriteGameFile(const std::string& path, const GameFile& file, std::string* error) {
  const std::string name = "cannot save game file '" + path + "': ";
  std::string problem;
  const std::optional<std::string> text = CheckedGameFileText(file, &problem);
  if (!text) return Fail(error, name + problem);
  if (const auto failure = ReplaceFileWhole(path, *text)) return Fail(error, name + *failure);
  return true;
}

}  // namespace plovix
