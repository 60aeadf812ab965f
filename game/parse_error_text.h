// SPDX-License-Identifier: GPL-3.0-or-later
// English words for the parsers' faults: plovix-cli's messages, and the window program's
// lines on standard error. The window's boxes render the same values in French
// (ui/error_text).
#pragma once

#include <string>

#include "core/parse_error.h"

namespace plovix {

// The fault as one English clause without a final stop, naming its line (and column) when it
// has one: "line 3, column 6: unexpected character 'e' (expected a, b, c, d or ?)". The text
// at fault is quoted through PrintableText, cut after 40 characters. Pure; any thread.
std::string EnglishText(const ParseError& error);

}  // namespace plovix
