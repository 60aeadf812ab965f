// A child program for the close tests: builds the real windows, starts a suggestion that
// would search for hours (depth 5 on a full board), closes the main window while it runs and
// must then end with 0 at once. "search": closed while the worker searches; "debug-box": closed
// while the worker waits in one of its debug boxes (the box is then dismissed, as a user
// would). Prints "closed" once the close has returned. "solve": closed during an automatic
// solve (depth 1, a few seconds at most): the close is put off until the solve has ended,
// then the process ends with 0; prints "put off" when the close has returned with the window
// still open, and the blocks left once the event loop has ended.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/board.h"
#include "ui_test_support.h"

namespace {

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
      return box;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool debug_box = argc > 1 && std::strcmp(argv[1], "debug-box") == 0;
  const bool solve = argc > 1 && std::strcmp(argv[1], "solve") == 0;

  plovix::ui::testing::Windows w;
  if (solve) {
    for (int k = 1; k <= plovix::kDepthLevels; ++k)
      w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
    w.state.board = plovix::TemplateWithSequence("dcba");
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
    std::printf("%d blocks left\n", plovix::CountBlocks(w.state.board));
    return status;
  }
  for (int k = 1; k <= plovix::kDepthLevels; ++k) w.state.limits.set_depth_trigger(k, 256);
  for (int k = 1; k <= plovix::kLineLevels; ++k) w.state.limits.set_line_trigger(k, 256);
  w.state.board = plovix::TemplateWithSequence("dcba");
  w.form1.DrawBoard(w.state.board);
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
