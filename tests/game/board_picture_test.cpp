// SPDX-License-Identifier: GPL-3.0-or-later
// The board pictures read back: the SVG through a strict XML reader, the PNG through libpng,
// and both checked cell by cell against the board they show.
#include <png.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/random_board.h"
#include "game/board_picture.h"
#include "tests/support/mini_xml.h"

namespace plovix {
namespace {

using testing::XmlElement;
using testing::XmlReader;

// Eight bytes are just enough for '#', six digits and the closing NUL. The digits are lower case,
// so {255, 0, 16} gives "#ff0010", and the SVG's fill is compared with that text exactly.
std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// The layout the header states: a margin of half a cell, the board, then the legend.
struct Geometry {
  // Declaration order matters: height is initialised from width and margin, so both must stand
  // before it. With 32-pixel cells the margin is 16, the width 16 * 32 + 32 = 544 and the height
  // 544, or 592 with a legend.
  int cell, margin, width, height;
  // The cell size is taken as given, without limits, so the geometry only fits a picture whose
  // requested size was not clamped.
  explicit Geometry(const PictureOptions& o)
      : cell(o.cell_pixels),
        margin(o.cell_pixels / 2),
        width(16 * o.cell_pixels + 2 * margin),
        height(width + (o.legend ? o.cell_pixels + margin : 0)) {}
  // Both halves round down separately: for 25-pixel cells column 1 is centred at 12 + 25 + 12 =
  // 49.
  int CentreX(int col) const { return margin + col * cell + cell / 2; }
  int CentreY(int row) const { return margin + row * cell + cell / 2; }
};

// The numbers of the clicks on each cell, joined by ',' as the markers carry them.
std::map<std::pair<int, int>, std::string> ExpectedLabels(const std::vector<Click>& line) {
  std::map<std::pair<int, int>, std::string> labels;
  for (std::size_t k = 0; k < line.size(); ++k) {
    // A cell's first click creates an empty label here, which is how the next line knows to leave
    // out the comma. Clicks count from 1, so a line that starts with the same cell twice labels it
    // "1,2".
    std::string& label = labels[{line[k].col, line[k].row}];
    label += (label.empty() ? "" : ",") + std::to_string(k + 1);
  }
  return labels;
}

// One board with its options, run through several tests; the name goes into the failure trace.
struct PictureCase {
  const char* name;
  Board board;
  PictureOptions options;
};

std::vector<PictureCase> Cases() {
  Board holes = RandomBoard({8, 4, false});
  // The emptied indices are 0, 3, ... 207, inside the 256 cells. Index 5 is not among them, so the
  // bad code set next stays a separate case.
  for (int i = 0; i < 70; ++i) holes[i * 3] = kEmpty;  // floating blocks, a free-standing shape
  holes[5] = 'x';                                      // not a board code: drawn empty
  return {
      {"start layout, no line", StartTemplate, {{}, true, 32}},
      {"random board with a line",
       RandomBoard({1, 4, true}),
       {{{3, 15}, {3, 15}, {0, 0}, {15, 15}, {7, 8}}, true, 32}},
      {"holes, small cells, no legend", holes, {{{2, 2}}, false, 16}},
      {"odd cell size, a cell clicked many times",
       RandomBoard({2, 3, false}),
       {{{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}},
        true,
        25}},
  };
}

TEST(BoardPicture, SvgIsWellFormedAndShowsTheBoard) {
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Geometry g(c.options);
    const std::string svg = BoardSvg(c.board, c.options);
    std::string error;
    const auto root = XmlReader::Parse(svg, &error);
    // The tree is dereferenced from here on, so a failed parse has to end the test instead of
    // being merely recorded.
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(root->Attribute("width"), std::to_string(g.width));
    EXPECT_EQ(root->Attribute("height"), std::to_string(g.height));
    EXPECT_EQ(root->Attribute("viewBox"),
              "0 0 " + std::to_string(g.width) + " " + std::to_string(g.height));

    std::vector<const XmlElement*> cells;
    root->FindAll("rect", "class", "cell", cells);
    ASSERT_EQ(cells.size(), 256u);
    // Exactly 256 rectangles that also cover 256 different positions leave no room for a duplicate
    // or a gap; the count alone would miss a cell drawn twice.
    std::vector<bool> seen(256, false);
    for (const XmlElement* cell : cells) {
      const int col = std::stoi(cell->Attribute("data-col"));
      const int row = std::stoi(cell->Attribute("data-row"));
      // The range is checked before the index is used, because vector<bool>'s operator[] does no
      // bounds check.
      ASSERT_TRUE(col >= 0 && col < 16 && row >= 0 && row < 16);
      seen[static_cast<std::size_t>(CellIndex(col, row))] = true;
      const CellCode code = c.board.at(col, row);
      // Anything outside 'a' to 'd' is shown as "?", the empty cell and the stray 'x' alike.
      const std::string shown = code >= 'a' && code <= 'd' ? std::string(1, code) : "?";
      EXPECT_EQ(cell->Attribute("data-code"), shown) << col << "," << row;
      EXPECT_EQ(cell->Attribute("fill"), Hex(PictureColour(code))) << col << "," << row;
      // x is the cell's left edge, so half a cell is added to reach the centre: for 25-pixel cells
      // column 1 starts at 37, and 37 + 12 = 49.
      EXPECT_EQ(std::stoi(cell->Attribute("x")) + g.cell / 2, g.CentreX(col));
      EXPECT_EQ(std::stoi(cell->Attribute("y")) + g.cell / 2, g.CentreY(row));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);

    std::vector<const XmlElement*> markers;
    root->FindAll("g", "class", "click", markers);
    std::map<std::pair<int, int>, std::string> labels;
    for (const XmlElement* marker : markers) {
      labels[{std::stoi(marker->Attribute("data-col")), std::stoi(marker->Attribute("data-row"))}] =
          marker->Attribute("data-label");
    }
    // Comparing whole maps catches a missing marker and one on an unclicked cell as well as a
    // wrong label.
    EXPECT_EQ(labels, ExpectedLabels(c.options.line));

    std::vector<const XmlElement*> swatches;
    root->FindAll("rect", "class", "swatch", swatches);
    EXPECT_EQ(swatches.size(), c.options.legend ? 5u : 0u);
    // The reader is strict: the same text cut short is refused.
    EXPECT_FALSE(XmlReader::Parse(svg.substr(0, svg.size() / 2), nullptr));
  }
}

// The PNG decoded to RGB with libpng.
struct Pixels {
  // A size of 0 by 0 means that decoding failed; tests check the size before they read pixels.
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Rows are packed, three bytes to a pixel, with no bounds check: in a picture 544 wide, (2, 1)
  // starts at byte (544 + 2) * 3 = 1638.
  Rgb At(int x, int y) const {
    const auto at = static_cast<std::size_t>(y * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

Pixels Decode(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng checks the version when the read begins, so it is set after the memset and before that
  // call.
  image.version = PNG_IMAGE_VERSION;
  Pixels pixels;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return pixels;
  // Beginning the read fills in the file's own format, so RGB is chosen after it, and before
  // PNG_IMAGE_SIZE, which depends on the format.
  image.format = PNG_FORMAT_RGB;
  pixels.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, as At() expects. With no background given,
  // transparent pixels are blended onto the zeroed buffer, that is, onto black.
  if (!png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return pixels;
  }
  // The size is set only after a complete read, so a file that fails half way still reports 0 by
  // 0.
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  return pixels;
}

TEST(BoardPicture, PngPixelsAtTheCellCentresMatchTheBoard) {
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Geometry g(c.options);
    const PngResult png = BoardPng(c.board, c.options);
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_TRUE(png.bytes.starts_with("\x89PNG\r\n\x1a\n"));
    const Pixels pixels = Decode(png.bytes);
    // These must be fatal, since At() would read outside the buffer of a smaller picture.
    ASSERT_EQ(pixels.width, g.width);
    ASSERT_EQ(pixels.height, g.height);
    const auto labels = ExpectedLabels(c.options.line);
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        const int x = g.CentreX(col);
        const int y = g.CentreY(row);
        if (labels.contains({col, row})) {
          // A marker: a white disc, its number in the middle; above the number it is white.
          EXPECT_EQ(pixels.At(x, y - g.cell * 3 / 10), (Rgb{255, 255, 255})) << col << "," << row;
        } else {
          EXPECT_EQ(pixels.At(x, y), PictureColour(c.board.at(col, row))) << col << "," << row;
        }
      }
    }
    // The grid: grey on the cell edges, between two centres.
    const Rgb edge = pixels.At(g.margin + g.cell, g.CentreY(3));
    // The sample lies on the line between columns 0 and 1, half way down row 3. The braces around
    // edge.r print it as a number, not a character.
    EXPECT_TRUE(edge.r == edge.g && edge.g == edge.b && edge.r < 128) << int{edge.r};
    if (c.options.legend) {
      const std::array<CellCode, 5> codes = {'a', 'b', 'c', 'd', '?'};
      const int top = g.width;  // the legend starts where the board's picture ends
      for (std::size_t k = 0; k < codes.size(); ++k) {
        // Swatches start three cells apart: with 32-pixel cells the first is centred at x = 32 and
        // the fifth at 16 + 384 + 16 = 416.
        const int x = g.margin + 3 * static_cast<int>(k) * g.cell + g.cell / 2;
        EXPECT_EQ(pixels.At(x, top + g.cell / 2), PictureColour(codes[k])) << codes[k];
      }
    }
  }
}

// A real renderer draws the SVG as the board: librsvg's rsvg-convert turns it into a PNG,
// whose pixels at the cell centres (away from the edges it smooths) are the board's colours.
TEST(BoardPicture, SvgRendersToTheBoardsColours) {
  const std::string dir = ::testing::TempDir();
  // The process id keeps test runs going on at the same time from sharing files; the cases of one
  // run overwrite the same pair.
  const std::string stem = dir + "plovix_picture_" + std::to_string(::getpid());
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Geometry g(c.options);
    {
      // The enclosing block closes the stream, which flushes the SVG to disk before the renderer
      // opens it.
      std::ofstream svg(stem + ".svg", std::ios::binary);
      svg << BoardSvg(c.board, c.options);
    }
    const std::string command =
        "rsvg-convert --format=png --output='" + stem + ".png' '" + stem + ".svg' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "rsvg-convert (librsvg2-bin, scripts/install-deps --test) could not render: " << command;
    std::ifstream file(stem + ".png", std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const Pixels pixels = Decode(bytes);
    ASSERT_EQ(pixels.width, g.width);
    ASSERT_EQ(pixels.height, g.height);
    const auto labels = ExpectedLabels(c.options.line);
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        if (labels.contains({col, row})) continue;  // the marker's text is the font's
        EXPECT_EQ(pixels.At(g.CentreX(col), g.CentreY(row)), PictureColour(c.board.at(col, row)))
            << col << "," << row;
      }
    }
  }
  std::remove((stem + ".svg").c_str());
  std::remove((stem + ".png").c_str());
}

