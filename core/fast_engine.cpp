// SPDX-License-Identifier: GPL-3.0-or-later
// The bit-parallel move engine. Every pass works on the whole board at once: one gravity over
// the columns that have a hole under a block, then one search for every cluster present.
#include "core/fast_engine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>

// The x86 versions (BMI2, POPCNT, AVX2) are compiled where the compiler targets x86, unless
// the build leaves them out (PLOVIX_NO_X86_PATHS, the CMake option PLOVIX_X86_PATHS=OFF), as
// every other processor has it: then every path the dispatch may pick is a portable one.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(PLOVIX_NO_X86_PATHS)
#define PLOVIX_X86_PATHS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define PLOVIX_X86_PATHS 0
#endif

namespace plovix {
namespace {

using Word = std::uint64_t;
using Plane = std::array<Word, 4>;

constexpr Word kLaneMask = 0xFFFF;
// Bit 15 of every lane: the bottom row, which has no neighbour below.
constexpr Word kBottomRow = 0x8000800080008000ULL;

// The plane seen from the right neighbour: bit (col, row) of the result is bit (col + 1, row)
// of p, and 0 in column 15. Columns are whole lanes, so a lane shift never crosses a row end.
inline Plane FromRight(const Plane& p) {
  return {(p[0] >> 16) | (p[1] << 48), (p[1] >> 16) | (p[2] << 48), (p[2] >> 16) | (p[3] << 48),
          p[3] >> 16};
}

// Bit (col, row) of the result is bit (col - 1, row) of p, and 0 in column 0.
inline Plane FromLeft(const Plane& p) {
  return {p[0] << 16, (p[1] << 16) | (p[0] >> 48), (p[2] << 16) | (p[1] >> 48),
          (p[3] << 16) | (p[2] >> 48)};
}

// For every cell, whether its neighbour on each side holds a block of its own colour. The
// vertical shifts move bits between lanes at the lane ends; masking the bottom row of
// `below` removes exactly those bits, and `above` is built from `below` so it has none.
struct SameColour {
  Plane below, above, right, left;
};

inline SameColour SameColourNeighbours(const PackedBoard& b) {
  SameColour s;
  const Plane o_right = FromRight(b.occupied);
  const Plane h_right = FromRight(b.high);
  const Plane l_right = FromRight(b.low);
  s.below = b.SameColourBelow();
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    s.above[w] = s.below[w] << 1;
    const Word differs_right = (h ^ h_right[w]) | (l ^ l_right[w]);
    s.right[w] = o & o_right[w] & ~differs_right;
  }
  s.left = FromLeft(s.right);
  return s;
}

// One step of a flood fill: `region` plus every cell joined to it by a same-colour edge.
inline Plane Grow(const Plane& region, const SameColour& s) {
  const Plane from_right = FromRight(region);
  const Plane from_left = FromLeft(region);
  Plane grown;
  for (std::size_t w = 0; w < 4; ++w) {
    grown[w] = region[w] | (s.below[w] & (region[w] >> 1)) | (s.above[w] & (region[w] << 1)) |
               (s.right[w] & from_right[w]) | (s.left[w] & from_left[w]);
  }
  return grown;
}

// Every block that lies in a region of four or more, or nothing. A region holds four blocks
// or more exactly when it has a block with three same-colour neighbours or two neighbouring
// blocks with two each (a spanning tree of four nodes is a T or contains a path of four; the
// grid has no triangles, so the converse holds too). Those blocks seed a flood fill that
// covers exactly the clusters.
inline Plane FindClusters(const PackedBoard& b, bool* any) {
  const SameColour s = SameColourNeighbours(b);
  Plane two, core;
  Word seen = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    const Word vert_and = s.below[w] & s.above[w], vert_or = s.below[w] | s.above[w];
    const Word horiz_and = s.right[w] & s.left[w], horiz_or = s.right[w] | s.left[w];
    two[w] = vert_and | horiz_and | (vert_or & horiz_or);
    core[w] = (vert_and & horiz_or) | (horiz_and & vert_or);
    seen |= two[w];
  }
  if (seen == 0) {
    *any = false;
    return {};
  }
  // A two-neighbour block is in a pair when a same-colour neighbour is in `two` as well.
  const Plane two_right = FromRight(two);
  const Plane two_left = FromLeft(two);
  seen = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    core[w] |= two[w] & ((s.below[w] & (two[w] >> 1)) | (s.above[w] & (two[w] << 1)) |
                         (s.right[w] & two_right[w]) | (s.left[w] & two_left[w]));
    seen |= core[w];
  }
  if (seen == 0) {
    *any = false;
    return {};
  }
  *any = true;
  Plane region = core;
  for (;;) {
    const Plane next = Grow(region, s);
    if (next == region) return region;
    region = next;
  }
}

// A block with an empty cell below it, in each lane of a word.
inline Word Unsettled(Word occupied) {
  return occupied & ~(occupied >> 1) & ~kBottomRow;
}

// Gravity by removing holes one at a time: in each column of the word, the deepest hole
// under a block is closed by moving everything above it one row down, until the column is
// compacted.
inline void FallWordPlain(Word& o, Word& h, Word& l) {
  if (Unsettled(o) == 0) return;
  for (int base = 0; base < 64; base += 16) {
    for (;;) {
      const Word lane = (o >> base) & kLaneMask;
      if (lane == 0) break;
      const Word holes = ~lane & kLaneMask & ~((lane & (~lane + 1)) - 1);
      if (holes == 0) break;
      const int deepest = 63 - std::countl_zero(holes);
      const Word above = ((Word{1} << deepest) - 1) << base;
      const Word through = ((Word{2} << deepest) - 1) << base;
      o = (o & ~through) | ((o & above) << 1);
      h = (h & ~through) | ((h & above) << 1);
      l = (l & ~through) | ((l & above) << 1);
    }
  }
}

#if PLOVIX_X86_PATHS
// Gravity by bit extraction: the blocks of the word's four columns, in order, are extracted
// under the occupancy and deposited into the bottom cells of each column.
__attribute__((target("bmi2,popcnt"), always_inline)) inline void FallWordPext(Word& o, Word& h,
                                                                               Word& l) {
  if (Unsettled(o) == 0) return;
  Word settled = 0;
  for (int base = 0; base < 64; base += 16) {
    const int n = std::popcount((o >> base) & kLaneMask);
    settled |= ((kLaneMask << (16 - n)) & kLaneMask) << base;
  }
  h = _pdep_u64(_pext_u64(h, o), settled);
  l = _pdep_u64(_pext_u64(l, o), settled);
  o = settled;
}

__attribute__((target("bmi2,popcnt"))) void FallPext(PackedBoard& b) {
  for (std::size_t w = 0; w < 4; ++w) FallWordPext(b.occupied[w], b.high[w], b.low[w]);
}
#endif

void FallPlain(PackedBoard& b) {
  for (std::size_t w = 0; w < 4; ++w) FallWordPlain(b.occupied[w], b.high[w], b.low[w]);
}

