// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program's credits scrolling through a panel, and an OK button.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QStringList>

#include "ui/platform/credits_panel.h"

class QCloseEvent;
class QShowEvent;

namespace plovix {

// The "About" window: a fixed 356 x 287 client area, a title bar with the system menu and
// the minimize button only, centred on the screen each time it is shown. It is created once
// and hidden, not destroyed, when it closes; the main window opens it with exec().
// Showing it starts the credits from the top when they are off; "OK" closes it and switches
// the credits off; its close box (and the Escape key, as in any dialog) only hides it, so the
// credits go on scrolling meanwhile and a later showing continues from where they have got to.
// User-interface thread only.
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // The 23 lines of the credits, from the top; lines 1-6, 8, 10, 12, 14, 16, 19 and 22
  // are blank, line 7 names the tool.
  static QStringList CreditLines();

  // The credits panel (tab order 0) and the default OK button (tab order 1); owned by the
  // box.
  CreditsPanel* const SecretPanel1;
  QPushButton* const BitBtn1;

 public slots:
  // Handler of every showing: switches the credits on (a running pass goes on).
  void FormShow();
  // Handler of "OK": closes the box, then switches the credits off.
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CentreOnScreen();
};

}  // namespace plovix
