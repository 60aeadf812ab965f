// SPDX-License-Identifier: GPL-3.0-or-later
// A child program for the autosave test: the real windows with the autosave in the folder
// given as its argument. It starts a game through "&Reset" and the start dialog, plays the
// clicks given after the folder ("C,R" in hexadecimal digits, "u" for "&Annuler") with the
// mouse, prints what the window shows, then "ready", and waits to be killed.
//   board <256 codes>     the live board, row after row
//   log <line>            one per line of the move log
//   counters <p> <b> <t>  Label2, Label4 and Label6
//   undo <n>              the clicks "&Annuler" can take back
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <string>

#include "core/board.h"
#include "ui_test_support.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  plovix::ui::testing::Windows w;
  w.form1.Keeper->StartAutosave(argv[1]);
  w.form1.show();
  plovix::ui::testing::ModalDriver start([&] {
    if (!w.form3.isVisible()) return false;
    plovix::ui::testing::PickSequence(w.form3, "dcba");
    return true;
  });
  w.form1.ReInit1->trigger();
  if (!start.done()) return 3;
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "u") {
      w.form1.Undo1->trigger();
    } else {
      const int col = std::stoi(step.substr(0, 1), nullptr, 16);
      const int row = std::stoi(step.substr(2, 1), nullptr, 16);
      QTest::mouseClick(w.form1.Image1, Qt::LeftButton, {}, QPoint(25 * col + 12, 25 * row + 12));
    }
  }
  std::string board;
  for (int row = 0; row < plovix::kBoardSize; ++row) {
    for (int col = 0; col < plovix::kBoardSize; ++col) board += w.state.game.board().at(col, row);
  }
  std::printf("board %s\n", board.c_str());
  for (int i = 0; i < w.form1.ListBox1->count(); ++i)
    std::printf("log %s\n", qPrintable(w.form1.ListBox1->item(i)->text()));
  std::printf("counters %s %s %s\n", qPrintable(w.form1.Label2->text()),
              qPrintable(w.form1.Label4->text()), qPrintable(w.form1.Label6->text()));
  std::printf("undo %zu\n", w.state.game.clicks().size());
  std::puts("ready");
  std::fflush(stdout);
  return QApplication::exec();
}
