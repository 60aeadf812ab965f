// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own words in the window's language: the standard dialogs (the file chooser, its
// overwrite question, the buttons of a box) come from Qt, and Qt ships their French in the
// system's translations folder (Debian's qt6-translations-l10n).
#pragma once

#include <QCoreApplication>
#include <QString>

namespace plovix::ui {

// The file of Qt's French words in `folder`: qtbase_fr.qm.
QString QtFrenchFile(const QString& folder);

// Loads Qt's French words from `folder` (by default Qt's translations folder) into `app`,
// which owns them from then on. False, changing nothing, when the file is missing or not a
// translation: Qt then speaks English. User-interface thread, once the application exists.
bool InstallQtFrench(QCoreApplication& app, const QString& folder = {});

}  // namespace plovix::ui
