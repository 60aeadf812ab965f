// SPDX-License-Identifier: GPL-3.0-or-later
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
// How a board is drawn, for `colours` = k (2 .. 4: the codes kColours[0 .. k - 1]):
//   - cells are visited in row-major order, index 0 (top left) to 255 (bottom right);
//     every cell gets a colour: the board is full;
//   - on entering a cell, one number n is taken from the stream; the cell's order of colours
//     is the permutation number n % k! of the k colours, in lexicographic order (so its
//     first colour is kColours[(n % k!) / (k - 1)!], uniform);
//   - a plain board takes the first colour of that order.
// With no_regions, the cell takes the first colour of its order that makes no region of four
// or more cells of one colour among the cells drawn so far. When none does (possible only
// with two colours: its left and upper neighbours each close a region of three, in the two
// colours), the search goes back: the previous cell takes the next colour of its order, and
// the cells after it are entered again, each with a fresh number. A region of the finished
// board is checked when its last cell is drawn, so the board holds no region of four. The
// search visits a finite tree in which a board without regions exists (a checkerboard), so
// it always ends with a board. With three or four colours it never goes back (a cell has
// two drawn neighbours, so a third colour always fits); with two it goes back a few cells at
// a time, a few dozen steps a board.
#pragma once

#include <cstdint>

#include "core/board.h"

namespace plovix {

constexpr int kMinRandomColours = 2;
constexpr int kMaxRandomColours = 4;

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