TEST(BoardPicture, SvgAndPngAgreeAndCellSizesAreBounded) {
  // One size below the lower bound, one on it, an odd one between the bounds and one above the
  // upper bound.
  for (int requested : {1, 16, 33, 500}) {
    PictureOptions options;
    options.cell_pixels = requested;
    const Pixels pixels = Decode(BoardPng(StartTemplate, options).bytes);
    const auto root = XmlReader::Parse(BoardSvg(StartTemplate, options), nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Attribute("width"), std::to_string(pixels.width)) << requested;
    EXPECT_EQ(root->Attribute("height"), std::to_string(pixels.height)) << requested;
    const int cell = std::clamp(requested, 16, 128);
    // The halved margin rounds down before it is doubled: 33 gives 528 + 32 = 560. A request of 1
    // gives 272, as 16 does, and 500 is held to 128, giving 2176.
    EXPECT_EQ(pixels.width, 16 * cell + 2 * (cell / 2)) << requested;
  }
}

// Every number stays inside its disc: around each marker, the white band just inside the ring
// holds no ink, and just outside the disc the cell shows its own colour, at every cell size
// and for one, two and three digits, two numbers on one cell and a cell clicked many times.
// The ring is found in the picture (a disc may grow past the cell on small cells).
TEST(BoardPicture, PngNumbersStayInsideTheirDiscs) {
  const Rgb black{0, 0, 0};
  const Rgb white{255, 255, 255};
  Board board;
  board.cells.fill('c');
  std::vector<Click> line;
  // Markers three cells apart, so that no grown disc reaches another.
  for (int k = 0; k < 12; ++k) line.push_back({(k % 5) * 3, 15 - (k / 5) * 3});
  line.push_back({0, 15});                            // "1,13" on one cell
  while (line.size() < 105) line.push_back({12, 6});  // "14,15 …" many times
  line.push_back({6, 6});                             // "106"
  const auto labels = ExpectedLabels(line);
  for (int cell : {16, 25, 32, 48, 64}) {
    SCOPED_TRACE(cell);
    PictureOptions options{line, false, cell};
    const Geometry g(options);
    const Pixels pixels = Decode(BoardPng(board, options).bytes);
    const int ring = std::max(1, cell / 16);
    for (const auto& [at, label] : labels) {
      SCOPED_TRACE(label);
      const int cx = g.CentreX(at.first);
      const int cy = g.CentreY(at.second);
      // The ring's outer edge: the last black pixel rightwards, before the cell's colour or the
      // grid's grey.
      int edge = cx;
      while (pixels.At(edge + 1, cy) == black || pixels.At(edge + 1, cy) == white) ++edge;
      ASSERT_EQ(pixels.At(edge, cy), black);
      const double radius = edge + 1 - cx;
      for (int y = cy - 2 * cell; y < cy + 2 * cell; ++y) {
        for (int x = cx - 2 * cell; x < cx + 2 * cell; ++x) {
          if (x < 0 || y < 0 || x >= g.width || y >= g.height) continue;
          const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
          if (d > radius - ring - 1 && d <= radius - ring - 0.5) {
            EXPECT_EQ(pixels.At(x, y), white) << x << "," << y;
          } else if (d > radius + 1 && d < cell / 2.0 - 2) {
            EXPECT_EQ(pixels.At(x, y), PictureColour('c')) << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace plovix
