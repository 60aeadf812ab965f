// SPDX-License-Identifier: GPL-3.0-or-later
// The blanks around a value and a whole number in decimal digits: the edges of each.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/plain_text.h"

namespace plovix {
namespace {

TEST(PlainText, TrimsTheBlanksAroundAndNothingInside) {
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks(" \t\r\n"), "");
  EXPECT_EQ(TrimBlanks("\r\n 3,F 0,0\t \n"), "3,F 0,0");
  EXPECT_EQ(TrimBlanks("a"), "a");
  // Only those four: a vertical tab or a no-break space is text.
  EXPECT_EQ(TrimBlanks("\va\v"), "\va\v");
  EXPECT_EQ(TrimBlanks("\xC2\xA0"
                       "a"),
            "\xC2\xA0"
            "a");
}

TEST(PlainText, ReadsDecimalDigitsUpToTheirBound) {
  struct Case {
    std::string text;
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"0", UINT64_MAX, 0},
      {"007", UINT64_MAX, 7},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"99999999999999999999", UINT64_MAX, std::nullopt},
      {"100", 100, 100},
      {"101", 100, std::nullopt},
      {"1000", 100, std::nullopt},
      {"", UINT64_MAX, std::nullopt},
      {"+1", UINT64_MAX, std::nullopt},
      {"-1", UINT64_MAX, std::nullopt},
      {" 1", UINT64_MAX, std::nullopt},
      {"1 ", UINT64_MAX, std::nullopt},
      {"1.0", UINT64_MAX, std::nullopt},
      {"0x1", UINT64_MAX, std::nullopt},
      {"\xD9\xA1", UINT64_MAX, std::nullopt},  // an Arabic-Indic one
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecimalValue(c.text, c.max), c.value) << "'" << c.text << "'";
}

}  // namespace
}  // namespace plovix
