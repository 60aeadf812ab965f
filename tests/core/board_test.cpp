// The start layout, the block count and the board text format.
#include <gtest/gtest.h>

#include <map>

#include "core/board.h"
#include "core/rules.h"

namespace plovix {
namespace {

TEST(StartTemplate, HoldsTheDesignedColourCounts) {
  std::map<char, int> counts;
  for (CellCode c : StartTemplate.cells) ++counts[c];
  EXPECT_EQ(CountBlocks(StartTemplate), 252);
  EXPECT_EQ(counts['a'], 66);
  EXPECT_EQ(counts['b'], 52);
  EXPECT_EQ(counts['c'], 61);
  EXPECT_EQ(counts['d'], 73);
  EXPECT_EQ(counts['?'], 4);
  for (int index : kStartSequenceCells) EXPECT_EQ(StartTemplate[index], kEmpty) << index;
  EXPECT_EQ(kStartSequenceCells, (std::array<int, 4>{70, 71, 72, 73}));
}

TEST(StartTemplate, RegionsAreSinglesPairsAndTriplesOnly) {
  Resolution resolution;
  std::array<bool, kCellCount> seen{};
  std::map<int, int> sizes;
  for (int i = 0; i < kCellCount; ++i) {
    if (seen[static_cast<std::size_t>(i)] || StartTemplate[i] == kEmpty) continue;
    resolution.ClearMarks();
    const int n = resolution.FloodCount(StartTemplate, 0, i % 16, i / 16, StartTemplate[i]);
    for (int j = 0; j < kCellCount; ++j) {
      if (resolution.marks()[j] == kMarked) seen[static_cast<std::size_t>(j)] = true;
    }
    ++sizes[n];
  }
  EXPECT_EQ(sizes, (std::map<int, int>{{1, 107}, {2, 23}, {3, 33}}));
  EXPECT_FALSE(HasCluster(StartTemplate));
}

TEST(CountBlocks, CountsEveryByteButTheEmptyCode) {
  Board empty;
  empty.cells.fill(kEmpty);
  EXPECT_EQ(CountBlocks(empty), 0);
  EXPECT_EQ(CountBlocks(TemplateWithSequence("dcba")), 256);
  Board odd = empty;
  odd[0] = 'x';  // any byte but '?' is a block
  odd[255] = '\0';
  EXPECT_EQ(CountBlocks(odd), 2);
}

TEST(BoardText, RoundTripsAndAcceptsCrLf) {
  const Board board = TemplateWithSequence("ab");
  const std::string text = BoardToText(board);
  std::string error;
  EXPECT_EQ(BoardFromText(text, &error), board) << error;
  std::string no_final = text.substr(0, text.size() - 1);
  EXPECT_EQ(BoardFromText(no_final, &error), board) << error;
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(BoardFromText(crlf, &error), board) << error;
  // A byte-order mark before the first line says only that the text is UTF-8.
  EXPECT_EQ(BoardFromText("\xEF\xBB\xBF" + text, &error), board) << error;
  EXPECT_EQ(BoardFromText("\xEF\xBB\xBF" + crlf, &error), board) << error;
}

TEST(BoardText, NamesTheLineAndColumnOfAFault) {
  const std::string good = BoardToText(StartTemplate);
  struct Case {
    std::string text;
    std::string expected;
  };
  std::string bad_char = good;
  bad_char[17 * 2 + 5] = 'e';  // line 3, column 6
  std::string short_line = good;
  short_line.erase(17 * 4, 1);  // line 5 has 15 characters
  const Case cases[] = {
      {"", "board text is empty (0 lines, 16 expected)"},
      {"\xEF\xBB\xBF", "board text is empty"},
      {bad_char, "line 3, column 6"},
      // The offending character whole, escaped when it cannot be seen.
      {"aa\xC3\xA9" + good, "line 1, column 3: unexpected character '\xC3\xA9' "},
      {"aaa\r" + good, "line 1, column 4: unexpected character '\\r' "},
      {std::string("a\0", 2) + good, "line 1, column 2: unexpected character '\\x00' "},
      {"\xEF" + good, "line 1, column 1: unexpected character '\\xEF' "},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + good, "line 1, column 1: unexpected character '\\uFEFF' "},
      // Lengths count characters, not bytes.
      {good.substr(0, 16) + "\xC3\xA9\xC3\xA9" + good.substr(16), "line 1 has 18 characters"},
      {good.substr(0, 16) + "\xFF" + good.substr(16), "line 1 has 17 characters"},
      {short_line, "line 5 has 15 characters"},
      {good.substr(0, 17 * 15), "15 lines"},
      {good + "aaaaaaaaaaaaaaaa\n", "more than 16 lines"},
      {good + "\n", "more than 16 lines"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(BoardFromText(c.text, &error).has_value()) << c.expected;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace plovix
