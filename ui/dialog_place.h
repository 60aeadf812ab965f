// SPDX-License-Identifier: GPL-3.0-or-later
// Where a tool window goes beside the main window: on the screen, next to it, and never over
// the part of it the tool is used with (the board) while any place on the screen allows.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace plovix::ui {

// The frame rectangle for a window of frame size `frame` beside the window whose frame is
// `window`, on the available area `screen`, keeping clear of `keep` (inside `window`); all in
// global coordinates. Tried in this order: right of the window, left of it, below it, above
// it, each moved inside the screen (so over the window, up to the screen's edge, when that side
// lacks room). The one that covers least of `keep` wins, then the one that covers least of the
// window, then the earlier: so beside the window when there is room, else over the rest of
// the window but clear of `keep`, and with no room anywhere the side with most. A frame larger
// than the screen starts at its top-left corner. Pure.
QRect PlaceBeside(QSize frame, const QRect& window, const QRect& keep, const QRect& screen);

// The least width of a window whose title bar shows `title` whole in `font`, beside the
// window system's icon and three buttons (an allowance, as their size is the window manager's).
// Pure.
int TitleWidth(const QString& title, const QFont& font);
// `window`'s minimum width raised to TitleWidth of its title in the application's font, and
// the window widened to it if narrower: a dialog is never narrower than its title.
// User-interface thread.
void WidenToTitle(QWidget& window);

}  // namespace plovix::ui
