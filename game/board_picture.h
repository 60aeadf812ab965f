// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a board, with the numbered clicks of a line: SVG written by hand, PNG
// through libpng. Plain C++, no Qt: the command line draws them too.
#pragma once

#include <string>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"

namespace plovix {

// The board's two palettes: the standard colours, and a set for colour-blind eyes whose colours
// stay apart (CIE76 difference above 30) under simulated protanopia, deuteranopia and
// tritanopia, the empty cell's white included (the window adds a shape per colour to it).
enum class Palette { kStandard, kColourBlind };

struct PictureOptions {
  // The clicks of a line, drawn on the board as markers numbered from 1 in this order.
  std::vector<Click> line;
  // A legend under the board: the four colours and the empty cell.
  bool legend = true;
  // The side of one cell, in pixels for the PNG and in user units for the SVG; 16 .. 128 (others
  // are clamped).
  int cell_pixels = 32;
  // The cells' and the legend's colours.
  Palette palette = Palette::kStandard;
};

// The colour of a cell code in pictures: the window's board colours (white for '?' and any
// unknown code), in `palette`. A test in the window's tests checks that they match the window's.
struct Rgb {
  unsigned char r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb PictureColour(CellCode code, Palette palette = Palette::kStandard);

// The picture: a white margin of half a cell, the 16 x 16 cells in their colours with a grey
// grid, a marker on each clicked cell (a white disc with the numbers of the clicks on that
// cell, joined by ','; the first number and '+' when they do not fit), and the legend below:
// a swatch and the code of each colour and of the empty cell. Clicks off the board are not
// drawn. Both formats draw the same layout at the same size.
//
// A standalone SVG 1.1 document with a viewBox, so that it scales without loss. Each cell
// is a <rect> of class "cell" with data-col, data-row and data-code ('a' .. 'd', '?')
// attributes; each marker a <g> of class "click" with data-col, data-row and data-label (all
// its numbers). Pure; any thread.
std::string BoardSvg(const Board& board, const PictureOptions& options);

// A PNG (8-bit RGB, no alpha) of the same picture, its text in a built-in 5 x 7 pixel font;
// `error` says why when `bytes` is empty. Pure; any thread.
struct PngResult {
  std::string bytes;
  std::string error;
};
PngResult BoardPng(const Board& board, const PictureOptions& options);

}  // namespace plovix
