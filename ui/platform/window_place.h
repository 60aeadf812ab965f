// SPDX-License-Identifier: GPL-3.0-or-later
// Placing a top-level window by its outer (frame) rectangle.
#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace plovix::ui {

// Moves `window` so that its frame's top-left corner is `top_left` and sizes it so that its
// frame is `outer`, using the frame margins known at this moment (none before the window
// system has framed it: the client area then takes the whole outer size).
void PlaceWindow(QWidget& window, QPoint top_left, QSize outer);

// Moves `window` so that its frame is centred on the available area of its screen.
void CentreOnScreen(QWidget& window);

}  // namespace plovix::ui
