// Seeded random boards, the same on every machine, compiler and build.
//
// The generator is SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number
// generators", 2014) with its published constants:
//   state += 0x9E3779B97F4A7C15
//   z = state; z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9; z = (z ^ (z >> 27)) * 0x94D049BB133111EB
//   next = z ^ (z >> 31)
// The state starts at the seed. Only unsigned 64-bit arithmetic is used, so every platform
// draws the same numbers.
//
// How a board is drawn, for `colours` = k (2 .. 4, the codes 'a' .. the k-th):
//   - cells are visited in row-major order, index 0 (top left) to 255 (bottom right);
//   - a cell's colour is drawn as kColours[next % k] from the next number of the stream;
//     the bias of the modulo is below 2^-61 and is part of the definition;
//   - every cell gets a colour: the board is full.
// With no_regions, a cell drawn into a region of four or more of one colour (counting only
// the cells already drawn, above and to the left, which are all drawn before it) is drawn
// again from the stream, up to kRedrawLimit times; then the first colour in 'a' .. order
// that makes no such region is taken. One such colour always exists for k >= 2 (see
// random_board.cpp), so a board is always made, and the redraw limit bounds the work. The
// result holds no region of four or more, so its first fall and cluster pass change nothing.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace plovix {

constexpr int kMinRandomColours = 2;
constexpr int kMaxRandomColours = 4;
// How many times a no-regions cell is drawn again before the fixed fallback is taken.
constexpr int kRedrawLimit = 64;

// The stream above; a plain value, copy it to replay from a point.
class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) : state_(seed) {}
  constexpr std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

struct RandomBoardOptions {
  std::uint64_t seed = 0;
  // 2 .. 4; values outside are clamped into that range.
  int colours = kMaxRandomColours;
  // No region of four or more cells of one colour.
  bool no_regions = false;
};

// The board that `options` names, drawn as the file's top says. Pure; any thread.
Board RandomBoard(const RandomBoardOptions& options);

}  // namespace plovix
