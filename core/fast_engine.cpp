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
// grid has no triangles, so the converse holds too). Those blocks, with every block of two
// same-colour neighbours next to another such, are every block of a cluster that has two
// same-colour neighbours or more: a block with exactly two whose neighbours have one each is
// a region of three. The rest of a cluster's blocks have one same-colour neighbour, which
// has two or more; so one step of a fill from them covers exactly the clusters.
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
  return Grow(core, s);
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
// The AVX2 versions, and the same code with AVX-512 (see fast_engine_planes.inc).
namespace avx2 {
#define PLOVIX_PLANES_ISA "avx2"
#define PLOVIX_PLANES_ISA_BMI2 "avx2,bmi2,popcnt"
#define PLOVIX_PLANES_AVX512 0
#include "core/fast_engine_planes.inc"
#undef PLOVIX_PLANES_ISA
#undef PLOVIX_PLANES_ISA_BMI2
#undef PLOVIX_PLANES_AVX512

// PackedBoard::ColumnProfile on whole planes, where 16-bit element e is column e's lane: its
// bits counted by bytes and the two bytes added make the column's height, and the tallest
// and lowest of sixteen are two halves' maximum and minimum and one PHMINPOSUW each.
__attribute__((target("avx2,popcnt"))) PackedBoard::Profile ColumnProfile(const PackedBoard& b) {
  __m256i o, h, l;
  LoadPlanes(b, o, h, l);
  PackedBoard::Profile p;
  const __m256i bytes = ByteCounts(o);
  const __m256i heights = _mm256_maddubs_epi16(bytes, _mm256_set1_epi8(1));
  const __m256i empty = _mm256_cmpeq_epi16(heights, _mm256_setzero_si256());
  p.empty_columns = __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(empty))) / 2;
  p.blocks = static_cast<int>(SumOfLanes(_mm256_sad_epu8(bytes, _mm256_setzero_si256())));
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

}  // namespace avx2

namespace avx512 {
#define PLOVIX_PLANES_ISA "avx2,bmi2,popcnt,avx512f,avx512vl,avx512bw,avx512bitalg,avx512vpopcntdq"
#define PLOVIX_PLANES_ISA_BMI2 PLOVIX_PLANES_ISA
#define PLOVIX_PLANES_AVX512 1
#include "core/fast_engine_planes.inc"
#undef PLOVIX_PLANES_ISA
#undef PLOVIX_PLANES_ISA_BMI2
#undef PLOVIX_PLANES_AVX512
}  // namespace avx512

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

// Every extension the kAvx512 path uses, AVX-512's with the registers' state saved by the
// system (which __builtin_cpu_supports checks).
bool CpuHasAvx512() {
  __builtin_cpu_init();
  return CpuHasAvx2() && CpuHasBmi2() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("avx512vpopcntdq");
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
bool CpuHasAvx512() {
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
  if (CpuHasAvx512()) return avx512::RegionsLeft;
  if (CpuHasAvx2()) return avx2::RegionsLeft;
  return CpuHasPopcnt() ? RegionsLeftPopcnt : RegionsLeftPortable;
}

NearPairsCount NearPairsHere() {
  if (CpuHasAvx512()) return avx512::NearPairs;
  if (CpuHasAvx2()) return avx2::NearPairs;
  return CpuHasPopcnt() ? NearPairsPopcnt : NearPairsPortable;
}

RegionsAndNearCount RegionsAndNearPairsHere() {
  if (CpuHasAvx512()) return avx512::RegionsAndNearPairs;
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
    case CountPath::kAvx512:
      return CpuHasAvx512();
  }
  return false;
}

BoardCounts CountOn(CountPath path, const PackedBoard& board) {
  assert(CountPathSupported(path));
#if PLOVIX_X86_PATHS
  if (path == CountPath::kAvx512) {
    return {avx512::RegionsLeft(board), ScarceBlocksPopcnt(board), avx512::NearPairs(board),
            avx512::RegionsAndNearPairs(board), avx2::ColumnProfile(board)};
  }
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
    case EnginePath::kAvx512:
      return CpuHasAvx512();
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
    if (pext && CpuHasAvx512()) return EnginePath::kAvx512;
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
    case EnginePath::kAvx512:
      return "avx512";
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
    case EnginePath::kAvx2Bmi2:
      // The settled moves fall on compacted boards, which needs no PEXT: the two paths differ
      // in the general move alone.
      move_ = path_ == EnginePath::kAvx2Bmi2 ? avx2::Move<true> : avx2::Move<false>;
      settled_move_ = avx2::MoveOnSettled;
      settled_count_ = avx2::CountOnSettled;
      settled_counted_ = avx2::MoveAndCountOnSettled;
      settled_regions_ = avx2::MoveAndCountRegionsOnSettled;
      break;
    case EnginePath::kAvx512:
      move_ = avx512::Move<true>;
      settled_move_ = avx512::MoveOnSettled;
      settled_count_ = avx512::CountOnSettled;
      settled_counted_ = avx512::MoveAndCountOnSettled;
      settled_regions_ = avx512::MoveAndCountRegionsOnSettled;
      break;
#else
    // Never supported here (asserted above).
    case EnginePath::kBmi2:
    case EnginePath::kAvx2:
    case EnginePath::kAvx2Bmi2:
    case EnginePath::kAvx512:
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
