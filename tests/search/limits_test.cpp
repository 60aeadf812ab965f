// SPDX-License-Identifier: GPL-3.0-or-later
// Thresholds, their lookups and the text conversion that fills them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_to_int.h"
#include "search/limits.h"

namespace plovix {
namespace {

TEST(TextToInt, FollowsTheGrammar) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  };
  // Only leading spaces are skipped, so a tab or a trailing space fails. After them comes either
  // an optional sign with decimal digits, or "$" with hex digits and no sign. Hex is taken as a
  // 32-bit pattern, which is why $FFFFFFFF gives -1, while decimal text must fit the signed range.
  const Case cases[] = {
      {"42", 42},
      {" 42", 42},
      {"   42", 42},
      {"+42", 42},
      {"-5", -5},
      {"$1F", 31},
      {"$1f", 31},
      {" $ff", 255},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"0007", 7},
      {"-0", 0},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"42 ", std::nullopt},
      {"4x", std::nullopt},
      {"abc", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"$123456789", std::nullopt},
      {"-$1F", std::nullopt},
      {"+$1F", std::nullopt},
      {"0x1F", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"\t42", std::nullopt},
      {"4 2", std::nullopt},
      {"$G", std::nullopt},
      {"+-4", std::nullopt},
      {"\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) {
    const ConversionResult result = TextToInt(c.text);
    EXPECT_EQ(result.value, c.value) << "'" << c.text << "'";
    if (!c.value) {
      // A failed conversion must quote the whole input, even when it is empty or blank.
      EXPECT_NE(result.error.find("'" + c.text + "'"), std::string::npos) << result.error;
    }
  }
}

TEST(Lookups, DefaultTable) {
  SearchLimits limits;
  limits.SetDefaults();
  // The pairs straddle the thresholds, which are inclusive: level 3 has 25, so 25 blocks still
  // give 3 and 26 fall to level 2.
  const std::pair<int, int> depth[] = {{0, 5},  {15, 5}, {16, 4}, {20, 4},
                                       {21, 3}, {25, 3}, {26, 2}, {256, 2}};
  for (auto [blocks, level] : depth) EXPECT_EQ(DepthFor(limits, blocks), level) << blocks;
  const std::pair<int, int> lines[] = {{0, 16},  {60, 16}, {61, 7},  {65, 7}, {66, 6},
                                       {70, 6},  {71, 5},  {80, 5},  {81, 4}, {100, 4},
                                       {101, 3}, {150, 3}, {151, 2}, {256, 2}};
  for (auto [blocks, count] : lines) EXPECT_EQ(LinesFor(limits, blocks), count) << blocks;
}

TEST(Lookups, HighestMatchingLevelWinsAndNoMatchGivesZero) {
  SearchLimits limits;
  // The thresholds are deliberately out of order. 100 blocks fit levels 1, 2 and 5, so 5 wins; 201
  // exceeds level 5's 200, which leaves level 2.
  const int table[] = {256, 256, 25, 20, 200};
  for (int k = 1; k <= 5; ++k) limits.set_depth_trigger(k, table[k - 1]);
  EXPECT_EQ(DepthFor(limits, 100), 5);
  EXPECT_EQ(DepthFor(limits, 201), 2);
  for (int k = 1; k <= 5; ++k) limits.set_depth_trigger(k, -1);
  EXPECT_EQ(DepthFor(limits, 0), 0) << "a negative threshold never matches";
  for (int k = 1; k <= 16; ++k) limits.set_line_trigger(k, k == 3 ? 1000 : -7);
  EXPECT_EQ(LinesFor(limits, 256), 3) << "a threshold above 256 matches every board";
  EXPECT_EQ(LinesFor(limits, 1001), 0);
  // Even the smallest value matches itself: a negative threshold fails only because real block
  // counts start at 0.
  limits.set_line_trigger(16, INT32_MIN);
  EXPECT_EQ(LinesFor(limits, INT32_MIN), 16);
}

TEST(ReadTriggers, StoresEachValueBeforeConvertingTheNextAndStopsAtABadText) {
  SearchLimits limits;
  limits.SetDefaults();
  // The bad text belongs to level 3, so levels 1 and 2 take their new values while 3 and 5 keep
  // the defaults 25 and 15, although "5" would convert.
  std::vector<std::string> depth = {"1", "2", "x", "4", "5"};
  const auto error = ReadDepthTriggers(limits, depth);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("'x'"), std::string::npos);
  EXPECT_EQ(limits.depth_trigger(1), 1);
  EXPECT_EQ(limits.depth_trigger(2), 2);
  EXPECT_EQ(limits.depth_trigger(3), 25);
  EXPECT_EQ(limits.depth_trigger(5), 15);

  std::vector<std::string> lines(16, "7");
  // Index 2 is level 3, as levels count from 1.
  lines[2] = "abc";
  EXPECT_TRUE(ReadLineTriggers(limits, lines).has_value());
  EXPECT_EQ(limits.line_trigger(1), 7);
  EXPECT_EQ(limits.line_trigger(2), 7);
  EXPECT_EQ(limits.line_trigger(3), 150);
  EXPECT_EQ(limits.line_trigger(16), 60);

  // The same limits are read again, now without a bad text: an empty result means success, and
  // level 16 finally changes from 60 to 7.
  lines[2] = "$1F";
  EXPECT_FALSE(ReadLineTriggers(limits, lines).has_value());
  EXPECT_EQ(limits.line_trigger(3), 31);
  EXPECT_EQ(limits.line_trigger(16), 7);
}

}  // namespace
}  // namespace plovix
