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

// The board of `text`, which is one of:
//   - a board code (BoardFromCode), with spaces and line ends around it: a single line that
//     starts with the code's first letter is read as a code;
//   - a board text (BoardFromText: 16 lines of 16 codes);
//   - a board text, then its code on a line of its own after it (blank lines between
//     allowed): what ClipboardText writes. Both are read, and must name the same board.
// Anything else is refused with a message naming what is wrong (the line and column of a bad
// board text, the character of a bad code). Pure; any thread.
PastedBoard BoardFromPaste(std::string_view text);

// The clipboard text of `board`: its board text, a blank line, and its code on a line.
std::string ClipboardText(const Board& board);

}  // namespace plovix::ui