// Bits set in a word, counted in parallel: on a build for any x86-64 processor std::popcount
// is a call into the runtime library.
inline int PopCount(Word x) {
  x -= (x >> 1) & 0x5555555555555555ULL;
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Emptying what FindClusters found.
inline void Delete(PackedBoard& b, const Plane& clusters) {
  for (std::size_t w = 0; w < 4; ++w) {
    b.occupied[w] &= ~clusters[w];
    b.high[w] &= ~clusters[w];
    b.low[w] &= ~clusters[w];
  }
}

// The removal of a block, which must be present, with the fall of its column above it: the
// cells above move one row down. Gravity keeps the order of a column's blocks, so closing this
// hole first gives the same board as emptying the cell and compacting, on any board; on a
// compacted board it leaves nothing more to fall.
inline void Close(Word& p, Word above, Word through) {
  p = (p & ~through) | ((p & above) << 1);
}

inline void Remove(PackedBoard& b, int col, int row) {
  const std::size_t w = static_cast<std::size_t>(col >> 2);
  const int base = 16 * (col & 3);
  const Word above = ((Word{1} << row) - 1) << base;
  const Word through = ((Word{2} << row) - 1) << base;
  Close(b.occupied[w], above, through);
  Close(b.high[w], above, through);
  Close(b.low[w], above, through);
}

// The removal of a block, then the cascade: fall, empty every cluster, until a pass finds
// none. Returns the blocks removed.
template <void (*Fall)(PackedBoard&)>
int Move(PackedBoard& b, int col, int row) {
  Remove(b, col, row);
  int removed = 1;
  for (;;) {
    Fall(b);
    bool any = false;
    const Plane clusters = FindClusters(b, &any);
    if (!any) return removed;
    for (Word w : clusters) removed += PopCount(w);
    Delete(b, clusters);
  }
}

template <void (*Fall)(PackedBoard&)>
void MoveInPlace(PackedBoard& b, int col, int row) {
  Move<Fall>(b, col, row);
}

// The move on a settled board, from `from` into `to`: the general cascade.
template <void (*Fall)(PackedBoard&)>
int MoveOnSettled(const PackedBoard& from, PackedBoard& to, int col, int row) {
  to = from;
  return Move<Fall>(to, col, row);
}

template <void (*Fall)(PackedBoard&)>
int CountOnSettled(const PackedBoard& from, int col, int row) {
  PackedBoard to = from;
  return Move<Fall>(to, col, row);
}

template <void (*Fall)(PackedBoard&)>
PackedBoard::RegionsAndNear MoveAndCountOnSettled(const PackedBoard& from, PackedBoard& to, int col,
                                                  int row) {
  to = from;
  Move<Fall>(to, col, row);
  return to.CountRegionsAndNearPairs();
}

template <void (*Fall)(PackedBoard&)>
int MoveAndCountRegionsOnSettled(const PackedBoard& from, PackedBoard& to, int col, int row) {
  to = from;
  Move<Fall>(to, col, row);
  return to.RegionsLeft();
}

#if PLOVIX_X86_PATHS
// The same cluster search on whole planes held in 256-bit registers, where 16-bit element e
// is column e. The vertical shifts are per element, so they never leave a column.
namespace avx2 {

#define PLOVIX_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define PLOVIX_AVX2_BMI2 __attribute__((target("avx2,bmi2,popcnt"), always_inline)) inline

// Element e gets element e + 1; element 15 gets 0.
PLOVIX_AVX2 __m256i FromRight(__m256i v) {
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2);
}

// Element e gets element e - 1; element 0 gets 0.
PLOVIX_AVX2 __m256i FromLeft(__m256i v) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
}

struct SameColour {
  __m256i below, above, right, left;
};

PLOVIX_AVX2 __m256i Grow(__m256i region, const SameColour& s) {
  const __m256i vertical = _mm256_or_si256(_mm256_and_si256(s.below, _mm256_srli_epi16(region, 1)),
                                           _mm256_and_si256(s.above, _mm256_slli_epi16(region, 1)));
  const __m256i horizontal = _mm256_or_si256(_mm256_and_si256(s.right, FromRight(region)),
                                             _mm256_and_si256(s.left, FromLeft(region)));
  return _mm256_or_si256(region, _mm256_or_si256(vertical, horizontal));
}

// Bits set in each byte, by a table of the sixteen nibbles.
PLOVIX_AVX2 __m256i ByteCounts(__m256i v) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(v, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, low), _mm256_shuffle_epi8(table, high));
}

// The sum of all bytes of v.
PLOVIX_AVX2 int SumOfBytes(__m256i v) {
  const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
  __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  return _mm_cvtsi128_si32(sum);
}

// Bit (col, row) of the result: (col, row) and the cell of `o`, `h`, `l` (a plane seen from
// elsewhere) hold blocks of one colour.
PLOVIX_AVX2 __m256i SameColourAs(__m256i o, __m256i h, __m256i l, __m256i other_o, __m256i other_h,
                                 __m256i other_l) {
  const __m256i differs =
      _mm256_or_si256(_mm256_xor_si256(h, other_h), _mm256_xor_si256(l, other_l));
  return _mm256_andnot_si256(differs, _mm256_and_si256(o, other_o));
}

// The pairs of a board's same-colour neighbours below and to the right, with what they are
// made of: what a cluster search starts from, and what the region and near-pair counts read.
struct Below {
  __m256i o, h, l;
  __m256i differs_below;              // the cell below holds another colour (or the cell is empty)
  __m256i right_o, right_h, right_l;  // the planes seen from the right neighbour
  __m256i below, right;               // same-colour neighbour below, to the right
};

PLOVIX_AVX2 Below Neighbours(__m256i o, __m256i h, __m256i l) {
  Below n;
  n.o = o, n.h = h, n.l = l;
  n.differs_below = _mm256_or_si256(_mm256_xor_si256(h, _mm256_srli_epi16(h, 1)),
                                    _mm256_xor_si256(l, _mm256_srli_epi16(l, 1)));
  n.below = _mm256_andnot_si256(n.differs_below, _mm256_and_si256(o, _mm256_srli_epi16(o, 1)));
  n.right_o = FromRight(o), n.right_h = FromRight(h), n.right_l = FromRight(l);
  n.right = SameColourAs(o, h, l, n.right_o, n.right_h, n.right_l);
  return n;
}

