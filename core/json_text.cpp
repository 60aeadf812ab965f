// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/json_text.h"

#include "core/board.h"
#include "core/click_text.h"
#include "core/printable_text.h"

namespace plovix {

std::string JsonStart() {
  // The object is left open after a comma, so the caller must append at least one more member and
  // the closing brace.
  return "{\"version\": " + std::to_string(kJsonVersion) + ", ";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const char ch = text[pos];
    const std::size_t length = Utf8CharacterLength(text, pos);
    if (length == 0) {
      // JSON is UTF-8: a byte that is no character of it (a library written before its texts
      // were checked may hold one) is written as the replacement character.
      out += "\\ufffd";
      ++pos;
      continue;
    }
    if (ch == '"' || ch == '\\') {
      out.append(1, '\\').append(1, ch);
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      // Lower-case, as JSON writers usually give them.
      constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00").append(1, kHex[(ch >> 4) & 0xF]).append(1, kHex[ch & 0xF]);
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out + "\"";
}

std::string JsonMove(Click click) {
  return "{\"col\": " + std::to_string(click.col) + ", \"row\": " + std::to_string(click.row) +
         ", \"cell\": " + std::to_string(click.row * kBoardSize + click.col) +
         ", \"click\": " + JsonString(ClickText(click)) +
         ", \"text\": " + JsonString(MoveLogLine(click.col, click.row)) + "}";
}

std::string JsonMoves(std::span<const Click> clicks) {
  std::string out = "[";
  // The separator precedes each element but the first, so an empty span gives [].
  for (std::size_t i = 0; i < clicks.size(); ++i) out += (i ? ", " : "") + JsonMove(clicks[i]);
  return out + "]";
}

}  // namespace plovix
