// SPDX-License-Identifier: GPL-3.0-or-later
// Liberation Sans is metric-compatible with the classic Windows sans faces, so the labels keep
// roughly their designed widths; Comic Neue is a free face drawn after the comic style.
#include "ui/platform/fonts.h"

#include <QStringList>

namespace plovix::ui {

void InstallFontSubstitutions() {
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Comic Sans MS", {"Comic Neue", "DejaVu Sans"});
}

QFont WindowFont() {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
  font.setPixelSize(11);
  return font;
}

QFont TaglineFont() {
  QFont font;
  font.setFamilies({"Comic Sans MS", "Comic Neue", "DejaVu Sans"});
  font.setPixelSize(21);
  return font;
}

}  // namespace plovix::ui