// PackedBoard::CountRegionsAndNearPairs from the neighbours: every column is one 16-bit
// element, so a shift within the elements is a shift along the columns, with nothing to mask
// at their ends. Every pair below starts on a block, so the blocks less those pairs are the
// blocks that start none; those less the pairs to the right are the regions. The three byte
// counts are summed in one reduction: each sum is below 2^16, so they share every 64-bit
// lane in fields of 16 bits.
template <bool kNear = true>
PLOVIX_AVX2 PackedBoard::RegionsAndNear CountsFrom(const Below& n) {
  const __m256i o = n.o, h = n.h, l = n.l;
  constexpr int kOffset = 8;  // at most 8 pairs to the right start in one byte
  const __m256i region_bytes =
      _mm256_sub_epi8(_mm256_add_epi8(ByteCounts(_mm256_andnot_si256(n.below, o)),
                                      _mm256_set1_epi8(static_cast<char>(kOffset))),
                      ByteCounts(n.right));
  PackedBoard::RegionsAndNear counts;
  if constexpr (!kNear) {
    counts.regions = SumOfBytes(region_bytes) - kOffset * static_cast<int>(sizeof(__m256i));
    return counts;
  }
  // Two below of one colour, the block between of another.
  const __m256i two_below = SameColourAs(o, h, l, _mm256_srli_epi16(o, 2), _mm256_srli_epi16(h, 2),
                                         _mm256_srli_epi16(l, 2));
  const __m256i gapped =
      _mm256_and_si256(_mm256_and_si256(two_below, _mm256_srli_epi16(o, 1)), n.differs_below);
  const __m256i down_right =
      SameColourAs(o, h, l, _mm256_srli_epi16(n.right_o, 1), _mm256_srli_epi16(n.right_h, 1),
                   _mm256_srli_epi16(n.right_l, 1));
  const __m256i up_right =
      SameColourAs(o, h, l, _mm256_slli_epi16(n.right_o, 1), _mm256_slli_epi16(n.right_h, 1),
                   _mm256_slli_epi16(n.right_l, 1));
  // At most 16 per byte.
  const __m256i diagonal_bytes = _mm256_add_epi8(ByteCounts(down_right), ByteCounts(up_right));
  const __m256i zero = _mm256_setzero_si256();
  // Per 64-bit lane: the regions' bytes in bits 0..15, the gapped in 16..31, the diagonal in
  // 32..47.
  const __m256i lanes = _mm256_add_epi64(
      _mm256_sad_epu8(region_bytes, zero),
      _mm256_add_epi64(_mm256_slli_epi64(_mm256_sad_epu8(ByteCounts(gapped), zero), 16),
                       _mm256_slli_epi64(_mm256_sad_epu8(diagonal_bytes, zero), 32)));
  __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  const Word fields = static_cast<Word>(_mm_cvtsi128_si64(sum));
  counts.regions = static_cast<int>(fields & 0xFFFF) - kOffset * static_cast<int>(sizeof(__m256i));
  counts.near.gapped = static_cast<int>((fields >> 16) & 0xFFFF);
  counts.near.diagonal = static_cast<int>((fields >> 32) & 0xFFFF);
  return counts;
}

// The blocks of every region of four or more, as the 64-bit FindClusters; false when
// there are none, and then, unless `counts` is null, the board's regions (and with kNear its
// near pairs) in
// it, from the neighbours the search found.
template <bool kNear = true>
PLOVIX_AVX2 bool FindClusters(__m256i o, __m256i h, __m256i l, __m256i* clusters,
                              PackedBoard::RegionsAndNear* counts = nullptr) {
  const Below n = Neighbours(o, h, l);
  SameColour s;
  s.below = n.below;
  s.above = _mm256_slli_epi16(s.below, 1);
  s.right = n.right;
  s.left = FromLeft(s.right);
  const __m256i vert_and = _mm256_and_si256(s.below, s.above);
  const __m256i vert_or = _mm256_or_si256(s.below, s.above);
  const __m256i horiz_and = _mm256_and_si256(s.right, s.left);
  const __m256i horiz_or = _mm256_or_si256(s.right, s.left);
  const __m256i two =
      _mm256_or_si256(_mm256_or_si256(vert_and, horiz_and), _mm256_and_si256(vert_or, horiz_or));
  const __m256i three =
      _mm256_or_si256(_mm256_and_si256(vert_and, horiz_or), _mm256_and_si256(horiz_and, vert_or));
  // A block of `two` with a same-colour neighbour in `two` below it or to its right: one end
  // of every such pair is enough to seed the fill, which reaches the other.
  const __m256i joined =
      _mm256_and_si256(two, _mm256_or_si256(_mm256_and_si256(s.below, _mm256_srli_epi16(two, 1)),
                                            _mm256_and_si256(s.right, FromRight(two))));
  __m256i region = _mm256_or_si256(three, joined);
  if (_mm256_testz_si256(region, region)) {
    if (counts != nullptr) *counts = CountsFrom<kNear>(n);
    return false;
  }
  for (;;) {
    const __m256i next = Grow(region, s);
    // testc: every bit of next is already in region.
    if (_mm256_testc_si256(region, next)) break;
    region = next;
  }
  *clusters = region;
  return true;
}

// A plane from four words held in registers.
PLOVIX_AVX2 __m256i FromWords(Word w0, Word w1, Word w2, Word w3) {
  return _mm256_set_epi64x(static_cast<long long>(w3), static_cast<long long>(w2),
                           static_cast<long long>(w1), static_cast<long long>(w0));
}

// Close() on whole planes: `above` and `through` select one column's rows.
PLOVIX_AVX2 __m256i CloseLane(__m256i p, __m256i above, __m256i through) {
  return _mm256_or_si256(_mm256_andnot_si256(through, p),
                         _mm256_slli_epi16(_mm256_and_si256(p, above), 1));
}

