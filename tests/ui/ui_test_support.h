// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the window tests: the four windows over one game state, and helpers.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "tests/support/hang_guard.h"
#include "ui/about_box.h"
#include "ui/game_state.h"
#include "ui/main_window.h"
#include "ui/platform/fonts.h"
#include "ui/settings_dialog.h"
#include "ui/start_dialog.h"

namespace plovix::ui::testing {

// The windows as the program entry builds them, over a fresh game state.
struct Windows {
  GameState state;
  TForm1 form1{state};
  TForm2 form2{&form1};
  TForm3 form3{form1};
  TForm4 form4{state.limits, &form1};
  Windows() { form1.AttachDialogs(&form2, &form3, &form4); }
};

inline QColor PixelOf(QWidget* widget, int x, int y) {
  return widget->grab().toImage().pixelColor(x, y);
}

// Processes events until `done` holds (true), or until the hang guard has passed (false: report
// it with plovix::testing::HangMessage). Looks at `done` at least every 10 ms.
inline bool WaitForEvent(const std::function<bool()>& done) {
  return QTest::qWaitFor(done, plovix::testing::kHangGuardMs);
}

// Runs `step` every 10 ms while a modal loop runs, until it returns true.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (step_()) timer_.stop();
    });
    timer_.start(10);
  }
  bool done() const { return !timer_.isActive(); }

 private:
  std::function<bool()> step_;
  QTimer timer_;
};

// Clicks the start dialog's source squares for `sequence` ("dcba"): 'a' red .. 'd' yellow.
inline void PickSequence(TForm3& dialog, const char* sequence) {
  for (const char* p = sequence; *p != '\0'; ++p) {
    Canvas* squares[] = {dialog.Image1, dialog.Image2, dialog.Image3, dialog.Image4};
    QTest::mouseClick(squares[*p - 'a'], Qt::LeftButton, {}, QPoint(16, 16));
  }
}

}  // namespace plovix::ui::testing

// A test main for the offscreen platform, with the program's fonts.
#define PLOVIX_QTEST_MAIN(...)                                                                   \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    qputenv("QT_SCALE_FACTOR", "1");                                                             \
    QApplication app(argc, argv);                                                                \
    plovix::ui::InstallFontSubstitutions();                                                      \
    QApplication::setFont(plovix::ui::WindowFont());                                             \
    int status = 0;                                                                              \
    for (QObject * test : std::initializer_list<QObject*>{__VA_ARGS__}) {                        \
      status |= QTest::qExec(test, argc, argv);                                                  \
      delete test;                                                                               \
    }                                                                                            \
    return status;                                                                               \
  }
