// Pictures of a board: the layout, the SVG writer and the PNG raster.
#include "game/board_picture.h"

namespace plovix {

Rgb PictureColour(CellCode code) {
  switch (code) {
    case 'a':
      return {255, 0, 0};
    case 'b':
      return {0, 128, 0};
    case 'c':
      return {0, 0, 255};
    case 'd':
      return {255, 255, 0};
    default:
      return {255, 255, 255};
  }
}

std::string BoardSvg(const Board&, const PictureOptions&) {
  return {};
}

PngResult BoardPng(const Board&, const PictureOptions&) {
  return {{}, "not yet"};
}

}  // namespace plovix
