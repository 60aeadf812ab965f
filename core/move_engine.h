// SPDX-License-Identifier: GPL-3.0-or-later
// The contract between the look-ahead and a move engine, and the literal engine.
#pragma once

#include <concepts>

#include "core/board.h"
#include "core/rules.h"

namespace plovix {

// What the search needs of a move engine. `State` is the engine's own form of a board; every
// engine gives, for the same board and cell, exactly the board that Resolution::SimulateMove
// gives with debug mode off.
template <class E>
concept MoveEngine = requires(E& engine, typename E::State& state, const typename E::State& cstate,
                              const Board& board, int col, int row) {
  { engine.Load(board) } -> std::same_as<typename E::State>;
  { engine.Store(cstate) } -> std::same_as<Board>;
  { engine.IsBlock(cstate, col, row) } -> std::same_as<bool>;
  { engine.SimulateMove(state, col, row) };
  { engine.CountBlocks(cstate) } -> std::same_as<int>;
};

// The rules as written, with their debug displays: the reference engine, and the one the
// search uses while debug mode is on. Uses the caller's resolution (and so its mark map).
class LiteralEngine {
 public:
  using State = Board;
  explicit LiteralEngine(Resolution& resolution) : resolution_(&resolution) {}

  State Load(const Board& board) const { return board; }
  Board Store(const State& state) const { return state; }
  bool IsBlock(const State& state, int col, int row) const { return state.at(col, row) != kEmpty; }
  void SimulateMove(State& state, int col, int row) { resolution_->SimulateMove(state, col, row); }
  int CountBlocks(const State& state) const { return plovix::CountBlocks(state); }

 private:
  Resolution* resolution_;
};

static_assert(MoveEngine<LiteralEngine>);

}  // namespace plovix
