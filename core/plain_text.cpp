// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plain_text.h"

namespace plovix {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so the second search finds one too: " 7 " has both at index 1, length
  // 1.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<std::uint64_t> DecimalValue(std::string_view text, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // Compared before multiplying, as a wrapped product could look small: with max 255 and value
    // 25, digit 5 passes (limit 25) and 6 is refused (limit 24).
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace plovix
