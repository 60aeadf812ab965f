// SPDX-License-Identifier: GPL-3.0-or-later
// One layer of the beam solver: from the positions kept after k clicks, the best `width`
// distinct positions after k + 1, with the path back to each.
//
// What a layer guarantees (BeamLayer::Run):
// - The cut is exact: the layer keeps the `width` distinct children that come first in the
//   layer order (score, then the seeded hash, then the path), nothing a cutoff drops on the way
//   could have been kept.
// - Every parent is expanded exactly once, whatever the scheduling: a participant that runs no
//   task of a round (its thread not scheduled in time, as when threads share cores) leaves
//   the parents it would have taken to the next round.
// - The result is a function of the board and the options alone, on any number of threads
//   and under any scheduling: the layer order is total, and however the parents are shared
//   among the runner's participants, the same children are kept, stored in the same order,
//   with the same parents and clicks, and the same moves are counted.
// - Memory stays within LayerMemoryBytes, which BeamMemoryBytes counts: no buffer grows past
//   the room the widest beam needs. It does not grow with the threads beyond one small buffer
//   each: the layer keeps one set of entries however many participants fill it.
// - The deadline (its time limit and its stop flag) is read once per chunk of parents
//   (kParentsPerChunk, in beam_layer.cpp), so a layer that runs to its end reads it as many
//   times on every run; once it has passed, the layer ends early and says so, and so does
//   every later OutOfTime().
// - An exception thrown on any participant (std::bad_alloc) propagates from the runner to the
//   caller of Run, the runner still usable.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/board.h"
#include "core/fast_engine.h"
#include "search/beam_options.h"
#include "search/deadline.h"
#include "search/task_runner.h"

namespace plovix::beam {

// A click of the beam: the cell index, CellIndex(col, row).
using Cell = std::uint8_t;
// Clicks from a beam's root, in order.
using Path = std::vector<Cell>;

// A layer's entries are merged in shards by the hash's top bits: enough shards for the
// participants to balance.
inline constexpr int kShardBits = 8;
inline constexpr std::size_t kShards = std::size_t{1} << kShardBits;
// Scores run 0 .. kLevels - 1 (see ScoreOf).
inline constexpr std::size_t kLevels = 1024;

// The packing of LayerEntry::rest: the score in the top bits, below it the parent's index in
// its layer, then the click's cell.
inline constexpr int kScoreShift = 54;
inline constexpr int kParentShift = 8;
inline constexpr std::uint64_t kParentMask = 0xFFFFFFFF;
inline constexpr std::uint64_t kCellMask = 0xFF;
static_assert(kLevels <= (std::size_t{1} << (64 - kScoreShift)), "a score fits above kScoreShift");
static_assert(kParentShift + 32 <= kScoreShift, "a 32-bit parent fits below the score");
static_assert(kCellCount - 1 <= kCellMask, "a cell fits in kCellMask");
// An entry's key is its score above the hash's top bits: the hash is shifted right by this
// much to fill the bits below kScoreShift.
inline constexpr int kKeyHashShift = 64 - kScoreShift;

// A child position as a layer's kept set holds it (hash, score and path, no board). Named so, not
// a candidate, because search/suggest.h's Candidate is a first click the look-ahead tries.
// 16 bytes: the hash, then the score, the parent and the click packed in one word whose order
// is theirs, so that two integer comparisons order entries.
struct LayerEntry {
  std::uint64_t hash;
  std::uint64_t rest;  // score << kScoreShift | parent << kParentShift | cell

