// SPDX-License-Identifier: GPL-3.0-or-later
// The messages are the window's, in French; the board text's own message (line and column)
// is quoted after them.
#include "ui/board_paste.h"

#include "core/board_code.h"
#include "ui/error_text.h"

namespace plovix::ui {
namespace {

constexpr std::string_view kSpaces = " \t\r\n";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

PastedBoard FromCode(std::string_view code) {
  const DecodedBoard decoded = BoardFromCode(code);
  if (decoded.board) return {decoded.board, {}};
  return {std::nullopt, BoardCodeErrorText(decoded)};
}

PastedBoard FromText(std::string_view text) {
  ParseError error;
  if (std::optional<Board> board = BoardFromText(text, &error)) return {board, {}};
  return {std::nullopt,
          "Ce n'est ni un plateau (16 lignes de 16 codes a .. d ou ?) ni un "
          "code de plateau : " +
              ParseErrorText(error)};
}

}  // namespace

PastedBoard BoardFromPaste(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return {std::nullopt, "Le presse-papiers ne contient aucun texte."};
  // One line cannot be a board text: a line that starts as a code does is read as one, so that
  // a code with a bad character is named as such; anything else gets the general message.
  if (trimmed.find('\n') == std::string_view::npos) {
    if (trimmed.starts_with(kBoardCodePrefix.substr(0, 1))) return FromCode(trimmed);
    return FromText(trimmed);
  }
  // Several lines: a board text, with or without its code on a last line.
  const std::size_t last_break = trimmed.find_last_of('\n');
  const std::string_view last_line = Trim(trimmed.substr(last_break + 1));
  if (!LooksLikeBoardCode(last_line)) return FromText(trimmed);
  PastedBoard from_text = FromText(Trim(trimmed.substr(0, last_break)));
  if (!from_text.board) return from_text;
  PastedBoard from_code = FromCode(last_line);
  if (!from_code.board) return from_code;
  if (*from_code.board != *from_text.board)
    return {std::nullopt,
            "Le plateau et le code qui le suit ne d\u00e9crivent pas le m\u00eame "
            "plateau."};
  return from_text;
}

std::string ClipboardText(const Board& board) {
  return BoardToText(board) + "\n" + BoardCode(board) + "\n";
}

}  // namespace plovix::ui
