// SPDX-License-Identifier: GPL-3.0-or-later
// The board view's colours are the pictures' own, read from the one palette of the game room.
#include "ui/cell_colour.h"

#include "game/board_picture.h"

QColor CellColour(plovix::CellCode code) {
  // One palette for the board view and the pictures, so a picture shows what the window shows.
  const plovix::Rgb rgb = plovix::PictureColour(code);
  return {rgb.r, rgb.g, rgb.b};
}