  static LayerEntry Make(std::uint64_t hash, int score, std::uint32_t parent, Cell cell) {
    // The board hashed to 0 shares 1 with another, so that 0 is never a hash.
    return {hash + (hash == 0), static_cast<std::uint64_t>(score) << kScoreShift |
                                    std::uint64_t{parent} << kParentShift | cell};
  }
  int score() const { return static_cast<int>(rest >> kScoreShift); }
  std::uint32_t parent() const {
    return static_cast<std::uint32_t>((rest >> kParentShift) & kParentMask);
  }
  Cell cell() const { return static_cast<Cell>(rest & kCellMask); }
};

// The layer order: fewest regions first, then the hash, then the path (the parent's rank in
// its own layer, then the click), so that equal positions keep the path that ranks first.
struct Before {
  bool operator()(const LayerEntry& a, const LayerEntry& b) const {
    if (a.score() != b.score()) return a.score() < b.score();
    if (a.hash != b.hash) return a.hash < b.hash;
    return a.rest < b.rest;
  }
};

// The 64-bit fold of the 128-bit product of a and b: each bit of either word reaches every bit
// of the result.
// (__extension__: the compilers' 128-bit integer, which ISO C++ does not name.)
__extension__ typedef unsigned __int128 Product128;
inline std::uint64_t FoldedProduct(std::uint64_t a, std::uint64_t b) {
  const Product128 p = static_cast<Product128>(a) * b;
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

// A well-mixed 64-bit hash of the board for the layers' merging: the twelve words, each offset
// by a constant of its own, multiplied in pairs to 128 bits and folded, then finished with the
// splitmix64 mix. A sum of the words' 64-bit products would not do: the top bit of such a
// product is the top bit of its word alone, so boards that differ only in the colours at two
// planes' top bits (a block of the bottom row swapped for another colour) would share a hash,
// and a layer would merge about one position in fifty with another. Six independent products,
// not a chain through all twelve words, which costs a multiply's latency per word. The seed
// goes in before the mix, so that each seed orders the boards differently.
inline std::uint64_t LayerHash(const PackedBoard& b, std::uint32_t seed) {
  static constexpr std::array<std::uint64_t, 12> kOdd = {
      0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL,
      0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL, 0x87C37B91114253D5ULL, 0x4CF5AD432745937FULL,
      0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 0x2545F4914F6CDD1DULL, 0xA0761D6478BD642FULL};
  std::uint64_t h = 0;
  for (std::size_t w = 0; w < 4; w += 2) {
    h ^= FoldedProduct(b.occupied[w] ^ kOdd[3 * w], b.high[w] ^ kOdd[3 * w + 1]) ^
         FoldedProduct(b.low[w] ^ kOdd[3 * w + 2], b.occupied[w + 1] ^ kOdd[3 * w + 3]) ^
         FoldedProduct(b.high[w + 1] ^ kOdd[3 * w + 4], b.low[w + 1] ^ kOdd[3 * w + 5]);
  }
  return Mix64(h + seed * 0x9E3779B97F4A7C15ULL);
}

// Calls visit(col, row) for the lowest block of every vertical run of one colour. Clicking
// any block of a run leaves the same board (the column closes up in the same order), so the
// other blocks of the run need no try. Holds on unsettled boards too: the whole board falls.
template <class Visit>
void ForEachDistinctClick(const PackedBoard& board, Visit&& visit) {
  const PackedBoard::Plane same_below = board.SameColourBelow();
  for (int w = 0; w < 4; ++w) {
    const std::uint64_t o = board.occupied[static_cast<std::size_t>(w)];
    for (std::uint64_t lowest = o & ~same_below[static_cast<std::size_t>(w)]; lowest != 0;
         lowest &= lowest - 1) {
      const int bit = __builtin_ctzll(lowest);
      visit(4 * w + bit / 16, bit % 16);
    }
  }
}

// The finest unit of a score's terms, in which they are added up before the sum is rounded
// to whole levels: a sixteen-hundredth of a region, so that quarters, hundredths and the
// hundredths of the mean of sixteen columns' heights all add exactly.
inline constexpr int kTermUnits = 1600;
// How far the board terms can move a score, in kTermUnits and in levels, either way: every
// term's largest value (16 empty columns; 4 colours; 16 columns of spread, of the lowest
// height; 256 blocks of heights) at its largest weight.
inline constexpr int kTermsReachUnits =
    kTermUnits / 100 * (16 * kMaxEmptyColumnHundredths + (4 + 16 + 16) * kMaxTermHundredths) +
    kTermUnits / 100 / 16 * 256 * kMaxTermHundredths;
inline constexpr int kTermsReach = (kTermsReachUnits + kTermUnits - 1) / kTermUnits;
// A score beyond the regions (see ScoreOf) starts from this level, which keeps it above 0 on
// any board: every cell begins at most one gapped pair and two diagonal ones, each worth at
// most kMaxNearQuarters quarters, and the board terms take off at most kTermsReach.
inline constexpr int kNearPairsBase = (3 * kCellCount * kMaxNearQuarters + 3) / 4 + kTermsReach;
static_assert(kNearPairsBase + kCellCount + kMaxScarceWeight * 4 * 3 + kTermsReach <
                  static_cast<int>(kLevels),
              "every score has a level");
static_assert(3 * kCellCount * kMaxNearQuarters * (kTermUnits / 4) + kTermsReachUnits <=
                  kNearPairsBase * kTermUnits,
              "the terms never take a score below kNearPairsBase's units");
static_assert(2 * kNearPairsBase * kTermUnits < (1 << 30), "a score's terms add up in an int");

// The board terms of `ranking`, in kTermUnits (see BeamRanking::colour_hundredths).
inline int BoardTermUnits(const PackedBoard::Profile& p, const BeamRanking& ranking) {
  constexpr int kPerHundredth = kTermUnits / 100;
  return kPerHundredth * (ranking.colour_hundredths * p.colours +
                          ranking.empty_column_hundredths * p.empty_columns +
                          ranking.spread_hundredths * (p.tallest - p.lowest) +
                          ranking.lowest_hundredths * p.lowest) +
         // The mean height is the blocks over 16: kPerHundredth / 16 units per block.
         kPerHundredth / kBoardSize * ranking.height_hundredths * p.blocks;
}
static_assert(kTermUnits % (100 * kBoardSize) == 0 && kTermUnits % 4 == 0,
              "quarters, hundredths and mean heights are whole units");

// The beam's score of a settled board, lower first (0 only for the empty board): its regions,
// plus `scarce_weight` per block that must be clicked on its own, less the ranking's quarters
// per near pair (PackedBoard::CountNearPairs), plus the board terms (PackedBoard::
// ColumnProfile) at the ranking's hundredths, the sum rounded down to whole levels. A region
// that one click can join to another is nearly part of a bigger one, so the beam keeps the
// positions about to clear more (figures: docs/beam-tuning.md, "The near pairs"). Regions
// alone are capped at kCellCount, a level no board of the search comes near.
// ScoreOf beyond the regions, from the board's counts (board.CountRegionsAndNearPairs()), with
// the board terms the ranking has (BoardTerms(ranking)): a layer chooses once per parent.
enum class Terms { kNone, kEmptyColumns, kProfile };
inline Terms BoardTerms(const BeamRanking& ranking) {
  if (!ranking.board_terms()) return Terms::kNone;
  return ranking.empty_columns_alone() ? Terms::kEmptyColumns : Terms::kProfile;
}

template <Terms kTerms>
inline int CountedScore(const PackedBoard& board, const PackedBoard::RegionsAndNear& counts,
                        const BeamRanking& ranking) {
  if (counts.regions == 0) return 0;
  const int scarce = ranking.scarce_weight == 0 ? 0 : ranking.scarce_weight * board.ScarceBlocks();
  const int quarters = ranking.gapped_quarters * counts.near.gapped +
                       ranking.diagonal_quarters * counts.near.diagonal;
  if constexpr (kTerms == Terms::kNone) {
    // The quarters rounded up, as the sum below would round them down.
    return kNearPairsBase + counts.regions + scarce - (quarters + 3) / 4;
  } else {
    const int terms =
        kTerms == Terms::kEmptyColumns
            ? kTermUnits / 100 * ranking.empty_column_hundredths * board.EmptyColumns()
            : BoardTermUnits(board.ColumnProfile(), ranking);
    // Rounded down to whole levels: from kNearPairsBase up, the sum is never below 0, so that
    // an unsigned division rounds it down.
    const auto units =
        static_cast<unsigned>(kNearPairsBase * kTermUnits + terms - kTermUnits / 4 * quarters);
    return counts.regions + scarce + static_cast<int>(units / kTermUnits);
  }
}

inline int NearPairsScore(const PackedBoard& board, const PackedBoard::RegionsAndNear& counts,
                          const BeamRanking& ranking) {
  switch (BoardTerms(ranking)) {
    case Terms::kNone:
      return CountedScore<Terms::kNone>(board, counts, ranking);
    case Terms::kEmptyColumns:
      return CountedScore<Terms::kEmptyColumns>(board, counts, ranking);
    case Terms::kProfile:
      break;
  }
  return CountedScore<Terms::kProfile>(board, counts, ranking);
}

// ScoreOf without the near pairs, from the board's regions (board.RegionsLeft()).
inline int RegionsScore(const PackedBoard& board, int regions, const BeamRanking& ranking) {
  const int scarce = ranking.scarce_weight == 0 ? 0 : ranking.scarce_weight * board.ScarceBlocks();
  return std::min(regions + scarce, kCellCount);
}

inline int ScoreOf(const PackedBoard& board, const BeamRanking& ranking) {
  if (ranking.beyond_regions())
    return NearPairsScore(board, board.CountRegionsAndNearPairs(), ranking);
  return RegionsScore(board, board.RegionsLeft(), ranking);
}

// A child's `score` as BeamRanking::clear_holds_parent holds it: never above its parent's
// (`parent_score`, of a board of `parent_blocks` blocks) when the click removed more than its
// own block, so that no term ranks a clear below the position it came from.
inline int HeldByParent(int score, const PackedBoard& child, int parent_blocks, int parent_score) {
  return child.CountBlocks() + 1 < parent_blocks ? std::min(score, parent_score) : score;
}

// The score of `child`, a child of `parent` whose own score is `parent_score`.
inline int ChildScore(const PackedBoard& parent, int parent_score, const PackedBoard& child,
                      const BeamRanking& ranking) {
  const int score = ScoreOf(child, ranking);
  if (!ranking.clear_holds_parent) return score;
  return HeldByParent(score, child, parent.CountBlocks(), parent_score);
}

inline Cell CellOf(int col, int row) {
  return static_cast<Cell>(CellIndex(col, row));
}

// An upper bound of the bytes a BeamLayer allocates on the heap for beams of up to `width`
// positions and up to `layers` layers, on a pool of `participants`: per position two boards
// (the layer and the next) and the orders they are expanded in, a parent index and a click per
// layer, and the kept set's entries; per participant one small buffer. The layer itself and the
// allocator's own rounding are not counted. Pure.
std::uint64_t LayerMemoryBytes(std::size_t width, unsigned participants, std::size_t layers);

// One thread's part of a layer: its round's buffer and the parents it is expanding.
struct Expander;

// The layers of one beam at a time: its boards, and per layer the parents and clicks of the
// positions kept, from which PathTo rebuilds a path. Runs its work on `runner` (the search's
// ThreadPool, or a test's scheduler), which the caller must not use meanwhile, and reads
// `deadline` from the runner's participants; both must outlive it.
class BeamLayer {
 public:
  BeamLayer(TaskRunner& runner, const Deadline& deadline);
  ~BeamLayer();
  BeamLayer(const BeamLayer&) = delete;
  BeamLayer& operator=(const BeamLayer&) = delete;

  // The engine the layers play their clicks on.
  const FastEngine& engine() const { return engine_; }

  // Makes `root` (at least one block) the beam's only position, layer 0, and the bound of
  // every later layer's distinct clicks per parent (its block count).
  void Start(const PackedBoard& root);

  struct End {
    bool out_of_time = false;
    bool dropped = false;  // some distinct child was not kept
    std::size_t best = 0;  // index of the first position in the layer order
    int best_score = 0;
  };
  // Builds layer depth + 1 (depth is the number of layers built since Start) from layer depth:
  // its best `width` distinct children by `ranking`, with their parents' indices and clicks.
  // `settled` says the parents are settled boards (any board a click produced). The new
  // layer is stored by hash, which is the order within each score, and End::best says which
  // of it comes first. On End::out_of_time the deadline passed and layer depth is kept.
  End Run(int width, const BeamRanking& ranking, bool settled, std::size_t depth);

  // The path from the root to position `index` of layer `depth` (both kept).
  Path PathTo(std::size_t index, std::size_t depth) const;

  // True once the deadline has passed, as seen now or by any participant of an earlier layer.
  bool OutOfTime();

  // The boards of the last layer kept (layer 0: the root).
  const std::vector<PackedBoard>& boards() const { return boards_; }
  // Their scores, as the layer that kept them ranked them (layer 0: set by the first Run).
  const std::vector<std::uint16_t>& scores() const { return scores_; }
  // Positions expanded and moves simulated over every layer run.
  std::uint64_t expanded() const { return expanded_; }
  std::uint64_t simulated() const { return simulated_; }

 private:
  End ExpandLayer(int width, std::vector<std::uint32_t>& parents, std::vector<Cell>& cells);
  bool ExpandRound();
  void MergeRound();
  void Cut(std::size_t want);
  LayerEntry* CopySorted(std::size_t shard, LayerEntry* out) const;
  // Runs body(s) for every shard on the runner: as one task when the layer has one helper.
  void ForEachShard(const std::function<void(std::size_t shard)>& body);
  // Sets [levels_begin_, levels_end_) to every score the participants have buffered in the
  // running layer (left empty while they have buffered none).
  void WidenLevels();
  std::size_t KeptSize() const;
  void Play(const PackedBoard& parent, PackedBoard& child, int col, int row) const;

  TaskRunner& runner_;
  const Deadline& deadline_;  // read by the participants too
  const FastEngine engine_;
  std::atomic<bool> out_of_time_{false};
  bool settled_ = false;                    // the running layer's parents are settled boards
  std::size_t root_blocks_ = 0;             // of the running beam's root
  BeamRanking ranking_;                     // of the running layer
  std::vector<Expander> expanders_;         // one per participant
  std::size_t helpers_ = 1;                 // participants the running layer is shared among
  std::atomic<std::size_t> next_chunk_{0};  // of the running layer's parents, in order_
  // Parents the last round left unexpanded (at most one range per participant: the ranges
  // left over that no participant took, then what the participants left of theirs), and the
  // next of them to take.
  std::vector<std::pair<std::size_t, std::size_t>> leftovers_;
  std::atomic<std::size_t> next_leftover_{0};
  std::size_t round_buffer_ = 0;  // entries a participant collects in a round
  std::size_t kept_most_ = 0;     // the kept set's room: the width and one round
  // Keys above it can never be kept in the running layer.
  std::uint64_t cutoff_ = 0;
  // The running beam: its boards, the next layer's, and per layer the parents and clicks.
  std::vector<PackedBoard> boards_, next_;
  std::vector<std::vector<std::uint32_t>> parents_;
  std::vector<std::vector<Cell>> cells_;
  // The order in which the parents of boards_ (and of next_) are expanded: by score.
  std::vector<std::uint32_t> order_, next_order_;
  // The scores of boards_ (and of next_), which a clear from each is held to.
  std::vector<std::uint16_t> scores_, next_scores_;
  static_assert(kLevels <= 65536, "a score fits in 16 bits");
  // The running layer's kept set: each shard a range of kept_ in HashThenPath order, one entry
  // per position, of which kept_live_ are at or below cutoff_ (a cut leaves the others until
  // the next merge skips them). Then the merge's output, which becomes the kept set.
  std::vector<LayerEntry> kept_, merged_;
  std::array<std::size_t, kShards> kept_begin_{}, kept_end_{}, kept_live_{};
  std::array<std::size_t, kShards> merged_begin_{}, merged_end_{};
  // Per participant, where each shard begins in its buffer (and where the last ends).
  std::vector<std::size_t> shard_counts_;
  std::vector<std::uint32_t> shard_histograms_ = std::vector<std::uint32_t>(kShards * kLevels);
  // The scores the running layer has buffered so far: the histograms are filled and read
  // over these levels only, as a layer's scores span a few dozen of the kLevels.
  std::size_t levels_begin_ = 0, levels_end_ = 0;
  std::uint64_t expanded_ = 0;
  std::uint64_t simulated_ = 0;
};

}  // namespace plovix::beam
