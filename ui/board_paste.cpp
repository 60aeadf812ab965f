// SPDX-License-Identifier: GPL-3.0-or-later
// The reading is core/board_reader's; the messages are the window's, in French, the board
// text's own message (line and column) quoted after them.
#include "ui/board_paste.h"

#include "core/board_code.h"
#include "core/board_reader.h"
#include "ui/error_text.h"

namespace plovix::ui {

PastedBoard BoardFromPaste(std::string_view text) {
  const BoardTextRead read = ReadBoardText(text);
  if (read.board) return {read.board, {}};
  const BoardTextFault& fault = read.fault;
  switch (fault.kind) {
    case BoardTextFaultKind::kText:
      if (fault.text.kind == ParseErrorKind::kBoardEmpty)
        return {std::nullopt, "Le presse-papiers ne contient aucun texte."};
      return {std::nullopt,
              "Ce n'est ni un plateau (16 lignes de 16 codes a .. d ou ?) ni un "
              "code de plateau : " +
                  ParseErrorText(fault.text)};
    case BoardTextFaultKind::kCode:
      return {std::nullopt, BoardCodeErrorText(fault.code)};
    case BoardTextFaultKind::kCodeMismatch:
      break;
  }
  return {std::nullopt,
          "Le plateau et le code qui le suit ne d\u00e9crivent pas le m\u00eame "
          "plateau."};
}

std::string ClipboardText(const Board& board) {
  return BoardAndCodeText(board);
}

}  // namespace plovix::ui
