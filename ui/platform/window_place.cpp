// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's move() already positions the frame of a top-level window; resize() sizes its client.
#include "ui/platform/window_place.h"

#include <QScreen>

namespace plovix::ui {

void PlaceWindow(QWidget& window, QPoint top_left, QSize outer) {
  const QSize margins = window.frameGeometry().size() - window.geometry().size();
  window.resize(outer - margins);
  window.move(top_left);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window.frameGeometry().size();
  window.move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

}  // namespace plovix::ui