// Read 16 elements from element 15 - col: all ones in element col, 0 elsewhere.
alignas(64) constexpr std::array<std::uint16_t, 31> kOneLane = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Entry r: the rows above row r, then (entry r + 1) those rows with it.
constexpr std::array<std::uint16_t, 17> kRowsAbove = {0x0,   0x1,    0x3,    0x7,    0xF,   0x1F,
                                                      0x3F,  0x7F,   0xFF,   0x1FF,  0x3FF, 0x7FF,
                                                      0xFFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The removal of the block (col, row) with the fall of its column above it, on whole planes.
// The masks are read from tables: a load costs less than building them in registers.
PLOVIX_AVX2 void ClosePlanes(__m256i& o, __m256i& h, __m256i& l, int col, int row) {
  // Element col only: the rows above the removed cell, and those rows with it.
  const __m256i lane = _mm256_loadu_si256(
      reinterpret_cast<const __m256i*>(kOneLane.data() + (kBoardSize - 1 - col)));
  const __m256i above = _mm256_and_si256(
      lane, _mm256_set1_epi16(static_cast<short>(kRowsAbove[static_cast<std::size_t>(row)])));
  const __m256i through = _mm256_and_si256(
      lane, _mm256_set1_epi16(static_cast<short>(kRowsAbove[static_cast<std::size_t>(row) + 1])));
  o = CloseLane(o, above, through), h = CloseLane(h, above, through);
  l = CloseLane(l, above, through);
}

// Word k of a plane.
template <int k>
PLOVIX_AVX2 Word WordOf(__m256i v) {
  const __m128i half = k < 2 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
  return static_cast<Word>((k & 1) == 0 ? _mm_cvtsi128_si64(half) : _mm_extract_epi64(half, 1));
}

PLOVIX_AVX2_BMI2 int CountBits(__m256i v) {
  return static_cast<int>(_mm_popcnt_u64(WordOf<0>(v)) + _mm_popcnt_u64(WordOf<1>(v)) +
                          _mm_popcnt_u64(WordOf<2>(v)) + _mm_popcnt_u64(WordOf<3>(v)));
}

// Stage `kShift` (1, 2, 4, 8) of FallPlanes: `mk` marks the cells whose neighbour below is
// empty in what the earlier stages left of the occupancy `m`; each block with an odd count
// of them below it moves down by kShift, in the occupancy and in the colour planes.
template <int kShift>
PLOVIX_AVX2 void FallStage(__m256i& m, __m256i& mk, __m256i& h, __m256i& l) {
  __m256i mp = _mm256_xor_si256(mk, _mm256_srli_epi16(mk, 1));
  mp = _mm256_xor_si256(mp, _mm256_srli_epi16(mp, 2));
  mp = _mm256_xor_si256(mp, _mm256_srli_epi16(mp, 4));
  mp = _mm256_xor_si256(mp, _mm256_srli_epi16(mp, 8));
  const __m256i mv = _mm256_and_si256(mp, m);
  m = _mm256_or_si256(_mm256_xor_si256(m, mv), _mm256_slli_epi16(mv, kShift));
  const __m256i th = _mm256_and_si256(h, mv);
  h = _mm256_or_si256(_mm256_xor_si256(h, th), _mm256_slli_epi16(th, kShift));
  const __m256i tl = _mm256_and_si256(l, mv);
  l = _mm256_or_si256(_mm256_xor_si256(l, tl), _mm256_slli_epi16(tl, kShift));
  mk = _mm256_andnot_si256(mp, mk);
}

// True when no block of `o` has an empty cell below it.
PLOVIX_AVX2 bool Compacted(__m256i o) {
  return _mm256_testz_si256(_mm256_andnot_si256(_mm256_srli_epi16(o, 1), o),
                            _mm256_set1_epi16(0x7FFF)) != 0;
}

// Gravity on whole planes without PEXT, every column at once and with no branch on the
// board: the compress of Hacker's Delight (7-4) in each 16-bit element, mirrored so that the
// blocks go towards the bottom row. A block falls as many rows as there are empty cells below
// it; stage k moves it by bit k of that count, and four stages move it up to 15 rows.
// The stages keep the order of every column's blocks, so once the occupancy is compacted each
// block is where it ends, and the stages left (a fall of 4 rows or more is rare) are skipped.
PLOVIX_AVX2 void FallPlanes(__m256i& o, __m256i& h, __m256i& l) {
  if (Compacted(o)) return;
  __m256i mk = _mm256_srli_epi16(_mm256_xor_si256(o, _mm256_set1_epi16(-1)), 1);
  FallStage<1>(o, mk, h, l);
  FallStage<2>(o, mk, h, l);
  if (Compacted(o)) return;
  FallStage<4>(o, mk, h, l);
  if (Compacted(o)) return;
  FallStage<8>(o, mk, h, l);
}

// The cascade without PEXT, in vector registers throughout: fall, empty every cluster, until
// a pass finds none. Returns the blocks the cluster deletions removed; `counts`, unless null,
// gets the regions and near pairs of the board it leaves.
template <bool kNear = true>
PLOVIX_AVX2_BMI2 int CascadePlanes(__m256i& o, __m256i& h, __m256i& l,
                                   PackedBoard::RegionsAndNear* counts = nullptr) {
  int removed = 0;
  for (;;) {
    FallPlanes(o, h, l);
    __m256i clusters;
    if (!FindClusters<kNear>(o, h, l, &clusters, counts)) return removed;
    removed += CountBits(clusters);
    o = _mm256_andnot_si256(clusters, o);
    h = _mm256_andnot_si256(clusters, h);
    l = _mm256_andnot_si256(clusters, l);
  }
}

PLOVIX_AVX2 void LoadPlanes(const PackedBoard& b, __m256i& o, __m256i& h, __m256i& l) {
  static_assert(sizeof(b.occupied) == sizeof(__m256i));
  o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.occupied.data()));
  h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.high.data()));
  l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.low.data()));
}

PLOVIX_AVX2 void StorePlanes(__m256i o, __m256i h, __m256i l, PackedBoard& b) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.occupied.data()), o);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.high.data()), h);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.low.data()), l);
}

// The cascade with PEXT, in registers, from words that may hold holes and clusters: the twelve
// words are read once, fall as 64-bit scalars, and become vectors through register moves
// (vectors are never loaded from words just stored one by one: such a load waits until the
// stores have retired). Returns the blocks the cluster deletions removed; `counts`, unless
// null, gets the regions and near pairs of the board it leaves.
template <bool kNear = true>
PLOVIX_AVX2_BMI2 int CascadeWords(Word& o0, Word& o1, Word& o2, Word& o3, Word& h0, Word& h1,
                                  Word& h2, Word& h3, Word& l0, Word& l1, Word& l2, Word& l3,
                                  PackedBoard::RegionsAndNear* counts = nullptr) {
  int removed = 0;
  for (;;) {
    FallWordPext(o0, h0, l0), FallWordPext(o1, h1, l1);
    FallWordPext(o2, h2, l2), FallWordPext(o3, h3, l3);
    __m256i clusters;
    if (!FindClusters<kNear>(FromWords(o0, o1, o2, o3), FromWords(h0, h1, h2, h3),
                             FromWords(l0, l1, l2, l3), &clusters, counts))
      return removed;
    const __m128i low_half = _mm256_castsi256_si128(clusters);
    const __m128i high_half = _mm256_extracti128_si256(clusters, 1);
    const Word c0 = static_cast<Word>(_mm_cvtsi128_si64(low_half));
    const Word c1 = static_cast<Word>(_mm_extract_epi64(low_half, 1));
    const Word c2 = static_cast<Word>(_mm_cvtsi128_si64(high_half));
    const Word c3 = static_cast<Word>(_mm_extract_epi64(high_half, 1));
    removed += static_cast<int>(_mm_popcnt_u64(c0) + _mm_popcnt_u64(c1) + _mm_popcnt_u64(c2) +
                                _mm_popcnt_u64(c3));
    o0 &= ~c0, h0 &= ~c0, l0 &= ~c0, o1 &= ~c1, h1 &= ~c1, l1 &= ~c1;
    o2 &= ~c2, h2 &= ~c2, l2 &= ~c2, o3 &= ~c3, h3 &= ~c3, l3 &= ~c3;
  }
}

