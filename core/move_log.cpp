// SPDX-License-Identifier: GPL-3.0-or-later
// The move log line, built from the hexadecimal digit table.
#include "core/move_log.h"

namespace plovix {

std::string MoveLogLine(std::int32_t col, std::int32_t row) {
  const char c = HexDigits[static_cast<std::size_t>(col)];
  const char r = HexDigits[static_cast<std::size_t>(row)];
  return std::string{c, ',', r, ' ', '=', ' ', r, c};
}

}  // namespace plovix
