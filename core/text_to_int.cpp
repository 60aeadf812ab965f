// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion's grammar, checked character by character.
#include "core/text_to_int.h"

#include "core/plain_text.h"

namespace plovix {
namespace {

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
      const int v = HexDigitValue(c);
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
  // The magnitude in 64 bits, bounded before any 32-bit value could wrap.
  const std::optional<std::uint64_t> magnitude =
      DecimalValue(text.substr(i), negative ? UINT64_C(2147483648) : UINT64_C(2147483647));
  if (!magnitude) return fail();
  const auto value = static_cast<std::int64_t>(*magnitude);
  return {static_cast<std::int32_t>(negative ? -value : value), {}};
}

}  // namespace plovix
