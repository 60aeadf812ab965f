// SPDX-License-Identifier: GPL-3.0-or-later
// A child program for the autosave test: the real windows with the autosave in the folder
// given as its first argument.
//   FOLDER play STEP...  starts a game through "&Reset" and the start dialog, plays the steps
//                        ("C,R" in hexadecimal digits, a mouse click on that cell; "u" for
//                        "&Annuler"), prints what the window shows, then "ready", and waits
//                        to be killed.
//   FOLDER resume        as a new run: takes the previous run's game over, chooses "Re&prendre
//                        la dernière partie", prints what the window shows; then undoes every
//                        click and prints "start" and the same lines; then redoes every click
//                        and prints "redone" and the same lines; ends with 0.
// What the window shows, one line each:
//   board <256 codes>     the live board, row after row
//   log <line>            one per line of the move log
//   counters <p> <b> <t>  Label2, Label4 and Label6
//   undo <n> redo <m>     the clicks "&Annuler" and "&Rétablir" can take back or play again,
//                         and whether each action is enabled: "undo 3 on redo 1 on"
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/board.h"
#include "ui/game_keeper.h"
#include "ui_test_support.h"

namespace {

void PrintShown(plovix::ui::testing::Windows& w) {
  std::string board;
  for (int row = 0; row < plovix::kBoardSize; ++row) {
    for (int col = 0; col < plovix::kBoardSize; ++col) board += w.state.game.board().at(col, row);
  }
  std::printf("board %s\n", board.c_str());
  for (int i = 0; i < w.form1.ListBox1->count(); ++i)
    std::printf("log %s\n", qPrintable(w.form1.ListBox1->item(i)->text()));
  std::printf("counters %s %s %s\n", qPrintable(w.form1.Label2->text()),
              qPrintable(w.form1.Label4->text()), qPrintable(w.form1.Label6->text()));
  std::printf("undo %zu %s redo %zu %s\n", w.state.game.clicks().size(),
              w.form1.game_menu().Undo1->isEnabled() ? "on" : "off",
              w.state.game.undone_clicks().size(),
              w.form1.game_menu().Redo1->isEnabled() ? "on" : "off");
  std::fflush(stdout);
}

int Play(plovix::ui::testing::Windows& w, int steps, char** step) {
  plovix::ui::testing::ModalDriver start([&] {
    if (!w.form3.isVisible()) return false;
    plovix::ui::testing::PickSequence(w.form3, "dcba");
    return true;
  });
  w.form1.ReInit1->trigger();
  if (!start.done()) return 3;
  for (int i = 0; i < steps; ++i) {
    const std::string text = step[i];
    if (text == "u") {
      w.form1.game_menu().Undo1->trigger();
    } else {
      const int col = std::stoi(text.substr(0, 1), nullptr, 16);
      const int row = std::stoi(text.substr(2, 1), nullptr, 16);
      QTest::mouseClick(w.form1.Image1, Qt::LeftButton, {}, QPoint(25 * col + 12, 25 * row + 12));
    }
  }
  PrintShown(w);
  std::puts("ready");
  std::fflush(stdout);
  return QApplication::exec();
}

int Resume(plovix::ui::testing::Windows& w) {
  if (!w.form1.game_menu().Resume1->isEnabled()) return 4;
  w.form1.game_menu().Resume1->trigger();
  PrintShown(w);
  while (w.form1.game_menu().Undo1->isEnabled()) w.form1.game_menu().Undo1->trigger();
  std::puts("start");
  PrintShown(w);
  while (w.form1.game_menu().Redo1->isEnabled()) w.form1.game_menu().Redo1->trigger();
  std::puts("redone");
  PrintShown(w);
  std::puts("ready");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  plovix::ui::testing::Windows w;
  w.form1.keeper().StartAutosave(argv[1]);
  w.form1.show();
  if (std::strcmp(argv[2], "play") == 0) return Play(w, argc - 3, argv + 3);
  if (std::strcmp(argv[2], "resume") == 0) return Resume(w);
  return 2;
}
