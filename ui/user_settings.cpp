// SPDX-License-Identifier: GPL-3.0-or-later
// Named explicitly rather than from the application's names, which tests do not set.
#include "ui/user_settings.h"

namespace plovix::ui {

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "plovix",
                                     "plovix");
}

}  // namespace plovix::ui
