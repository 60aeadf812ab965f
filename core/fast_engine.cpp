// The bit-parallel move engine. Every pass works on the whole board at once: one gravity over
// the columns that have a hole under a block, then one search for every cluster present.
#include "core/fast_engine.h"

#include <immintrin.h>
#include <cassert>

#include <cpuid.h>
#include <bit>

namespace plovix {
namespace {

using Word = std::uint64_t;
using Plane = std::array<Word, 4>;

constexpr Word kLaneMask = 0xFFFF;
// Bit 15 of every lane: the bottom row, which has no neighbour below.
constexpr Word kBottomRow = 0x8000800080008000ULL;
// Bit 0 of every lane: the top row.
constexpr Word kTopRow = 0x0001000100010001ULL;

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
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w], h = b.high[w], l = b.low[w];
    const Word differs_below = (h ^ (h >> 1)) | (l ^ (l >> 1));
    s.below[w] = o & (o >> 1) & ~differs_below & ~kBottomRow;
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

// Gravity by removing holes one at a time: in each column, the deepest hole under a block
// is closed by moving everything above it one row down, until the column is compacted.
void FallPlain(PackedBoard& b) {
  for (std::size_t w = 0; w < 4; ++w) {
    if (Unsettled(b.occupied[w]) == 0) continue;
    for (int base = 0; base < 64; base += 16) {
      for (;;) {
        const Word o = (b.occupied[w] >> base) & kLaneMask;
        if (o == 0) break;
        const Word holes = ~o & kLaneMask & ~((o & (~o + 1)) - 1);
        if (holes == 0) break;
        const int h = 63 - std::countl_zero(holes);
        const Word above = ((Word{1} << h) - 1) << base;
        const Word through = ((Word{2} << h) - 1) << base;
        for (Word* p : {&b.occupied[w], &b.high[w], &b.low[w]}) {
          *p = (*p & ~through) | ((*p & above) << 1);
        }
      }
    }
  }
}

// Gravity by bit extraction: the blocks of a word's four columns, in order, are extracted
// under the occupancy and deposited into the bottom cells of each column.
__attribute__((target("bmi2"))) void FallPext(PackedBoard& b) {
  for (std::size_t w = 0; w < 4; ++w) {
    const Word o = b.occupied[w];
    if (Unsettled(o) == 0) continue;
    Word settled = 0;
    for (int base = 0; base < 64; base += 16) {
      const int n = std::popcount((o >> base) & kLaneMask);
      settled |= ((kLaneMask << (16 - n)) & kLaneMask) << base;
    }
    b.high[w] = _pdep_u64(_pext_u64(b.high[w], o), settled);
    b.low[w] = _pdep_u64(_pext_u64(b.low[w], o), settled);
    b.occupied[w] = settled;
  }
}

// Emptying what FindClusters found.
inline void Delete(PackedBoard& b, const Plane& clusters) {
  for (std::size_t w = 0; w < 4; ++w) {
    b.occupied[w] &= ~clusters[w];
    b.high[w] &= ~clusters[w];
    b.low[w] &= ~clusters[w];
  }
}

// The cascade after the removal: fall, empty every cluster, until a pass finds none.
template <void (*Fall)(PackedBoard&)>
void Resolve(PackedBoard& b) {
  for (;;) {
    Fall(b);
    bool any = false;
    const Plane clusters = FindClusters(b, &any);
    if (!any) return;
    Delete(b, clusters);
  }
}

// The same cluster search on whole planes held in 256-bit registers, where 16-bit element e
// is column e. The vertical shifts are per element, so they never leave a column.
namespace avx2 {

#define PLOVIX_AVX2 __attribute__((target("avx2"), always_inline)) inline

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

// Vectors are built from 64-bit registers rather than loaded: the board was just written
// with 64-bit stores, and a wide load of them would wait for the stores to retire.
PLOVIX_AVX2 __m256i FromWords(const Plane& p) {
  return _mm256_set_epi64x(static_cast<long long>(p[3]), static_cast<long long>(p[2]),
                           static_cast<long long>(p[1]), static_cast<long long>(p[0]));
}

// As the 64-bit FindClusters: the blocks of every region of four or more, or nothing.
PLOVIX_AVX2 bool FindClusters(const PackedBoard& b, Plane* clusters) {
  const __m256i o = FromWords(b.occupied), h = FromWords(b.high), l = FromWords(b.low);
  SameColour s;
  const __m256i differs_below = _mm256_or_si256(_mm256_xor_si256(h, _mm256_srli_epi16(h, 1)),
                                                _mm256_xor_si256(l, _mm256_srli_epi16(l, 1)));
  s.below = _mm256_andnot_si256(differs_below, _mm256_and_si256(o, _mm256_srli_epi16(o, 1)));
  s.above = _mm256_slli_epi16(s.below, 1);
  const __m256i differs_right =
      _mm256_or_si256(_mm256_xor_si256(h, FromRight(h)), _mm256_xor_si256(l, FromRight(l)));
  s.right = _mm256_andnot_si256(differs_right, _mm256_and_si256(o, FromRight(o)));
  s.left = FromLeft(s.right);
  const __m256i vert_and = _mm256_and_si256(s.below, s.above);
  const __m256i vert_or = _mm256_or_si256(s.below, s.above);
  const __m256i horiz_and = _mm256_and_si256(s.right, s.left);
  const __m256i horiz_or = _mm256_or_si256(s.right, s.left);
  const __m256i two =
      _mm256_or_si256(_mm256_or_si256(vert_and, horiz_and), _mm256_and_si256(vert_or, horiz_or));
  if (_mm256_testz_si256(two, two)) return false;
  const __m256i three =
      _mm256_or_si256(_mm256_and_si256(vert_and, horiz_or), _mm256_and_si256(horiz_and, vert_or));
  // A block of `two` with a same-colour neighbour in `two`.
  const __m256i joined = _mm256_and_si256(
      two, _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(s.below, _mm256_srli_epi16(two, 1)),
                                           _mm256_and_si256(s.above, _mm256_slli_epi16(two, 1))),
                           _mm256_or_si256(_mm256_and_si256(s.right, FromRight(two)),
                                           _mm256_and_si256(s.left, FromLeft(two)))));
  __m256i region = _mm256_or_si256(three, joined);
  if (_mm256_testz_si256(region, region)) return false;
  for (;;) {
    const __m256i next = Grow(region, s);
    // testc: every bit of next is already in region.
    if (_mm256_testc_si256(region, next)) break;
    region = next;
  }
  alignas(32) Word words[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), region);
  *clusters = {words[0], words[1], words[2], words[3]};
  return true;
}

