// SPDX-License-Identifier: GPL-3.0-or-later
// The scrolling credits panel: its pass, its end, and its drawing.
#include "ui/platform/credits_panel.h"

#include <QPainter>

namespace plovix {

CreditsPanel::CreditsPanel(QWidget* parent) : QFrame(parent) {
  // The lowered outer bevel, 1 pixel wide; no inner bevel, so the text area starts 1 pixel in.
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setMidLineWidth(0);
  // A uniform background of its own, so that "plain" means one colour inside the bevel.
  setAutoFillBackground(true);
  timer_.setInterval(interval_);
  connect(&timer_, &QTimer::timeout, this, &CreditsPanel::Tick);
}

void CreditsPanel::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  timer_.setInterval(milliseconds);
}

void CreditsPanel::SetLines(const QStringList& lines) {
  lines_ = lines;
  update();
}

void CreditsPanel::SetActive(bool active) {
  if (active == Active()) return;
  offset_ = 0;
  if (active) {
    timer_.start();
  } else {
    timer_.stop();
  }
  update();
}

int CreditsPanel::LineHeight() const {
  return fontMetrics().height();
}

int CreditsPanel::PassLength() const {
  // With no lines there is no last line to bring up: the first step ends the pass.
  const auto last = lines_.isEmpty() ? 0 : lines_.size() - 1;
  return static_cast<int>(last) * LineHeight();
}

void CreditsPanel::Tick() {
  if (!Active()) return;
  ++offset_;
  if (offset_ >= PassLength()) {
    SetActive(false);
    return;
  }
  // Only the text area moves; the bevel stays as it is.
  update(contentsRect());
}

void CreditsPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!Active()) return;
  const QRect area = contentsRect();
  const int line_height = LineHeight();
  QPainter painter(this);
  painter.setClipRect(area);
  painter.setPen(palette().color(QPalette::WindowText));
  int top = area.top() - offset_;
  for (const QString& line : lines_) {
    if (top >= area.bottom()) break;
    if (top + line_height > area.top() && !line.isEmpty()) {
      painter.drawText(QRect(area.left(), top, area.width(), line_height),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
    }
    top += line_height;
  }
}

}  // namespace plovix
