// SPDX-License-Identifier: GPL-3.0-or-later
// The one reader of a board as a user hands it over, in a file, on standard input or through
// the clipboard: a board text, a board code, or the text followed by its code (what the
// window's "Copier le plateau" writes). Its refusal is a value each front end words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/board_code.h"
#include "core/parse_error.h"

namespace plovix {

// Why a text holds no board.
enum class BoardTextFaultKind {
  kText,          // text: the board text's fault, its line counted in the whole text
  kCode,          // code, code_text, line: the code's refusal
  kCodeMismatch,  // code_text, line: the code decodes, to another board than the text's
};

struct BoardTextFault {
  BoardTextFaultKind kind = BoardTextFaultKind::kText;
  ParseError text;
  DecodedBoard code;
  std::string code_text;  // the code as it stands, its blanks removed
  int line = 0;           // the code's line, from 1

  friend bool operator==(const BoardTextFault& a, const BoardTextFault& b) {
    return a.kind == b.kind && a.text == b.text && a.code.error == b.code.error &&
           a.code.position == b.code.position && a.code_text == b.code_text && a.line == b.line;
  }
};

struct BoardTextRead {
  std::optional<Board> board;
  BoardTextFault fault;  // when there is no board
};

// The board that `text` holds. A UTF-8 byte-order mark first is skipped; lines end in "\n"
// or "\r\n"; blanks (core/plain_text kBlanks) around the whole are ignored, and lines are
// counted in the text as given. `text` is one of:
//   - a board code alone (BoardFromCode): a single line that starts with the code's 'P';
//   - a board text (BoardFromText: 16 lines of 16 codes a .. d or '?');
//   - a board text, then its code on a last line of its own (blank lines between allowed):
//     both are read, and must name the same board.
// Anything else is refused: nothing at all is the text's kBoardEmpty; a single line that is
// not a code, or several lines whose last is not a code, are a board text's fault. Pure; any
// thread.
BoardTextRead ReadBoardText(std::string_view text);

// The board's text, a blank line, and its code on a line: what the window copies, and the
// third form above. Pure; any thread.
std::string BoardAndCodeText(const Board& board);

}  // namespace plovix
