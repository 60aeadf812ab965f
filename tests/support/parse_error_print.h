// SPDX-License-Identifier: GPL-3.0-or-later
// How a failed expectation shows a ParseError: every field, the text escaped.
#pragma once

#include <ostream>

#include "core/parse_error.h"
#include "core/printable_text.h"

namespace plovix {

inline void PrintTo(const ParseError& error, std::ostream* out) {
  *out << "{kind " << static_cast<int>(error.kind) << ", line " << error.line << ", column "
       << error.column << ", text '" << PrintableText(error.text) << "', count " << error.count
       << "}";
}

}  // namespace plovix