#undef PLOVIX_AVX2

template <void (*Fall)(PackedBoard&)>
__attribute__((target("avx2"))) void Resolve(PackedBoard& b) {
  for (;;) {
    Fall(b);
    Plane clusters;
    if (!FindClusters(b, &clusters)) return;
    Delete(b, clusters);
  }
}

}  // namespace avx2

bool CpuHasBmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2");
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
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

}  // namespace

CellCode PackedBoard::At(int col, int row) const {
  if (!IsBlock(col, row)) return kEmpty;
  const std::size_t w = static_cast<std::size_t>(col >> 2);
  const int bit = Bit(col, row);
  const int colour = static_cast<int>(((high[w] >> bit) & 1u) * 2 + ((low[w] >> bit) & 1u));
  return static_cast<CellCode>('a' + colour);
}

int PackedBoard::CountBlocks() const {
  int n = 0;
  for (Word o : occupied) n += std::popcount(o);
  return n;
}

int PackedBoard::SameColourPairs() const {
  const SameColour s = SameColourNeighbours(*this);
  int n = 0;
  for (std::size_t w = 0; w < 4; ++w) n += std::popcount(s.below[w]) + std::popcount(s.right[w]);
  return n;
}

std::uint32_t PackedBoard::RowBlocks(int row) const {
  // The multiplier gathers bits 0, 16, 32 and 48 into bits 48 .. 51 without carries.
  constexpr Word kGather = (Word{1} << 48) | (Word{1} << 33) | (Word{1} << 18) | (Word{1} << 3);
  std::uint32_t cols = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    const Word bits = (occupied[w] >> row) & kTopRow;
    cols |= static_cast<std::uint32_t>(((bits * kGather) >> 48) & 0xF) << (4 * w);
  }
  return cols;
}

std::uint64_t PackedBoard::Hash() const {
  // Multiply-rotate over the twelve words, then the splitmix64 finaliser.
  Word h = 0x243F6A8885A308D3ULL;
  for (const Plane* p : {&occupied, &high, &low}) {
    for (Word w : *p) h = std::rotl((h ^ w) * 0x9E3779B97F4A7C15ULL, 27);
  }
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return h;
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

bool EnginePathSupported(EnginePath path) {
  switch (path) {
    case EnginePath::kAuto:
    case EnginePath::kPlain:
      return true;
    case EnginePath::kBmi2:
      return CpuHasBmi2();
    case EnginePath::kAvx2:
      return CpuHasAvx2();
    case EnginePath::kAvx2Bmi2:
      return CpuHasAvx2() && CpuHasBmi2();
  }
  return false;
}

EnginePath AutoEnginePath() {
  static const EnginePath path = [] {
    const bool pext = CpuHasBmi2() && !CpuHasSlowPext();
    if (CpuHasAvx2()) return pext ? EnginePath::kAvx2Bmi2 : EnginePath::kAvx2;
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
      resolve_ = Resolve<FallPlain>;
      break;
    case EnginePath::kBmi2:
      resolve_ = Resolve<FallPext>;
      break;
    case EnginePath::kAvx2:
      resolve_ = avx2::Resolve<FallPlain>;
      break;
    case EnginePath::kAvx2Bmi2:
      resolve_ = avx2::Resolve<FallPext>;
      break;
  }
}

void FastEngine::SimulateMove(State& state, int col, int row) const {
  assert(col >= 0 && col < kBoardSize && row >= 0 && row < kBoardSize);
  if (!state.IsBlock(col, row)) return;
  const std::size_t w = static_cast<std::size_t>(col >> 2);
  const Word keep = ~(Word{1} << PackedBoard::Bit(col, row));
  state.occupied[w] &= keep;
  state.high[w] &= keep;
  state.low[w] &= keep;
  resolve_(state);
}

}  // namespace plovix
