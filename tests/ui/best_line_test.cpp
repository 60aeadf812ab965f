// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line dialog in the window: the search from the menu with its progress and the board
// locked meanwhile, the stop that keeps a line, stepping, undo and play through the move path,
// the marker of the next click, the play stopped by a solve, the saved line, and a failed
// allocation.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "core/board.h"
#include "game/best_line.h"
#include "game/game_file.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#ifdef PLOVIX_TEST_ALLOCATOR
#include "tests/support/test_allocator.h"
#endif
#include "ui/best_line_dialog.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::Click;
using plovix::testing::BottomRows;
using plovix::testing::HangMessage;
using plovix::ui::BestLineDialog;
using plovix::ui::MessageBoxRecorder;
using plovix::ui::testing::PixelOf;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

// A small board that a narrow beam clears in a few clicks, for the stepping tests.
const Board kSmallBoard = BottomRows({"abcdabcd", "bcdabcda", "cdabcdab", "ab"});

// The windows with `board` as a started game shown, and the dialog opened from the menu.
struct LineWindows : Windows {
  explicit LineWindows(const Board& board) {
    state.game.StartFromBoard(board);
    form1.ShowNewGame();
    form1.BestLine1->trigger();
  }
  BestLineDialog& dialog() { return *form1.BestLine; }
  // Waits for the search's end.
  bool WaitForEnd() {
    return WaitForEvent([this] { return !dialog().searching(); });
  }
};

// The board the live rules leave after `line` from `start`, with its hits.
plovix::LineCheck Replay(const Board& start, const std::vector<Click>& line, Board* end) {
  const plovix::ReplayedLine replay = plovix::ReplayOnRules(start, line);
  *end = replay.game.board();
  return replay.check;
}

}  // namespace

class BestLineTest : public QObject {
  Q_OBJECT

 private slots:
  // The menu shows the dialog; a search runs off the user-interface thread and reports its
  // layers; meanwhile every command that would change the live board is refused; the line
  // comes back checked and the board's commands come back.
  void theCommandRunsAndProgressArrives() {
    LineWindows w(plovix::TemplateWithSequence("dcba"));
    QVERIFY(w.dialog().isVisible());
    QCOMPARE(w.form1.BestLine1->text(), QString::fromUtf8("&Meilleure solution\u2026"));
    QCOMPARE(w.form1.BestLine1->shortcut(), QKeySequence("Ctrl+M"));
    QSignalSpy progress(&w.dialog(), &BestLineDialog::ProgressShown);
    const Board before = w.state.game.board();
    QVERIFY(w.dialog().StartSearch({.width = 256, .threads = 2}));
    QVERIFY(w.form1.board_locked());

    // Refused while it runs, shown disabled.
    QVERIFY(!w.form1.Button1->isEnabled() && !w.form1.Button2->isEnabled());
    QVERIFY(!w.form1.ReInit1->isEnabled() && !w.form1.Open1->isEnabled());
    QVERIFY(!w.form1.Undo1->isEnabled() && !w.form1.Redo1->isEnabled());
    QVERIFY(!w.dialog().StartButton->isEnabled() && w.dialog().StopButton->isEnabled());
    QTest::mouseClick(w.form1.Image1, Qt::LeftButton, {}, QPoint(25 * 7 + 12, 25 * 15 + 12));
    w.form1.Button2Click();
    w.form1.Button1Click();
    QVERIFY(!w.form1.UndoMove());
    QVERIFY(!w.dialog().StartSearch({.width = 256, .threads = 2}));
    QVERIFY(w.state.game.board() == before);
    QVERIFY(w.state.game.clicks().empty());

    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    QVERIFY(progress.count() >= 1);
    QVERIFY2(w.dialog().ProgressLabel->text().startsWith("Couche "),
             qPrintable(w.dialog().ProgressLabel->text()));
    QVERIFY(w.dialog().line_check().cleared());
    QVERIFY(w.dialog().line_check().exact);
    QCOMPARE(w.dialog().ClickList->count(), static_cast<int>(w.dialog().line().size()));
    QVERIFY2(w.dialog().ResultLabel->text().contains(
                 QString("%1 coups").arg(w.dialog().line_check().hits)),
             qPrintable(w.dialog().ResultLabel->text()));
    QVERIFY(w.dialog().line_start() == before);
    QVERIFY(!w.form1.board_locked());
    QVERIFY(w.form1.Button1->isEnabled() && w.form1.ReInit1->isEnabled());
    QVERIFY(w.form1.Open1->isEnabled());
    QVERIFY(w.dialog().NextButton->isEnabled() && !w.dialog().PreviousButton->isEnabled());
  }

