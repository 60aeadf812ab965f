// SPDX-License-Identifier: GPL-3.0-or-later
// The move log line, built from the hexadecimal digit table.
#include "core/move_log.h"

namespace plovix {

std::string MoveLogLine(std::int32_t col, std::int32_t row) {
  const char c = HexDigits[static_cast<std::size_t>(col)];
  const char r = HexDigits[static_cast<std::size_t>(row)];
  return std::string{c, ',', r, ' ', '=', ' ', r, c};
}

std::string ClickText(Click click) {
  return MoveLogLine(click.col, click.row).substr(0, 3);
}

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace plovix
