// SPDX-License-Identifier: GPL-3.0-or-later
// The two small scans every reader of a typed or stored text needs: the blanks around it and
// a whole number in decimal digits, with one definition of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plovix {

// What counts as a blank around a value: space, tab, carriage return and line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `text` without the blanks (kBlanks) at its start and its end.
std::string_view TrimBlanks(std::string_view text);

// The value of `text` when it is one or more decimal digits '0' .. '9' and nothing else (no
// sign, no blank) and at most `max`; otherwise nothing, an overflow included.
std::optional<std::uint64_t> DecimalValue(std::string_view text, std::uint64_t max = UINT64_MAX);

}  // namespace plovix
