// SPDX-License-Identifier: GPL-3.0-or-later
// Close requests from the window system for a window that a modal window blocks.
#pragma once

#include <functional>

class QWidget;

namespace plovix::ui {

// While it lives, a close request from the window system (a window manager's close box) for
// `window` that arrives while a modal window is open first runs `on_blocked_close`. Qt itself
// drops such a request unseen: no close event, no event filter sees it. The request then goes
// on to Qt as usual: it reaches `window` as a close event if `on_blocked_close` has closed the
// modal windows, and is dropped otherwise. Requests while no modal window is open, and those
// for other windows, are left alone. User-interface thread only; `window` outlives the watch,
// and `on_blocked_close` does not end it.
class BlockedCloseWatch {
 public:
  BlockedCloseWatch(QWidget& window, std::function<void()> on_blocked_close);
  ~BlockedCloseWatch();
  BlockedCloseWatch(const BlockedCloseWatch&) = delete;
  BlockedCloseWatch& operator=(const BlockedCloseWatch&) = delete;

 private:
  friend class BlockedCloseRouter;
  QWidget& window_;
  std::function<void()> on_blocked_close_;
};

// Closes every open modal window, the innermost first, as if each were dismissed: a dialog is
// rejected, anything else hidden. Their event loops return once control goes back to them.
// User-interface thread only.
void CloseModalWindows();

}  // namespace plovix::ui
