// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings of the window: one store, in one place.
#pragma once

#include <QSettings>
#include <memory>

namespace plovix::ui {

// The store of the window's own options (its view): QSettings in the native format, user
// scope, organisation and application "plovix" (on Linux $XDG_CONFIG_HOME/plovix/plovix.conf,
// ~/.config by default). Tests move it with QSettings::setPath. User-interface thread.
std::unique_ptr<QSettings> UserSettings();

}  // namespace plovix::ui
