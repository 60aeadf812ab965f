// SPDX-License-Identifier: GPL-3.0-or-later
// The picture is drawn with QPainter on a QImage; paintEvent only copies it to the screen.
#include "ui/platform/canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace plovix::ui {

Canvas::Canvas(QSize size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size);
  // The picture covers every pixel once drawn; before that the parent shows through.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QImage& Canvas::Picture() {
  if (picture_.isNull()) {
    picture_ = QImage(size(), QImage::Format_RGB32);
    // A new QImage's pixels are undefined until filled.
    picture_.fill(Qt::white);
  }
  return picture_;
}

void Canvas::FillRect(int left, int top, int right, int bottom, QColor colour) {
  QPainter painter(&Picture());
  // A QRect built from two points includes both, hence the minus one: left 2 and right 5 fill
  // columns 2, 3 and 4.
  painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), colour);
  update();
}

void Canvas::Rectangle(int left, int top, int right, int bottom, QColor fill) {
  QPainter painter(&Picture());
  const QRect outer(QPoint(left, top), QPoint(right - 1, bottom - 1));
  painter.fillRect(outer, Qt::black);
  // The fill goes over the black, one pixel in: for 0, 0, 10, 10 black stays in rows and columns 0
  // and 9.
  painter.fillRect(outer.adjusted(1, 1, -1, -1), fill);
  update();
}

void Canvas::RepaintNow() {
  repaint();
}

void Canvas::AddOverlay(Overlay overlay, int layer) {
  // upper_bound lands past entries of an equal layer: adding layer 0 to layers 0, 0, 1 inserts at
  // index 2, which keeps the order added.
  const auto after = std::upper_bound(overlays_.begin(), overlays_.end(), layer,
                                      [](int l, const auto& entry) { return l < entry.first; });
  overlays_.insert(after, {layer, std::move(overlay)});
  update();
}

void Canvas::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(event->rect(), picture_, event->rect());
  for (const auto& [layer, overlay] : overlays_) {
    // An overlay may change the pen, clip or transform; restoring keeps that from the next one.
    painter.save();
    overlay(painter);
    painter.restore();
  }
}

void Canvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) left_pressed_ = true;
  emit MousePressed(event->button(), event->modifiers(), event->position().toPoint());
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only after a left press here; one outside the surface clears the press
  // without a click.
  if (event->button() != Qt::LeftButton || !left_pressed_) return;
  left_pressed_ = false;
  if (rect().contains(event->position().toPoint())) emit Clicked();
}

}  // namespace plovix::ui
