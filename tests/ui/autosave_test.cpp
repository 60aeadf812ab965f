// SPDX-License-Identifier: GPL-3.0-or-later
// The window's autosave: a game killed part way (SIGKILL of a child window) comes back with its
// board, log, counters and history; the game a new game, an open or a quit replaces becomes
// the last game; a resumed game shows its own counters; and the title names the open game's file
// with its modified mark.
#include <signal.h>

#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "core/board.h"
#include "game/autosave.h"
#include "game/game_file.h"
#include "tests/support/hang_guard.h"
#include "ui/error_text.h"
#include "ui/game_keeper.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::ui::MessageBoxRecorder;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::Windows;

namespace {

QPoint CellCentre(int col, int row) {
  return {25 * col + 12, 25 * row + 12};
}

void Click(TForm1& form, int col, int row) {
  QTest::mouseClick(form.Image1, Qt::LeftButton, {}, CellCentre(col, row));
}

// "&Reset", then `sequence` picked in the start dialog.
bool StartThroughReset(Windows& w, const char* sequence) {
  ModalDriver start([&] {
    if (!w.form3.isVisible()) return false;
    PickSequence(w.form3, sequence);
    return true;
  });
  w.form1.ReInit1->trigger();
  return start.done();
}

std::string BoardText(const plovix::Board& board) {
  std::string text;
  for (int row = 0; row < plovix::kBoardSize; ++row) {
    for (int col = 0; col < plovix::kBoardSize; ++col) text += board.at(col, row);
  }
  return text;
}

// Runs the autosave probe with `args` and collects its lines up to "ready" (into `lines`,
// "ready" left out). With `kill`, the probe is then killed with SIGKILL; otherwise it must end
// with 0.
bool RunProbe(const QString& data_home, const QStringList& args, bool kill, QStringList* lines) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_DATA_HOME", data_home);
  probe.setProcessEnvironment(env);
  probe.start(PLOVIX_AUTOSAVE_PROBE, args);
  if (!probe.waitForStarted()) return false;
  for (;;) {
    if (!probe.canReadLine()) {
      if (!probe.waitForReadyRead(plovix::testing::kHangGuardMs) && !probe.canReadLine()) {
        qWarning("%s %s", plovix::testing::HangMessage("the probe's lines").c_str(),
                 probe.readAllStandardError().constData());
        probe.kill();
        probe.waitForFinished();
        return false;
      }
      continue;
    }
    const QString line = QString::fromUtf8(probe.readLine()).chopped(1);
    if (line == "ready") break;
    *lines << line;
  }
  if (kill) {
    if (::kill(static_cast<pid_t>(probe.processId()), SIGKILL) != 0) return false;
    return probe.waitForFinished(plovix::testing::kHangGuardMs) &&
           probe.exitStatus() == QProcess::CrashExit;
  }
  return probe.waitForFinished(plovix::testing::kHangGuardMs) &&
         probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

}  // namespace

class AutosaveTest : public QObject {
  Q_OBJECT

