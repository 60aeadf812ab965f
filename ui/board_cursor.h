// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard play on the board view: a cursor cell moved by the keys, and the keys that play it.
#pragma once

#include <QObject>
#include <functional>

#include "core/board.h"
#include "ui/platform/canvas.h"
#include "ui/shown_board.h"

namespace plovix::ui {

// What a key means on the board.
enum class BoardKey {
  kOther,   // not a board key: passed on
  kMoved,   // the cursor moved (or stayed at an edge)
  kPlay,    // play the cursor's cell
  kFollow,  // move the cursor to the suggestion's first marker
};

// The cursor's cell, always on the board; it starts at the bottom left, where moves begin.
// Plain value; any thread.
class BoardCursor {
 public:
  // The arrows move one cell, Home and End to the row's first and last column, Page Up and
  // Page Down to the top and bottom row (kept at the edges); Space, Enter and Return play; G
  // follows. Only with no modifier (the keypad's aside): Ctrl, Alt and Shift combinations
  // belong to the window's shortcuts.
  BoardKey Press(int key, Qt::KeyboardModifiers modifiers);
  // Moves the cursor to (col, row), clamped to the board.
  void MoveTo(int col, int row);
  int col() const { return col_; }
  int row() const { return row_; }

 private:
  int col_ = 0;
  int row_ = kBoardSize - 1;
};

// Makes the window's board view playable from the keyboard: the view takes the focus (by Tab
// and Shift+Tab, not by click), and while it has it after a keyboard action, a black and white
// frame shows the cursor's cell. The frame is an overlay of the canvas, so its picture stays what
// the window drew. A key that plays calls `play` with the cursor's cell, the path of a mouse press
// on it; G moves the cursor to the first marker that `shown` holds (a beep when none). A mouse
// press on the view moves the cursor to the pressed cell and hides the frame until the next
// key. User-interface thread; owned by the canvas (a child QObject).
class BoardKeyboard : public QObject {
  Q_OBJECT

 public:
  BoardKeyboard(Canvas& canvas, int cell_pixels, const ShownBoard& shown,
                std::function<void(int col, int row)> play);

  const BoardCursor& cursor() const { return cursor_; }
  // What the view shows, cell by cell, and the view itself.
  const ShownBoard& shown() const { return shown_; }
  Canvas& canvas() const { return canvas_; }
  // The frame is on screen: the view has the focus and the last action on it was a key.
  bool frame_shown() const;

 signals:
  // A key moved the cursor (or left it at an edge), or the view took the focus by the
  // keyboard: what a screen reader should now read is the cursor's cell.
  void CursorShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintFrame(QPainter& painter) const;

  Canvas& canvas_;
  int cell_pixels_;
  const ShownBoard& shown_;
  std::function<void(int, int)> play_;
  BoardCursor cursor_;
  bool keyboard_mode_ = false;
};

}  // namespace plovix::ui
