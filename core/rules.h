// SPDX-License-Identifier: GPL-3.0-or-later
// The move rules: gravity, cluster detection and deletion, and their cascade.
#pragma once

#include <array>
#include <string_view>

#include "core/board.h"
#include "core/debug_observer.h"

namespace plovix {

constexpr char kUnmarked = ' ';
constexpr char kMarked = '*';
constexpr int kClusterSize = 4;

// Scratch map of one flood count, laid out like a Board.
struct MarkMap {
  std::array<char, kCellCount> marks{};
  char operator[](int index) const { return marks[static_cast<std::size_t>(index)]; }
  char& operator[](int index) { return marks[static_cast<std::size_t>(index)]; }
};

// Where a cascade draws and which caption its debug boxes carry. The live move draws the
// board around every fall whatever the debug mode; the simulated move draws only in debug
// mode.
struct CascadeStyle {
  std::string_view caption;
  bool draw_every_pass;
};
inline constexpr CascadeStyle kLiveCascade{"Info", true};
inline constexpr CascadeStyle kSimulatedCascade{"Info Simule", false};

// Lets every block above an empty cell fall, column by column, bottom row first. Leaves a
// compacted board (each column's blocks together at the bottom, in their order). In place.
void ApplyGravity(Board& board);

// One resolution: a mark map of its own plus, optionally, the debug switch and the displays.
// The live game owns one on the user-interface thread; every search owns its own, so two
// resolutions never share a map. Not thread-safe: one thread uses a resolution at a time.
// Without a switch or an observer it displays nothing, as with debug mode off.
class Resolution {
 public:
  Resolution() = default;
  Resolution(const DebugSwitch* debug, DebugObserver* observer)
      : debug_(debug), observer_(observer) {}

  // Sets all 256 marks to ' '.
  void ClearMarks();

  // Counts the region of `colour` that contains (col, row), marking each counted cell '*',
  // and returns `count` plus the number counted. Visits left, right, above, below. In debug
  // mode shows "Gahhhh" / "Prout" before each cell counted past the sixteenth.
  int FloodCount(const Board& board, int count, int col, int row, CellCode colour);

  // One pass in row-major order: every region of four or more blocks is emptied as soon as
  // its first cell is met. Lets nothing fall. Returns true if anything was emptied. In debug
  // mode a delete mark is drawn on each emptied cell, right after it is emptied.
  bool DeleteClusters(Board& board);

  // Gravity and cluster passes until a pass finds nothing, with `style`'s displays.
  void RunCascade(Board& board, CascadeStyle style);
  void RunCascade(Board& board) { RunCascade(board, kSimulatedCascade); }

  // The search's move: on an empty cell nothing happens; otherwise the cell is emptied and
  // the cascade runs with the simulated move's debug displays.
  void SimulateMove(Board& board, int col, int row);

  // The live move's resolution after its caller has emptied the clicked cell and logged it:
  // the cascade with a board drawing before and after every fall.
  void PlayCascade(Board& board) { RunCascade(board, kLiveCascade); }

  const MarkMap& marks() const { return marks_; }
  bool debug_on() const { return observer_ != nullptr && debug_ != nullptr && debug_->on(); }
  DebugObserver* observer() const { return observer_; }

 private:
  MarkMap marks_{};
  const DebugSwitch* debug_ = nullptr;
  DebugObserver* observer_ = nullptr;
};

// True when the board holds a region of four or more blocks of one colour. Pure; no marks.
bool HasCluster(const Board& board);

}  // namespace plovix