// The whole move on any board: the removed cell's column closed, then the cascade. Both
// instantiations need AVX2 and BMI2; kPext chooses whether columns fall by PEXT/PDEP on scalar
// words or by FallPlanes on whole planes.
template <bool kPext>
__attribute__((target("avx2,bmi2,popcnt"))) void Move(PackedBoard& b, int col, int row) {
  if constexpr (kPext) {
    Word o0 = b.occupied[0], o1 = b.occupied[1], o2 = b.occupied[2], o3 = b.occupied[3];
    Word h0 = b.high[0], h1 = b.high[1], h2 = b.high[2], h3 = b.high[3];
    Word l0 = b.low[0], l1 = b.low[1], l2 = b.low[2], l3 = b.low[3];
    {
      const int w = col >> 2;
      const int base = 16 * (col & 3);
      const Word above = ((Word{1} << row) - 1) << base;
      const Word through = ((Word{2} << row) - 1) << base;
      const Word a0 = w == 0 ? above : 0, t0 = w == 0 ? through : 0;
      const Word a1 = w == 1 ? above : 0, t1 = w == 1 ? through : 0;
      const Word a2 = w == 2 ? above : 0, t2 = w == 2 ? through : 0;
      const Word a3 = w == 3 ? above : 0, t3 = w == 3 ? through : 0;
      Close(o0, a0, t0), Close(h0, a0, t0), Close(l0, a0, t0);
      Close(o1, a1, t1), Close(h1, a1, t1), Close(l1, a1, t1);
      Close(o2, a2, t2), Close(h2, a2, t2), Close(l2, a2, t2);
      Close(o3, a3, t3), Close(h3, a3, t3), Close(l3, a3, t3);
    }
    CascadeWords(o0, o1, o2, o3, h0, h1, h2, h3, l0, l1, l2, l3);
    b.occupied = {o0, o1, o2, o3};
    b.high = {h0, h1, h2, h3};
    b.low = {l0, l1, l2, l3};
  } else {
    __m256i o, h, l;
    LoadPlanes(b, o, h, l);
    ClosePlanes(o, h, l, col, row);
    CascadePlanes(o, h, l);
    StorePlanes(o, h, l, b);
  }
}

// SettledMove's rest once the first search has found clusters: they are emptied and the
// cascade runs. Out of line, so that the move that empties no cluster (nine in ten of the
// beam's) neither saves registers nor spills for it. Returns the blocks the cascade removed
// and what kTally asks of the board it leaves.
enum class Tally { kNone, kRegions, kRegionsAndNear };

struct Played {
  int removed = 0;
  PackedBoard::RegionsAndNear counts;  // as much as the Tally asks
};

template <bool kPext, Tally kTally>
__attribute__((target("avx2,bmi2,popcnt"), noinline)) Played EmptyAndCascade(__m256i o, __m256i h,
                                                                             __m256i l,
                                                                             __m256i clusters,
                                                                             PackedBoard* to) {
  o = _mm256_andnot_si256(clusters, o);
  h = _mm256_andnot_si256(clusters, h);
  l = _mm256_andnot_si256(clusters, l);
  Played played;
  played.removed = CountBits(clusters);
  constexpr bool kNear = kTally == Tally::kRegionsAndNear;
  PackedBoard::RegionsAndNear* const counts = kTally != Tally::kNone ? &played.counts : nullptr;
  if constexpr (kPext) {
    Word o0 = WordOf<0>(o), o1 = WordOf<1>(o), o2 = WordOf<2>(o), o3 = WordOf<3>(o);
    Word h0 = WordOf<0>(h), h1 = WordOf<1>(h), h2 = WordOf<2>(h), h3 = WordOf<3>(h);
    Word l0 = WordOf<0>(l), l1 = WordOf<1>(l), l2 = WordOf<2>(l), l3 = WordOf<3>(l);
    played.removed += CascadeWords<kNear>(o0, o1, o2, o3, h0, h1, h2, h3, l0, l1, l2, l3, counts);
    if (to != nullptr) {
      to->occupied = {o0, o1, o2, o3};
      to->high = {h0, h1, h2, h3};
      to->low = {l0, l1, l2, l3};
    }
  } else {
    played.removed += CascadePlanes<kNear>(o, h, l, counts);
    if (to != nullptr) StorePlanes(o, h, l, *to);
  }
  return played;
}

// The move on a settled board (compacted, no cluster) at a block, from `from` into `to` (or
// nowhere, when `to` is null). After closing the hole the board is still compacted, so the
// first search for clusters needs no fall; the planes stay in vector registers throughout,
// and only a move that empties a cluster goes on to the cascade. Returns the blocks removed
// and what kTally asks of the board it leaves (its regions, and its near pairs), from the
// neighbours its last search for clusters found.
template <bool kPext, Tally kTally = Tally::kNone>
PLOVIX_AVX2_BMI2 Played SettledMove(const PackedBoard& from, PackedBoard* to, int col, int row) {
  __m256i o, h, l;
  LoadPlanes(from, o, h, l);
  ClosePlanes(o, h, l, col, row);
  __m256i clusters;
  Played played;
  played.removed = 1;
  if (FindClusters<kTally == Tally::kRegionsAndNear>(
          o, h, l, &clusters, kTally != Tally::kNone ? &played.counts : nullptr)) {
    played = EmptyAndCascade<kPext, kTally>(o, h, l, clusters, to);
    ++played.removed;
    return played;
  }
  if (to != nullptr) StorePlanes(o, h, l, *to);
  return played;
}

template <bool kPext>
__attribute__((target("avx2,bmi2,popcnt"))) int MoveOnSettled(const PackedBoard& from,
                                                              PackedBoard& to, int col, int row) {
  return SettledMove<kPext>(from, &to, col, row).removed;
}

template <bool kPext>
__attribute__((target("avx2,bmi2,popcnt"))) int CountOnSettled(const PackedBoard& from, int col,
                                                               int row) {
  return SettledMove<kPext>(from, nullptr, col, row).removed;
}

template <bool kPext>
__attribute__((target("avx2,bmi2,popcnt"))) PackedBoard::RegionsAndNear MoveAndCountOnSettled(
    const PackedBoard& from, PackedBoard& to, int col, int row) {
  return SettledMove<kPext, Tally::kRegionsAndNear>(from, &to, col, row).counts;
}

template <bool kPext>
__attribute__((target("avx2,bmi2,popcnt"))) int MoveAndCountRegionsOnSettled(
    const PackedBoard& from, PackedBoard& to, int col, int row) {
  return SettledMove<kPext, Tally::kRegions>(from, &to, col, row).counts.regions;
}

// PackedBoard::RegionsLeft on whole planes: the beam scores every child by it, and the 64-bit
// version costs as much as the move itself. The blocks that start no pair below, less the
// pairs to the right, counted per byte, offset by 8 so that no byte goes below zero, and
// summed.
__attribute__((target("avx2"))) int RegionsLeft(const PackedBoard& b) {
  const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.occupied.data()));
  const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.high.data()));
  const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.low.data()));
  const Below n = Neighbours(o, h, l);
  constexpr int kOffset = 8;  // at most 8 pairs to the right start in one byte
  const __m256i bytes =
      _mm256_sub_epi8(_mm256_add_epi8(ByteCounts(_mm256_andnot_si256(n.below, o)),
                                      _mm256_set1_epi8(static_cast<char>(kOffset))),
                      ByteCounts(n.right));
  return SumOfBytes(bytes) - kOffset * static_cast<int>(sizeof(__m256i));
}

