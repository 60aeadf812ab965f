// SPDX-License-Identifier: GPL-3.0-or-later
// A close request sent the way a window manager's close box sends it (through the platform,
// not close()), while a modal box is up: for the main window the program still ends at once
// with 0 (the real windows run in a child process, the close probe, whose exit this checks);
// for the box itself only the box goes.
#include <qpa/qwindowsysteminterface.h>
#include <QMessageBox>
#include <QTest>

#include "probe_run.h"
#include "ui_test_support.h"

namespace {

using plovix::testing::kHangGuardMs;
using plovix::ui::testing::CleanErrors;
using plovix::ui::testing::ProbeRun;
using plovix::ui::testing::RunProbe;

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
      return box;
  }
  return nullptr;
}

}  // namespace

class CloseRequestTest : public QObject {
  Q_OBJECT

 private slots:
  // The close box of a message box itself still dismisses that box alone: the live move goes
  // on to its next box and the main window stays open. In-process, so it comes before the
  // child-process cases: under ThreadSanitizer a process may start no thread once it has
  // started a child.
  void closeBoxOfABoxOnlyDismissesIt() {
    plovix::ui::testing::Windows w;
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    w.form1.show();
    w.form1.Debug1->setChecked(true);
    QStringList seen;
    plovix::ui::testing::ModalDriver driver([&seen] {
      QMessageBox* box = OpenBox();
      if (box == nullptr) return false;
      seen << box->text();
      if (seen.size() == 1) {
        QWindowSystemInterface::handleCloseEvent(box->windowHandle());
        QWindowSystemInterface::flushWindowSystemEvents();
      } else {
        box->accept();
      }
      return false;
    });
    w.form1.PlayMove(7, 15);
    QVERIFY(w.form1.isVisible());
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.mid(0, 2), QStringList({"Now fall", "Delete clusters"}));
  }

  // With a box up the window is blocked: the request closes the boxes and the window, no
  // further box opens, and the process ends with 0. During a solve the close is put off to the
  // solve's end, as any close then.
  void platformCloseWithABoxUpEndsTheProcess_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("output");
    QTest::newRow("a worker's debug box") << "wm-worker-box"
                                          << "close requested\n";
    QTest::newRow("a live move's debug box") << "wm-move-box"
                                             << "close requested\n";
    QTest::newRow("the settings error box") << "wm-settings-error"
                                            << "close requested\n";
    QTest::newRow("the about box") << "wm-about"
                                   << "close requested\n";
    QTest::newRow("a debug box of a solve") << "wm-solve-box"
                                            << "put off\n0 blocks left\n";
  }
  void platformCloseWithABoxUpEndsTheProcess() {
    QFETCH(QString, mode);
    QFETCH(QString, output);
    const ProbeRun run = RunProbe(PLOVIX_CLOSE_PROBE, {mode});
    QVERIFY2(run.ended,
             qPrintable("hang: the process had not ended " + QString::number(kHangGuardMs) +
                        " ms after the close request; it printed:\n" + run.out));
    QVERIFY(run.normal_exit);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QCOMPARE(run.out, output);
    QVERIFY2(CleanErrors(run.err), qPrintable(run.err));
  }
};

PLOVIX_QTEST_MAIN(new CloseRequestTest)

#include "close_request_test.moc"
