// SPDX-License-Identifier: GPL-3.0-or-later
// An event filter on the dialog: keys that no child takes reach it there.
#include "ui/start_keys.h"

#include <QKeyEvent>

#include "ui/start_dialog.h"

namespace plovix::ui {

StartDialogKeys::StartDialogKeys(TForm3& dialog) : QObject(&dialog), dialog_(dialog) {
  dialog_.installEventFilter(this);
}

bool StartDialogKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &dialog_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (key->key()) {
    case Qt::Key_1:
      dialog_.Image1Click();
      return true;
    case Qt::Key_2:
      dialog_.Image2Click();
      return true;
    case Qt::Key_3:
      dialog_.Image3Click();
      return true;
    case Qt::Key_4:
      dialog_.Image4Click();
      return true;
    default:
      return false;
  }
}

}  // namespace plovix::ui
