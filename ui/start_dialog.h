// The start sequence dialog: four colour picks fill row 4, columns 6 .. 9, of the live board.
#pragma once

#include <QDialog>
#include <QFrame>

#include "core/board.h"
#include "ui/platform/canvas.h"

class TForm1;

// Shown modally at start-up and by "&Reset", while the live board holds StartTemplate. Each
// pick is written into the live board at once; the fourth checks the board for clusters and
// either starts the game on the main window or refuses the sequence. User-interface thread.
class TForm3 : public QDialog {
  Q_OBJECT

 public:
  // `main` is the main window whose game state, board view, log and buttons it uses.
  explicit TForm3(TForm1& main);

  // SequenceSlot := 0; source squares in their colours, previews white.
  void FormShow();
  // The checks of the completed sequence. Called by the fourth pick only.
  void ApplyStartSequence();

  plovix::ui::Canvas *Image1, *Image2, *Image3, *Image4;
  QFrame* Panel1;
  plovix::ui::Canvas *Image5, *Image6, *Image7, *Image8;

 public slots:
  // A pick of red, green, blue, yellow ('a' .. 'd').
  void Image1Click();
  void Image2Click();
  void Image3Click();
  void Image4Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Pick(plovix::CellCode code);
  plovix::ui::Canvas* Preview(int slot) const;

  TForm1& main_;
};
