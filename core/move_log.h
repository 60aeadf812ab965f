// SPDX-License-Identifier: GPL-3.0-or-later
// A click and its move log line, shared by the window, the headless game and the game file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovix {

// Entry i is the hexadecimal digit of i.
inline constexpr std::string_view HexDigits = "0123456789ABCDEF";

// A click on the cell in column `col`, row `row`, both 0 .. 15 (row 0 on top).
struct Click {
  std::int32_t col;
  std::int32_t row;

  friend bool operator==(const Click&, const Click&) = default;
};

// The column digit, ",", the row digit, " = ", then the cell index in two hexadecimal digits
// (row first): (3, 15) gives "3,F = F3". col and row are 0 .. 15. Its start is the click's
// text (core/click_text.h).
std::string MoveLogLine(std::int32_t col, std::int32_t row);

}  // namespace plovix
