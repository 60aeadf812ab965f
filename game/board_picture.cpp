// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a board: one layout, drawn by the SVG writer and by the PNG raster.
#include "game/board_picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace plovix {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrid{64, 64, 64};
constexpr std::array<CellCode, 5> kLegendCodes = {'a', 'b', 'c', 'd', kEmpty};

// Where everything goes, in pixels (the SVG's user units are the same numbers).
struct Layout {
  int cell = 32;
  int margin = 16;
  int line = 1;  // the width of the grid and of a marker's ring
  int width = 0;
  int height = 0;
  int board_side = 0;
  int legend_top = 0;  // the legend's swatches' top edge; 0 with no legend

  int CellX(int col) const { return margin + col * cell; }
  int CellY(int row) const { return margin + row * cell; }
  // The left edge of the legend's k-th swatch; each entry takes three cells.
  int LegendX(int k) const { return margin + 3 * k * cell; }
};

Layout LayoutFor(const PictureOptions& options) {
  Layout layout;
  layout.cell = std::clamp(options.cell_pixels, 16, 128);
  layout.margin = layout.cell / 2;
  layout.line = std::max(1, layout.cell / 16);
  layout.board_side = kBoardSize * layout.cell;
  layout.width = layout.board_side + 2 * layout.margin;
  layout.height = layout.board_side + 2 * layout.margin;
  if (options.legend) {
    layout.legend_top = layout.height;
    layout.height += layout.cell + layout.margin;
  }
  return layout;
}

// A marker per clicked cell: the numbers (from 1) of the clicks on it, in order, joined by
// ','. A cell clicked twice in a line (after a fall brought it a new block) shows both.
struct Marker {
  int col;
  int row;
  std::string label;
};

std::vector<Marker> MarkersOf(const std::vector<Click>& line) {
  std::map<std::pair<int, int>, std::string> labels;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const Click click = line[k];
    // Off-board clicks have no cell to mark; callers check their lines.
    if (click.col < 0 || click.col >= kBoardSize || click.row < 0 || click.row >= kBoardSize) {
      continue;
    }
    std::string& label = labels[{click.row, click.col}];
    if (!label.empty()) label.push_back(',');
    label += std::to_string(k + 1);
  }
  std::vector<Marker> markers;
  for (const auto& [cell, label] : labels) markers.push_back({cell.second, cell.first, label});
  return markers;
}

std::string Hex(Rgb colour) {
  std::string text = "#";
  for (unsigned char part : {colour.r, colour.g, colour.b}) {
    text.push_back("0123456789abcdef"[part >> 4]);
    text.push_back("0123456789abcdef"[part & 15]);
  }
  return text;
}

// ---- The PNG raster ----

// A 5 x 7 font for the few characters pictures write: each row's five bits, left bit high.
struct Glyph {
  char c;
  std::array<std::uint8_t, 7> rows;
};
constexpr std::array<Glyph, 17> kFont = {{
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
}};

