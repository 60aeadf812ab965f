// SPDX-License-Identifier: GPL-3.0-or-later
// A click as text, "C,R": the column's and the row's hexadecimal digit. One reader and one
// writer for the command line, the game file, the records and the JSON outputs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/move_log.h"

namespace plovix {

// The column digit, ",", the row digit, upper case: {3, 15} gives "3,F". col and row are
// 0 .. 15.
std::string ClickText(Click click);

// Why a text is not a click.
enum class ClickTextFault {
  kNone,
  kMalformed,  // not two runs of hexadecimal digits around one comma
  kOffBoard,   // well formed, but a column or a row past F
};

struct ReadClick {
  std::optional<Click> click;
  ClickTextFault fault = ClickTextFault::kNone;
};

// The click of `text`: hexadecimal digits (either case; leading zeros allowed: "03,f" is
// {3, 15}), a comma, hexadecimal digits, and nothing else (no blank). Pure; any thread.
ReadClick ParseClickText(std::string_view text);

// Clicks as the records store them: ClickText of each, one space between: "3,F 4,E".
std::string ClicksText(std::span<const Click> clicks);

// The clicks of a text in that form (ParseClickText for each, one space between, no space
// at either end; "" holds none), or nothing when any part is not a click on the board.
std::optional<std::vector<Click>> ParseClicksText(std::string_view text);

}  // namespace plovix
