// SPDX-License-Identifier: GPL-3.0-or-later
// The debug-mode switch and the displays that the rules ask for while it is on.
#pragma once

#include <atomic>
#include <string_view>

#include "core/board.h"

namespace plovix {

// The check mark of the debug menu item. Written on the user-interface thread, read by the
// rules on any thread (the search reads it while it runs), hence atomic.
class DebugSwitch {
 public:
  bool on() const { return on_.load(std::memory_order_relaxed); }
  void set(bool value) { on_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<bool> on_{false};
};

// What the rules show in debug mode. Implemented by the window (directly on the
// user-interface thread, or through a hand-off that blocks a worker until it is done).
// Each call returns only when its display has been carried out; ShowMessage returns when the
// user has dismissed the box.
class DebugObserver {
 public:
  virtual ~DebugObserver() = default;
  virtual void DrawBoard(const Board& board) = 0;
  virtual void DrawDeleteMark(int col, int row) = 0;
  virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

}  // namespace plovix
