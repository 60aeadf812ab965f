// SPDX-License-Identifier: GPL-3.0-or-later
// The first line of every game file: what the reader looks for and the errors quote.
#pragma once

#include <string_view>

namespace plovix {

inline constexpr std::string_view kGameFileHeader = "plovix-game 1";

}  // namespace plovix