  // Stopped at its first progress report, the search still offers a line, and that line does
  // on the live rules what the dialog says it does.
  void aStopKeepsALineThatReplaysToWhatItClaims() {
    LineWindows w(plovix::TemplateWithSequence("dcba"));
    QObject::connect(&w.dialog(), &BestLineDialog::ProgressShown, &w.dialog(),
                     &BestLineDialog::StopSearch);
    // Wide enough that the stop, not the schedule, ends it on any machine worth the name;
    // the verdict holds either way.
    QVERIFY(w.dialog().StartSearch({.width = 1 << 14, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the stopped search did not end").c_str());
    QVERIFY(!w.dialog().line().empty());
    Board end;
    const plovix::LineCheck check = Replay(w.dialog().line_start(), w.dialog().line(), &end);
    QCOMPARE(check.hits, w.dialog().line_check().hits);
    QCOMPARE(check.blocks_left, w.dialog().line_check().blocks_left);
    QVERIFY(check.cleared());
    QVERIFY(check.exact);
    QVERIFY(w.dialog().ResultLabel->text().contains(QString("%1 coups").arg(check.hits)));
  }

  // Next plays each click through the move path with its marker drawn first; at the end the
  // board is empty with the claimed hits; previous and the game's undo step back, redo
  // forward; a click off the line stops the stepping until an undo brings the board back.
  void steppingEmptiesTheBoardAndUndoWorksThroughIt() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const std::vector<Click> line = w.dialog().line();
    const int hits = w.dialog().line_check().hits;
    QVERIFY(w.dialog().line_check().cleared());
    const std::vector<Board> positions = plovix::ReplayOnRules(kSmallBoard, line).positions;
    for (std::size_t k = 0; k < line.size(); ++k) {
      QCOMPARE(w.dialog().step(), std::optional<std::size_t>(k));
      // The next click is marked as the first suggestion's marker is.
      QCOMPARE(PixelOf(w.form1.Image1, 25 * line[k].col + 12, 25 * line[k].row + 12),
               HintColours[0]);
      QCOMPARE(w.dialog().ClickList->currentRow(), static_cast<int>(k));
      w.dialog().NextButton->click();
      QVERIFY(w.state.game.board() == positions[k + 1]);
      QCOMPARE(w.form1.ListBox1->count(), static_cast<int>(k + 1));
    }
    QCOMPARE(w.state.game.BlocksLeft(), 0);
    QCOMPARE(w.state.game.TotalHits, hits);
    QCOMPARE(w.form1.Label6->text(), QString::number(hits));
    QVERIFY(!w.dialog().NextButton->isEnabled());
    QVERIFY(!w.dialog().StepNext());

    const std::size_t n = line.size();
    QVERIFY(w.dialog().PreviousButton->isEnabled());
    w.dialog().PreviousButton->click();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 1));
    QVERIFY(w.state.game.board() == positions[n - 1]);
    QCOMPARE(w.state.game.TotalHits, hits - 1);
    w.form1.Undo1->trigger();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 2));
    QVERIFY(w.state.game.board() == positions[n - 2]);
    w.form1.Redo1->trigger();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 1));
    w.form1.Undo1->trigger();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 2));

    // Off the line: a block that the line's next click does not take (two clicks before the
    // end, at least two blocks are left).
    const Board& live = w.state.game.board();
    std::optional<Click> other;
    for (int cell = 0; cell < plovix::kCellCount && !other; ++cell) {
      const Click c{cell % plovix::kBoardSize, cell / plovix::kBoardSize};
      if (live.at(c.col, c.row) != plovix::kEmpty && !(c == line[n - 2])) other = c;
    }
    QVERIFY(other.has_value());
    w.form1.PlayMove(other->col, other->row);
    QVERIFY(!w.dialog().step().has_value());
    QVERIFY(!w.dialog().NextButton->isEnabled() && !w.dialog().PreviousButton->isEnabled());
    QVERIFY(!w.dialog().StepNext());
    QVERIFY(w.dialog().StepLabel->text().contains("ne correspond plus"));
    w.form1.UndoMove();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 2));
    QVERIFY(w.dialog().StepNext() && w.dialog().StepNext());
    QCOMPARE(w.state.game.BlocksLeft(), 0);
    QCOMPARE(w.state.game.TotalHits, hits);
  }

  // "&Lecture" plays the rest of the line, one click per tick, and stops at its end.
  void playRunsTheLineToItsEnd() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const int hits = w.dialog().line_check().hits;
    w.dialog().PlayButton->click();
    QVERIFY(w.dialog().playing());
    int ticks = 0;
    while (w.dialog().playing() && ticks <= hits) {
      w.dialog().PlayTick();
      ++ticks;
    }
    QVERIFY(!w.dialog().playing());
    QCOMPARE(ticks, hits);
    QCOMPARE(w.state.game.BlocksLeft(), 0);
    QCOMPARE(w.state.game.TotalHits, hits);
  }

  // "&Solve" plays its own moves, and its wait runs timers: it stops the play first.
  void theSolveStopsThePlay() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    w.dialog().TogglePlay();
    QVERIFY(w.dialog().playing());
    w.form1.Button2Click();
    QVERIFY(!w.dialog().playing());
  }

  // The saved line is a game file of the search's start and its clicks: opened, it replays to
  // an empty board with the line's hits.
  void theSavedLineOpensToAClear() {
    QTemporaryDir folder;
    LineWindows w(kSmallBoard);
    QVERIFY(!w.dialog().SaveLine(folder.filePath("none.plovix")));
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const QString path = folder.filePath("line.plovix");
    QVERIFY(w.dialog().SaveLine(path));
    plovix::GameFileError error;
    const std::optional<plovix::GameFile> file = plovix::ReadGameFile(path.toStdString(), &error);
    QVERIFY(file.has_value());
    QVERIFY(file->start.board == kSmallBoard);
    QCOMPARE(file->clicks, w.dialog().line());
    plovix::Game opened;
    QVERIFY(plovix::OpenGame(opened, *file, &error.fault));
    QCOMPARE(opened.BlocksLeft(), 0);
    QCOMPARE(opened.TotalHits, w.dialog().line_check().hits);
  }

  // The widths and threads are fitted to the memory figures the search reads, here the test's
  // own: too little for even the narrowest beam is a refusal that says what was measured,
  // and the dialog is ready again at once (no search said to run, the board unlocked, its
  // commands back), so that the next search with room finds its line, narrowed and said so.
  void aRefusalLeavesTheDialogReady() {
    MessageBoxRecorder boxes;
    LineWindows w(kSmallBoard);
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    const auto address_space = [](std::uint64_t limit) {
      return [limit] {
        return plovix::MemoryReadings{
            .mem_available = 64 * 1024 * kMiB, .address_limit = limit, .address_mapped = 0};
      };
    };
    QSignalSpy ended(&w.dialog(), &BestLineDialog::SearchEnded);
    QVERIFY(w.dialog().StartSearch({.threads = 2, .read_memory = address_space(kMiB / 2)}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the refused search did not end").c_str());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(boxes.texts().size(), 1);
    const QString refusal = boxes.texts().constFirst();
    QVERIFY2(refusal.startsWith(QString::fromUtf8("Pas assez de mémoire")), qPrintable(refusal));
    QVERIFY2(
        refusal.contains(QString::fromUtf8("la limite d'espace d'adressage (ulimit -v) laisse 0 "
                                           "Mio pour 2 fils")),
        qPrintable(refusal));
    QVERIFY(w.dialog().line().empty());
    QVERIFY(!w.dialog().searching());
    QVERIFY(w.dialog().StartButton->isEnabled());
    QVERIFY(!w.dialog().StopButton->isEnabled());
    QVERIFY(w.dialog().TimeLimit->isEnabled());
    QVERIFY(!w.dialog().ProgressLabel->text().startsWith(QString::fromUtf8("Recherche…")));
    QVERIFY(!w.dialog().StepLabel->text().contains(QString::fromUtf8("verrouill")));
    QVERIFY(!w.form1.board_locked() && w.form1.Button1->isEnabled());

    // Closed and opened again, then a search with room for narrow widths on two threads
    // (the second thread's reserve, its stack and arena, on top).
    w.dialog().close();
    w.form1.BestLine1->trigger();
    QVERIFY(w.dialog().StartButton->isEnabled());
    QVERIFY(w.dialog().StartSearch(
        {.threads = 2, .read_memory = address_space(40 * kMiB + plovix::ThreadReserveBytes())}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the second search did not end").c_str());
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY(!w.dialog().line().empty());
    QVERIFY(w.dialog().line_check().cleared());
    const QString memory = w.dialog().MemoryLabel->text();
    QVERIFY2(memory.startsWith(QString::fromUtf8("Mémoire : la limite d'espace d'adressage "
                                                 "(ulimit -v) laisse ")),
             qPrintable(memory));
    QVERIFY2(memory.contains(QString::fromUtf8(" Mio pour 2 fils ; largeurs réduites à ")),
             qPrintable(memory));
  }

#ifdef PLOVIX_TEST_ALLOCATOR
  // A search that cannot have its memory is an error box; the game is as it was and its
  // commands come back.
  void aFailedAllocationIsAnErrorBox() {
    MessageBoxRecorder boxes;
    LineWindows w(plovix::TemplateWithSequence("dcba"));
    w.form1.PlayMove(7, 15);
    const Board before = w.state.game.board();
    {
      const plovix::testing::FailingLargeAllocations fail(std::size_t{1} << 20);
      QVERIFY(w.dialog().StartSearch({.width = 1 << 16, .threads = 2}));
      QVERIFY2(w.WaitForEnd(), HangMessage("the failed search did not end").c_str());
    }
    QCOMPARE(boxes.texts(),
             QStringList{QString::fromUtf8(plovix::ui::kBestLineOutOfMemoryText.data())});
    QVERIFY(w.state.game.board() == before);
    QCOMPARE(w.state.game.clicks().size(), std::size_t{1});
    QVERIFY(w.dialog().line().empty());
    QVERIFY(!w.form1.board_locked() && w.form1.Undo1->isEnabled());
    // Ready for the next search.
    QVERIFY(w.dialog().StartButton->isEnabled() && !w.dialog().StopButton->isEnabled());
    QVERIFY(!w.dialog().StepLabel->text().contains(QString::fromUtf8("verrouill")));
  }
#endif
};

PLOVIX_QTEST_MAIN(new BestLineTest)

#include "best_line_test.moc"
