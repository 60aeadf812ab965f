// SPDX-License-Identifier: GPL-3.0-or-later
// The start layout, the block count and the board text format.
#include <gtest/gtest.h>

#include <map>

#include "core/board.h"
#include "core/printable_text.h"
#include "core/rules.h"
#include "tests/support/parse_error_print.h"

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
  ParseError error;
  EXPECT_EQ(BoardFromText(text, &error), board);
  std::string no_final = text.substr(0, text.size() - 1);
  EXPECT_EQ(BoardFromText(no_final, &error), board);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(BoardFromText(crlf, &error), board);
  // A byte-order mark before the first line says only that the text is UTF-8.
  EXPECT_EQ(BoardFromText("\xEF\xBB\xBF" + text, &error), board);
  EXPECT_EQ(BoardFromText("\xEF\xBB\xBF" + crlf, &error), board);
}

// Each fault is a value: its kind, the line and column (counted in characters) and the text
// at fault as it was read; a missing or extra line is the whole text's (line 0).
TEST(BoardText, NamesTheLineAndColumnOfAFault) {
  using K = ParseErrorKind;
  const std::string good = BoardToText(StartTemplate);
  struct Case {
    std::string text;
    ParseError expected;
  };
  std::string bad_char = good;
  bad_char[17 * 2 + 5] = 'e';  // line 3, column 6
  std::string short_line = good;
  short_line.erase(17 * 4, 1);  // line 5 has 15 characters
  const std::string line5 = short_line.substr(17 * 4, 15);
  const std::string first = good.substr(0, 16);
  const Case cases[] = {
      {"", {K::kBoardEmpty, 0, 0, "", 0}},
      {"\xEF\xBB\xBF", {K::kBoardEmpty, 0, 0, "", 0}},
      {bad_char, {K::kBoardCharacter, 3, 6, "e", 0}},
      // The offending character whole, as read.
      {"aa\xC3\xA9" + good, {K::kBoardCharacter, 1, 3, "\xC3\xA9", 0}},
      {"aaa\r" + good, {K::kBoardCharacter, 1, 4, "\r", 0}},
      {std::string("a\0", 2) + good, {K::kBoardCharacter, 1, 2, std::string(1, '\0'), 0}},
      {"\xEF" + good, {K::kBoardCharacter, 1, 1, "\xEF", 0}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" + good, {K::kBoardCharacter, 1, 1, "\xEF\xBB\xBF", 0}},
      // Lengths count characters, not bytes.
      {first + "\xC3\xA9\xC3\xA9" + good.substr(16),
       {K::kBoardLineLength, 1, 0, first + "\xC3\xA9\xC3\xA9", 18}},
      {first + "\xFF" + good.substr(16), {K::kBoardLineLength, 1, 0, first + "\xFF", 17}},
      {short_line, {K::kBoardLineLength, 5, 0, line5, 15}},
      {good.substr(0, 17 * 15), {K::kBoardTooFewLines, 0, 0, "", 15}},
      {good + "aaaaaaaaaaaaaaaa\n", {K::kBoardTooManyLines, 0, 0, "", 0}},
      {good + "\n", {K::kBoardTooManyLines, 0, 0, "", 0}},
  };
  for (const Case& c : cases) {
    ParseError error;
    EXPECT_FALSE(BoardFromText(c.text, &error).has_value()) << PrintableText(c.text, 40);
    EXPECT_EQ(error, c.expected) << PrintableText(c.text, 40);
  }
}

// The one board line reader that board texts and game files share: a row written in place,
// a fault at the line number given.
TEST(BoardText, ReadsOneLineAtItsNumber) {
  Board board = StartTemplate;
  EXPECT_EQ(ReadBoardLine("abcd????abcd????", 15, 40, board), std::nullopt);
  EXPECT_EQ(board.at(0, 15), 'a');
  EXPECT_EQ(board.at(7, 15), '?');
  EXPECT_EQ(board.at(0, 14), StartTemplate.at(0, 14));
  EXPECT_EQ(ReadBoardLine("abcd?x", 0, 40, board),
            (ParseError{ParseErrorKind::kBoardCharacter, 40, 6, "x", 0}));
  EXPECT_EQ(ReadBoardLine("", 0, 7, board),
            (ParseError{ParseErrorKind::kBoardLineLength, 7, 0, "", 0}));
}

}  // namespace
}  // namespace plovix
