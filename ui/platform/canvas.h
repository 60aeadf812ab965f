// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing surface that keeps what is drawn on it: a backing picture painted on screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace plovix::ui {

// Shows nothing until its first drawing, which starts from an all-white picture of the
// widget's size; from then on it is repainted from that picture only. Rectangles take
// left, top, right, bottom with the right and bottom edges excluded. User-interface thread.
class Canvas : public QWidget {
  Q_OBJECT

 public:
  Canvas(QSize size, QWidget* parent);

  // Fills the rectangle with `colour`, without outline.
  void FillRect(int left, int top, int right, int bottom, QColor colour);
  // A one-pixel black outline on the rectangle's border pixels, the interior in `fill`.
  void Rectangle(int left, int top, int right, int bottom, QColor fill);
  // Repaints the widget now, without waiting for the event loop.
  void RepaintNow();

  // The kept picture; null before the first drawing.
  const QImage& picture() const { return picture_; }

  // Paints over the picture on screen on every repaint once the picture exists: overlays of a
  // lower `layer` first, then in the order added. Overlays never touch the picture itself, so
  // what it holds (and picture()) stays what the drawing operations made it.
  using Overlay = std::function<void(QPainter&)>;
  void AddOverlay(Overlay overlay, int layer = 0);

 signals:
  // Any mouse button pressed on the surface, at `pos` in its own pixels.
  void MousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
  // The left button pressed and released on the surface.
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage& Picture();

  QImage picture_;
  std::vector<std::pair<int, Overlay>> overlays_;  // sorted by layer, stable
  bool left_pressed_ = false;
};

}  // namespace plovix::ui
