// SPDX-License-Identifier: GPL-3.0-or-later
// The keys are read in an event filter, before the canvas, so that the canvas stays a plain
// drawing surface shared with the start dialog's squares.
#include "ui/board_cursor.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace plovix::ui {

BoardKey BoardCursor::Press(int key, Qt::KeyboardModifiers modifiers) {
  if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return BoardKey::kOther;
  switch (key) {
    case Qt::Key_Left:
      MoveTo(col_ - 1, row_);
      return BoardKey::kMoved;
    case Qt::Key_Right:
      MoveTo(col_ + 1, row_);
      return BoardKey::kMoved;
    case Qt::Key_Up:
      MoveTo(col_, row_ - 1);
      return BoardKey::kMoved;
    case Qt::Key_Down:
      MoveTo(col_, row_ + 1);
      return BoardKey::kMoved;
    case Qt::Key_Home:
      MoveTo(0, row_);
      return BoardKey::kMoved;
    case Qt::Key_End:
      MoveTo(kBoardSize - 1, row_);
      return BoardKey::kMoved;
    case Qt::Key_PageUp:
      MoveTo(col_, 0);
      return BoardKey::kMoved;
    case Qt::Key_PageDown:
      MoveTo(col_, kBoardSize - 1);
      return BoardKey::kMoved;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return BoardKey::kPlay;
    case Qt::Key_G:
      return BoardKey::kFollow;
    default:
      return BoardKey::kOther;
  }
}

void BoardCursor::MoveTo(int col, int row) {
  col_ = std::clamp(col, 0, kBoardSize - 1);
  row_ = std::clamp(row, 0, kBoardSize - 1);
}

BoardKeyboard::BoardKeyboard(Canvas& canvas, int cell_pixels, const ShownBoard& shown,
                             std::function<void(int col, int row)> play)
    : QObject(&canvas),
      canvas_(canvas),
      cell_pixels_(cell_pixels),
      shown_(shown),
      play_(std::move(play)) {
  // By Tab only: a click leaves the focus where it was, so that the mouse's game goes on as it
  // always did (Space after a click still presses the focused button).
  canvas_.setFocusPolicy(Qt::TabFocus);
  canvas_.installEventFilter(this);
  // Above every view of the cells, whichever was added first.
  canvas_.AddOverlay([this](QPainter& painter) { PaintFrame(painter); }, 1);
}

bool BoardKeyboard::frame_shown() const {
  return keyboard_mode_ && canvas_.hasFocus();
}

bool BoardKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &canvas_) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const BoardKey meaning = cursor_.Press(key->key(), key->modifiers());
      if (meaning == BoardKey::kOther) return false;
      keyboard_mode_ = true;
      if (meaning == BoardKey::kFollow) {
        if (const auto first = shown_.FirstMarker()) {
          cursor_.MoveTo((*first)[0], (*first)[1]);
        } else {
          QApplication::beep();
        }
      }
      canvas_.update();
      // Taken here, so that Enter never reaches a default button and Space no other control.
      if (meaning == BoardKey::kPlay) play_(cursor_.col(), cursor_.row());
      // After a play too: the cell is read again as the move left it.
      emit CursorShown();
      return true;
    }
    case QEvent::MouseButtonPress: {
      // The mouse takes over: the cursor goes where it pressed, the frame until the next key.
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (canvas_.rect().contains(pos)) {
        cursor_.MoveTo(pos.x() / cell_pixels_, pos.y() / cell_pixels_);
      }
      keyboard_mode_ = false;
      canvas_.update();
      return false;
    }
    case QEvent::FocusIn: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
          reason == Qt::ShortcutFocusReason) {
        keyboard_mode_ = true;
        emit CursorShown();
      }
      canvas_.update();
      return false;
    }
    case QEvent::FocusOut:
      canvas_.update();
      return false;
    default:
      return false;
  }
}

void BoardKeyboard::PaintFrame(QPainter& painter) const {
  if (!frame_shown()) return;
  // As the editor's cursor: black over the cell's outline and a white ring inside it, so that
  // one of the two stands out on every block colour and on the white of an empty cell.
  const QRect cell(cell_pixels_ * cursor_.col(), cell_pixels_ * cursor_.row(), cell_pixels_,
                   cell_pixels_);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawRect(cell.adjusted(1, 1, -1, -1));
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(cell.adjusted(3, 3, -4, -4));
}

}  // namespace plovix::ui
