// SPDX-License-Identifier: GPL-3.0-or-later
// The small scans every reader of a typed or stored text needs: the blanks around it, a whole
// number in decimal digits and one hexadecimal digit, with one definition of each. Inline, so
// that the settings' number grammar (core/text_to_int, a library of its own) shares them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plovix {

// What counts as a blank around a value: space, tab, carriage return and line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `text` without the blanks (kBlanks) at its start and its end.
inline std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The value of `text` when it is one or more decimal digits '0' .. '9' and nothing else (no
// sign, no blank) and at most `max`; otherwise nothing, an overflow included.
inline std::optional<std::uint64_t> DecimalValue(std::string_view text,
                                                 std::uint64_t max = UINT64_MAX) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The value of one hexadecimal digit, either case: 0 .. 15, or -1 for any other byte.
inline int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace plovix
