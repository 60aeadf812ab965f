// SPDX-License-Identifier: GPL-3.0-or-later
// The game file is read line by line with every line checked before the next; saving is
// game/file_save's.
#include "game/game_file.h"

#include <algorithm>
#include <cstring>

#include "core/board_reader.h"
#include "core/click_text.h"
#include "core/printable_text.h"
#include "game/bounded_read.h"
#include "game/file_save.h"
#include "game/parse_error_text.h"

namespace plovix {
namespace {

constexpr std::string_view kStartPrefix = "start ";
constexpr std::string_view kBoardLine = "board";
constexpr std::string_view kClickPrefix = "click ";
constexpr std::string_view kEndLine = "end";
constexpr std::string_view kFormatPrefix = "plovix-game ";

bool IsBoardCode(char c) {
  return c == kEmpty || (c >= 'a' && c <= 'd');
}

ParseError Fault(ParseErrorKind kind, int line, std::string_view text = {}, int count = 0) {
  return ParseError{kind, line, 0, std::string(text), count};
}

// The first byte that no text holds: a NUL anywhere, or on the first line, where the header
// stands, a byte that is not UTF-8. A damaged game file is text with a bad line; a picture
// or an archive fails here, before any line is judged.
std::optional<ParseError> NotTextFault(std::string_view text) {
  const std::size_t first_line_end = std::min(text.find('\n'), text.size());
  std::size_t pos = 0;
  while (pos < first_line_end) {
    const std::size_t length = Utf8CharacterLength(text, pos);
    if (length == 0 || text[pos] == '\0') break;
    pos += length;
  }
  if (pos >= first_line_end) pos = text.find('\0');
  if (pos == std::string_view::npos) return std::nullopt;
  const std::string_view before = text.substr(0, pos);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is no line feed
  ParseError fault = Fault(ParseErrorKind::kNotText,
                           static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1,
                           text.substr(pos, 1));
  fault.column = static_cast<int>(CharacterCount(before.substr(line_start))) + 1;
  return fault;
}

// The lines of a text as a board text has them: ended by a line feed or a carriage return
// and a line feed, the last one's end optional. Each is handed out without its line end.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The number of the line that Next returned last, or would have returned at the end.
  int number() const { return number_; }