class Raster {
 public:
  Raster(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width * height) * 3, 255) {}

  void Fill(int x, int y, int w, int h, Rgb colour) {
    for (int py = std::max(0, y); py < std::min(height_, y + h); ++py) {
      for (int px = std::max(0, x); px < std::min(width_, x + w); ++px) Set(px, py, colour);
    }
  }

  // A disc of radius `r` around (cx, cy) in `fill`, its outer `ring` pixels in `edge`.
  void Disc(double cx, double cy, double r, double ring, Rgb fill, Rgb edge) {
    for (int py = static_cast<int>(cy - r) - 1; py <= static_cast<int>(cy + r) + 1; ++py) {
      for (int px = static_cast<int>(cx - r) - 1; px <= static_cast<int>(cx + r) + 1; ++px) {
        if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
        const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
        if (d <= r) Set(px, py, d > r - ring ? edge : fill);
      }
    }
  }

  // `text` in the font at `scale` pixels a font pixel, its box centred on (cx, cy).
  void Text(std::string_view text, int cx, int cy, int scale, Rgb colour) {
    const int w = TextWidth(text, scale);
    int x = cx - w / 2;
    const int y = cy - 7 * scale / 2;
    for (char c : text) {
      const auto glyph =
          std::find_if(kFont.begin(), kFont.end(), [c](const Glyph& g) { return g.c == c; });
      if (glyph != kFont.end()) {
        for (int row = 0; row < 7; ++row) {
          for (int col = 0; col < 5; ++col) {
            if (glyph->rows[static_cast<std::size_t>(row)] & (0x10 >> col)) {
              Fill(x + col * scale, y + row * scale, scale, scale, colour);
            }
          }
        }
      }
      x += 6 * scale;
    }
  }

  static int TextWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
  }

  const std::vector<unsigned char>& pixels() const { return pixels_; }

 private:
  void Set(int x, int y, Rgb colour) {
    const auto at = static_cast<std::size_t>(y * width_ + x) * 3;
    pixels_[at] = colour.r;
    pixels_[at + 1] = colour.g;
    pixels_[at + 2] = colour.b;
  }

  int width_;
  int height_;
  std::vector<unsigned char> pixels_;
};

// A marker's white disc, and the radius its label keeps within: inside the ring, a pixel
// clear of it, so that no digit touches the ring.
double DiscRadius(const Layout& layout) {
  return 0.4 * layout.cell;
}
double LabelRadius(const Layout& layout) {
  return DiscRadius(layout) - layout.line - 1;
}
// A label's box of `width` x `height` centred on the disc stays within LabelRadius.
bool InsideDisc(const Layout& layout, double width, double height) {
  return std::hypot(width / 2, height / 2) <= LabelRadius(layout);
}
bool FitsAtScale(const Layout& layout, std::string_view label, int scale) {
  return InsideDisc(layout, Raster::TextWidth(label, scale), 7 * scale);
}

// What a marker shows: its label, or when that would not fit inside the disc even at the
// smallest scale (a cell clicked many times), its first number and '+', or that number alone.
std::string ShownLabel(const Layout& layout, const std::string& label) {
  if (FitsAtScale(layout, label, 1)) return label;
  const std::string first = label.substr(0, label.find(','));
  if (first != label && FitsAtScale(layout, first + "+", 1)) return first + "+";
  return first;
}

// The radius of a marker's disc in the PNG: the standard one, or larger when its label at the
// font's smallest scale would not keep within it (two digits on small cells): the number then
// stays inside its disc, which spills over the cell's edge. Half a pixel more for the label's
// whole-pixel centring.
double PngDiscRadius(const Layout& layout, std::string_view label) {
  const double needed = std::hypot(Raster::TextWidth(label, 1) / 2.0 + 0.5, 3.5) + layout.line + 1;
  return std::max(DiscRadius(layout), needed);
}

// The font scale for a marker's label: as large as fits 0.45 cell high and inside the disc.
int LabelScale(const Layout& layout, std::string_view label) {
  int scale = std::max(1, layout.cell * 45 / 100 / 7);
  while (scale > 1 && !FitsAtScale(layout, label, scale)) --scale;
  return scale;
}

// The font size of a marker's label in the SVG, in user units: the same bounds.
double SvgLabelSize(const Layout& layout, std::string_view label) {
  const double by_height = 0.45 * layout.cell;
  // A digit of a sans-serif font is about 0.56 em wide and 0.72 em high: the half box.
  const double by_disc =
      LabelRadius(layout) / std::hypot(0.28 * static_cast<double>(label.size()), 0.36);
  return std::min(by_height, by_disc);
}

// `value` (not negative) with at most two decimals, in integers so that no locale can change
// the decimal point.
std::string Number(double value) {
  const long hundredths = std::lround(value * 100.0);
  std::string text = std::to_string(hundredths / 100);
  long fraction = hundredths % 100;
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

}  // namespace

