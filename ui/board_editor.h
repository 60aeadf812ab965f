// SPDX-License-Identifier: GPL-3.0-or-later
// The board editor: a dialog in which the user paints a board of their own, cell by cell, by
// mouse or by keyboard, fills it from a seeded random board, and hands it to the window to play.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/board.h"
#include "game/board_picture.h"

namespace plovix::ui {

// The side of one cell of the editor's board, in pixels, as on the main window's board view.
inline constexpr int kEditorCellPixels = 25;

class BoardEditor;

// The editor's board: the cells, the grid and the keyboard cursor. Painting is the editor's:
// the view only turns mouse and keys into the editor's operations.
//   - Left button: paints the cell with the pen, and every cell the pointer drags over; the
//     whole stroke is one edit. Right button: the same with the empty code.
//   - Arrow keys move the cursor (a frame on its cell); 1 .. 4 take the colour 'a' .. 'd' as
//     the pen and paint the cursor's cell, 0, Delete and Backspace the empty code; Space
//     paints the cursor's cell with the pen. Each key is one edit.
class BoardEditorView : public QWidget {
  Q_OBJECT

 public:
  explicit BoardEditorView(BoardEditor& editor, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The cell under `pos`, or nothing off the board.
  static std::optional<std::array<int, 2>> CellAt(QPoint pos);

  BoardEditor& editor_;
  // The code the stroke in progress paints, and the last cell it painted.
  std::optional<CellCode> stroke_code_;
  Qt::MouseButton stroke_button_ = Qt::NoButton;
  std::array<int, 2> last_cell_{};
};

// Modal, a child of the main window. It edits a copy: the live game changes only when the
// window plays the board the dialog returns (accepted with "&Jouer ce plateau"). A board may
// hold any of the four colours and empty cells anywhere: blocks may float, and the first
// move's fall settles them, as the board text and the game file allow. Every edit (a stroke,
// a key, a fill, a clear, a code read) can be undone and redone; the history lives as long as
// the dialog. User-interface thread only.
class BoardEditor : public QDialog {
  Q_OBJECT

 public:
  // The editor on `board`, the pen red, the cursor at the top left; `seed` is the seed shown
  // for the next random fill. The board and the pen buttons are drawn in `palette`, the
  // window's view: the colour-blind one draws each cell as the board view does then, its
  // shape included.
  BoardEditor(const Board& board, std::uint64_t seed, QWidget* parent,
              Palette palette = Palette::kStandard);

  const Board& board() const { return board_; }
  Palette palette() const { return palette_; }
  CellCode pen() const { return pen_; }
  void SetPen(CellCode code);
  std::array<int, 2> cursor() const { return cursor_; }
  // Moves the cursor by (dcol, drow), kept on the board.
  void MoveCursor(int dcol, int drow);

  // One edit: the cells of `stroke` (col, row pairs) := `code`. An edit that changes nothing
  // is not recorded. Returns true when the board changed.
  bool Paint(const std::vector<std::array<int, 2>>& stroke, CellCode code);
  // A stroke in progress: BeginStroke records the board once, PaintCell changes cells, and
  // EndStroke keeps the stroke as one edit (or drops it when nothing changed).
  void BeginStroke();
  void PaintCell(int col, int row, CellCode code);
  void EndStroke();

  // "Remplir au &hasard": the board := RandomBoard of the seed in the field (and the
  // "sans régions de &quatre" choice); false with an error box when the field holds no seed.
  bool FillRandom();
  // "&Vider": every cell empty.
  void Clear();
  // "&Lire le code": the board := the code typed in the code field; false with an error box
  // (and the board unchanged) when it is not a valid code.
  bool ReadCode();
  bool Undo();
  bool Redo();
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }

  // Controls.
  BoardEditorView* View;
  std::array<QPushButton*, 5> PenButtons{};  // 'a' .. 'd', then empty
  QPushButton *UndoButton, *RedoButton, *ClearButton, *RandomButton, *ReadCodeButton;
  QPushButton *PlayButton, *CloseButton;
  QLineEdit *SeedEdit, *CodeEdit;
  QCheckBox* NoRegions;
  QLabel* RuleLabel;

 signals:
  // The board has changed (an edit, an undo or a redo).
  void BoardChanged();

 private:
  // Records the board before an edit; the redo steps go.
  void Record();
  // The controls and the code field as the board and the history are.
  void Refresh();
  void Replace(const Board& board);

  Board board_;
  Palette palette_;
  CellCode pen_ = 'a';
  std::array<int, 2> cursor_{0, 0};
  std::vector<Board> undo_, redo_;
  // The board at the start of the stroke in progress.
  std::optional<Board> stroke_start_;
};

// The seed field's text as a seed: a decimal number 0 .. 2^64 - 1, spaces around allowed.
std::optional<std::uint64_t> SeedFromText(const QString& text);
// Why SeedFromText refuses `text`, in a sentence for the user (it is empty, holds something
// other than digits, or is too large); empty when it takes it. Pure.
QString SeedProblemText(const QString& text);

}  // namespace plovix::ui
