// A child program for the close tests: builds the real windows, starts a suggestion that
// would search for hours (depth 5 on a full board), closes the main window while it runs and
// must then end with 0 at once. "search": closed while the worker searches; "debug-box": closed
// while the worker waits in one of its debug boxes (the box is then dismissed, as a user
// would). Prints "closed" once the close has returned.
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

  plovix::ui::testing::Windows w;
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
