// SPDX-License-Identifier: GPL-3.0-or-later
// Board codes: pinned codes, round trips over random boards, and every kind of refusal.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "core/board.h"
#include "core/board_code.h"
#include "core/random_board.h"

namespace plovix {
namespace {

Board FilledWith(CellCode code) {
  Board board;
  board.cells.fill(code);
  return board;
}

// The code's own CRC-32, written again here so that a test can forge a code whose checksum
// matches a body no board has.
std::uint32_t ReferenceCrc32(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::string CheckText(std::uint32_t crc) {
  std::string text(kBoardCodeCheckLength, '0');
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    *it = kBoardCodeAlphabet[crc % 62];
    crc /= 62;
  }
  return text;
}

// Boards of every kind a code must carry: full, with holes under blocks, regions standing,
// empty, random boards of each colour count and sparse random boards.
std::vector<Board> SampleBoards() {
  std::vector<Board> boards = {FilledWith(kEmpty), FilledWith('d'), FilledWith('a'), StartTemplate,
                               TemplateWithSequence("dcba")};
  std::mt19937 rng(2026);
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    Board board = RandomBoard({seed, 2 + static_cast<int>(seed % 3), seed % 2 == 0});
    boards.push_back(board);
    // The same board with a random share of its cells emptied, anywhere.
    const int holes = static_cast<int>(rng() % 256);
    for (int k = 0; k < holes; ++k) board[static_cast<int>(rng() % 256)] = kEmpty;
    boards.push_back(board);
  }
  return boards;
}

TEST(BoardCode, IsPinnedForKnownBoards) {
  // The format is a promise: codes written down must decode in later versions.
  EXPECT_EQ(BoardCode(FilledWith(kEmpty)),
            "P1" + std::string(100, '0') + CheckText(ReferenceCrc32("P1" + std::string(100, '0'))));
  EXPECT_EQ(BoardCode(StartTemplate),
            "P1BqIpFLl8w1V20XMag4iZSowwuyzCbGPJvsluvW5Cy118JjvEWX5u45KQvw4hw8vp1I7q0JpBqSWlVJtIlP0o"
            "VYr6wHKfBBzPQHST2K5ecp");
  EXPECT_EQ(ReferenceCrc32("123456789"), 0xCBF43926u);  // the CRC-32 check value
}

TEST(BoardCode, RoundTripsAndStaysCopySafe) {
  for (const Board& board : SampleBoards()) {
    const std::string code = BoardCode(board);
    ASSERT_EQ(code.size(), kBoardCodeLength);
    EXPECT_TRUE(code.starts_with(kBoardCodePrefix));
    EXPECT_EQ(code.find_first_not_of(kBoardCodeAlphabet), std::string::npos) << code;
    EXPECT_TRUE(LooksLikeBoardCode(code));
    const DecodedBoard decoded = BoardFromCode(code);
    ASSERT_TRUE(decoded.board) << code;
    EXPECT_EQ(*decoded.board, board) << BoardToText(board);
    // Pasted from a message: spaces and a line end around it.
    EXPECT_EQ(BoardFromCode("  " + code + "\r\n").board, board);
  }
}

// Every change of one character, at every place to every other letter or digit, is refused;
// so is every swap of two neighbouring different characters. Never a wrong board.
TEST(BoardCode, RefusesEveryChangedOrSwappedCharacter) {
  const std::array<Board, 3> boards = {StartTemplate, RandomBoard({99, 4, true}),
                                       RandomBoard({3, 2, false})};
  for (const Board& board : boards) {
    const std::string code = BoardCode(board);
    for (std::size_t i = 0; i < code.size(); ++i) {
      for (char other : kBoardCodeAlphabet) {
        if (other == code[i]) continue;
        std::string changed = code;
        changed[i] = other;
        const DecodedBoard decoded = BoardFromCode(changed);
        ASSERT_FALSE(decoded.board) << changed;
        const BoardCodeError expected = i < kBoardCodePrefix.size() ? BoardCodeError::kWrongVersion
                                                                    : BoardCodeError::kBadChecksum;
        ASSERT_EQ(decoded.error, expected) << changed;
      }
      if (i + 1 < code.size() && code[i] != code[i + 1] && i >= kBoardCodePrefix.size()) {
        std::string swapped = code;
        std::swap(swapped[i], swapped[i + 1]);
        ASSERT_FALSE(BoardFromCode(swapped).board) << swapped;
      }
    }
  }
}

TEST(BoardCode, RefusesTruncatedAndLongerCodes) {
  const std::string code = BoardCode(RandomBoard({11}));
  for (std::size_t length = 1; length < code.size(); ++length) {
    const DecodedBoard decoded = BoardFromCode(code.substr(0, length));
    ASSERT_FALSE(decoded.board) << length;
    ASSERT_EQ(decoded.error, BoardCodeError::kTruncated) << length;
    EXPECT_EQ(decoded.position, kBoardCodeLength);
  }
  // Two codes run together, or one character doubled.
  for (const std::string& longer :
       {code + code, code + "0", code.substr(0, 50) + "x" + code.substr(50)}) {
    const DecodedBoard decoded = BoardFromCode(longer);
    ASSERT_FALSE(decoded.board);
    EXPECT_EQ(decoded.error, BoardCodeError::kTooLong);
  }
}

TEST(BoardCode, RefusesOtherTextsWithWhereAndWhy) {
  const std::string code = BoardCode(RandomBoard({12}));
  const std::string body = code.substr(2);
  // A body whose number is past every board (all 'z'), with its checksum forged to match.
  const std::string past = "P1" + std::string(100, 'z');
  const std::string forged = past + CheckText(ReferenceCrc32(past));
  struct Case {
    std::string text;
    BoardCodeError error;
    std::size_t position;
  };
  const std::array<Case, 9> kCases = {{
      {"", BoardCodeError::kNoText, 0},
      {" \t\n", BoardCodeError::kNoText, 0},
      {"P2" + body, BoardCodeError::kWrongVersion, 1},
      {"Q1" + body, BoardCodeError::kWrongVersion, 0},
      {"p1" + body, BoardCodeError::kWrongVersion, 0},
      {code.substr(0, 40) + "-" + code.substr(41), BoardCodeError::kBadCharacter, 40},
      {code.substr(0, 60) + " " + code.substr(60), BoardCodeError::kBadCharacter, 60},
      {code.substr(0, 30) + "\xC3\xA9" + code.substr(32), BoardCodeError::kBadCharacter, 30},
      {forged, BoardCodeError::kBadChecksum, 102},
  }};
  for (const Case& c : kCases) {
    const DecodedBoard decoded = BoardFromCode(c.text);
    EXPECT_FALSE(decoded.board) << c.text;
    EXPECT_EQ(decoded.error, c.error) << c.text;
    EXPECT_EQ(decoded.position, c.position) << c.text;
  }
}

TEST(BoardCode, LooksLikeACodeByItsPrefixAndLettersOnly) {
  struct Case {
    std::string_view text;
    bool code;
  };
  constexpr std::array<Case, 11> kCases = {{
      {"P1abc", true},
      {"P2abc", true},  // another version: still meant as a code, and refused as one
      {" P1x\n", true},
      {"P1", true},
      {"P", false},
      {"p1abc", false},
      {"Pa1", false},
      {"P1-x", false},
      {"board.txt", false},
      {"P1.txt", false},
      {"./P1abc", false},  // how a file of such a name is read
  }};
  for (const Case& c : kCases) EXPECT_EQ(LooksLikeBoardCode(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace plovix
