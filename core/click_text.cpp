// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/click_text.h"

#include "core/board.h"
#include "core/plain_text.h"

namespace plovix {
namespace {

// One coordinate: -1 when it is not hexadecimal digits, kBoardSize when past the board.
int Coordinate(std::string_view text) {
  // Without this, "5," would read as row 0.
  if (text.empty()) return -1;
  int value = 0;
  for (char ch : text) {
    const int digit = HexDigitValue(ch);
    if (digit < 0) return -1;
    value = value * 16 + digit;
    // "10" gives 16 and "1f" gives 31, held at 16; a further digit makes at least 256, held again.
    // The loop still runs on, so a later bad character returns -1.
    if (value >= kBoardSize) value = kBoardSize;  // stays past the board without overflowing
  }
  return value;
}

}  // namespace

std::string ClickText(Click click) {
  // The coordinates are not checked here: a negative one would become a huge index.
  return {HexDigits[static_cast<std::size_t>(click.col)], ',',
          HexDigits[static_cast<std::size_t>(click.row)]};
}

ReadClick ParseClickText(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
    return {std::nullopt, ClickTextFault::kMalformed};
  const int col = Coordinate(text.substr(0, comma));
  const int row = Coordinate(text.substr(comma + 1));
  // Tested before the range, so "10,g" is malformed, not off the board.
  if (col < 0 || row < 0) return {std::nullopt, ClickTextFault::kMalformed};
  if (col >= kBoardSize || row >= kBoardSize) return {std::nullopt, ClickTextFault::kOffBoard};
  return {Click{col, row}, ClickTextFault::kNone};
}

std::string ClicksText(std::span<const Click> clicks) {
  std::string text;
  for (const Click& click : clicks) {
    if (!text.empty()) text.push_back(' ');
    text += ClickText(click);
  }
  return text;
}

std::optional<std::vector<Click>> ParseClicksText(std::string_view text) {
  std::vector<Click> clicks;
  // An empty list is valid, matching what ClicksText gives for no clicks.
  if (text.empty()) return clicks;
  for (;;) {
    const std::size_t space = text.find(' ');
    // For the last click `space` is npos, and substr takes the whole rest.
    const ReadClick read = ParseClickText(text.substr(0, space));
    if (!read.click) return std::nullopt;
    clicks.push_back(*read.click);
    if (space == std::string_view::npos) return clicks;
    // Drops exactly one space, so a doubled or trailing one leaves an empty piece, which refuses
    // the whole list.
    text.remove_prefix(space + 1);
  }
}

}  // namespace plovix
