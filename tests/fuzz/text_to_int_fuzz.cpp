// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion never crashes and agrees with a plain, regex-based reading of its grammar.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "core/text_to_int.h"

namespace {

std::optional<std::int32_t> Reference(const std::string& text) {
  static const std::regex decimal("^ *([+-]?)([0-9]+)$");
  static const std::regex hex("^ *\\$([0-9a-fA-F]{1,8})$");
  std::smatch m;
  if (std::regex_match(text, m, hex)) {
    // Eight hex digits at most fit 32 bits, so the cast wraps instead of failing: "$FFFFFFFF"
    // gives -1.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::stoul(m[1].str(), nullptr, 16)));
  }
  if (!std::regex_match(text, m, decimal)) return std::nullopt;
  std::string digits = m[2].str();
  // Leading zeros must not count towards the length check below. The last digit is always kept:
  // "007" becomes "7", and "000", where the search gives npos, becomes "0".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Eleven significant digits exceed any 32-bit value, and stoll would throw on a long enough run.
  if (digits.size() > 10) return std::nullopt;
  const long long magnitude = std::stoll(digits);
  // Negated in 64 bits, so that "-2147483648" passes the range check.
  const long long value = m[1].str() == "-" ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const plovix::ConversionResult result = plovix::TextToInt(text);
  if (result.value != Reference(text)) std::abort();
  // A refusal must quote the whole input, unshortened.
  if (!result.ok() && result.error.find("'" + text + "'") == std::string::npos) std::abort();
  return 0;
}
