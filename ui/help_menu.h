// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Aid&e" menu: the rules and the keys (F1). It stays the last menu of the
// bar whatever menus are added after it, so a new menu never pushes the help aside.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QObject>

#include "ui/help_dialog.h"

namespace plovix::ui {

class CommandGate;

class HelpMenu : public QObject {
  Q_OBJECT

 public:
  // Appends "Aid&e" to `window`'s menu bar, with "&Règles et touches" (F1), and the help
  // dialog as a child of `window`; the entry is registered with `gate`, which outlives the
  // menu. User-interface thread.
  HelpMenu(QMainWindow& window, CommandGate& gate);

  QMenu* Help1 = nullptr;
  QAction* Rules1 = nullptr;
  HelpDialog* Dialog = nullptr;

  // "&Règles et touches": shows the help dialog.
  void Rules1Click();

 protected:
  // Moves "Aid&e" back to the end of the bar when another menu is added after it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenuBar* bar_;
  CommandGate& gate_;
};

}  // namespace plovix::ui
