// SPDX-License-Identifier: GPL-3.0-or-later
// The user's settings of the window (where its tool windows were put, view choices): one
// store, the user's configuration file plovix/plovix.conf ($XDG_CONFIG_HOME, ~/.config by
// default), never the records library.
#pragma once

#include <QSettings>
#include <memory>

namespace plovix::ui {

// The store, opened afresh (QSettings objects are cheap and share one file). User-interface
// thread only.
std::unique_ptr<QSettings> OpenWindowSettings();

}  // namespace plovix::ui