// RegionsLeft and NearPairs in one pass: the planes are loaded once, and the pairs below and
// to the right and the right neighbours' planes serve both.
__attribute__((target("avx2"))) PackedBoard::RegionsAndNear RegionsAndNearPairs(
    const PackedBoard& b) {
  const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.occupied.data()));
  const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.high.data()));
  const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.low.data()));
  return CountsFrom(Neighbours(o, h, l));
}

// PackedBoard::ColumnProfile on whole planes, where 16-bit element e is column e's lane: its
// bits counted by bytes and the two bytes added make the column's height, and the tallest
// and lowest of sixteen are two halves' maximum and minimum and one PHMINPOSUW each.
__attribute__((target("avx2,popcnt"))) PackedBoard::Profile ColumnProfile(const PackedBoard& b) {
  const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.occupied.data()));
  const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.high.data()));
  const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.low.data()));
  PackedBoard::Profile p;
  const __m256i bytes = ByteCounts(o);
  const __m256i heights = _mm256_maddubs_epi16(bytes, _mm256_set1_epi8(1));
  const __m256i empty = _mm256_cmpeq_epi16(heights, _mm256_setzero_si256());
  p.empty_columns = __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(empty))) / 2;
  p.blocks = SumOfBytes(bytes);
  const __m128i ones = _mm_set1_epi16(-1);
  const __m128i most =
      _mm_max_epu16(_mm256_castsi256_si128(heights), _mm256_extracti128_si256(heights, 1));
  // The tallest is the least of the complements.
  p.tallest = 0xFFFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(most, ones))) & 0xFFFF);
  // Empty columns read as 0xFFFF, above every height.
  const __m256i filled = _mm256_or_si256(heights, empty);
  const __m128i least =
      _mm_min_epu16(_mm256_castsi256_si128(filled), _mm256_extracti128_si256(filled, 1));
  const int lowest = _mm_cvtsi128_si32(_mm_minpos_epu16(least)) & 0xFFFF;
  p.lowest = lowest > kBoardSize ? 0 : lowest;
  const __m256i colours[4] = {_mm256_andnot_si256(_mm256_or_si256(h, l), o),   // 'a': 00
                              _mm256_and_si256(_mm256_andnot_si256(h, l), o),  // 'b': 01
                              _mm256_and_si256(_mm256_andnot_si256(l, h), o),  // 'c': 10
                              _mm256_and_si256(_mm256_and_si256(h, l), o)};    // 'd': 11
  for (const __m256i& c : colours) p.colours += _mm256_testz_si256(c, c) ? 0 : 1;
  return p;
}

// PackedBoard::CountNearPairs on whole planes: the one-pass count's.
__attribute__((target("avx2"))) PackedBoard::NearPairs NearPairs(const PackedBoard& b) {
  return RegionsAndNearPairs(b).near;
}

#undef PLOVIX_AVX2
#undef PLOVIX_AVX2_BMI2

}  // namespace avx2

bool CpuHasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool CpuHasPopcnt() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}

// AMD processors before family 19h (Zen 3) run PEXT and PDEP as long microcode sequences.
bool CpuHasSlowPext() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool amd = ebx == 0x68747541 && edx == 0x69746e65 && ecx == 0x444d4163;  // AuthenticAMD
  if (!amd || __get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  unsigned family = (eax >> 8) & 0xF;
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  return family < 0x19;
}
#else
bool CpuHasBmi2() {
  return false;
}
bool CpuHasAvx2() {
  return false;
}
bool CpuHasPopcnt() {
  return false;
}
#endif

}  // namespace

CellCode PackedBoard::At(int col, int row) const {
  if (!IsBlock(col, row)) return kEmpty;
  const std::size_t w = static_cast<std::size_t>(col >> 2);
  const int bit = Bit(col, row);
  const int colour = static_cast<int>(((high[w] >> bit) & 1u) * 2 + ((low[w] >> bit) & 1u));
  return static_cast<CellCode>('a' + colour);
}

int PackedBoard::CountBlocks() const {
  // Bits counted in parallel: on a build for any x86-64 processor std::popcount is a call
  // into the runtime library, and the search counts the blocks of every board it reaches.
  Word bytes = 0;
  for (Word x : occupied) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    bytes += (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;  // at most 4 x 8 per byte
  }
  const Word halves = (bytes & 0x00FF00FF00FF00FFULL) + ((bytes >> 8) & 0x00FF00FF00FF00FFULL);
  return static_cast<int>((halves * 0x0001000100010001ULL) >> 48);
}

namespace {

// RegionsLeft with `count` as the bit count, one word of four columns at a time.
template <class Count>
inline int RegionsLeftWith(const PackedBoard& b, Count count) {
  int n = 0;
  const Plane same_below = b.SameColourBelow();
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    // The right neighbour of the lanes of word w: the next three lanes, then word w + 1's first.
    const auto right_of = [&](const Plane& p) {
      return (p[w] >> 16) | (w < 3 ? p[w + 1] << 48 : 0);
    };
    const Word differs_right = (h ^ right_of(b.high)) | (l ^ right_of(b.low));
    const Word same_right = o & right_of(b.occupied) & ~differs_right;
    n += count(o) - count(same_below[w]) - count(same_right);
  }
  return n;
}

#if PLOVIX_X86_PATHS
__attribute__((target("popcnt"))) int RegionsLeftPopcnt(const PackedBoard& b) {
  return RegionsLeftWith(b, [](Word x) { return __builtin_popcountll(x); });
}
#endif

int RegionsLeftPortable(const PackedBoard& b) {
  return RegionsLeftWith(b, PopCount);
}

// ScarceBlocks with `count` as the bit count.
template <class Count>
inline int ScarceBlocksWith(const PackedBoard& b, Count count) {
  std::array<int, 4> of_colour{};  // 'a' .. 'd'
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    of_colour[0] += count(o & ~h & ~l);
    of_colour[1] += count(o & ~h & l);
    of_colour[2] += count(o & h & ~l);
    of_colour[3] += count(o & h & l);
  }
  int scarce = 0;
  for (int n : of_colour) scarce += n < 4 ? n : 0;
  return scarce;
}

#if PLOVIX_X86_PATHS
__attribute__((target("popcnt"))) int ScarceBlocksPopcnt(const PackedBoard& b) {
  return ScarceBlocksWith(b, [](Word x) { return __builtin_popcountll(x); });
}
#endif

int ScarceBlocksPortable(const PackedBoard& b) {
  return ScarceBlocksWith(b, PopCount);
}

