// SPDX-License-Identifier: GPL-3.0-or-later
// The text's parts are cut out of the text as given, so every fault is placed on its line.
#include "core/board_reader.h"

#include <algorithm>

#include "core/plain_text.h"

namespace plovix {
namespace {

int LineCount(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

BoardTextRead TextFault(ParseError error) {
  BoardTextRead read;
  read.fault.kind = BoardTextFaultKind::kText;
  read.fault.text = std::move(error);
  return read;
}

// The board text `body`, which starts on line `first_line` of the whole text after `indent`
// blanks of that line.
BoardTextRead ReadText(std::string_view body, int first_line, int indent) {
  // BoardFromText would skip a mark here too; only one, at the very start, is skipped.
  if (body.starts_with(kUtf8ByteOrderMark)) {
    return TextFault({ParseErrorKind::kBoardCharacter, first_line, indent + 1,
                      std::string(kUtf8ByteOrderMark), 0});
  }
  ParseError error;
  if (std::optional<Board> board = BoardFromText(body, &error)) return {board, {}};
  if (error.line != 0) {
    if (error.line == 1 && error.column != 0) error.column += indent;
    error.line += first_line - 1;
  }
  return TextFault(std::move(error));
}

// The code on line `line`.
BoardTextRead ReadCode(std::string_view code, int line) {
  const DecodedBoard decoded = BoardFromCode(code);
  if (decoded.board) return {decoded.board, {}};
  BoardTextRead read;
  read.fault.kind = BoardTextFaultKind::kCode;
  read.fault.code = decoded;
  read.fault.code_text = std::string(TrimBlanks(code));
  read.fault.line = line;
  return read;
}

}  // namespace

BoardTextRead ReadBoardText(std::string_view text) {
  // Editors on Windows may save one; it says only that the text is UTF-8.
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return TextFault({ParseErrorKind::kBoardEmpty, 0, 0, "", 0});
  const std::string_view before = text.substr(0, first);
  const int first_line = LineCount(before) + 1;
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is no line feed
  const int indent = static_cast<int>(first - line_start);
  const std::string_view body = TrimBlanks(text);

  const std::size_t last_break = body.find_last_of('\n');
  // One line cannot be a board text: one that starts as a code does is read as a code, so that
  // a code with a bad character is named as such.
  if (last_break == std::string_view::npos) {
    if (body.starts_with(kBoardCodePrefix.substr(0, 1))) return ReadCode(body, first_line);
    return ReadText(body, first_line, indent);
  }
  const std::string_view last_line = TrimBlanks(body.substr(last_break + 1));
  if (!LooksLikeBoardCode(last_line)) return ReadText(body, first_line, indent);
  const int code_line = first_line + LineCount(body);
  // The board text ends before the blank lines that part it from its code.
  BoardTextRead from_text = ReadText(TrimBlanks(body.substr(0, last_break)), first_line, indent);
  if (!from_text.board) return from_text;
  BoardTextRead from_code = ReadCode(last_line, code_line);
  if (!from_code.board) return from_code;
  if (*from_code.board != *from_text.board) {
    BoardTextRead read;
    read.fault.kind = BoardTextFaultKind::kCodeMismatch;
    read.fault.code_text = std::string(last_line);
    read.fault.line = code_line;
    return read;
  }
  return from_text;
}

std::string BoardAndCodeText(const Board& board) {
  return BoardToText(board) + "\n" + BoardCode(board) + "\n";
}

}  // namespace plovix
