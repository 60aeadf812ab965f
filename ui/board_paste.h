// SPDX-License-Identifier: GPL-3.0-or-later
// What the window takes as a board from the clipboard or a field: a board code, a board text,
// or the two together as "&Copier le plateau" writes them; and what it writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"

namespace plovix::ui {

// A board read from a paste, or the French message that says why there is none.
struct PastedBoard {
  std::optional<Board> board;
  std::string error;
};

// The board of `text`, read as every board a user hands over is (core/board_reader.h
// ReadBoardText: a code, a board text, or the text and its code as ClipboardText writes
// them); a refusal is worded in French, naming what is wrong (the line and column of a bad
// board text, the character of a bad code). Pure; any thread.
PastedBoard BoardFromPaste(std::string_view text);

// The clipboard text of `board`: its board text, a blank line, and its code on a line
// (core/board_reader.h BoardAndCodeText).
std::string ClipboardText(const Board& board);

}  // namespace plovix::ui
