// SPDX-License-Identifier: GPL-3.0-or-later
// Small boards for tests: an empty board with a few rows given from the bottom up.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/debug_observer.h"

namespace plovix::testing {

inline Board EmptyBoard() {
  Board board;
  board.cells.fill(kEmpty);
  return board;
}

// rows[0] goes to row 15, rows[1] to row 14, ...; each row is padded with '?' to 16 cells.
inline Board BottomRows(std::initializer_list<std::string_view> rows) {
  Board board = EmptyBoard();
  int row = kBoardSize - 1;
  for (std::string_view text : rows) {
    for (std::size_t col = 0; col < text.size(); ++col)
      board.at(static_cast<int>(col), row) = text[col];
    --row;
  }
  return board;
}

// Writes every display as one line: "board", "mark c,r" or "box text|caption".
class RecordingObserver : public DebugObserver {
 public:
  void DrawBoard(const Board& board) override {
    events.push_back("board");
    boards.push_back(board);
  }
  void DrawDeleteMark(int col, int row) override {
    events.push_back("mark " + std::to_string(col) + "," + std::to_string(row));
  }
  void ShowMessage(std::string_view text, std::string_view caption) override {
    events.push_back("box " + std::string(text) + "|" + std::string(caption));
  }
  std::vector<std::string> events;
  std::vector<Board> boards;
};

// Records like RecordingObserver and raises `stop` at the first board drawn, as a window
// closing during a debug display would.
class StoppingObserver : public RecordingObserver {
 public:
  explicit StoppingObserver(std::atomic<bool>& stop) : stop_(stop) {}
  void DrawBoard(const Board& board) override {
    RecordingObserver::DrawBoard(board);
    stop_.store(true);
  }

 private:
  std::atomic<bool>& stop_;
};

}  // namespace plovix::testing
