// SPDX-License-Identifier: GPL-3.0-or-later
// The window's command gate: each command under each activity, the user's guide's list of what
// a best-line search locks, the search buttons after the history takes moves back, and the
// history after a Reset whose dialog is closed.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <string>

#include "core/board_code.h"
#include "game/game_file.h"
#include "tests/support/board_builder.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/command_gate.h"
#include "ui/game_keeper.h"
#include "ui/help_menu.h"
#include "ui/records_table.h"
#include "ui_test_support.h"

using plovix::ui::Activity;
using plovix::ui::BoardUse;
using plovix::ui::Verdict;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

constexpr std::array<Activity, plovix::ui::kActivityCount> kActivities = {
    Activity::kSolve, Activity::kBestLineSearch, Activity::kBestLinePlay, Activity::kEdit,
    Activity::kSuggestion};

// What the window shows of its game: a refused command leaves all of it as it was.
struct Shown {
  plovix::Board board;
  std::size_t log_lines;
  std::size_t clicks;
  bool can_redo;
  bool search_buttons;
  bool dialogs_shown;
  QString clipboard;
  bool operator==(const Shown&) const = default;
};

Shown ShownBy(TForm1& f) {
  return {f.game().board(),
          f.game().move_log().size(),
          f.game().clicks().size(),
          f.game().CanRedo(),
          f.Button1->isEnabled() && f.Button2->isEnabled(),
          f.best_line().isVisible() || f.game_menu().Analysis->isVisible() ||
              f.game_menu().RecordsList->isVisible() || f.help_menu().Dialog->isVisible(),
          QApplication::clipboard()->text()};
}

// A game with a click to undo and one to redo, both search buttons enabled.
void StartGame(TForm1& f) {
  f.game().StartFromSequence("dcba");
  f.ShowNewGame();
  f.PlayMove(3, 15);
  f.PlayMove(0, 15);
  f.UndoMove();
}

// Each command by its object name, and the way its handler is reached directly (a disabled
// control's own click would not reach it, and the gate must refuse a direct call too).
std::map<QString, std::function<void(TForm1&)>> Handlers() {
  return {
      {"Image1", [](TForm1& f) { f.Image1MouseDown(Qt::LeftButton, {}, QPoint(12, 387)); }},
      {"Button1", [](TForm1& f) { f.Button1Click(); }},
      {"Button2", [](TForm1& f) { f.Button2Click(); }},
      {"ReInit1", [](TForm1& f) { f.ReInit1Click(); }},
      {"Configuration1", [](TForm1& f) { f.Configuration1Click(); }},
      {"About1", [](TForm1& f) { f.About1Click(); }},
      {"Undo1", [](TForm1& f) { f.game_menu().Undo1Click(); }},
      {"Redo1", [](TForm1& f) { f.game_menu().Redo1Click(); }},
      {"Open1", [](TForm1& f) { f.game_menu().Open1Click(); }},
      {"Save1", [](TForm1& f) { f.game_menu().Save1Click(); }},
      {"Resume1", [](TForm1& f) { f.game_menu().Resume1Click(); }},
      {"BestLine1", [](TForm1& f) { f.game_menu().BestLine1Click(); }},
      {"Analyse1", [](TForm1& f) { f.game_menu().Analyse1Click(); }},
      {"Records1", [](TForm1& f) { f.game_menu().Records1Click(); }},
      {"Edit1", [](TForm1& f) { f.board_menu().Edit1Click(); }},
      {"Random1", [](TForm1& f) { f.board_menu().Random1Click(); }},
      {"Copy1", [](TForm1& f) { f.board_menu().Copy1Click(); }},
      {"Paste1",
       [](TForm1& f) {
         f.board_menu().PasteText(plovix::BoardCode(plovix::testing::BottomRows({"abab"})));
       }},
      {"Code1", [](TForm1& f) { f.board_menu().Code1Click(); }},
      {"Export1", [](TForm1& f) { f.board_menu().Export1Click(); }},
      {"Rules1", [](TForm1& f) { f.help_menu().Rules1Click(); }},
      {"StartButton", [](TForm1& f) { f.best_line().StartClicked(); }},
      {"NextButton", [](TForm1& f) { f.PlayLineClick(0, 15); }},
      {"PreviousButton", [](TForm1& f) { f.UndoLineClick(); }},
      {"PlayButton", [](TForm1& f) { f.PlayLineClick(0, 15); }},
  };
}