// RegionsLeft and CountNearPairs with `count` as the bit count, in one loop over the words,
// which share the planes, the pairs below and the right neighbours' planes.
template <class Count>
inline PackedBoard::RegionsAndNear RegionsAndNearPairsWith(const PackedBoard& b, Count count) {
  // Rows 14 and 15 of every lane, which have no cell two rows below in their own column.
  constexpr Word kBottomTwoRows = 0xC000C000C000C000ULL;
  constexpr Word kTopRow = 0x0001000100010001ULL;
  const Plane same_below = b.SameColourBelow();
  const Plane o_right = FromRight(b.occupied);
  const Plane h_right = FromRight(b.high);
  const Plane l_right = FromRight(b.low);
  PackedBoard::RegionsAndNear n;
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    const Word ro = o_right[w], rh = h_right[w], rl = l_right[w];
    const Word same_right = o & ro & ~((h ^ rh) | (l ^ rl));
    n.regions += count(o & ~same_below[w]) - count(same_right);
    // Bit (col, row): (col, row + 2) holds a block of the colour of (col, row); the block
    // between differs from both exactly when it differs from (col, row).
    const Word two_below = o & (o >> 2) & ~((h ^ (h >> 2)) | (l ^ (l >> 2))) & ~kBottomTwoRows;
    n.near.gapped += count(two_below & (o >> 1) & ~same_below[w]);
    // (col + 1, row + 1) and (col + 1, row - 1): the right neighbour's lane shifted by a row,
    // with the bits that cross a lane's end masked off.
    const Word down_right = o & (ro >> 1) & ~((h ^ (rh >> 1)) | (l ^ (rl >> 1))) & ~kBottomRow;
    const Word up_right = o & (ro << 1) & ~((h ^ (rh << 1)) | (l ^ (rl << 1))) & ~kTopRow;
    n.near.diagonal += count(down_right) + count(up_right);
  }
  return n;
}

// CountNearPairs with `count` as the bit count: the one-pass count's, whose region count the
// compiler drops.
template <class Count>
inline PackedBoard::NearPairs NearPairsWith(const PackedBoard& b, Count count) {
  return RegionsAndNearPairsWith(b, count).near;
}

#if PLOVIX_X86_PATHS
__attribute__((target("popcnt"))) PackedBoard::RegionsAndNear RegionsAndNearPairsPopcnt(
    const PackedBoard& b) {
  return RegionsAndNearPairsWith(b, [](Word x) { return __builtin_popcountll(x); });
}
#endif

PackedBoard::RegionsAndNear RegionsAndNearPairsPortable(const PackedBoard& b) {
  return RegionsAndNearPairsWith(b, PopCount);
}

#if PLOVIX_X86_PATHS
__attribute__((target("popcnt"))) PackedBoard::NearPairs NearPairsPopcnt(const PackedBoard& b) {
  return NearPairsWith(b, [](Word x) { return __builtin_popcountll(x); });
}
#endif

PackedBoard::NearPairs NearPairsPortable(const PackedBoard& b) {
  return NearPairsWith(b, PopCount);
}

// PackedBoard::ColumnProfile one word of four columns at a time.
PackedBoard::Profile ColumnProfilePortable(const PackedBoard& b) {
  PackedBoard::Profile p;
  Word colours[4] = {0, 0, 0, 0};  // 'a' .. 'd', any bit set where the colour has a block
  int lowest = kBoardSize + 1;
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    colours[0] |= o & ~h & ~l;
    colours[1] |= o & ~h & l;
    colours[2] |= o & h & ~l;
    colours[3] |= o & h & l;
    // Bits counted in parallel within each 16-bit lane, so that every lane ends as its
    // column's height (0 .. 16): no call into the runtime library on a portable build.
    Word x = o - ((o >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x + (x >> 8)) & 0x00FF00FF00FF00FFULL;
    for (int lane = 0; lane < 4; ++lane) {
      const int height = static_cast<int>((x >> (16 * lane)) & 0xFF);
      p.blocks += height;
      p.tallest = std::max(p.tallest, height);
      if (height == 0) {
        ++p.empty_columns;
      } else {
        lowest = std::min(lowest, height);
      }
    }
  }
  for (Word c : colours) p.colours += c != 0 ? 1 : 0;
  p.lowest = lowest > kBoardSize ? 0 : lowest;
  return p;
}

using BoardCount = int (*)(const PackedBoard&);
using ProfileCount = PackedBoard::Profile (*)(const PackedBoard&);
using NearPairsCount = PackedBoard::NearPairs (*)(const PackedBoard&);
using RegionsAndNearCount = PackedBoard::RegionsAndNear (*)(const PackedBoard&);

// A count in the version Pick() chooses for this processor: the beam search scores every child
// by these counts. The first call asks Pick and keeps its answer, so that every later one is an
// indirect jump with no guard to test; the pointer is constant-initialised (usable before any
// static constructor runs) and atomic, as threads may make the first calls at once (each
// stores the same version).
template <class Counter, Counter (*Pick)()>
struct CountOnThisCpu {
  static auto First(const PackedBoard& b) {
    const Counter count = Pick();
    chosen.store(count, std::memory_order_relaxed);
    return count(b);
  }
  static auto Count(const PackedBoard& b) { return chosen.load(std::memory_order_relaxed)(b); }
  static inline std::atomic<Counter> chosen{First};
};

#if PLOVIX_X86_PATHS
BoardCount ScarceBlocksHere() {
  return CpuHasPopcnt() ? ScarceBlocksPopcnt : ScarceBlocksPortable;
}

BoardCount RegionsLeftHere() {
  if (CpuHasAvx2()) return avx2::RegionsLeft;
  return CpuHasPopcnt() ? RegionsLeftPopcnt : RegionsLeftPortable;
}

NearPairsCount NearPairsHere() {
  if (CpuHasAvx2()) return avx2::NearPairs;
  return CpuHasPopcnt() ? NearPairsPopcnt : NearPairsPortable;
}

RegionsAndNearCount RegionsAndNearPairsHere() {
  if (CpuHasAvx2()) return avx2::RegionsAndNearPairs;
  return CpuHasPopcnt() ? RegionsAndNearPairsPopcnt : RegionsAndNearPairsPortable;
}

ProfileCount ProfileHere() {
  return CpuHasAvx2() ? avx2::ColumnProfile : ColumnProfilePortable;
}
#else
BoardCount ScarceBlocksHere() {
  return ScarceBlocksPortable;
}

BoardCount RegionsLeftHere() {
  return RegionsLeftPortable;
}

NearPairsCount NearPairsHere() {
  return NearPairsPortable;
}

RegionsAndNearCount RegionsAndNearPairsHere() {
  return RegionsAndNearPairsPortable;
}

ProfileCount ProfileHere() {
  return ColumnProfilePortable;
}
#endif

}  // namespace

int PackedBoard::ScarceBlocks() const {
  return CountOnThisCpu<BoardCount, ScarceBlocksHere>::Count(*this);
}

