// SPDX-License-Identifier: GPL-3.0-or-later
// Candidates are scored by the area they cover, so that a cramped screen still gets the least
// bad place rather than a fixed fallback.
#include "ui/dialog_place.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPoint>
#include <algorithm>
#include <array>
#include <cstdint>

namespace plovix::ui {
namespace {

std::int64_t Covered(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : std::int64_t{both.width()} * both.height();
}

// `rect` moved (not resized) to lie inside `area`, its top-left corner first when it cannot.
QRect Inside(QRect rect, const QRect& area) {
  rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() - rect.width() + 1)));
  rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() - rect.height() + 1)));
  return rect;
}

}  // namespace

QRect PlaceBeside(QSize frame, const QRect& window, const QRect& keep, const QRect& screen) {
  const int w = frame.width();
  const int h = frame.height();
  // Moved inside the screen, a place beside the window slides over it up to the screen's
  // edge: as far from `keep` as that side allows.
  const std::array<QPoint, 4> corners = {
      QPoint(window.right() + 1, window.top()),
      QPoint(window.left() - w, window.top()),
      QPoint(window.left(), window.bottom() + 1),
      QPoint(window.left(), window.top() - h),
  };
  QRect best;
  std::int64_t best_keep = 0, best_window = 0;
  bool any = false;
  for (const QPoint& corner : corners) {
    const QRect place = Inside(QRect(corner, frame), screen);
    const std::int64_t over_keep = Covered(place, keep);
    const std::int64_t over_window = Covered(place, window);
    // Strictly better only, so that the earlier candidate wins a tie.
    if (!any || over_keep < best_keep || (over_keep == best_keep && over_window < best_window)) {
      best = place;
      best_keep = over_keep;
      best_window = over_window;
      any = true;
    }
  }
  return best;
}

int TitleWidth(const QString& title, const QFont& font) {
  // The icon and the minimize, maximize and close buttons of common window managers, with
  // their margins.
  constexpr int kTitleBarAllowance = 4 * 32;
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarAllowance;
}

void WidenToTitle(QWidget& window) {
  // Title bars use the application's font (the window manager's own is unknown here).
  const int width = TitleWidth(window.windowTitle(), QApplication::font());
  if (window.minimumWidth() < width) window.setMinimumWidth(width);
  if (window.width() < width) window.resize(width, window.height());
}

}  // namespace plovix::ui