// One row per command registered with the gate: its object name, and its verdict under each
// activity alone, in the order solve, best-line search, best-line play, edit, suggestion (r runs,
// x refused, d refused and shown disabled). A new command adds its row here.
constexpr std::pair<const char*, const char*> kGateTable[] = {
    {"Image1", "xdrxr"},         {"Button1", "xdrxr"},        {"Button2", "xdrxr"},
    {"ReInit1", "xdrxr"},        {"Debug1", "rrrrr"},         {"Quitter1", "rrrrr"},
    {"Configuration1", "xrrrr"}, {"About1", "xrrrr"},         {"Undo1", "xdrxr"},
    {"Redo1", "xdrxr"},          {"Open1", "xdrxr"},          {"Save1", "xrrrr"},
    {"BestLine1", "xrrrr"},      {"Analyse1", "xrrrr"},       {"Records1", "xrrrr"},
    {"Edit1", "xdrxr"},          {"Random1", "xdrxr"},        {"Copy1", "xrrrr"},
    {"Paste1", "xdrxr"},         {"Code1", "xdrxr"},          {"Export1", "xrrrr"},
    {"Resume1", "xdrxr"},        {"Rules1", "xrrrr"},         {"StartButton", "xdrxx"},
    {"NextButton", "xdrxr"},     {"PreviousButton", "xdrxr"}, {"PlayButton", "xdrxr"},
    {"ColourBlind1", "rrrrr"},
};

QString Letter(Verdict verdict) {
  switch (verdict) {
    case Verdict::kRuns:
      return "r";
    case Verdict::kRefused:
      return "x";
    case Verdict::kDisabled:
      return "d";
  }
  return "?";
}

QString TextOf(QObject* command) {
  if (auto* action = qobject_cast<QAction*>(command)) return action->text();
  if (auto* button = qobject_cast<QAbstractButton*>(command)) return button->text();
  return {};
}

}  // namespace

class CommandGateTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  // Each row of the gate's table: the command's verdict under each activity alone. A control
  // the gate shows is disabled exactly under d; a refused handler, called directly, changes
  // nothing the window shows and opens no dialog.
  void eachCommandUnderEachActivity_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("verdicts");
    for (const auto& [command, verdicts] : kGateTable)
      QTest::newRow(command) << QString(command) << QString(verdicts);
  }
  void eachCommandUnderEachActivity() {
    QFETCH(QString, command);
    QFETCH(QString, verdicts);
    Windows w;
    TForm1& f = w.form1;
    plovix::ui::CommandGate& gate = f.gate();
    // A game left before this one: the last game to resume, so that every command's own state
    // wants it enabled.
    f.keeper().StartAutosave(folder_.filePath("autosave").toStdString());
    f.game().StartFromSequence("abcd");
    f.ShowNewGame();
    f.PlayMove(3, 15);
    StartGame(f);
    QVERIFY(f.keeper().HasLastGame());
    QObject* control = nullptr;
    bool owner_shows = false;
    for (const plovix::ui::CommandGate::Entry& entry : gate.entries()) {
      if (entry.command && entry.command->objectName() == command) {
        control = entry.command;
        owner_shows = entry.owner_shows;
      }
    }
    QVERIFY2(control != nullptr, "not registered with the gate");
    const auto handlers = Handlers();
    for (std::size_t i = 0; i < kActivities.size(); ++i) {
      const Activity activity = kActivities[i];
      const QByteArray where =
          (command + " during the " + QString::fromUtf8(plovix::ui::ActivityName(activity).data()))
              .toUtf8();
      QApplication::clipboard()->setText("before");
      gate.Set(activity, true);
      const Verdict verdict = gate.VerdictFor(control);
      QVERIFY2(Letter(verdict) == verdicts.mid(static_cast<int>(i), 1), where.constData());
      if (!owner_shows) {
        const bool enabled = qobject_cast<QAction*>(control)
                                 ? qobject_cast<QAction*>(control)->isEnabled()
                                 : qobject_cast<QWidget*>(control)->isEnabled();
        QVERIFY2(enabled == (verdict != Verdict::kDisabled), where.constData());
      }
      if (verdict != Verdict::kRuns && handlers.count(command) != 0) {
        bool dialog = false;
        ModalDriver no_dialog([&] {
          if (QWidget* modal = QApplication::activeModalWidget()) {
            dialog = true;
            modal->close();
          }
          return false;
        });
        const Shown before = ShownBy(f);
        handlers.at(command)(f);
        QVERIFY2(!dialog, where.constData());
        QVERIFY2(ShownBy(f) == before, where.constData());
      }
      gate.Set(activity, false);
      QVERIFY2(gate.VerdictFor(control) == Verdict::kRuns, where.constData());
    }
    // With nothing running again, each control is back as its own state wants it.
    QVERIFY(f.Button1->isEnabled() && f.Button2->isEnabled());
    QVERIFY(f.game_menu().Undo1->isEnabled() && f.game_menu().Redo1->isEnabled() &&
            f.ReInit1->isEnabled());
  }

  // Every command the window registers with the gate, whichever file registers it, has its
  // row in the table above, under a name of its own; and every entry of every menu is one.
  void everyRegisteredCommandHasARow() {
    Windows w;
    QSet<QString> rows;
    for (const auto& [command, verdicts] : kGateTable) rows.insert(QString(command));
    QSet<QString> registered;
    for (const plovix::ui::CommandGate::Entry& entry : w.form1.gate().entries()) {
      QVERIFY(entry.command);
      const QString name = entry.command->objectName();
      QVERIFY2(!name.isEmpty(),
               qPrintable("a command with no object name: " + TextOf(entry.command)));
      QVERIFY2(!registered.contains(name), qPrintable("registered twice: " + name));
      registered.insert(name);
      QVERIFY2(rows.contains(name), qPrintable("no row in the gate's table: " + name));
    }
    QList<QAction*> entries = w.form1.menuBar()->actions();
    while (!entries.isEmpty()) {
      QAction* entry = entries.takeFirst();
      if (entry->menu() != nullptr) {
        entries += entry->menu()->actions();
      } else if (!entry->isSeparator()) {
        QVERIFY2(registered.contains(entry->objectName()),
                 qPrintable("a menu entry the gate does not know: " + entry->text()));
      }
    }
  }

  // Two activities at once: the stronger verdict holds, and each end gives back only its own.
  void theStrongerActivityWins() {
    Windows w;
    TForm1& f = w.form1;
    plovix::ui::CommandGate& gate = f.gate();
    StartGame(f);
    gate.Set(Activity::kBestLineSearch, true);
    gate.Set(Activity::kSolve, true);
    QCOMPARE(gate.VerdictFor(f.ReInit1), Verdict::kDisabled);
    QCOMPARE(gate.VerdictFor(f.About1), Verdict::kRefused);
    gate.Set(Activity::kBestLineSearch, false);
    QVERIFY(f.ReInit1->isEnabled());
    QCOMPARE(gate.VerdictFor(f.ReInit1), Verdict::kRefused);
    gate.Set(Activity::kSolve, false);
    QCOMPARE(gate.VerdictFor(f.ReInit1), Verdict::kRuns);
  }

  // The window's guide (docs/window.md) lists what a best-line search greys out: exactly the
  // window's controls that the gate shows disabled then.
  void theGuidesLockedListIsTheGates() {
    QFile guide(PLOVIX_SOURCE_DIR "/docs/window.md");
    QVERIFY(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    const qsizetype begin = text.indexOf("**While the search runs, the board is locked**");
    QVERIFY(begin >= 0);
    const qsizetype end = text.indexOf("are greyed out", begin);
    QVERIFY(end > begin);
    QSet<QString> listed;
    const QRegularExpression quoted(QString::fromUtf8("\"([^\"]+)\""));
    for (const QRegularExpressionMatch& m : quoted.globalMatch(text.mid(begin, end - begin)))
      listed.insert(m.captured(1));

    Windows w;
    TForm1& f = w.form1;
    StartGame(f);
    f.gate().Set(Activity::kBestLineSearch, true);
    QSet<QString> greyed;
    for (const plovix::ui::CommandGate::Entry& entry : f.gate().entries()) {
      if (entry.command && !entry.owner_shows &&
          f.gate().VerdictFor(entry.command) == Verdict::kDisabled)
        greyed.insert(TextOf(entry.command));
    }
    QCOMPARE(listed, greyed);
  }

  // After a solve both buttons are disabled; undoing moves gives them back, and a suggestion
  // can be asked again at once. The same after opening a game its clicks finish.
  void undoBringsTheSearchButtonsBack_data() {
    QTest::addColumn<bool>("opened");
    QTest::newRow("after a solve") << false;
    QTest::newRow("after opening a finished game") << true;
  }
  void undoBringsTheSearchButtonsBack() {
    QFETCH(bool, opened);
    Windows w;
    TForm1& f = w.form1;
    for (int k = 1; k <= 5; ++k) w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= 16; ++k) w.state.limits.set_line_trigger(k, 256);
    const plovix::Board board = plovix::testing::BottomRows({"abab", "abab"});
    if (opened) {
      plovix::Game finished;
      finished.StartFromBoard(board);
      // Any block, one after another: each click removes one at least.
      for (int cell = 0; cell < plovix::kCellCount; ++cell) {
        while (finished.board()[cell] != plovix::kEmpty)
          finished.PlayMove(cell % plovix::kBoardSize, cell / plovix::kBoardSize);
      }
      QCOMPARE(finished.BlocksLeft(), 0);
      const QString path = folder_.filePath("finished.plovix");
      std::string error;
      QVERIFY(plovix::WriteGameFile(path.toStdString(), plovix::GameFileOf(finished), &error));
      QVERIFY(f.OpenGameFile(path));
    } else {
      f.PlayBoard(board);
      f.Button2Click();
    }
    QCOMPARE(f.game().BlocksLeft(), 0);
    QVERIFY(!f.Button1->isEnabled() && !f.Button2->isEnabled());
    while (f.game().CanUndo()) QVERIFY(f.UndoMove());
    QCOMPARE(f.game().board(), board);
    QVERIFY(f.Button1->isEnabled() && f.Button2->isEnabled());
    f.Button1Click();
    QVERIFY(!f.Button1->isEnabled());
    QVERIFY2(WaitForEvent([&] { return f.Button1->isEnabled(); }),
             plovix::testing::HangMessage("the suggestion did not end").c_str());
    QVERIFY(f.game().last_suggestion().plan[0].Col != -1);
  }

  // While a suggestion runs the buttons are its own: an undo does not give them back early.
  void undoDuringASuggestionLeavesTheButtonsToIt() {
    Windows w;
    TForm1& f = w.form1;
    StartGame(f);
    f.SetSearchButtonsEnabled(false);
    f.gate().Set(Activity::kSuggestion, true);
    QVERIFY(f.UndoMove());
    QVERIFY(!f.Button1->isEnabled() && !f.Button2->isEnabled());
    f.gate().Set(Activity::kSuggestion, false);
    QVERIFY(f.RedoMove());
    QVERIFY(f.Button1->isEnabled() && f.Button2->isEnabled());
  }

  // "&Reset" whose start dialog is closed after one pick: the screen keeps the game (board view,
  // log, counters), the live board is the start layout with the pick, and the history keeps
  // the game too: the reset is one step that "&Annuler" takes back, after a click played on
  // the new board that counts on from the hits shown.
  void aClosedResetDialogKeepsTheGameUndoable() {
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    f.PlayMove(3, 15);
    f.PlayMove(0, 15);
    const plovix::Board played = f.game().board();
    const QImage picture = f.Image1->picture();
    const QStringList counters{f.Label2->text(), f.Label4->text(), f.Label6->text()};
    ModalDriver pick_and_close([&] {
      if (!w.form3.isVisible()) return false;
      PickSequence(w.form3, "b");
      w.form3.close();
      return true;
    });
    f.ReInit1->trigger();
    QVERIFY(pick_and_close.done());
    plovix::Board reset = plovix::StartTemplate;
    reset.at(6, 4) = 'b';
    QCOMPARE(f.game().board(), reset);
    QCOMPARE(f.Image1->picture(), picture);
    QCOMPARE(f.ListBox1->count(), 2);
    QCOMPARE((QStringList{f.Label2->text(), f.Label4->text(), f.Label6->text()}), counters);
    QVERIFY(f.game_menu().Undo1->isEnabled());
    QVERIFY(!f.game_menu().Redo1->isEnabled());

    f.Image1MouseDown(Qt::LeftButton, {}, QPoint(12, 387));
    QCOMPARE(f.Label6->text(), QString("3"));
    QCOMPARE(f.ListBox1->count(), 3);
    // What a save writes replays to the board shown.
    const plovix::GameFile file = plovix::GameFileOf(f.game());
    plovix::Game replay;
    replay.StartFromBoard(file.start.board);
    for (const plovix::Click& click : file.clicks) replay.PlayMove(click.col, click.row);
    QCOMPARE(replay.board(), f.game().board());

    QVERIFY(f.UndoMove());
    QCOMPARE(f.game().board(), reset);
    QCOMPARE(f.Label6->text(), QString("2"));
    QVERIFY(f.UndoMove());
    QCOMPARE(f.game().board(), played);
    QCOMPARE(f.ListBox1->count(), 2);
    QVERIFY(f.UndoMove() && f.UndoMove());
    QVERIFY(!f.game_menu().Undo1->isEnabled());
    QCOMPARE(f.ListBox1->count(), 0);
  }
};

#include "command_gate_test.moc"

PLOVIX_QTEST_MAIN(new CommandGateTest)
