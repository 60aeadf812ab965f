// SPDX-License-Identifier: GPL-3.0-or-later
// The click text: every click writes and reads back, the reader takes either case and leading
// zeros, and refuses every other form as malformed or off the board.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/click_text.h"

namespace plovix {
namespace {

// Covers all 256 cells of the 16 by 16 board, so a fault tied to one digit or one axis can't slip
// between samples. Each coordinate must come out as a single digit, which with the comma makes
// three characters.
TEST(ClickText, EveryClickReadsBackAsWritten) {
  for (int col = 0; col < 16; ++col) {
    for (int row = 0; row < 16; ++row) {
      const Click click{col, row};
      const std::string text = ClickText(click);
      ASSERT_EQ(text.size(), 3u);
      EXPECT_EQ(ParseClickText(text).click, click) << text;
    }
  }
  // The round trip would still pass if writer and reader both swapped the axes or shared another
  // digit set. These fixed texts pin column first and upper-case hex, 15 as F and 10 as A.
  EXPECT_EQ(ClickText({3, 15}), "3,F");
  EXPECT_EQ(ClickText({10, 0}), "A,0");
}

TEST(ClickText, ReadsEitherCaseAndRefusesOtherForms) {
  using F = ClickTextFault;
  struct Case {
    std::string text;
    // Holds a click exactly when fault is kNone; each refused row expects nullopt.
    std::optional<Click> click;
    F fault;
  };
  // Digits are hex, so "10" is 16, one past the last index 15. Twenty F digits need 80 bits, more
  // than a 64-bit integer holds, and must still read as off the board rather than wrap to a valid
  // index.
  const Case cases[] = {
      {"3,F", Click{3, 15}, F::kNone},
      {"3,f", Click{3, 15}, F::kNone},
      {"a,E", Click{10, 14}, F::kNone},
      {"03,0f", Click{3, 15}, F::kNone},
      {"000000000000000F,0", Click{15, 0}, F::kNone},
      {"10,0", std::nullopt, F::kOffBoard},
      {"0,10", std::nullopt, F::kOffBoard},
      {"FFFFFFFFFFFFFFFFFFFF,0", std::nullopt, F::kOffBoard},
      {"", std::nullopt, F::kMalformed},
      {",", std::nullopt, F::kMalformed},
      {"3,", std::nullopt, F::kMalformed},
      {",F", std::nullopt, F::kMalformed},
      {"3F", std::nullopt, F::kMalformed},
      {"3,F,0", std::nullopt, F::kMalformed},
      {"3;F", std::nullopt, F::kMalformed},
      {" 3,F", std::nullopt, F::kMalformed},
      {"3,F ", std::nullopt, F::kMalformed},
      {"-1,0", std::nullopt, F::kMalformed},
      {"+1,0", std::nullopt, F::kMalformed},
      {"G,1", std::nullopt, F::kMalformed},
      {"0x3,F", std::nullopt, F::kMalformed},
      {"\xC3\xA9,3", std::nullopt, F::kMalformed},
      // Past the board is named only for a well-formed text.
      {"10,G", std::nullopt, F::kMalformed},
  };
  for (const Case& c : cases) {
    const ReadClick read = ParseClickText(c.text);
    EXPECT_EQ(read.click, c.click) << "'" << c.text << "'";
    EXPECT_EQ(read.fault, c.fault) << "'" << c.text << "'";
  }
}

TEST(ClickText, ListsReadBackAndRefuseAnyBadPart) {
  const std::vector<Click> clicks = {{3, 15}, {4, 14}, {0, 0}};
  EXPECT_EQ(ClicksText(clicks), "3,F 4,E 0,0");
  EXPECT_EQ(ParseClicksText("3,F 4,E 0,0"), clicks);
  EXPECT_EQ(ParseClicksText("3,f 4,e 0,0"), clicks);
  EXPECT_EQ(ClicksText({}), "");
  // An empty list is a successful read: a vector without clicks, distinct from nullopt.
  EXPECT_EQ(ParseClicksText(""), std::vector<Click>{});
  // One bad part refuses the whole list, even after a good click as in "3,F 10,0", and exactly one
  // space may separate clicks.
  for (const char* bad : {" ", "3,F ", " 3,F", "3,F  4,E", "3,F,4,E", "3,F 4,G", "3,F 10,0"}) {
    EXPECT_EQ(ParseClicksText(bad), std::nullopt) << "'" << bad << "'";
  }
}

}  // namespace
}  // namespace plovix
