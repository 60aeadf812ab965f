// SPDX-License-Identifier: GPL-3.0-or-later
// The bar reports each action added to it; the help's own move back to the end reports one
// too, which is recognised and let through.
#include "ui/help_menu.h"

#include <QActionEvent>
#include <QEvent>
#include <QKeySequence>
#include <QMenuBar>

#include "ui/command_gate.h"

namespace plovix::ui {

HelpMenu::HelpMenu(QMainWindow& window, CommandGate& gate)
    : QObject(&window), bar_(window.menuBar()), gate_(gate) {
  Help1 = bar_->addMenu(QString::fromUtf8("Aid&e"));
  Help1->setObjectName("Help1");
  Rules1 = Help1->addAction(QString::fromUtf8("&R\u00e8gles et touches"));
  Rules1->setObjectName("Rules1");
  Rules1->setShortcut(QKeySequence(Qt::Key_F1));
  Dialog = new HelpDialog(&window);
  connect(Rules1, &QAction::triggered, this, &HelpMenu::Rules1Click);
  bar_->installEventFilter(this);
  // A dialog of its own: it touches neither the board nor the game.
  gate.Add(Rules1, BoardUse::kNeither);
}

void HelpMenu::Rules1Click() {
  if (!gate_.Admits(Rules1)) return;
  Dialog->ShowHelp();
}

bool HelpMenu::eventFilter(QObject* watched, QEvent* event) {
  // The type first: while the window is destroyed the bar sends other events, and the
  // window's own menuBar() is gone by then.
  if (event->type() == QEvent::ActionAdded && watched == bar_) {
    QAction* help = Help1->menuAction();
    const auto* added = static_cast<QActionEvent*>(event);
    if (added->action() != help && bar_->actions().constLast() != help) {
      bar_->removeAction(help);
      bar_->addAction(help);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace plovix::ui
