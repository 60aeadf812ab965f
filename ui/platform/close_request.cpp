// SPDX-License-Identifier: GPL-3.0-or-later
// Qt offers no public hook ahead of its modal-block check on close requests, so the watch sits
// in the window-system event handler (private Qt API), which sees every platform event before
// Qt dispatches it.
#include "ui/platform/close_request.h"

#include <qpa/qwindowsysteminterface_p.h>
#include <QApplication>
#include <QDialog>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace plovix::ui {

// The one handler Qt allows, shared by every watch alive; installed while any watch lives.
class BlockedCloseRouter final : public QWindowSystemEventHandler {
 public:
  bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override {
    if (event->type == QWindowSystemInterfacePrivate::Close) OfferToWatches(*event);
    return QWindowSystemEventHandler::sendEvent(event);
  }

  std::vector<BlockedCloseWatch*> watches;

 private:
  void OfferToWatches(QWindowSystemInterfacePrivate::WindowSystemEvent& event) {
    QWindow* target = static_cast<QWindowSystemInterfacePrivate::CloseEvent&>(event).window;
    const QWindow* modal = QGuiApplication::modalWindow();
    // Every box of this program is modal for the whole application, so any open modal window
    // other than the target blocks it.
    if (target == nullptr || modal == nullptr || modal == target) return;
    const auto watch = std::find_if(watches.begin(), watches.end(), [target](auto* candidate) {
      return candidate->window_.windowHandle() == target;
    });
    if (watch != watches.end()) (*watch)->on_blocked_close_();
  }
};

namespace {

BlockedCloseRouter*& Router() {
  static BlockedCloseRouter* router = nullptr;
  return router;
}

}  // namespace

BlockedCloseWatch::BlockedCloseWatch(QWidget& window, std::function<void()> on_blocked_close)
    : window_(window), on_blocked_close_(std::move(on_blocked_close)) {
  BlockedCloseRouter*& router = Router();
  if (router == nullptr) {
    router = new BlockedCloseRouter;
    QWindowSystemInterfacePrivate::installWindowSystemEventHandler(router);
  }
  router->watches.push_back(this);
}

BlockedCloseWatch::~BlockedCloseWatch() {
  BlockedCloseRouter*& router = Router();
  std::erase(router->watches, this);
  if (!router->watches.empty()) return;
  QWindowSystemInterfacePrivate::removeWindowSystemEventhandler(router);
  delete router;
  router = nullptr;
}

void CloseModalWindows() {
  // Each close takes its window off Qt's modal list at once, so the next one is the one below.
  QWidget* previous = nullptr;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (modal == previous) return;  // it did not close; leave the rest as they are
    previous = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    } else {
      modal->hide();
    }
  }
}

}  // namespace plovix::ui
