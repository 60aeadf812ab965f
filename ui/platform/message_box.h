// SPDX-License-Identifier: GPL-3.0-or-later
// The program's modal message box, and the hook that lets tests record boxes instead.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace plovix::ui {

// Information for the debug steps and the refused start sequence; Error for the default
// display of an error raised inside an event handler.
enum class BoxKind { Information, Error };

struct MessageBoxRequest {
  QString text;
  QString caption;
  BoxKind kind = BoxKind::Information;
};

// What shows a box. It must return only once the box has been dismissed.
using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;

// Shows `text` with `caption` and a single OK button, modal for the whole application, and
// returns when the user has dismissed it. User-interface thread only.
void ShowMessageBox(const QString& text, const QString& caption,
                    BoxKind kind = BoxKind::Information);

// Replaces the box display (an empty handler restores the real box) and returns the one
// it replaces. User-interface thread only.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Records every box instead of showing it, while it lives: deterministic, no event loop.
// `on_box`, when set, runs as each box is "open" (to look at the screen at that moment);
// the box counts as dismissed when it returns.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<MessageBoxRequest> boxes;
  std::function<void(const MessageBoxRequest&)> on_box;

  // The texts of the recorded boxes, in order.
  QStringList texts() const;

 private:
  MessageBoxHandler previous_;
};

}  // namespace plovix::ui
