// SPDX-License-Identifier: GPL-3.0-or-later
// The board-text parser never crashes, accepts exactly the well-formed boards and places
// every refusal on one of its 16 lines or on none; the board reader built on it never
// crashes, reads every board the parser reads, and places its refusals on a line of the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/board_code.h"
#include "core/board_reader.h"

namespace {

bool WellFormed(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  int lines = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() != 16) return false;
    for (char c : line) {
      if (c != '?' && (c < 'a' || c > 'd')) return false;
    }
    ++lines;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines == 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  plovix::ParseError error;
  error.line = -1;
  const auto board = plovix::BoardFromText(text, &error);
  if (board.has_value() != WellFormed(text)) std::abort();
  // A refusal names a line of the board or none, and a column only with a line.
  if (!board && (error.line < 0 || error.line > 16 || (error.column != 0 && error.line == 0))) {
    std::abort();
  }
  if (board && plovix::BoardFromText(plovix::BoardToText(*board), nullptr) != board) std::abort();

  const plovix::BoardTextRead read = plovix::ReadBoardText(text);
  if (board && read.board != board) std::abort();
  if (read.board) {
    // Whatever form it came in, its text, its code and the two together read back.
    for (const std::string& form :
         {plovix::BoardToText(*read.board), plovix::BoardCode(*read.board),
          plovix::BoardAndCodeText(*read.board)}) {
      if (plovix::ReadBoardText(form).board != read.board) std::abort();
    }
    return 0;
  }
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  const plovix::BoardTextFault& fault = read.fault;
  const int line = fault.kind == plovix::BoardTextFaultKind::kText ? fault.text.line : fault.line;
  if (line < 0 || line > lines) std::abort();
  if (fault.kind == plovix::BoardTextFaultKind::kText && fault.text.column != 0 &&
      fault.text.line == 0) {
    std::abort();
  }
  if (fault.kind != plovix::BoardTextFaultKind::kText && line == 0) std::abort();
  return 0;
}
