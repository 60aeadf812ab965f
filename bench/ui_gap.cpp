// SPDX-License-Identifier: GPL-3.0-or-later
// The user-interface thread during a best-line search in the real window (offscreen): a timer
// ticks every millisecond while the dialog's search runs, and the largest gap between two
// ticks is how long the thread was kept from its events. Prints that gap, the ticks, the
// line's hits and the search's time; with --stop-after, "&Arrêter" is pressed then and the time
// from the press to the line offered is printed too. Figures to compare run to run, never a
// test's verdict.
//   plovix_ui_gap [SEQUENCE] [--time-limit=SECONDS] [--width=N] [--stop-after=SECONDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/board.h"
#include "ui/best_line_dialog.h"
#include "ui/game_state.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string sequence = "dcba";
  plovix::BestLineRequest setup;
  double stop_after = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--time-limit=", 13) == 0) {
      setup.time_limit_seconds = std::stod(argv[i] + 13);
    } else if (std::strncmp(argv[i], "--stop-after=", 13) == 0) {
      stop_after = std::stod(argv[i] + 13);
    } else if (std::strncmp(argv[i], "--width=", 8) == 0) {
      setup.width = std::stoi(argv[i] + 8);
    } else {
      sequence = argv[i];
    }
  }
  if (!plovix::IsStartSequenceText(sequence) || !plovix::StartSequenceAccepted(sequence)) {
    std::fprintf(stderr, "plovix_ui_gap: '%s' is not an accepted start sequence\n",
                 sequence.c_str());
    return 2;
  }

  plovix::ui::GameState state;
  TForm1 window(state);
  state.game.StartFromSequence(sequence);
  window.ShowNewGame();
  window.show();
  window.game_menu().BestLine1->trigger();
  plovix::ui::BestLineDialog& dialog = window.best_line();

  QElapsedTimer clock;
  qint64 last_tick = 0;
  qint64 largest_gap = 0;
  qint64 largest_gap_end = 0;
  long ticks = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (now - last_tick > largest_gap) {
      largest_gap = now - last_tick;
      largest_gap_end = now;
    }
    last_tick = now;
    ++ticks;
  });
  qint64 stopped_at = -1;
  QTimer stopper;
  stopper.setSingleShot(true);
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    stopped_at = clock.nsecsElapsed();
    dialog.StopButton->click();
  });
  QObject::connect(&dialog, &plovix::ui::BestLineDialog::SearchEnded, [&] {
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    if (stopped_at >= 0) {
      std::printf("stopped: the line offered %.1f ms after the press\n",
                  static_cast<double>(clock.nsecsElapsed() - stopped_at) / 1e6);
    }
    std::printf("sequence %s: %d hits, %s, %.2f s\n", sequence.c_str(), dialog.line_check().hits,
                dialog.line_check().cleared() ? "cleared" : "not cleared", seconds);
    if (!dialog.MemoryLabel->text().isEmpty())
      std::printf("%s\n", dialog.MemoryLabel->text().toUtf8().constData());
    std::printf(
        "user-interface thread: largest gap %.1f ms between 1 ms ticks, ending at %.2f s (%ld "
        "ticks)\n",
        static_cast<double>(largest_gap) / 1e6, static_cast<double>(largest_gap_end) / 1e9, ticks);
    QCoreApplication::quit();
  });
  QTimer::singleShot(0, &window, [&] {
    clock.start();
    ticker.start(1);
    if (stop_after > 0) stopper.start(static_cast<int>(stop_after * 1000));
    if (!dialog.StartSearch(setup)) {
      std::fprintf(stderr, "plovix_ui_gap: the search did not start\n");
      QCoreApplication::exit(1);
    }
  });
  const int status = QApplication::exec();
  window.best_line().Abandon();
  return status;
}
