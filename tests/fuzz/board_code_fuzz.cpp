// SPDX-License-Identifier: GPL-3.0-or-later
// The board-code decoder never crashes, never takes a text that is not a code, and gives a
// board whose code is the text it read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/board_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plovix::DecodedBoard decoded = plovix::BoardFromCode(text);
  if (decoded.board.has_value() != (decoded.error == plovix::BoardCodeError::kNone)) std::abort();
  if (!decoded.board) return 0;
  // Only a code of the exact length, with the spaces around it, decodes: and to the board
  // whose code it is, so no two texts give one board but for those spaces.
  const std::string code = plovix::BoardCode(*decoded.board);
  if (text.find(code) == std::string_view::npos) std::abort();
  if (text.find_first_not_of(" \t\r\n") != text.find(code)) std::abort();
  if (plovix::BoardFromCode(code).board != decoded.board) std::abort();
  return 0;
}
