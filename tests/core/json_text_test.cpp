// SPDX-License-Identifier: GPL-3.0-or-later
// The one JSON string writer: whatever bytes it is given, it writes UTF-8 JSON.
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace plovix {
namespace {

TEST(JsonString, WritesUtf8JsonWhateverTheBytes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\"\\/", "\"\\\"\\\\/\""},
      {std::string("a\0b\n\t\x1F\x7F", 7), "\"a\\u0000b\\u000a\\u0009\\u001f\x7F\""},
      // Well-formed UTF-8 of every length stays as it is.
      {"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80\""},
      // Each byte that is not part of a character: a lone Latin-1 byte, a cut sequence, a
      // surrogate's bytes, an overlong form, a stray continuation byte.
      {"caf\xE9", "\"caf\\ufffd\""},
      {"\xE2\x98", "\"\\ufffd\\ufffd\""},
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"\x80"
       "a",
       "\"\\ufffda\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

}  // namespace
}  // namespace plovix