  // The next line, or nothing when the text has ended.
  std::optional<std::string_view> Next() {
    ++number_;
    if (at_end()) return std::nullopt;
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// The start sequence's fault on `line` (0: not read from a file), or nothing when it starts
// a game.
std::optional<ParseError> SequenceFault(std::string_view sequence, int line) {
  if (!IsStartSequenceText(sequence)) return Fault(ParseErrorKind::kBadSequence, line, sequence);
  if (!StartSequenceAccepted(sequence)) {
    return Fault(ParseErrorKind::kRefusedSequence, line, sequence);
  }
  return std::nullopt;
}

std::optional<ParseError> ParseHeader(LineReader& reader) {
  const auto line = reader.Next();
  if (!line) return Fault(ParseErrorKind::kEndsBeforeHeader, reader.number());
  if (*line == kGameFileHeader) return std::nullopt;
  if (line->starts_with(kFormatPrefix)) {
    return Fault(ParseErrorKind::kUnknownVersion, reader.number(),
                 line->substr(kFormatPrefix.size()));
  }
  return Fault(ParseErrorKind::kNotGameFile, reader.number(), *line);
}

// A line that would end the board if it stood among its lines: the board is short of lines.
bool EndsTheBoard(std::string_view line) {
  return line == kEndLine || line.starts_with(kClickPrefix);
}

// Nonempty and board codes only: a board line, the 17th if it follows the board.
bool LooksLikeBoardLine(std::string_view line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), IsBoardCode);
}

// The start of the game, or its fault in `fault`.
std::optional<GameStart> ParseStart(LineReader& reader, ParseError& fault) {
  const auto line = reader.Next();
  if (!line) {
    fault = Fault(ParseErrorKind::kEndsBeforeStart, reader.number());
    return std::nullopt;
  }
  if (line->starts_with(kStartPrefix)) {
    const std::string_view sequence = line->substr(kStartPrefix.size());
    if (auto problem = SequenceFault(sequence, reader.number())) {
      fault = std::move(*problem);
      return std::nullopt;
    }
    return GameStart{std::string(sequence), TemplateWithSequence(sequence)};
  }
  if (*line != kBoardLine) {
    fault = Fault(ParseErrorKind::kBadStartLine, reader.number(), *line);
    return std::nullopt;
  }
  GameStart start;
  for (int row = 0; row < kBoardSize; ++row) {
    const auto cells = reader.Next();
    if (!cells) {
      fault = Fault(ParseErrorKind::kEndsInBoard, reader.number(), {}, row + 1);
      return std::nullopt;
    }
    if (EndsTheBoard(*cells)) {
      fault = Fault(ParseErrorKind::kBoardTooFewLines, reader.number(), {}, row);
      return std::nullopt;
    }
    if (auto problem = ReadBoardLine(*cells, row, reader.number(), start.board)) {
      fault = std::move(*problem);
      return std::nullopt;
    }
  }
  return start;
}

// The click of a line "click C,R" (`text` is its C,R part), or its fault.
std::optional<ParseError> ParseClick(std::string_view text, int line, Click& click) {
  const ReadClick read = ParseClickText(text);
  if (read.fault == ClickTextFault::kOffBoard)
    return Fault(ParseErrorKind::kClickOffBoard, line, text);
  // The file holds each click as it writes it, one upper-case digit each: "03,F" and "3,f"
  // are refused rather than read as 3,F.
  if (!read.click || ClickText(*read.click) != text) {
    return Fault(ParseErrorKind::kMalformedClick, line, text);
  }
  click = *read.click;
  return std::nullopt;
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

std::optional<ParseError> GameFileFault(const GameFile& file) {
  if (file.start.from_sequence()) {
    if (auto problem = SequenceFault(file.start.sequence, 0)) return problem;
    if (file.start.board != TemplateWithSequence(file.start.sequence)) {
      return Fault(ParseErrorKind::kStartBoardMismatch, 0);
    }
  } else {
    for (int index = 0; index < kCellCount; ++index) {
      if (!IsBoardCode(file.start.board[index])) {
        return Fault(ParseErrorKind::kBoardCharacter, 0,
                     std::string_view(&file.start.board.cells[static_cast<std::size_t>(index)], 1));
      }
    }
  }
  for (std::size_t i = 0; i < file.clicks.size(); ++i) {
    const Click& click = file.clicks[i];
    if (click.col < 0 || click.col >= kBoardSize || click.row < 0 || click.row >= kBoardSize) {
      return Fault(ParseErrorKind::kClickOffBoard, 0, {}, static_cast<int>(i) + 1);
    }
  }
  return std::nullopt;
}

bool ValidGameFile(const GameFile& file, std::string* error) {
  const std::optional<ParseError> fault = GameFileFault(file);
  if (fault && error != nullptr) *error = EnglishText(*fault);
  return !fault;
}

std::optional<GameFile> ParseGameFile(std::string_view text, ParseError* error) {
  const auto fail = [&](ParseError fault) -> std::optional<GameFile> {
    if (error != nullptr) *error = std::move(fault);
    return std::nullopt;
  };
  const bool too_long = text.size() > kMaxGameFileBytes;
  // What a board text may start with, a game file may too.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  // A long file that is not text is not a game file first: judged on what a read takes.
  if (auto fault = NotTextFault(text.substr(0, kMaxGameFileBytes + 1))) return fail(*fault);
  if (too_long) {
    return fail(Fault(ParseErrorKind::kGameFileTooLong, 0, {}, kMaxGameFileBytes));
  }
  LineReader reader(text);
  if (auto fault = ParseHeader(reader)) return fail(std::move(*fault));
  ParseError fault;
  std::optional<GameStart> start = ParseStart(reader, fault);
  if (!start) return fail(std::move(fault));
  // The line after a board's 16: a 17th board line there is a board too long.
  const int after_board = start->from_sequence() ? 0 : reader.number() + 1;
  GameFile file{std::move(*start), {}};
  for (;;) {
    const auto line = reader.Next();
    if (!line) return fail(Fault(ParseErrorKind::kEndsBeforeEnd, reader.number()));
    if (*line == kEndLine) break;
    if (line->starts_with(kClickPrefix)) {
      Click click;
      if (auto problem = ParseClick(line->substr(kClickPrefix.size()), reader.number(), click)) {
        return fail(std::move(*problem));
      }
      file.clicks.push_back(click);
      continue;
    }
    if (reader.number() == after_board && LooksLikeBoardLine(*line)) {
      return fail(Fault(ParseErrorKind::kBoardTooManyLines, reader.number()));
    }
    return fail(Fault(ParseErrorKind::kBadLine, reader.number(), *line));
  }
  if (!reader.at_end()) return fail(Fault(ParseErrorKind::kTextAfterEnd, reader.number() + 1));
  return file;
}

bool OpenGame(Game& game, const GameFile& file, ParseError* error, OpenedCounters counters) {
  if (auto fault = GameFileFault(file)) {
    if (error != nullptr) *error = std::move(*fault);
    return false;
  }
  if (file.start.from_sequence()) {
    // Accepted: GameFileFault asked StartSequenceAccepted.
    game.StartFromSequence(file.start.sequence);
  } else {
    game.StartFromBoard(file.start.board);
  }
  if (counters == OpenedCounters::kOwn) game.ShowOwnCounters();
  for (const Click& click : file.clicks) game.PlayMove(click.col, click.row);
  return true;
}

std::optional<GameFile> ParseGameOrBoard(std::string_view text, ParseError* error) {
  ParseError fault;
  std::optional<GameFile> file = ParseGameFile(text, &fault);
  if (!file && fault.kind == ParseErrorKind::kNotGameFile) {
    if (const BoardTextRead read = ReadBoardText(text); read.board)
      return GameFile{GameStart{"", *read.board}, {}};
  }
  if (!file && error != nullptr) *error = std::move(fault);
  return file;
}

std::optional<GameFile> ReadGameFile(const std::string& path, GameFileError* error) {
  const BoundedText read_text = ReadBoundedFile(path, kMaxGameFileBytes);
  GameFileError failure{path, read_text.error, {}};
  std::optional<GameFile> file;
  // A text read whole or cut past the limit: either way the parser judges it.
  if (failure.system_error == 0) file = ParseGameOrBoard(read_text.text, &failure.fault);
  if (!file && error != nullptr) *error = std::move(failure);
  return file;
}

namespace {

// The text of `file` when it may be saved, else why not (path left empty).
std::optional<std::string> SavableText(const GameFile& file, GameSaveError* error) {
  if (auto fault = GameFileFault(file)) {
    *error = {{}, GameSaveFaultKind::kInvalid, std::move(*fault), 0, {}};
    return std::nullopt;
  }
  std::string text = GameFileText(file);
  if (text.size() > kMaxGameFileBytes) {
    *error = {{}, GameSaveFaultKind::kTooLong, {}, text.size(), {}};
    return std::nullopt;
  }
  return text;
}

// The fault of a save, without the file's name.
std::string EnglishReason(const GameSaveError& error) {
  switch (error.kind) {
    case GameSaveFaultKind::kInvalid:
      return EnglishText(error.invalid);
    case GameSaveFaultKind::kTooLong:
      return "the game takes " + std::to_string(error.bytes) + " bytes, more than the " +
             std::to_string(kMaxGameFileBytes) + " a game file may hold";
    case GameSaveFaultKind::kWrite:
      break;
  }
  return EnglishText(error.write);
}

}  // namespace

std::optional<std::string> TryGameFileText(const GameFile& file, GameSaveError* error) {
  GameSaveError fault;
  std::optional<std::string> text = SavableText(file, &fault);
  if (!text && error != nullptr) *error = std::move(fault);
  return text;
}

std::optional<std::string> CheckedGameFileText(const GameFile& file, std::string* error) {
  GameSaveError fault;
  std::optional<std::string> text = SavableText(file, &fault);
  if (!text) Fail(error, EnglishReason(fault));
  return text;
}

std::optional<GameSaveError> TryWriteGameFile(const std::string& path, const GameFile& file) {
  GameSaveError error;
  const std::optional<std::string> text = SavableText(file, &error);
  if (text) {
    const std::optional<ReplaceFault> failure = TryReplaceFileWhole(path, *text);
    if (!failure) return std::nullopt;
    error = {{}, GameSaveFaultKind::kWrite, {}, 0, *failure};
  }
  error.path = path;
  return error;
}

std::string EnglishText(const GameFileError& error) {
  const std::string name = "game file '" + PrintableText(error.path) + "': ";
  if (error.system_error != 0) return name + std::strerror(error.system_error);
  return name + EnglishText(error.fault);
}

std::string EnglishText(const GameSaveError& error) {
  return "cannot save game file '" + error.path + "': " + EnglishReason(error);
}

bool WriteGameFile(const std::string& path, const GameFile& file, std::string* error) {
  if (const auto fault = TryWriteGameFile(path, file)) return Fail(error, EnglishText(*fault));
  return true;
}

}  // namespace plovix
