// SPDX-License-Identifier: GPL-3.0-or-later
// Named here rather than through the application's organisation name, so that the tests'
// windows, which build no program entry, use the same store.
#include "ui/window_settings.h"

namespace plovix::ui {

std::unique_ptr<QSettings> OpenWindowSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "plovix",
                                     "plovix");
}

}  // namespace plovix::ui
