// SPDX-License-Identifier: GPL-3.0-or-later
// The board-text parser never crashes, accepts exactly the well-formed boards and places
// every refusal on one of its 16 lines or on none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/board.h"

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
  return 0;
}
