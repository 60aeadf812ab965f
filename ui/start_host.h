// SPDX-License-Identifier: GPL-3.0-or-later
// What the start sequence dialog needs of the window it belongs to: the one way it reaches it.
#pragma once

#include <QWidget>

#include "ui/game_state.h"

namespace plovix::ui {

// The main window implements it. User-interface thread only.
class StartHost {
 public:
  virtual ~StartHost() = default;
  // The widget the dialog is a child of (it lives as long as the dialog).
  virtual QWidget* StartDialogParent() = 0;
  // The program's game state, whose game the picks go into.
  virtual GameState& state() = 0;
  // Shows the game just started: its board, log and counters, the game menu's entries.
  virtual void ShowNewGame() = 0;
};

}  // namespace plovix::ui
