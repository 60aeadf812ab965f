// SPDX-License-Identifier: GPL-3.0-or-later
// The start sequence dialog from the keyboard: the digits pick its colours.
#pragma once

#include <QObject>

class TForm3;

namespace plovix::ui {

// Keys 1 .. 4 (the keypad's too) pick red, green, blue and yellow, the squares from left to
// right, exactly as a click on that square does; every other key goes on to the dialog (Escape
// still closes it). Owned by the dialog (a child QObject). User-interface thread.
class StartDialogKeys : public QObject {
  Q_OBJECT

 public:
  explicit StartDialogKeys(TForm3& dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TForm3& dialog_;
};

}  // namespace plovix::ui
