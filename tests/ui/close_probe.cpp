// SPDX-License-Identifier: GPL-3.0-or-later
// A child program for the close tests: builds the real windows, starts a suggestion that
// would search for hours (depth 5 on a full board), closes the main window while it runs and
// must then end with 0 at once. "search": closed while the worker searches; "debug-box": closed
// while the worker waits in one of its debug boxes (the box is then dismissed, as a user
// would). Prints "closed" once the close has returned. "solve": closed during an automatic
// solve (depth 1, a few seconds at most): the close is put off until the solve has ended,
// then the process ends with 0; prints "put off" when the close has returned with the window
// still open, and the blocks left once the event loop has ended.
//
// The "wm-" modes send the close request the way a window manager's close box does (through
// the platform, where Qt drops a request for a window that a modal box blocks), while a modal
// box is up: "wm-worker-box" (a worker's debug box), "wm-move-box" (a live move's debug box),
// "wm-settings-error" (the settings dialog's error box), "wm-about" (the about box). They print
// "close requested" once the request has been handled, and then act as a user who dismisses
// every message box that still comes, printing "box after the close" at the first one.
// "wm-solve-box": requested in a debug box of an automatic solve on a small board, while every
// box is dismissed as it comes; prints what "solve" prints.
//
// "best-line": closed while the best-line search runs, at its first progress report; prints
// "closed" once the close has returned (the search stopped and joined).
#include <qpa/qwindowsysteminterface.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/board.h"
#include "tests/support/board_builder.h"
#include "ui/best_line_dialog.h"
#include "ui_test_support.h"

namespace {

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
      return box;
  }
  return nullptr;
}

void Print(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

// What a window manager's close box sends, handled before this returns.
void RequestPlatformClose(QWidget& window) {
  QWindowSystemInterface::handleCloseEvent(window.windowHandle());
  QWindowSystemInterface::flushWindowSystemEvents();
}

// The "wm-" modes: `open` opens the box (from the event loop), `box_is_up` tells when it is on
// the screen.
int RunPlatformClose(plovix::ui::testing::Windows& w, const char* mode) {
  w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
  w.form1.DrawBoard(w.state.game.board());
  w.form1.show();
  w.form1.activateWindow();
  std::function<void()> open;
  std::function<bool()> box_is_up = [] { return OpenBox() != nullptr; };
  if (std::strcmp(mode, "wm-worker-box") == 0) {
    for (int k = 1; k <= plovix::kDepthLevels; ++k) w.state.limits.set_depth_trigger(k, 256);
    for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
    w.form1.Debug1->setChecked(true);
    open = [&] { w.form1.Button1Click(); };
    box_is_up = [] { return OpenBox() != nullptr && OpenBox()->windowTitle() == "Info Simule"; };
  } else if (std::strcmp(mode, "wm-move-box") == 0) {
    w.form1.Debug1->setChecked(true);
    open = [&] {
      QTest::mouseClick(w.form1.Image1, Qt::LeftButton, {}, QPoint(25 * 7 + 12, 25 * 15 + 12));
    };
  } else if (std::strcmp(mode, "wm-settings-error") == 0) {
    // The dialog's "&Ok" is pressed once it is up; its error box opens inside that press.
    w.form4.Edit(1)->setText("x");
    open = [&] {
      QTimer::singleShot(0, &w.form4, [&] { w.form4.Button1->click(); });
      w.form1.Configuration1->trigger();
    };
  } else if (std::strcmp(mode, "wm-about") == 0) {
    open = [&] { w.form1.About1->trigger(); };
    box_is_up = [&] { return w.form2.isVisible(); };
  } else {
    return 2;
  }

  bool requested = false;
  bool box_after = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!requested) {
      if (!box_is_up()) return;
      RequestPlatformClose(w.form1);
      requested = true;
      Print("close requested");
      return;
    }
    if (QMessageBox* box = OpenBox()) {
      if (!box_after) Print("box after the close");
      box_after = true;
      box->accept();
    }
  });
  poll.start(5);
  QTimer::singleShot(0, &w.form1, open);
  return QApplication::exec();
}