PackedBoard::NearPairs PackedBoard::CountNearPairs() const {
  return CountOnThisCpu<NearPairsCount, NearPairsHere>::Count(*this);
}

PackedBoard::RegionsAndNear PackedBoard::CountRegionsAndNearPairs() const {
  return CountOnThisCpu<RegionsAndNearCount, RegionsAndNearPairsHere>::Count(*this);
}

int PackedBoard::RegionsLeft() const {
  return CountOnThisCpu<BoardCount, RegionsLeftHere>::Count(*this);
}

int PackedBoard::SameColourPairs() const {
  return CountBlocks() - RegionsLeft();
}

PackedBoard::Profile PackedBoard::ColumnProfile() const {
  return CountOnThisCpu<ProfileCount, ProfileHere>::Count(*this);
}

std::uint64_t PackedBoard::Hash() const {
  // Multiply-rotate over the twelve words, then the splitmix64 finaliser.
  Word h = 0x243F6A8885A308D3ULL;
  for (const Plane* p : {&occupied, &high, &low}) {
    for (Word w : *p) h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ULL, 27);
  }
  return Mix64(h);
}

bool IsPackable(const Board& board) {
  for (CellCode code : board.cells) {
    if (code != kEmpty && (code < 'a' || code > 'd')) return false;
  }
  return true;
}

PackedBoard Pack(const Board& board) {
  assert(IsPackable(board));
  PackedBoard b;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const CellCode code = board.at(col, row);
      if (code == kEmpty) continue;
      const std::size_t w = static_cast<std::size_t>(col >> 2);
      const Word bit = Word{1} << PackedBoard::Bit(col, row);
      const int colour = code - 'a';
      b.occupied[w] |= bit;
      if (colour & 2) b.high[w] |= bit;
      if (colour & 1) b.low[w] |= bit;
    }
  }
  return b;
}

Board Unpack(const PackedBoard& packed) {
  Board board;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) board.at(col, row) = packed.At(col, row);
  }
  return board;
}

bool CountPathSupported(CountPath path) {
  switch (path) {
    case CountPath::kPortable:
      return true;
    case CountPath::kPopcnt:
      return CpuHasPopcnt();
    case CountPath::kAvx2:
      return CpuHasAvx2() && CpuHasPopcnt();
  }
  return false;
}

BoardCounts CountOn(CountPath path, const PackedBoard& board) {
  assert(CountPathSupported(path));
#if PLOVIX_X86_PATHS
  if (path == CountPath::kAvx2) {
    return {avx2::RegionsLeft(board), ScarceBlocksPopcnt(board), avx2::NearPairs(board),
            avx2::RegionsAndNearPairs(board), avx2::ColumnProfile(board)};
  }
  if (path == CountPath::kPopcnt) {
    return {RegionsLeftPopcnt(board), ScarceBlocksPopcnt(board), NearPairsPopcnt(board),
            RegionsAndNearPairsPopcnt(board), ColumnProfilePortable(board)};
  }
#else
  (void)path;  // only the portable path is supported here
#endif
  return {RegionsLeftPortable(board), ScarceBlocksPortable(board), NearPairsPortable(board),
          RegionsAndNearPairsPortable(board), ColumnProfilePortable(board)};
}

bool EnginePathSupported(EnginePath path) {
  switch (path) {
    case EnginePath::kAuto:
    case EnginePath::kPlain:
      return true;
    case EnginePath::kBmi2:
      return CpuHasBmi2();
    case EnginePath::kAvx2:
    case EnginePath::kAvx2Bmi2:
      return CpuHasAvx2() && CpuHasBmi2();
  }
  return false;
}

EnginePath AutoEnginePath() {
  static const EnginePath path = [] {
#if PLOVIX_X86_PATHS
    const bool pext = CpuHasBmi2() && !CpuHasSlowPext();
#else
    const bool pext = false;
#endif
    if (CpuHasAvx2() && CpuHasBmi2()) return pext ? EnginePath::kAvx2Bmi2 : EnginePath::kAvx2;
    return pext ? EnginePath::kBmi2 : EnginePath::kPlain;
  }();
  return path;
}

std::string_view EnginePathName(EnginePath path) {
  switch (path) {
    case EnginePath::kAuto:
      return "auto";
    case EnginePath::kPlain:
      return "plain";
    case EnginePath::kBmi2:
      return "bmi2";
    case EnginePath::kAvx2:
      return "avx2";
    case EnginePath::kAvx2Bmi2:
      return "avx2_bmi2";
  }
  return "?";
}

FastEngine::FastEngine(EnginePath path)
    : path_(path == EnginePath::kAuto ? AutoEnginePath() : path) {
  assert(EnginePathSupported(path_));
  switch (path_) {
    case EnginePath::kAuto:
    case EnginePath::kPlain:
      move_ = MoveInPlace<FallPlain>;
      settled_move_ = MoveOnSettled<FallPlain>;
      settled_count_ = CountOnSettled<FallPlain>;
      settled_counted_ = MoveAndCountOnSettled<FallPlain>;
      settled_regions_ = MoveAndCountRegionsOnSettled<FallPlain>;
      break;
#if PLOVIX_X86_PATHS
    case EnginePath::kBmi2:
      move_ = MoveInPlace<FallPext>;
      settled_move_ = MoveOnSettled<FallPext>;
      settled_count_ = CountOnSettled<FallPext>;
      settled_counted_ = MoveAndCountOnSettled<FallPext>;
      settled_regions_ = MoveAndCountRegionsOnSettled<FallPext>;
      break;
    case EnginePath::kAvx2:
      move_ = avx2::Move<false>;
      settled_move_ = avx2::MoveOnSettled<false>;
      settled_count_ = avx2::CountOnSettled<false>;
      settled_counted_ = avx2::MoveAndCountOnSettled<false>;
      settled_regions_ = avx2::MoveAndCountRegionsOnSettled<false>;
      break;
    case EnginePath::kAvx2Bmi2:
      move_ = avx2::Move<true>;
      settled_move_ = avx2::MoveOnSettled<true>;
      settled_count_ = avx2::CountOnSettled<true>;
      settled_counted_ = avx2::MoveAndCountOnSettled<true>;
      settled_regions_ = avx2::MoveAndCountRegionsOnSettled<true>;
      break;
#else
    // Never supported here (asserted above).
    case EnginePath::kBmi2:
    case EnginePath::kAvx2:
    case EnginePath::kAvx2Bmi2:
      move_ = MoveInPlace<FallPlain>;
      settled_move_ = MoveOnSettled<FallPlain>;
      settled_count_ = CountOnSettled<FallPlain>;
      settled_counted_ = MoveAndCountOnSettled<FallPlain>;
      settled_regions_ = MoveAndCountRegionsOnSettled<FallPlain>;
      break;
#endif
  }
}

void FastEngine::SimulateMove(State& state, int col, int row) const {
  assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize);
  if (!state.IsBlock(col, row)) return;
  move_(state, col, row);
}

}  // namespace plovix
