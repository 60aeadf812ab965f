// SPDX-License-Identifier: GPL-3.0-or-later
// The French file is named outright, not picked by the system's locale: the window speaks
// French whatever language the session is in, so Qt's parts of it must too.
#include "ui/platform/qt_translations.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace plovix::ui {

QString QtFrenchFile(const QString& folder) {
  return QDir(folder).filePath("qtbase_fr.qm");
}

bool InstallQtFrench(QCoreApplication& app, const QString& folder) {
  const QString from =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  auto* translator = new QTranslator(&app);
  if (!translator->load(QtFrenchFile(from)) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace plovix::ui
