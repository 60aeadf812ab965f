// SPDX-License-Identifier: GPL-3.0-or-later
// The seeded random boards: the stream, the pinned first boards, and what every board keeps.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "core/board.h"
#include "core/random_board.h"
#include "core/rules.h"

namespace plovix {
namespace {

// The reference outputs of SplitMix64 (the published splitmix64.c for these seeds).
TEST(SplitMix64, GivesThePublishedStream) {
  struct Case {
    std::uint64_t seed;
    std::array<std::uint64_t, 3> first;
  };
  constexpr std::array<Case, 2> kCases = {{
      {0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL}},
      {1234567, {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL}},
  }};
  for (const Case& c : kCases) {
    SplitMix64 stream(c.seed);
    for (std::uint64_t expected : c.first) EXPECT_EQ(stream.Next(), expected) << c.seed;
  }
}

// FNV-1a (64 bits) of the board text: one number that pins all 256 cells.
std::uint64_t Fingerprint(const Board& board) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : BoardToText(board)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

// The first boards for a few seeds, fixed on purpose: any change of the generator, of the
// way cells are drawn or of the no-regions search breaks this table, as it would break every
// seed a user wrote down.
struct PinnedBoard {
  RandomBoardOptions options;
  std::string_view top_row;
  std::string_view bottom_row;
  std::uint64_t fingerprint;
};

constexpr std::array<PinnedBoard, 8> kPinned = {{
    {{0, 4, false}, "bcbaddcdbcadaccd", "adddacaaadaaaabc", 0xF95A519F57DB6D22ULL},
    {{1, 4, false}, "cbbbbbddadbdbbcb", "babbbdaddcaaccda", 0x82CF6FA78EDB62B6ULL},
    {{2026, 4, false}, "dacdbabcdaccbcca", "ddbbcbaddabbbddd", 0xAED925432BC65CF6ULL},
    {{0, 3, false}, "aaacaacbcbacbbca", "aacbcbabccbbcaab", 0x3D405C853E4E7876ULL},
    {{0, 2, false}, "bababababababbbb", "abbaaabaaabbaaaa", 0x3842A5425197E788ULL},
    {{0, 4, true}, "bcbaddcdbcadaccd", "adddacaaddaadabc", 0xFAFC09F82A173586ULL},
    {{42, 3, true}, "aaabcaababccbabb", "bbccbcaabbccaabb", 0x1402D94C6A3C7E62ULL},
    {{7, 2, true}, "baababaabbbaaaba", "bbaabbabaaabbbaa", 0x3D5C99CCFA5CEA62ULL},
}};

TEST(RandomBoard, FirstBoardsArePinned) {
  for (const PinnedBoard& pinned : kPinned) {
    const Board board = RandomBoard(pinned.options);
    const std::string text = BoardToText(board);
    SCOPED_TRACE("seed " + std::to_string(pinned.options.seed) + ", colours " +
                 std::to_string(pinned.options.colours) +
                 (pinned.options.no_regions ? ", no regions" : ""));
    EXPECT_EQ(text.substr(0, 16), pinned.top_row);
    EXPECT_EQ(text.substr(15 * 17, 16), pinned.bottom_row);
    EXPECT_EQ(Fingerprint(board), pinned.fingerprint) << text;
  }
}

// Over many seeds and every colour count: full, only the first k colours, each of them
// used, and with no_regions no region of four (so the first cluster pass finds nothing).
TEST(RandomBoard, KeepsItsPromisesOverManySeeds) {
  for (int colours = kMinRandomColours; colours <= kMaxRandomColours; ++colours) {
    for (bool no_regions : {false, true}) {
      for (std::uint64_t seed = 0; seed < 300; ++seed) {
        const RandomBoardOptions options{seed * 0x9E3779B97F4A7C15ULL, colours, no_regions};
        const Board board = RandomBoard(options);
        SCOPED_TRACE("seed " + std::to_string(options.seed) + ", colours " +
                     std::to_string(colours) + (no_regions ? ", no regions" : ""));
        std::set<CellCode> used(board.cells.begin(), board.cells.end());
        std::set<CellCode> allowed(kColours.begin(), kColours.begin() + colours);
        ASSERT_EQ(used, allowed) << BoardToText(board);
        if (no_regions) {
          ASSERT_FALSE(HasCluster(board)) << BoardToText(board);
        }
        ASSERT_EQ(RandomBoard(options), board);  // a pure function of its options
      }
    }
  }
}

TEST(RandomBoard, SeedsGiveDifferentBoardsAndColoursAreClamped) {
  std::set<std::string> texts;
  for (std::uint64_t seed = 0; seed < 50; ++seed) texts.insert(BoardToText(RandomBoard({seed})));
  EXPECT_EQ(texts.size(), 50u);
  EXPECT_EQ(RandomBoard({5, 1, false}), RandomBoard({5, 2, false}));
  EXPECT_EQ(RandomBoard({5, 9, true}), RandomBoard({5, 4, true}));
}

}  // namespace
}  // namespace plovix
