// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion's grammar, checked character by character.
#include "core/text_to_int.h"

namespace plovix {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::size_t kMaxHexDigits = 8;

}  // namespace

std::string ConversionErrorMessage(std::string_view text) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on chained operator+ at -O3.
  std::string message = "'";
  message.append(text).append("' is not a valid integer value");
  return message;
}

ConversionResult TextToInt(std::string_view text) {
  const auto fail = [text] { return ConversionResult{std::nullopt, ConversionErrorMessage(text)}; };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return fail();

  if (text[i] == '$') {
    const std::string_view digits = text.substr(i + 1);
    if (digits.empty() || digits.size() > kMaxHexDigits) return fail();
    std::uint32_t value = 0;
    for (char c : digits) {
      const int v = HexValue(c);
      if (v < 0) return fail();
      value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    return {static_cast<std::int32_t>(value), {}};
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return fail();
  // Accumulate the magnitude in 64 bits; any 32-bit overflow is caught before it can wrap.
  const std::int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return fail();
  }
  return {static_cast<std::int32_t>(negative ? -magnitude : magnitude), {}};
}

}  // namespace plovix
