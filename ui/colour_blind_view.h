// SPDX-License-Identifier: GPL-3.0-or-later
// The view for colour-blind eyes: the "Affic&hage" menu's check item, kept in the user's
// settings, and the painting of the board and of the colour squares in the second palette.
#pragma once

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <initializer_list>
#include <vector>

#include "core/board.h"
#include "game/board_picture.h"
#include "ui/platform/canvas.h"
#include "ui/shown_board.h"

namespace plovix::ui {

class CommandGate;

// The settings key of the view (a bool; missing means off).
inline constexpr const char* kColourBlindKey = "affichage/daltoniens";

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same luminance) to 21
// (black on white). Pure.
double ContrastRatio(QColor a, QColor b);
// The ink of the shapes and marks drawn on `fill`: black or white, whichever contrasts more
// (at least 4.58 to 1 on any colour). Pure.
QColor InkOn(QColor fill);

// One cell of the board view in the colour-blind view, `cell` the 25 x 25 square of the view:
// the outline as the standard view draws it, the fill in the colour-blind palette, a shape
// per block colour in its ink (a disc for 'a', a triangle 'b', a square 'c', a diamond 'd',
// none on an empty cell), then the marker of plan step `marker` (-1: none) and the delete mark
// in the order the window drew them. A marker keeps its place and colour but takes a shape of
// its own, a plus 17 pixels across from kMarkerLeft (its arms 7 thick), with a black and a white
// ring, so that it stands out on every colour and is never read as a block's shape.
inline constexpr int kMarkerLeft = 4;  // the plus's left edge, in pixels from the cell's
struct ShownCell {
  CellCode code;
  int marker = -1;
  bool delete_mark = false;
  bool delete_on_top = false;
};
void PaintColourBlindCell(QPainter& painter, QRect cell, const ShownCell& shown);

// Owned by the main window (a child QObject). User-interface thread only.
class ColourBlindView : public QObject {
  Q_OBJECT

 public:
  // Adds the menu to `window`'s menu bar, after the menus already there, with its check item
  // as the user's settings hold it (off when never set). While it is checked the board view
  // is painted over, from `shown`, cell by cell as PaintColourBlindCell draws it; the
  // picture under it stays the standard view's. The check item is registered with `gate`
  // (which outlives the view) as a command on the window itself.
  ColourBlindView(QMainWindow& window, CommandGate& gate, Canvas& board, const ShownBoard& shown);

  // The squares of one colour each (the start sequence dialog's sources and previews): while
  // the view is on, each is painted over in the colour-blind palette with its shape, the
  // square's code read from the standard colour its picture holds.
  void AddSquares(std::initializer_list<Canvas*> squares);

  // The legend of the markers' colours: while the view is on, each caption sits on the ink
  // of its text colour (black under white, lime, fuchsia and gray, white under black), so that
  // even the white "First Hit" reads on the window's light grey.
  void AddLegend(std::initializer_list<QLabel*> captions);

  bool on() const { return ColourBlind1->isChecked(); }
  // The palette of the board as the view shows it: what the window's other boards and its
  // pictures take.
  Palette palette() const { return on() ? Palette::kColourBlind : Palette::kStandard; }

  QMenu* View1;
  // "Vue pour &daltoniens": the check item; each change is stored at once.
  QAction* ColourBlind1;

 signals:
  // The view was turned on or off: `palette` is palette() now.
  void PaletteChanged(plovix::Palette palette);

 private:
  void PaintBoard(QPainter& painter) const;
  void PaintSquare(QPainter& painter, const Canvas& square) const;
  void Changed(bool on);
  void ShowLegend();

  Canvas& board_;
  const ShownBoard& shown_;
  std::vector<Canvas*> squares_;
  std::vector<QLabel*> legend_;
};

}  // namespace plovix::ui
