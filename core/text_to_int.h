// SPDX-License-Identifier: GPL-3.0-or-later
// The text-to-integer conversion that the settings dialog and the command line share.
// Plain C++ (no Qt) so that the headless tool uses exactly the dialog's grammar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plovix {

// A value, or the conversion error's message (which quotes the rejected text).
struct ConversionResult {
  std::optional<std::int32_t> value;
  std::string error;
  bool ok() const { return value.has_value(); }
};

// Grammar: leading spaces, then up to the end either an optional '+' or '-' and decimal
// digits within the signed 32-bit range, or '$' and one to eight hexadecimal digits (either
// case) taken as a 32-bit two's-complement value. Anything else -- an empty text, a trailing
// blank, an overflow, "0x1F", a sign before '$' -- is an error.
ConversionResult TextToInt(std::string_view text);

// The message of the conversion error for `text`.
std::string ConversionErrorMessage(std::string_view text);

}  // namespace plovix
