// SPDX-License-Identifier: GPL-3.0-or-later
// The real box is a QMessageBox run with exec(); the handler hook sits in front of it.
#include "ui/platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace plovix::ui {
namespace {

MessageBoxHandler& Handler() {
  // Starts empty, which ShowMessageBox takes to mean the real box.
  static MessageBoxHandler handler;
  return handler;
}

void ShowRealBox(const MessageBoxRequest& request) {
  const QMessageBox::Icon icon =
      request.kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void ShowMessageBox(const QString& text, const QString& caption, BoxKind kind) {
  const MessageBoxRequest request{text, caption, kind};
  if (Handler()) {
    Handler()(request);
  } else {
    ShowRealBox(request);
  }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  // Handing back the old handler lets a caller reinstall it later, as MessageBoxRecorder does.
  return std::exchange(Handler(), std::move(handler));
}

MessageBoxRecorder::MessageBoxRecorder() {
  // The lambda captures this, so it must be uninstalled before the recorder goes; the destructor
  // does that.
  previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
    // Stored before on_box runs, so on_box already finds the current box last in boxes.
    boxes.push_back(request);
    if (on_box) on_box(request);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() {
  // Recorders nest when destroyed in reverse order of creation: the inner one puts the outer one's
  // handler back.
  SetMessageBoxHandler(std::move(previous_));
}

QStringList MessageBoxRecorder::texts() const {
  QStringList result;
  for (const MessageBoxRequest& box : boxes) result << box.text;
  return result;
}

}  // namespace plovix::ui
