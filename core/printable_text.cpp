// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 decoding for messages: strict (RFC 3629), so every byte is either part of one
// well-formed character or shown on its own.
#include "core/printable_text.h"

namespace plovix {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The code point of the well-formed character of `length` bytes at text[pos].
char32_t DecodeAt(std::string_view text, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (length == 1) return byte(0);
  char32_t value = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

// Characters that a terminal would act on or not show at all: the C1 controls and the
// format characters that hide text or turn its direction.
bool IsInvisible(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

void AppendHexByte(std::string& out, unsigned char byte) {
  out.append("\\x").push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

void AppendCodePoint(std::string& out, char32_t c) {
  const int digits = c > 0xFFFF ? 8 : 4;
  out.append(c > 0xFFFF ? "\\U" : "\\u");
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(kHexDigits[(c >> shift) & 0xF]);
  }
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) {
    const std::size_t length = Utf8CharacterLength(text, pos);
    pos += length == 0 ? 1 : length;
  }
  return count;
}

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = Utf8CharacterLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 0) {
      AppendHexByte(out, lead);
      ++pos;
      continue;
    }
    const char32_t c = DecodeAt(text, pos, length);
    if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexByte(out, lead);
    } else if (IsInvisible(c)) {
      AppendCodePoint(out, c);
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

std::string PrintableText(std::string_view text, std::size_t max_characters) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < max_characters; ++count) {
    const std::size_t length = Utf8CharacterLength(text, pos);
    pos += length == 0 ? 1 : length;
  }
  if (pos >= text.size()) return PrintableText(text);
  return PrintableText(text.substr(0, pos)) + "...";
}

std::string PrintableCharacterAt(std::string_view text, std::size_t pos) {
  const std::size_t length = Utf8CharacterLength(text, pos);
  return PrintableText(text.substr(pos, length == 0 ? 1 : length));
}

}  // namespace plovix
