// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of the windows: the classic names mapped onto free fonts that are installed.
#pragma once

#include <QFont>

namespace plovix::ui {

// Maps "MS Sans Serif" to Liberation Sans and "Comic Sans MS" to Comic Neue, each falling
// back to DejaVu Sans and then to Qt's default. Call once after the QApplication exists.
void InstallFontSubstitutions();

// The windows' font: "MS Sans Serif", 11 pixels.
QFont WindowFont();

// The tagline's font: "Comic Sans MS", 21 pixels.
QFont TaglineFont();

}  // namespace plovix::ui
