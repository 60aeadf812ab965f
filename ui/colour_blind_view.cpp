// SPDX-License-Identifier: GPL-3.0-or-later
// The view paints over the canvases' pictures, never into them: the standard drawings, their
// pixels and the pictures' tests stay as they are whichever view is on.
#include "ui/colour_blind_view.h"

#include <QMenuBar>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>
#include <cmath>

#include "game/board_picture.h"
#include "ui/cell_colour.h"
#include "ui/command_gate.h"
#include "ui/window_settings.h"

namespace plovix::ui {
namespace {

QColor ColourBlindColour(CellCode code) {
  const Rgb rgb = PictureColour(code, Palette::kColourBlind);
  return {rgb.r, rgb.g, rgb.b};
}

// The code whose standard colour `colour` is; none for white and any other colour.
std::optional<CellCode> CodeOfStandardColour(QColor colour) {
  for (CellCode code : kColours) {
    const Rgb rgb = PictureColour(code);
    if (colour == QColor(rgb.r, rgb.g, rgb.b)) return code;
  }
  return std::nullopt;
}

double Luminance(QColor colour) {
  const auto linear = [](int part) {
    const double c = part / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
         0.0722 * linear(colour.blue());
}

// The shape of a block colour, inside `box`, in `ink`: four outlines that differ at a glance
// and in their corners, which a marker over the middle leaves visible.
void PaintShape(QPainter& painter, QRectF box, CellCode code, QColor ink) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  const QPointF c = box.center();
  switch (code) {
    case 'a':
      painter.drawEllipse(box);
      break;
    case 'b':
      painter.drawPolygon(
          QPolygonF({QPointF(c.x(), box.top()), box.bottomRight(), box.bottomLeft()}));
      break;
    case 'c': {
      const double inset = box.width() / 10.0;
      painter.drawRect(box.adjusted(inset, inset, -inset, -inset));
      break;
    }
    case 'd':
      painter.drawPolygon(QPolygonF({QPointF(c.x(), box.top()), QPointF(box.right(), c.y()),
                                     QPointF(c.x(), box.bottom()), QPointF(box.left(), c.y())}));
      break;
    default:
      break;
  }
}

}  // namespace

double ContrastRatio(QColor a, QColor b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor InkOn(QColor fill) {
  return ContrastRatio(fill, Qt::black) >= ContrastRatio(fill, Qt::white) ? QColor(Qt::black)
                                                                          : QColor(Qt::white);
}

void PaintColourBlindCell(QPainter& painter, QRect cell, const ShownCell& shown) {
  const int x = cell.left();
  const int y = cell.top();
  const QColor fill = ColourBlindColour(shown.code);
  // The standard outline and fill: the black square 1 pixel in, the colour 2 pixels in.
  painter.fillRect(x + 1, y + 1, 23, 23, Qt::black);
  painter.fillRect(x + 2, y + 2, 21, 21, fill);
  painter.setRenderHint(QPainter::Antialiasing, true);
  PaintShape(painter, QRectF(x + 4, y + 4, 17, 17), shown.code, InkOn(fill));
  painter.setRenderHint(QPainter::Antialiasing, false);
  const auto delete_mark = [&] {
    painter.fillRect(x + 9, y + 9, 7, 7, Qt::white);
    painter.fillRect(x + 10, y + 10, 5, 5, Qt::black);
  };
  if (shown.delete_mark && !shown.delete_on_top) delete_mark();
  if (shown.marker >= 0) {
    // A plus, a shape no block has (a square marker would read as a small blue block), in the
    // step's colour inside a white and a black ring, so that it stands out on every colour.
    const auto plus = [&](int inset, QColor colour) {
      painter.fillRect(x + kMarkerLeft + inset, y + 9 + inset, 17 - 2 * inset, 7 - 2 * inset,
                       colour);
      painter.fillRect(x + 9 + inset, y + kMarkerLeft + inset, 7 - 2 * inset, 17 - 2 * inset,
                       colour);
    };
    plus(0, Qt::black);
    plus(1, Qt::white);
    plus(2, HintColours[static_cast<std::size_t>(shown.marker)]);
  }
  if (shown.delete_mark && shown.delete_on_top) delete_mark();
}

ColourBlindView::ColourBlindView(QMainWindow& window, CommandGate& gate, Canvas& board,
                                 const ShownBoard& shown)
    : QObject(&window), board_(board), shown_(shown) {
  // Not "&Affichage": Alt+A is "&About"'s.
  View1 = window.menuBar()->addMenu(QString::fromUtf8("Affic&hage"));
  View1->setObjectName("View1");
  ColourBlind1 = View1->addAction(QString::fromUtf8("Vue pour &daltoniens"));
  ColourBlind1->setObjectName("ColourBlind1");
  ColourBlind1->setCheckable(true);
  ColourBlind1->setChecked(OpenWindowSettings()->value(kColourBlindKey, false).toBool());
  connect(ColourBlind1, &QAction::toggled, this, &ColourBlindView::Changed);
  board_.AddOverlay([this](QPainter& painter) { PaintBoard(painter); });
  // A check item marks itself when chosen, as "&Debug" does: never refused, whatever runs.
  gate.Add(ColourBlind1, BoardUse::kWindow);
}

void ColourBlindView::AddSquares(std::initializer_list<Canvas*> squares) {
  for (Canvas* square : squares) {
    squares_.push_back(square);
    square->AddOverlay([this, square](QPainter& painter) { PaintSquare(painter, *square); });
  }
}

void ColourBlindView::AddLegend(std::initializer_list<QLabel*> captions) {
  legend_.insert(legend_.end(), captions);
  // Off, the captions are left exactly as designed.
  if (on()) ShowLegend();
}

void ColourBlindView::ShowLegend() {
  for (QLabel* caption : legend_) {
    QPalette palette = caption->palette();
    // Off, the caption takes the window's background again, as designed.
    palette.setColor(QPalette::Window,
                     on() ? InkOn(palette.color(QPalette::WindowText))
                          : caption->parentWidget()->palette().color(QPalette::Window));
    caption->setPalette(palette);
    caption->setAutoFillBackground(on());
  }
}

void ColourBlindView::Changed(bool on) {
  OpenWindowSettings()->setValue(kColourBlindKey, on);
  board_.update();
  for (Canvas* square : squares_) square->update();
  ShowLegend();
  emit PaletteChanged(palette());
}

void ColourBlindView::PaintBoard(QPainter& painter) const {
  if (!on() || !shown_.drawn()) return;
  const int side = board_.width() / kBoardSize;
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      PaintColourBlindCell(painter, QRect(side * col, side * row, side, side),
                           {shown_.code(col, row), shown_.marker(col, row),
                            shown_.delete_mark(col, row), shown_.delete_mark_on_top(col, row)});
    }
  }
}

void ColourBlindView::PaintSquare(QPainter& painter, const Canvas& square) const {
  if (!on()) return;
  const QImage& picture = square.picture();
  const auto code = CodeOfStandardColour(picture.pixelColor(picture.rect().center()));
  if (!code) return;  // an empty preview stays white
  const QColor fill = ColourBlindColour(*code);
  painter.fillRect(square.rect(), fill);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(square.rect())
                         .adjusted(square.width() / 5.0, square.height() / 5.0,
                                   -square.width() / 5.0, -square.height() / 5.0);
  PaintShape(painter, box, *code, InkOn(fill));
}

}  // namespace plovix::ui