// "wm-solve-box": the close request comes in the first box; every box is dismissed.
int RunPlatformCloseDuringSolve(plovix::ui::testing::Windows& w) {
  for (int k = 1; k <= plovix::kDepthLevels; ++k)
    w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
  for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
  w.state.game.StartFromBoard(plovix::testing::BottomRows({"abab", "abab"}));
  w.form1.DrawBoard(w.state.game.board());
  w.form1.show();
  w.form1.Debug1->setChecked(true);
  bool requested = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = OpenBox();
    if (box == nullptr) return;
    if (!requested) {
      requested = true;
      RequestPlatformClose(w.form1);
      if (w.form1.isVisible()) Print("put off");
    }
    box->accept();
  });
  poll.start(5);
  QTimer::singleShot(0, &w.form1, [&] { w.form1.Button2Click(); });
  const int status = QApplication::exec();
  std::printf("%d blocks left\n", plovix::CountBlocks(w.state.game.board()));
  return status;
}

// "best-line": the search of a full board, at a width that takes long under any build.
int RunCloseDuringBestLine(plovix::ui::testing::Windows& w) {
  w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
  w.form1.ShowNewGame();
  w.form1.show();
  w.form1.game_menu().BestLine1->trigger();
  bool closed = false;
  QObject::connect(&w.form1.best_line(), &plovix::ui::BestLineDialog::ProgressShown, [&] {
    if (closed) return;
    closed = true;
    w.form1.close();
    std::puts(w.form1.isVisible() || w.form1.best_line().searching() ? "still open" : "closed");
    std::fflush(stdout);
  });
  QTimer::singleShot(0, &w.form1, [&] {
    if (!w.form1.best_line().StartSearch({.width = 1 << 16})) std::puts("not started");
  });
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool debug_box = argc > 1 && std::strcmp(argv[1], "debug-box") == 0;
  const bool solve = argc > 1 && std::strcmp(argv[1], "solve") == 0;

  plovix::ui::testing::Windows w;
  if (argc > 1 && std::strcmp(argv[1], "wm-solve-box") == 0) return RunPlatformCloseDuringSolve(w);
  if (argc > 1 && std::strcmp(argv[1], "best-line") == 0) return RunCloseDuringBestLine(w);
  if (argc > 1 && std::strncmp(argv[1], "wm-", 3) == 0) return RunPlatformClose(w, argv[1]);
  if (solve) {
    for (int k = 1; k <= plovix::kDepthLevels; ++k)
      w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    w.form1.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!w.form1.solving()) return;
      poll.stop();
      w.form1.close();
      if (w.form1.isVisible()) std::puts("put off");
      std::fflush(stdout);
    });
    poll.start(5);
    QTimer::singleShot(0, &w.form1, [&] { w.form1.Button2Click(); });
    const int status = QApplication::exec();
    std::printf("%d blocks left\n", plovix::CountBlocks(w.state.game.board()));
    return status;
  }
  for (int k = 1; k <= plovix::kDepthLevels; ++k) w.state.limits.set_depth_trigger(k, 256);
  for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
  w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
  w.form1.DrawBoard(w.state.game.board());
  w.form1.show();
  w.form1.activateWindow();
  w.form1.Debug1->setChecked(debug_box);
  w.form1.Button1Click();

  bool closed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!closed) {
      QMessageBox* box = OpenBox();
      const bool ready = debug_box ? box != nullptr : w.form1.Label8->text() == "5";
      if (!ready) return;
      w.form1.close();  // returns once the worker has been joined
      closed = true;
      std::puts("closed");
      std::fflush(stdout);
      if (box != nullptr) box->accept();
    }
  });
  poll.start(5);
  return QApplication::exec();
}
