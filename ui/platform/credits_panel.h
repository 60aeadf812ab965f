// SPDX-License-Identifier: GPL-3.0-or-later
// A framed panel whose lines of text scroll upward once per activation (the about box's
// credits).
#pragma once

#include <QFrame>
#include <QStringList>
#include <QTimer>

namespace plovix {

// A panel with a lowered 1-pixel bevel and no inner bevel. While active it shows its lines,
// one below the other and each centred horizontally, starting at the top of its text area
// (the area inside the bevel), and moves them up one pixel per tick; a timer on the thread
// that owns the panel (the user-interface thread) ticks every Interval() milliseconds. A
// pass ends by itself once the last line's top has reached the top of the text area: the
// panel then switches itself off. While off, the panel is plain (no text, no movement).
// The text is drawn in the panel's font; one line is as high as that font's line height.
// Every member must be called on the panel's own thread.
class CreditsPanel : public QFrame {
  Q_OBJECT

 public:
  // The default step of 100 ms and no lines; off.
  explicit CreditsPanel(QWidget* parent = nullptr);

  // Milliseconds per one-pixel step. Changing it takes effect at once, even mid-pass.
  int Interval() const { return interval_; }
  void SetInterval(int milliseconds);

  // The lines of one pass, from the top. Changing them mid-pass keeps the scroll offset.
  const QStringList& Lines() const { return lines_; }
  void SetLines(const QStringList& lines);

  // Whether a pass is running. Going from off to on starts a pass from the top (offset 0);
  // going from on to off stops the movement and leaves the panel plain. Setting the value it
  // already has does nothing: in particular it does not restart a running pass.
  bool Active() const { return timer_.isActive(); }
  void SetActive(bool active);

  // How many pixels the lines have moved up in the current pass; 0 while off.
  int Offset() const { return offset_; }

  // The offset at which a pass ends: the last line's top is then at the text area's top.
  int PassLength() const;

  // The height of one line in the current font.
  int LineHeight() const;

 public slots:
  // One step of the pass: the lines move up one pixel, and the pass ends (the panel switches
  // off) once the last line has reached the top. Does nothing while off. The timer calls
  // it; tests may call it directly instead of waiting.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList lines_;
  int interval_ = 100;
  int offset_ = 0;
  QTimer timer_;
};

}  // namespace plovix
