// SPDX-License-Identifier: GPL-3.0-or-later
// Texts in messages: counted in characters, escaped where a terminal would not show them.
#include <gtest/gtest.h>

#include <string>

#include "core/printable_text.h"

namespace plovix {
namespace {

TEST(PrintableText, EscapesWhatCannotBeSeenAndKeepsUtf8Whole) {
  struct Case {
    std::string text;
    std::string shown;
    std::size_t characters;
  };
  const Case cases[] = {
      {"dcba", "dcba", 4},
      {"dcb\xC3\xA9", "dcb\xC3\xA9", 4},  // é: two bytes, one character
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80", 2},  // € and an emoji
      {"a\r\n\tb", "a\\r\\n\\tb", 5},
      {std::string("\0\x1B\x7F", 3), "\\x00\\x1B\\x7F", 3},
      {"\xEF\xBB\xBFz", "\\uFEFFz", 2},        // a byte-order mark
      {"\xE2\x80\xAEzy", "\\u202Ezy", 3},      // a direction override
      {"\xC2\x85", "\\u0085", 1},              // a C1 control
      {"\xF3\xA0\x80\x81", "\\U000E0001", 1},  // a tag character
      {"\xEF", "\\xEF", 1},                    // a truncated sequence
      {"\xC3\xA9\xC3", "\xC3\xA9\\xC3", 2},
      {"\x80\xBF", "\\x80\\xBF", 2},                    // stray continuation bytes
      {"\xC0\xAF", "\\xC0\\xAF", 2},                    // an overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80", 3},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", 4},  // past U+10FFFF
      {"\xFF\xFE", "\\xFF\\xFE", 2},
      {"a\\b", "a\\b", 3},  // a backslash stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
    EXPECT_EQ(CharacterCount(c.text), c.characters) << c.shown;
  }
  EXPECT_EQ(PrintableCharacterAt("a\xC3\xA9z", 1), "\xC3\xA9");
  EXPECT_EQ(PrintableCharacterAt("a\xC3z", 1), "\\xC3");
  EXPECT_EQ(PrintableCharacterAt("a\rz", 1), "\\r");
}

// A long text is cut after whole characters, never inside one, and says that it was cut.
TEST(PrintableText, CutsAfterWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t max_characters;
    std::string shown;
  };
  std::string accents;
  for (int i = 0; i < 5; ++i) accents += "\xC3\xA9";
  const Case cases[] = {
      {"dcba", 4, "dcba"},
      {"dcba", 3, "dcb..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},
      {accents, 5, accents},
      {"\x1B[31m", 1, "\\x1B..."},
      {"\xFF\xFEz", 2, "\\xFF\\xFE..."},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text, c.max_characters), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace plovix