Rgb PictureColour(CellCode code, Palette palette) {
  // The board's colours, the window's too (ui/cell_colour.h draws with these).
  if (palette == Palette::kColourBlind) {
    // Okabe and Ito's bluish green, with a darker vermilion, blue and a deeper yellow than
    // theirs: their own vermilion, blue and yellow fall too close to the green, the blue and
    // the white under protanopia and tritanopia.
    switch (code) {
      case 'a':
        return {190, 50, 0};
      case 'b':
        return {0, 158, 115};
      case 'c':
        return {0, 60, 130};
      case 'd':
        return {240, 190, 0};
      default:
        return kWhite;
    }
  }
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
      return kWhite;
  }
}

std::string BoardSvg(const Board& board, const PictureOptions& options) {
  const Layout layout = LayoutFor(options);
  const int cell = layout.cell;
  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         std::to_string(layout.width) + "\" height=\"" + std::to_string(layout.height) +
         "\" viewBox=\"0 0 " + std::to_string(layout.width) + " " + std::to_string(layout.height) +
         "\">\n";
  svg += "<title>Plovix board</title>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(layout.width) + "\" height=\"" +
         std::to_string(layout.height) + "\" fill=\"#ffffff\"/>\n";
  svg += "<g class=\"board\" shape-rendering=\"crispEdges\">\n";
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const CellCode code = board.at(col, row);
      const CellCode shown = code >= 'a' && code <= 'd' ? code : kEmpty;
      svg += "<rect class=\"cell\" data-col=\"" + std::to_string(col) + "\" data-row=\"" +
             std::to_string(row) + "\" data-code=\"" + std::string(1, shown) + "\" x=\"" +
             std::to_string(layout.CellX(col)) + "\" y=\"" + std::to_string(layout.CellY(row)) +
             "\" width=\"" + std::to_string(cell) + "\" height=\"" + std::to_string(cell) +
             "\" fill=\"" + Hex(PictureColour(code, options.palette)) + "\"/>\n";
    }
  }
  // The grid: every cell's edges and the frame, one path.
  svg += "<path class=\"grid\" fill=\"none\" stroke=\"" + Hex(kGrid) + "\" stroke-width=\"" +
         std::to_string(layout.line) + "\" d=\"";
  for (int k = 0; k <= kBoardSize; ++k) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string&&.
    svg.append("M").append(std::to_string(layout.CellX(k))).append(" ");
    svg.append(std::to_string(layout.margin)).append("V");
    svg.append(std::to_string(layout.margin + layout.board_side));
    svg.append("M").append(std::to_string(layout.margin)).append(" ");
    svg.append(std::to_string(layout.CellY(k))).append("H");
    svg.append(std::to_string(layout.margin + layout.board_side));
  }
  svg += "\"/>\n</g>\n";
  for (const Marker& marker : MarkersOf(options.line)) {
    const std::string shown = ShownLabel(layout, marker.label);
    const double cx = layout.CellX(marker.col) + cell / 2.0;
    const double cy = layout.CellY(marker.row) + cell / 2.0;
    svg += "<g class=\"click\" data-col=\"" + std::to_string(marker.col) + "\" data-row=\"" +
           std::to_string(marker.row) + "\" data-label=\"" + marker.label + "\">";
    svg += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" +
           Number(DiscRadius(layout)) + "\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"" +
           std::to_string(layout.line) + "\"/>";
    // The baseline put by hand (digits stand about 0.72 em high), as renderers differ on
    // dominant-baseline.
    const double size = SvgLabelSize(layout, shown);
    svg += "<text x=\"" + Number(cx) + "\" y=\"" + Number(cy + 0.36 * size) +
           "\" text-anchor=\"middle\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" +
           Number(size) + "\" fill=\"#000000\">" + shown + "</text></g>\n";
  }
  if (options.legend) {
    svg += "<g class=\"legend\">\n";
    for (std::size_t k = 0; k < kLegendCodes.size(); ++k) {
      const int x = layout.LegendX(static_cast<int>(k));
      const CellCode code = kLegendCodes[k];
      svg += "<rect class=\"swatch\" data-code=\"" + std::string(1, code) + "\" x=\"" +
             std::to_string(x) + "\" y=\"" + std::to_string(layout.legend_top) + "\" width=\"" +
             std::to_string(cell) + "\" height=\"" + std::to_string(cell) + "\" fill=\"" +
             Hex(PictureColour(code, options.palette)) + "\" stroke=\"" + Hex(kGrid) +
             "\" stroke-width=\"" + std::to_string(layout.line) + "\"/>";
      // Lower-case letters and '?' stand about 0.55 em high above the baseline.
      svg += "<text x=\"" + Number(x + 1.25 * cell) + "\" y=\"" +
             Number(layout.legend_top + cell / 2.0 + 0.6 * cell * 0.3) +
             "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"" + Number(0.6 * cell) +
             "\" fill=\"#000000\">" + std::string(1, code) + "</text>\n";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

PngResult BoardPng(const Board& board, const PictureOptions& options) {
  const Layout layout = LayoutFor(options);
  const int cell = layout.cell;
  Raster raster(layout.width, layout.height);
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      raster.Fill(layout.CellX(col), layout.CellY(row), cell, cell,
                  PictureColour(board.at(col, row), options.palette));
    }
  }
  // The grid lines, centred on the cell edges as the SVG's strokes are.
  const int half = layout.line / 2;
  for (int k = 0; k <= kBoardSize; ++k) {
    raster.Fill(layout.CellX(k) - half, layout.margin - half, layout.line,
                layout.board_side + layout.line, kGrid);
    raster.Fill(layout.margin - half, layout.CellY(k) - half, layout.board_side + layout.line,
                layout.line, kGrid);
  }
  for (const Marker& marker : MarkersOf(options.line)) {
    const int cx = layout.CellX(marker.col) + cell / 2;
    const int cy = layout.CellY(marker.row) + cell / 2;
    const std::string shown = ShownLabel(layout, marker.label);
    raster.Disc(cx, cy, PngDiscRadius(layout, shown), layout.line, kWhite, kBlack);
    raster.Text(shown, cx, cy, LabelScale(layout, shown), kBlack);
  }
  if (options.legend) {
    const int scale = std::max(1, cell * 6 / 10 / 7);
    for (std::size_t k = 0; k < kLegendCodes.size(); ++k) {
      const int x = layout.LegendX(static_cast<int>(k));
      raster.Fill(x - half, layout.legend_top - half, cell + layout.line, cell + layout.line,
                  kGrid);
      raster.Fill(x - half + layout.line, layout.legend_top - half + layout.line,
                  cell - layout.line, cell - layout.line,
                  PictureColour(kLegendCodes[k], options.palette));
      const std::string label(1, kLegendCodes[k]);
      raster.Text(label, x + cell + cell / 4 + Raster::TextWidth(label, scale) / 2,
                  layout.legend_top + cell / 2, scale, kBlack);
    }
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(layout.width);
  image.height = static_cast<png_uint_32>(layout.height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, raster.pixels().data(), 0, nullptr)) {
    PngResult failed{{}, std::string("cannot write the PNG: ") + image.message};
    png_image_free(&image);
    return failed;
  }
  PngResult result;
  result.bytes.resize(size);
  if (!png_image_write_to_memory(&image, result.bytes.data(), &size, 0, raster.pixels().data(), 0,
                                 nullptr)) {
    result.bytes.clear();
    result.error = std::string("cannot write the PNG: ") + image.message;
  } else {
    result.bytes.resize(size);
  }
  png_image_free(&image);
  return result;
}

}  // namespace plovix
