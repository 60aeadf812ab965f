// The move log's line for a click, shared by the window and the headless game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovix {

// Entry i is the hexadecimal digit of i.
inline constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The column digit, ",", the row digit, " = ", then the cell index in two hexadecimal digits
// (row first): (3, 15) gives "3,F = F3". col and row are 0 .. 15.
std::string MoveLogLine(std::int32_t col, std::int32_t row);

}  // namespace plovix
