// SPDX-License-Identifier: GPL-3.0-or-later
// Texts quoted in error messages: counted in characters, shown without raw control bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plovix {

// The length in bytes of the well-formed UTF-8 character that starts at text[pos] (1 .. 4),
// or 0 when the bytes there are not one (a stray continuation byte, a truncated or overlong
// sequence, a surrogate, a value past U+10FFFF). pos must be below text.size().
std::size_t Utf8CharacterLength(std::string_view text, std::size_t pos);

// The characters of `text` as a reader counts them: one per well-formed UTF-8 character and
// one per byte that is not part of one.
std::size_t CharacterCount(std::string_view text);

// `text` as a message may show it: well-formed UTF-8 stays as it is, except characters that
// cannot be seen or that act on the terminal, which are escaped: \n, \r and \t, \xNN for
// the other control bytes below 0x80 and for every byte that is not well-formed UTF-8
// (a lone 0xEF is "\xEF"), \uXXXX for the C1 controls and the invisible format characters
// (a byte-order mark is "\uFEFF", the direction overrides, the line separators).
std::string PrintableText(std::string_view text);

// PrintableText of the first `max_characters` characters of `text` (counted as CharacterCount
// counts them), followed by "..." when some were left off: a quoted line of a file may be as
// long as the file.
std::string PrintableText(std::string_view text, std::size_t max_characters);

// The character that starts at text[pos] (one byte if it is not well-formed UTF-8), shown as
// PrintableText shows it. pos must be below text.size().
std::string PrintableCharacterAt(std::string_view text, std::size_t pos);

}  // namespace plovix
