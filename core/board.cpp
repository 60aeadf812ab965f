// SPDX-License-Identifier: GPL-3.0-or-later
// The start layout and the board helpers.
#include "core/board.h"

#include <algorithm>

#include "core/printable_text.h"

namespace plovix {
namespace {

// The four '?' of row 4 stand in columns 6 to 9, cells 70 to 73, the ones TemplateWithSequence
// fills. MakeTemplate indexes the rows without a bounds check, so each string must keep 16 codes.
constexpr std::array<std::string_view, kBoardSize> kTemplateRows = {
    "adbdcdbdddcbdbab", "bccbddbccaadcdaa", "dabdacdbbdacaccd", "cdababcacbdcadca",
    "baadab????dbaddb", "addbdaadcdaddcba", "adcacdabcabcaadc", "acadcbddbbcdcccd",
    "bdbaadaaabdcaaba", "adadbccbdacddcdb", "dbaaddbcbdbbbcaa", "dccbdcbaacaaacad",
    "cbdacbcadcbdddcc", "dbaadbacdcaaacab", "dbcdcdbadbbbdaca", "dcddccdcccacdcdb",
};

Board MakeTemplate() {
  Board board;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      board.at(col, row) =
          kTemplateRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    }
  }
  return board;
}

bool IsBoardCode(char c) {
  return c == kEmpty || (c >= 'a' && c <= 'd');
}

}  // namespace

// Filled during static initialization, so a global initialized in another source file must not
// count on its contents.
const Board StartTemplate = MakeTemplate();

// A default-made Board holds zero bytes, not '?', and so counts 256; StartTemplate counts 252.
int CountBlocks(const Board& board) {
  return static_cast<int>(std::count_if(board.cells.begin(), board.cells.end(),
                                        [](CellCode c) { return c != kEmpty; }));
}

Board TemplateWithSequence(std::string_view sequence) {
  Board board = StartTemplate;
  // A sequence shorter than four leaves the remaining start cells '?', and codes past the fourth
  // are ignored.
  for (std::size_t k = 0; k < kStartSequenceCells.size() && k < sequence.size(); ++k) {
    board[kStartSequenceCells[k]] = sequence[k];
  }
  return board;
}

std::string BoardToText(const Board& board) {
  std::string text;
  text.reserve(kCellCount + kBoardSize);
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) text.push_back(board.at(col, row));
    text.push_back('\n');
  }
  return text;
}

std::optional<ParseError> ReadBoardLine(std::string_view line, int row, int line_number,
                                        Board& board) {
  // Every byte before the first fault is a one-byte code, so the column counts characters.
  for (std::size_t col = 0; col < line.size() && col < kBoardSize; ++col) {
    if (!IsBoardCode(line[col])) {
      // Quotes the whole multi-byte character, or a single byte when the length comes back as 0.
      const std::size_t length = Utf8CharacterLength(line, col);
      return ParseError{ParseErrorKind::kBoardCharacter, line_number, static_cast<int>(col) + 1,
                        std::string(line.substr(col, length == 0 ? 1 : length)), 0};
    }
    board.at(static_cast<int>(col), row) = line[col];
  }
  // Checked after the codes, so a bad character among the first 16 is reported before a wrong
  // length; one further on gives only the length fault.
  if (line.size() != kBoardSize) {
    return ParseError{ParseErrorKind::kBoardLineLength, line_number, 0, std::string(line),
                      static_cast<int>(CharacterCount(line))};
  }
  return std::nullopt;
}

std::optional<Board> BoardFromText(std::string_view text, ParseError* error) {
  auto fail = [error](ParseError fault) -> std::optional<Board> {
    if (error) *error = std::move(fault);
    return std::nullopt;
  };
  // Editors on Windows may save one; it says only that the text is UTF-8.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  // Tested after the mark is removed: a text holding just the mark is empty too.
  if (text.empty()) return fail(ParseError{ParseErrorKind::kBoardEmpty, 0, 0, "", 0});
  Board board;
  std::size_t pos = 0;
  for (int row = 0; row < kBoardSize; ++row) {
    // Here `row` is the number of lines read: 15 complete lines report 15.
    if (pos >= text.size()) {
      return fail(ParseError{ParseErrorKind::kBoardTooFewLines, 0, 0, "", row});
    }
    std::size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto fault = ReadBoardLine(line, row, row + 1, board)) return fail(std::move(*fault));
    // A line end after row 16 puts `pos` at the text's size, which makes it optional; one more
    // '\n', even on a blank line, is an extra line.
    pos = end == std::string_view::npos ? text.size() : end + 1;
  }
  if (pos < text.size()) return fail(ParseError{ParseErrorKind::kBoardTooManyLines, 0, 0, "", 0});
  return board;
}

}  // namespace plovix
