// SPDX-License-Identifier: GPL-3.0-or-later
// The board's palettes under simulated colour blindness: every pair of the cell colours (the
// empty cell's white, which is also the board's background, included) must stay apart.
//
// The simulation: sRGB -> linear RGB -> Machado, Oliveira and Fernandes (2009) matrix for a
// dichromat (severity 1.0) -> clamped -> XYZ (D65) -> CIELAB; the difference is CIE76 Delta E.
// The threshold is 30: about three times the just-noticeable difference of cells seen side by
// side, and above what the standard palette's red and green keep for protanopes (about 10) and
// deuteranopes (about 24).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/board.h"
#include "game/board_picture.h"

namespace plovix {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kThreshold = 30.0;

constexpr Matrix kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                 {0.114503, 0.786281, 0.099216},
                                 {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia = {{{1.255528, -0.076749, -0.178779},
                                 {-0.078411, 0.930809, 0.147602},
                                 {0.004733, 0.691367, 0.303900}}};

struct Lab {
  double l, a, b;
};

double Linear(unsigned char part) {
  const double c = part / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Lab Seen(Rgb colour, const Matrix& vision) {
  const std::array<double, 3> rgb = {Linear(colour.r), Linear(colour.g), Linear(colour.b)};
  std::array<double, 3> s{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) s[i] += vision[i][j] * rgb[j];
    s[i] = std::clamp(s[i], 0.0, 1.0);
  }
  const double x = 0.4124564 * s[0] + 0.3575761 * s[1] + 0.1804375 * s[2];
  const double y = 0.2126729 * s[0] + 0.7151522 * s[1] + 0.0721750 * s[2];
  const double z = 0.0193339 * s[0] + 0.1191920 * s[1] + 0.9503041 * s[2];
  const auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
  };
  const double fx = f(x / 0.95047);
  const double fy = f(y / 1.0);
  const double fz = f(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double DeltaE(Rgb a, Rgb b, const Matrix& vision) {
  const Lab p = Seen(a, vision);
  const Lab q = Seen(b, vision);
  return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

// The closest pair of cell colours of `palette` as `vision` sees them.
struct ClosestPair {
  double delta_e = 1e9;
  std::string pair;
};

ClosestPair Closest(Palette palette, const Matrix& vision) {
  constexpr std::array<CellCode, 5> kCodes = {'a', 'b', 'c', 'd', kEmpty};
  ClosestPair closest;
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    for (std::size_t j = i + 1; j < kCodes.size(); ++j) {
      const double e =
          DeltaE(PictureColour(kCodes[i], palette), PictureColour(kCodes[j], palette), vision);
      if (e < closest.delta_e) closest = {e, std::string{kCodes[i], kCodes[j]}};
    }
  }
  return closest;
}

struct VisionCase {
  const char* name;
  const Matrix* vision;
  Palette palette;
  bool apart;  // every pair at least kThreshold apart
};

constexpr std::array<VisionCase, 8> kCases = {{
    {"normal vision", &kNormal, Palette::kColourBlind, true},
    {"protanopia", &kProtanopia, Palette::kColourBlind, true},
    {"deuteranopia", &kDeuteranopia, Palette::kColourBlind, true},
    {"tritanopia", &kTritanopia, Palette::kColourBlind, true},
    // The standard palette is what the colour-blind view is for: the check must see its red
    // and green merge (and its yellow and white under tritanopia).
    {"normal vision", &kNormal, Palette::kStandard, true},
    {"protanopia", &kProtanopia, Palette::kStandard, false},
    {"deuteranopia", &kDeuteranopia, Palette::kStandard, false},
    {"tritanopia", &kTritanopia, Palette::kStandard, false},
}};

TEST(PaletteTest, CellColoursStayApartUnderEachSimulatedVision) {
  for (const VisionCase& c : kCases) {
    const ClosestPair closest = Closest(c.palette, *c.vision);
    EXPECT_EQ(closest.delta_e >= kThreshold, c.apart)
        << (c.palette == Palette::kStandard ? "standard" : "colour-blind") << " palette, " << c.name
        << ": closest pair " << closest.pair << " at Delta E " << closest.delta_e;
  }
}

// The simulation itself, pinned on figures computed by hand: the standard red and green.
TEST(PaletteTest, SimulationMatchesKnownDifferences) {
  const Rgb red = PictureColour('a');
  const Rgb green = PictureColour('b');
  EXPECT_NEAR(DeltaE(red, green, kNormal), 133.1, 0.5);
  EXPECT_NEAR(DeltaE(red, green, kDeuteranopia), 24.4, 0.5);
  EXPECT_NEAR(DeltaE(red, green, kProtanopia), 10.4, 0.5);
  EXPECT_NEAR(DeltaE({255, 255, 255}, {0, 0, 0}, kNormal), 100.0, 0.01);
}

// Pictures drawn in the colour-blind palette use it for their cells.
TEST(PaletteTest, PicturesTakeThePaletteOfTheirOptions) {
  Board board;
  board.cells.fill('a');
  PictureOptions options;
  options.palette = Palette::kColourBlind;
  const std::string svg = BoardSvg(board, options);
  const Rgb vermilion = PictureColour('a', Palette::kColourBlind);
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", vermilion.r, vermilion.g, vermilion.b);
  EXPECT_NE(svg.find(hex), std::string::npos);
  EXPECT_EQ(svg.find("#ff0000"), std::string::npos);
}

}  // namespace
}  // namespace plovix
