// SPDX-License-Identifier: GPL-3.0-or-later
// The error box goes through the same injectable message box as every other box.
#include "ui/platform/error_display.h"

#include <QString>

#include "ui/platform/message_box.h"

namespace plovix::ui {

void ShowHandlerError(std::string_view message) {
  ShowMessageBox(
      QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
      QString::fromUtf8(kErrorCaption.data(), static_cast<qsizetype>(kErrorCaption.size())),
      BoxKind::Error);
}

}  // namespace plovix::ui