 private slots:
  // Reset, an opened file and a quit each leave the game they replace as the last game; an
  // untouched game replaces none; resuming swaps the two.
  void theGameLeftIsTheLastGame() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const std::string folder = (data.path() + "/plovix").toStdString();
    const QString file = data.path() + "/other.plovix";
    QVERIFY(plovix::WriteGameFile(
        file.toStdString(),
        plovix::GameFile{{"dbac", plovix::TemplateWithSequence("dbac")}, {{0, 15}}}, nullptr));
    std::string first, second;
    {
      Windows w;
      w.form1.keeper().StartAutosave(folder);
      QVERIFY(StartThroughReset(w, "dcba"));
      QVERIFY(!w.form1.game_menu().Resume1->isEnabled());
      Click(w.form1, 7, 15);
      Click(w.form1, 6, 15);
      first = BoardText(w.state.game.board());

      // Reset: the game left goes; a game left untouched (the start dialog again) does not.
      QVERIFY(StartThroughReset(w, "dcba"));
      QVERIFY(StartThroughReset(w, "dcba"));
      QVERIFY(w.form1.game_menu().Resume1->isEnabled());
      // Refused while a best-line search holds the board, as every command that changes it.
      w.form1.LockLiveBoard(true);
      QVERIFY(!w.form1.game_menu().Resume1->isEnabled());
      QVERIFY(!w.form1.ResumeLastGame());
      QCOMPARE(w.state.game.board(), plovix::TemplateWithSequence("dcba"));
      w.form1.LockLiveBoard(false);
      QVERIFY(w.form1.game_menu().Resume1->isEnabled());
      Click(w.form1, 0, 15);
      second = BoardText(w.state.game.board());
      w.form1.game_menu().Resume1->trigger();
      QCOMPARE(BoardText(w.state.game.board()), first);
      QCOMPARE(w.form1.ListBox1->count(), 2);
      w.form1.game_menu().Resume1->trigger();
      QCOMPARE(BoardText(w.state.game.board()), second);

      // An opened file: the game left is the last one.
      QVERIFY(w.form1.OpenGameFile(file));
      w.form1.game_menu().Resume1->trigger();
      QCOMPARE(BoardText(w.state.game.board()), second);
      QCOMPARE(w.form1.ListBox1->count(), 1);
      w.form1.Quitter1->trigger();
    }
    // Quit: the next run resumes the game quit.
    Windows w;
    w.form1.keeper().StartAutosave(folder);
    w.form1.game_menu().Resume1->trigger();
    QCOMPARE(BoardText(w.state.game.board()), second);
    QCOMPARE(w.state.game.clicks().size(), 1u);
  }

  // Two windows at once keep each its own game: the second takes the next pair of files, and
  // resumes nothing of the first's. With every pair held, a window says it keeps nothing.
  void eachWindowKeepsItsOwnAutosave() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const std::string folder = (data.path() + "/plovix").toStdString();
    Windows one;
    Windows two;
    one.form1.keeper().StartAutosave(folder);
    two.form1.keeper().StartAutosave(folder);
    QVERIFY(StartThroughReset(one, "dcba"));
    Click(one.form1, 7, 15);
    QVERIFY(StartThroughReset(two, "baab"));
    Click(two.form1, 0, 15);
    // A new game in each: what each left is its own last game.
    QVERIFY(StartThroughReset(one, "dbac"));
    QVERIFY(StartThroughReset(two, "dbac"));
    one.form1.game_menu().Resume1->trigger();
    two.form1.game_menu().Resume1->trigger();
    QCOMPARE(one.state.game.start().sequence, std::string("dcba"));
    QCOMPARE(two.state.game.start().sequence, std::string("baab"));

    std::vector<std::unique_ptr<plovix::Autosave>> others;
    while (std::optional<plovix::Autosave> claimed = plovix::Autosave::Claim(folder))
      others.push_back(std::make_unique<plovix::Autosave>(std::move(*claimed)));
    QCOMPARE(others.size(), std::size_t(plovix::kAutosaveSlots - 2));
    plovix::ui::MessageBoxRecorder boxes;
    Windows more;
    more.form1.keeper().StartAutosave(folder);
    QVERIFY(!more.form1.keeper().autosaving());
    QCOMPARE(boxes.texts(), QStringList{QString::fromUtf8(plovix::ui::kNoAutosaveSlotText.data())});
    QVERIFY(!more.form1.game_menu().Resume1->isEnabled());
  }

  // A resumed game shows its own counters, whatever the game on screen before showed: right
  // after the resume and at every step undone back to its start and redone. `board` empty:
  // the sequence "dcba" through "&Reset"; else a board start of those bottom rows.
  void aResumedGameShowsItsOwnCounters_data() {
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("no block removed") << QStringList{"ab"} << QStringList{"0,0", "5,5"};
    QTest::newRow("every click undone") << QStringList{} << QStringList{"7,F", "6,F", "u", "u"};
    QTest::newRow("some clicks undone")
        << QStringList{} << QStringList{"7,F", "6,F", "0,F", "u", "u"};
    QTest::newRow("finished") << QStringList{"a"} << QStringList{"0,F"};
  }
  void aResumedGameShowsItsOwnCounters() {
    QFETCH(QStringList, board);
    QFETCH(QStringList, steps);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    Windows w;
    w.form1.keeper().StartAutosave((data.path() + "/plovix").toStdString());
    if (board.isEmpty()) {
      QVERIFY(StartThroughReset(w, "dcba"));
    } else {
      plovix::Board start;
      start.cells.fill(plovix::kEmpty);
      for (int i = 0; i < board.size(); ++i) {
        const std::string row = board[i].toStdString();
        for (int col = 0; col < static_cast<int>(row.size()); ++col)
          start.at(col, plovix::kBoardSize - 1 - i) = row[static_cast<std::size_t>(col)];
      }
      QVERIFY(w.form1.PlayBoard(start));
    }
    for (const QString& step : steps) {
      if (step == "u") {
        w.form1.game_menu().Undo1->trigger();
      } else {
        Click(w.form1, step.left(1).toInt(nullptr, 16), step.mid(2, 1).toInt(nullptr, 16));
      }
    }
    // Another game, whose clicks remove blocks: the counters on screen are its own.
    QVERIFY(StartThroughReset(w, "dbac"));
    Click(w.form1, 7, 15);
    Click(w.form1, 0, 15);
    QVERIFY(w.form1.game_menu().Resume1->isEnabled());
    w.form1.game_menu().Resume1->trigger();
    QCOMPARE(w.form1.ListBox1->count(), static_cast<int>(w.state.game.move_log().size()));
    const auto own = [&w] {
      const plovix::Game& game = w.state.game;
      return QStringList{QString::number(game.Penalty()), QString::number(game.BlocksLeft()),
                         QString::number(game.TotalHits)};
    };
    const auto shown = [&w] {
      return QStringList{w.form1.Label2->text(), w.form1.Label4->text(), w.form1.Label6->text()};
    };
    QCOMPARE(shown(), own());
    while (w.form1.game_menu().Undo1->isEnabled()) {
      w.form1.game_menu().Undo1->trigger();
      QCOMPARE(shown(), own());
    }
    QCOMPARE(w.state.game.board(), w.state.game.start().board);
    while (w.form1.game_menu().Redo1->isEnabled()) {
      w.form1.game_menu().Redo1->trigger();
      QCOMPARE(shown(), own());
    }
  }

  // A folder that cannot be written: one box at the first failure, none while it goes on
  // failing, the game played on; once it can be written, the next change is kept, and a new
  // failure is reported again.
  void aFailedWriteIsReportedOnceAndTriedAgain() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString blocker = data.path() + "/blocker";
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Windows w;
    w.form1.keeper().StartAutosave((blocker + "/plovix").toStdString());
    MessageBoxRecorder boxes;
    QVERIFY(StartThroughReset(w, "dcba"));
    Click(w.form1, 7, 15);
    Click(w.form1, 6, 15);
    QCOMPARE(boxes.boxes.size(), 1u);
    QVERIFY2(boxes.texts().constFirst().contains(blocker), qPrintable(boxes.texts().join('|')));
    QCOMPARE(w.state.game.clicks().size(), 2u);

    QVERIFY(QFile::remove(blocker));
    Click(w.form1, 5, 15);
    QCOMPARE(boxes.boxes.size(), 1u);
    const std::optional<plovix::SavedGame> kept =
        plovix::ReadAutosave((blocker + "/plovix/current-game.autosave").toStdString(), nullptr);
    QVERIFY(kept.has_value());
    QCOMPARE(kept->file.clicks.size(), 3u);

    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Click(w.form1, 4, 15);
    QCOMPARE(boxes.boxes.size(), 2u);
  }

  // The title names the open game's file and marks what the file does not hold; undoing back
  // to it clears the mark; a new game is no longer the file's.
  void theTitleNamesTheOpenFile() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    Windows w;
    QCOMPARE(w.form1.windowTitle(), QString("Plovix"));
    QVERIFY(StartThroughReset(w, "dcba"));
    Click(w.form1, 7, 15);
    QCOMPARE(w.form1.windowTitle(), QString("Plovix"));

    const QString saved = data.path() + "/partie.plovix";
    QVERIFY(w.form1.game_menu().SaveGameFile(saved));
    QCOMPARE(w.form1.windowTitle(), QString::fromUtf8("partie.plovix[*] — Plovix"));
    QVERIFY(!w.form1.isWindowModified());
    Click(w.form1, 6, 15);
    QVERIFY(w.form1.isWindowModified());
    w.form1.game_menu().Undo1->trigger();
    QVERIFY(!w.form1.isWindowModified());
    w.form1.game_menu().Undo1->trigger();
    QVERIFY(w.form1.isWindowModified());

    // Another name, with Qt's own mark in it: shown as typed.
    const QString odd = data.path() + "/a[*]b.plovix";
    QVERIFY(w.form1.game_menu().SaveGameFile(odd));
    QVERIFY(!w.form1.isWindowModified());
    QCOMPARE(w.form1.windowTitle(), QString::fromUtf8("a[*][*]b.plovix[*] — Plovix"));
    QVERIFY(w.form1.OpenGameFile(saved));
    QCOMPARE(w.form1.windowTitle(), QString::fromUtf8("partie.plovix[*] — Plovix"));
    QVERIFY(!w.form1.isWindowModified());
    QCOMPARE(w.state.game.clicks().size(), 1u);

    QVERIFY(StartThroughReset(w, "dcba"));
    QCOMPARE(w.form1.windowTitle(), QString("Plovix"));
    QVERIFY(!w.form1.isWindowModified());
  }

  // The save dialog proposes the open game's file.
  void saveProposesTheOpenFile() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    Windows w;
    QVERIFY(StartThroughReset(w, "dcba"));
    const QString path = QDir(data.path()).filePath("mine.plovix");
    QVERIFY(w.form1.game_menu().SaveGameFile(path));
    QStringList proposed;
    ModalDriver dialog([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* files = qobject_cast<QFileDialog*>(widget);
        if (files == nullptr || !files->isVisible()) continue;
        proposed = files->selectedFiles();
        files->reject();
        return true;
      }
      return false;
    });
    w.form1.game_menu().Save1->trigger();
    QVERIFY(dialog.done());
    QCOMPARE(proposed, QStringList{path});
  }

  // Last, since it starts child processes: under ThreadSanitizer a process may start no
  // thread once it has started a child. A child window plays with the mouse, undoes one click
  // and is killed with no chance to save; a second child, a new run, resumes the game as it
  // was, undoes it back to the start and redoes every click, the one undone included.
  void resumesAGameAfterAKill() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString folder = data.path() + "/plovix";
    QStringList played;
    QVERIFY(RunProbe(data.path(), {folder, "play", "7,F", "6,F", "0,F", "3,E", "A,F", "u"},
                     /*kill=*/true, &played));
    QStringList resumed;
    QVERIFY(RunProbe(data.path(), {folder, "resume"}, /*kill=*/false, &resumed));

    // The same window: board, log, counters and history.
    const qsizetype start = resumed.indexOf("start");
    const qsizetype redone = resumed.indexOf("redone");
    QVERIFY(start > 0 && redone > start);
    QVERIFY(played.filter(QRegularExpression("^log ")).size() == 4);
    QCOMPARE(resumed.mid(0, start), played);
    QCOMPARE(played.constLast(), QString("undo 4 on redo 1 on"));

    // Undone back to the start: the start board, no log, no hit.
    const QStringList at_start = resumed.mid(start + 1, redone - start - 1);
    std::string board;
    const plovix::Board dcba = plovix::TemplateWithSequence("dcba");
    for (int row = 0; row < plovix::kBoardSize; ++row) {
      for (int col = 0; col < plovix::kBoardSize; ++col) board += dcba.at(col, row);
    }
    QCOMPARE(at_start.constFirst(), "board " + QString::fromStdString(board));
    QVERIFY(at_start.filter(QRegularExpression("^log ")).isEmpty());
    QVERIFY(at_start.filter(QRegularExpression("^counters ")).constFirst().endsWith(" 0"));
    QCOMPARE(at_start.constLast(), QString("undo 0 off redo 5 on"));

    // Redone: the five clicks, the one undone in the killed window included.
    const QStringList after = resumed.mid(redone + 1);
    QCOMPARE(after.filter(QRegularExpression("^log ")).size(), 5);
    QCOMPARE(after.constLast(), QString("undo 5 on redo 0 off"));
  }
};

PLOVIX_QTEST_MAIN(new AutosaveTest)
#include "autosave_test.moc"
