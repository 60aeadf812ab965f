// SPDX-License-Identifier: GPL-3.0-or-later
// The 16 x 16 board value, its cell codes, the fixed start layout and the block count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/parse_error.h"

namespace plovix {

constexpr int kBoardSize = 16;
constexpr int kCellCount = kBoardSize * kBoardSize;

// One byte per cell. 'a' .. 'd' are the four colours; '?' is the only empty code, and
// every other byte counts as a block.
using CellCode = char;
constexpr CellCode kEmpty = '?';
constexpr std::array<CellCode, 4> kColours = {'a', 'b', 'c', 'd'};

constexpr int CellIndex(int col, int row) {
  return row * kBoardSize + col;
}

// A plain value: 256 cells, row-major (index = row * 16 + column, row 0 on top).
// Copying copies every cell; nothing is shared between two boards.
//
// What a board may hold, wherever a board comes in (the board text, a game file's `board`
// start, a board code, a random board, the window): any of the codes 'a' .. 'd' and '?' in
// any cell. Blocks may float above empty cells and regions of four or more may stand; nothing
// is settled when the board is read. The first click on a block settles the whole board: its
// cascade lets every column fall, then deletes the regions, as the start layout's unfilled
// cells fall on the first click today. A click on an empty cell changes no block. The search
// takes such boards as they are.
struct Board {
  std::array<CellCode, kCellCount> cells{};

  CellCode& at(int col, int row) { return cells[static_cast<std::size_t>(CellIndex(col, row))]; }
  CellCode at(int col, int row) const {
    return cells[static_cast<std::size_t>(CellIndex(col, row))];
  }
  CellCode& operator[](int index) { return cells[static_cast<std::size_t>(index)]; }
  CellCode operator[](int index) const { return cells[static_cast<std::size_t>(index)]; }

  friend bool operator==(const Board&, const Board&) = default;
};

// The layout every game starts from; never written. Its only empty cells are the start
// sequence cells.
extern const Board StartTemplate;

// Row 4, columns 6 .. 9: the k-th colour picked goes to kStartSequenceCells[k].
constexpr int kStartSequenceRow = 4;
constexpr int kStartSequenceFirstColumn = 6;
constexpr std::array<int, 4> kStartSequenceCells = {70, 71, 72, 73};

// Number of cells that are not '?', 0 .. 256. Reads nothing else.
int CountBlocks(const Board& board);

// StartTemplate with its four start cells set to the codes of `sequence` (four bytes, not
// checked here). The result is not tested for clusters.
Board TemplateWithSequence(std::string_view sequence);

// Sixteen lines of sixteen codes, each ended by '\n'.
std::string BoardToText(const Board& board);

// A UTF-8 byte-order mark, which a board text may start with.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Reads one line of a board text (its line end removed) into row `row` of `board`. Returns
// nothing when it is 16 codes a .. d or '?'; otherwise the fault, a kBoardCharacter (the first
// bad character, its column counted in characters) or a kBoardLineLength, at `line_number`.
// Cells of the row before a fault may have been written.
std::optional<ParseError> ReadBoardLine(std::string_view line, int row, int line_number,
                                        Board& board);

// The board that a text of 16 lines of 16 codes holds, or nothing with `error` (when not
// null) set to the fault: a line and column counted in characters, and the text at fault.
// Accepted codes: 'a' .. 'd' and '?'; line ends '\n' or "\r\n"; a final line end optional;
// a UTF-8 byte-order mark before the first line is skipped. A missing or extra line is a
// fault of the whole text (line 0). Pure; any thread.
std::optional<Board> BoardFromText(std::string_view text, ParseError* error);

}  // namespace plovix
