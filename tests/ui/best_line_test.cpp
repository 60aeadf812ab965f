// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line dialog in the window: the search from the menu with its progress and the board
// locked meanwhile, the stop that keeps a line, stepping, undo and play through the move path,
// the marker of the next click (one at most), the play stopped by a solve, the saved line, a
// failed allocation, the dialog's place beside the board, Enter over a line, the window's
// shortcuts from the dialog, the texts' numbers and the hint after a cleared game.
#include <QFontMetrics>
#include <QSettings>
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
#include "ui/best_line_hint.h"
#include "ui/best_line_text.h"
#include "ui/cell_colour.h"
#include "ui/dialog_place.h"
#include "ui/platform/message_box.h"
#include "ui/window_settings.h"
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
    form1.game_menu().BestLine1->trigger();
  }
  BestLineDialog& dialog() { return form1.best_line(); }
  // Waits for the search's end.
  bool WaitForEnd() {
    return WaitForEvent([this] { return !dialog().searching(); });
  }
};

// The cells of blocks whose centre shows the first step's marker (an empty cell is white
// itself), read back from the board view's pixels.
std::vector<Click> WhiteMarks(TForm1& form) {
  const QImage shot = form.Image1->grab().toImage();
  std::vector<Click> marks;
  for (int cell = 0; cell < plovix::kCellCount; ++cell) {
    const Click c{cell % plovix::kBoardSize, cell / plovix::kBoardSize};
    if (form.game().board().at(c.col, c.row) != plovix::kEmpty &&
        shot.pixelColor(25 * c.col + 12, 25 * c.row + 12) == HintColours[0]) {
      marks.push_back(c);
    }
  }
  return marks;
}

// The window settings' remembered place of the dialog, forgotten.
void ForgetDialogPlace() {
  plovix::ui::OpenWindowSettings()->remove(plovix::ui::kBestLinePlaceKey);
}

// Whether the window settings remember a place of the dialog.
bool OpenWindowSettingsHas() {
  return plovix::ui::OpenWindowSettings()->contains(plovix::ui::kBestLinePlaceKey);
}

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
    QCOMPARE(w.form1.game_menu().BestLine1->text(), QString::fromUtf8("&Meilleure solution\u2026"));
    QCOMPARE(w.form1.game_menu().BestLine1->shortcut(), QKeySequence("Ctrl+M"));
    QSignalSpy progress(&w.dialog(), &BestLineDialog::ProgressShown);
    const Board before = w.state.game.board();
    QVERIFY(w.dialog().StartSearch({.width = 256, .threads = 2}));
    QVERIFY(w.form1.board_locked());

    // Refused while it runs, shown disabled.
    QVERIFY(!w.form1.Button1->isEnabled() && !w.form1.Button2->isEnabled());
    QVERIFY(!w.form1.ReInit1->isEnabled() && !w.form1.game_menu().Open1->isEnabled());
    QVERIFY(!w.form1.game_menu().Undo1->isEnabled() && !w.form1.game_menu().Redo1->isEnabled());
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
    // The search is over: the progress line says so, not what it was doing.
    QVERIFY2(
        w.dialog().ProgressLabel->text().startsWith(QString::fromUtf8("Recherche terminée en ")),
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
    QVERIFY(w.form1.game_menu().Open1->isEnabled());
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
    w.form1.game_menu().Undo1->trigger();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 2));
    QVERIFY(w.state.game.board() == positions[n - 2]);
    w.form1.game_menu().Redo1->trigger();
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n - 1));
    w.form1.game_menu().Undo1->trigger();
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

  // The dialog's texts follow the board: a new game on the empty board a cleared line ends on
  // (the editor emptied, then played) is no end of that line, for nothing of it was played.
  void aNewGameOnTheLinesLastBoardIsNotItsEnd() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const std::size_t n = w.dialog().line().size();
    QVERIFY(n > 0);
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(0));
    Board empty;
    empty.cells.fill(plovix::kEmpty);
    QVERIFY(w.form1.PlayBoard(empty));
    QVERIFY(!w.dialog().step().has_value());
    QVERIFY2(!w.dialog().StepLabel->text().contains("Fin de la ligne"),
             qPrintable(w.dialog().StepLabel->text()));
    QVERIFY(!w.dialog().NextButton->isEnabled());
    // The line played to its end on its own board is its end.
    QVERIFY(w.form1.PlayBoard(kSmallBoard));
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(0));
    for (std::size_t i = 0; i < n; ++i) QVERIFY(w.dialog().StepNext());
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(n));
    QVERIFY(w.dialog().StepLabel->text().startsWith("Fin de la ligne"));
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
    w.form1.game_menu().BestLine1->trigger();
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

  // Every search replaces the line and its marker: while it runs no marker is on the board,
  // and once it ends exactly one, on the new line's first click, read back from the pixels.
  // Taking the marker away leaves a suggestion's marker on its cell as the suggestion drew it.
  void oneMarkerAfterEachSearch() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the first search did not end").c_str());
    QCOMPARE(WhiteMarks(w.form1), std::vector<Click>{w.dialog().line().front()});
    // Narrower searches from the same board: one of them starts elsewhere (the search is
    // deterministic, so which one is fixed), where the old marker was left behind before.
    bool moved = false;
    for (int width : {1, 2, 4, 8, 16}) {
      const Click before = w.dialog().line().front();
      QVERIFY(w.dialog().StartSearch({.width = width, .threads = 2}));
      QVERIFY2(WhiteMarks(w.form1).empty(), "a marker stays on the board during the search");
      QVERIFY2(w.WaitForEnd(), HangMessage("a second search did not end").c_str());
      const Click first = w.dialog().line().front();
      QCOMPARE(WhiteMarks(w.form1), std::vector<Click>{first});
      moved = moved || !(first == before);
    }
    QVERIFY2(moved, "no second search started elsewhere: the board does not show the fault");

    // A suggestion's second marker on the line's marked cell, its first on another block.
    const Click marked = w.dialog().line().front();
    std::optional<Click> other;
    for (int cell = 0; cell < plovix::kCellCount && !other; ++cell) {
      const Click c{cell % plovix::kBoardSize, cell / plovix::kBoardSize};
      if (w.state.game.board().at(c.col, c.row) != plovix::kEmpty && !(c == marked)) other = c;
    }
    QVERIFY(other.has_value());
    plovix::SuggestionResult suggestion{};
    suggestion.plan = plovix::EmptyPlan();
    suggestion.plan[0] = {other->col, other->row, 0};
    suggestion.plan[1] = {marked.col, marked.row, 0};
    w.form1.PublishSuggestion(suggestion);
    w.dialog().hide();
    QCOMPARE(WhiteMarks(w.form1), std::vector<Click>{*other});
    QCOMPARE(PixelOf(w.form1.Image1, 25 * marked.col + 12, 25 * marked.row + 12), HintColours[1]);
    // Shown again, the line's next click is marked again, over the suggestion's.
    w.form1.game_menu().BestLine1->trigger();
    QCOMPARE(PixelOf(w.form1.Image1, 25 * marked.col + 12, 25 * marked.row + 12), HintColours[0]);
  }

  // The step's text follows the board: a suggestion that takes the line's marker away is said,
  // and the next step marks it again.
  void theStepTextFollowsTheMarker() {
    LineWindows w(kSmallBoard);
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    QVERIFY(w.dialog().line().size() >= 2);
    const QString marked = QString::fromUtf8("le prochain est marqu\u00e9 sur le plateau");
    const QString taken = QString::fromUtf8("la suggestion a pris la place de sa marque");
    QVERIFY2(w.dialog().StepLabel->text().contains(marked),
             qPrintable(w.dialog().StepLabel->text()));
    plovix::SuggestionResult suggestion{};
    suggestion.plan = plovix::EmptyPlan();
    const Click first = w.dialog().line().front();
    suggestion.plan[0] = {first.col, first.row, 0};
    w.form1.PublishSuggestion(suggestion);
    QVERIFY2(w.dialog().StepLabel->text().contains(taken),
             qPrintable(w.dialog().StepLabel->text()));
    QVERIFY(w.dialog().StepNext());
    QVERIFY2(w.dialog().StepLabel->text().contains(marked),
             qPrintable(w.dialog().StepLabel->text()));
  }

  // The place beside the window for a few screens: never over the board while the screen has
  // room for that anywhere, always on the screen, and with no room at all on the side with
  // most. The window is 567 x 484 with its board at (18, 31), 404 x 404 inside it.
  void placementKeepsTheBoardClear_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("window_at");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<int>("expected_x");  // -1: any, as long as the board is clear
    QTest::addColumn<bool>("board_clear");
    const QSize dialog(340, 465);
    QTest::newRow("wide screen: right of the window")
        << QRect(0, 0, 1920, 1080) << QPoint(676, 298) << dialog << 676 + 567 << true;
    QTest::newRow("window at the right edge: left of it")
        << QRect(0, 0, 1920, 1080) << QPoint(1920 - 567, 100) << dialog << 1920 - 567 - 340 << true;
    QTest::newRow("window at the left edge: right of it")
        << QRect(0, 0, 1280, 1024) << QPoint(0, 0) << dialog << 567 << true;
    QTest::newRow("second screen to the right")
        << QRect(1920, 0, 1280, 1024) << QPoint(1920 + 100, 200) << dialog << 1920 + 100 + 567
        << true;
    QTest::newRow("screen to the left of the primary")
        << QRect(-1280, 0, 1280, 1024) << QPoint(-700, 50) << dialog << -700 - 340 << true;
    QTest::newRow("1024 wide: at the screen's edge, over the counters only")
        << QRect(0, 0, 1024, 768) << QPoint(228, 142) << dialog << 1024 - 340 << true;
    QTest::newRow("tall dialog on a short screen")
        << QRect(0, 0, 1600, 600) << QPoint(500, 50) << QSize(340, 700) << 500 + 567 << true;
    QTest::newRow("800 wide: no room, the side with most")
        << QRect(0, 0, 800, 600) << QPoint(100, 50) << dialog << 800 - 340 << false;
    QTest::newRow("800 wide, window to the right: the left side")
        << QRect(0, 0, 800, 600) << QPoint(233, 50) << dialog << 0 << false;
  }
  void placementKeepsTheBoardClear() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, window_at);
    QFETCH(QSize, dialog);
    QFETCH(int, expected_x);
    QFETCH(bool, board_clear);
    const QRect window(window_at, QSize(567, 484));
    const QRect board(window_at + QPoint(18, 31), QSize(404, 404));
    const QRect place = plovix::ui::PlaceBeside(dialog, window, board, screen);
    QCOMPARE(place.size(), dialog);
    QVERIFY2(place.left() >= screen.left() && place.right() <= screen.right(),
             qPrintable(QString("%1 .. %2").arg(place.left()).arg(place.right())));
    QCOMPARE(place.top(),
             std::max(screen.top(), std::min(window.top(), screen.bottom() + 1 - dialog.height())));
    QCOMPARE(!place.intersects(board), board_clear);
    if (expected_x != -1) QCOMPARE(place.left(), expected_x);
  }

  // Opened from the menu, the dialog is placed beside the board, never over it; where the
  // user moves it is where it opens again, in this run and the next (the window settings).
  void theDialogOpensBesideTheBoardAndWhereTheUserPutIt() {
    ForgetDialogPlace();
    QPoint chosen;
    {
      LineWindows w(kSmallBoard);
      QVERIFY(w.dialog().isVisible());
      QVERIFY2(!w.dialog().frameGeometry().intersects(w.form1.BoardScreenRect()),
               qPrintable(QString("dialog at %1,%2").arg(w.dialog().x()).arg(w.dialog().y())));
      // Closed and opened again without a move, it is placed again, not remembered.
      w.dialog().close();
      QVERIFY(!OpenWindowSettingsHas());
      w.form1.game_menu().BestLine1->trigger();
      chosen = w.dialog().pos() + QPoint(-37, 21);
      w.dialog().move(chosen);
      QTRY_COMPARE(w.dialog().pos(), chosen);
      w.dialog().close();
      QVERIFY(OpenWindowSettingsHas());
      w.form1.game_menu().BestLine1->trigger();
      QCOMPARE(w.dialog().pos(), chosen);
    }
    // The next run's window.
    LineWindows again(kSmallBoard);
    QCOMPARE(again.dialog().pos(), chosen);
    again.dialog().close();
    ForgetDialogPlace();
  }

  // Once a line is shown, Enter on "&Chercher" (focused, as after a click on it) steps the
  // line instead of searching over it; before, "&Chercher" is the default.
  void enterNeverDiscardsALine() {
    LineWindows w(kSmallBoard);
    QCOMPARE(w.dialog().StartButton->text(), QString::fromUtf8("&Chercher"));
    QVERIFY(w.dialog().StartButton->isDefault());
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const std::vector<Click> line = w.dialog().line();
    QVERIFY(!w.dialog().StartButton->isDefault() && !w.dialog().StartButton->autoDefault());
    QVERIFY(w.dialog().NextButton->isDefault());
    w.dialog().StartButton->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(w.dialog().StartButton, key);
      QVERIFY(!w.dialog().searching());
      QCOMPARE(w.dialog().line(), line);
    }
    // Each Enter stepped one click of the line.
    QCOMPARE(w.dialog().step(), std::optional<std::size_t>(2));
    QCOMPARE(w.state.game.clicks().size(), std::size_t{2});
  }

  // The main window's menu shortcuts act while the dialog is the active window, once each.
  void theWindowsShortcutsWorkFromTheDialog() {
    LineWindows w(kSmallBoard);
    w.form1.PlayMove(0, 15);
    QCOMPARE(w.state.game.clicks().size(), std::size_t{1});
    QApplication::setActiveWindow(&w.dialog());
    QVERIFY(QTest::qWaitForWindowActive(&w.dialog()));
    QSignalSpy undone(w.form1.game_menu().Undo1, &QAction::triggered);
    QTest::keyClick(&w.dialog(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(undone.count(), 1);
    QVERIFY(w.state.game.clicks().empty());
    QTest::keyClick(&w.dialog(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.state.game.clicks().size(), std::size_t{1});
    QTest::keyClick(&w.dialog(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.state.game.clicks().empty());
    QTest::keyClick(&w.dialog(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.state.game.clicks().size(), std::size_t{1});
    QCOMPARE(undone.count(), 2);

    // A menu action on a key of the dialog's own ("&Suivant": Alt+S) is left to the dialog,
    // so that the key is not ambiguous there; one added later on a free key is taken on the
    // next show.
    QAction* clashing = w.form1.game_menu().Game1->addAction("clashing");
    clashing->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    QAction* later = w.form1.game_menu().Game1->addAction("later");
    later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    w.dialog().close();
    w.form1.game_menu().BestLine1->trigger();
    QVERIFY(!w.dialog().actions().contains(clashing));
    QVERIFY(w.dialog().actions().contains(later));
    QVERIFY(w.dialog().actions().contains(w.form1.game_menu().Save1));
  }

  // The counted texts in the singular and the plural, the progress in a player's words with
  // its round, the end of a search, and the list's numbers aligned.
  void theTextsCountRight() {
    using namespace plovix::ui;
    QCOMPARE(HitsText(1), QString::fromUtf8("1 coup"));
    QCOMPARE(HitsText(18), QString::fromUtf8("18 coups"));
    QCOMPARE(PlayedText(1), QString::fromUtf8("1 coup joué"));
    QCOMPARE(PlayedText(2), QString::fromUtf8("2 coups joués"));
    QCOMPARE(BlocksLeftText(1), QString::fromUtf8("1 bloc reste"));
    QCOMPARE(BlocksLeftText(3), QString::fromUtf8("3 blocs restent"));
    const QString limit = QString::fromUtf8("budget par défaut");
    QCOMPARE(ProgressText({.width = 1024, .layer = 14, .elapsed_seconds = 3.21}, limit),
             QString::fromUtf8("Première recherche : jusqu'au coup 14 · meilleure : aucune "
                               "encore · 3,2\u00a0s\u00a0/\u00a0budget par défaut"));
    QCOMPARE(ProgressText({.start_step = 5, .layer = 9, .best_hits = 1, .round = 1}, "30,0\u00a0s"),
             QString::fromUtf8("Première recherche, reprise après le coup 5 : jusqu'au coup 9 · "
                               "meilleure : 1 coup · 0,0\u00a0s\u00a0/\u00a030,0\u00a0s"));
    QCOMPARE(ProgressText({.layer = 17, .best_hits = 18, .elapsed_seconds = 12, .round = 2},
                          "30,0\u00a0s"),
             QString::fromUtf8("Recherche plus large 2 : jusqu'au coup 17 · meilleure : 18 coups "
                               "· 12,0\u00a0s\u00a0/\u00a030,0\u00a0s"));
    QCOMPARE(SearchEndText(false, false, 1, 0.04),
             QString::fromUtf8("Recherche terminée en 0,0\u00a0s (première recherche)."));
    QCOMPARE(SearchEndText(false, true, 3, 30),
             QString::fromUtf8(
                 "Limite de temps atteinte : 30,0\u00a0s (jusqu'à la recherche plus large 3)."));
    QCOMPARE(SearchEndText(true, false, 2, 4.5),
             QString::fromUtf8(
                 "Recherche arrêtée après 4,5\u00a0s (jusqu'à la recherche plus large 2)."));

    // In the list's own font, the clicks of lines 9 and 10 of 12 start at one place.
    LineWindows w(kSmallBoard);
    const QFontMetrics metrics(w.dialog().ClickList->font());
    const Click click{3, 15};
    const QString log = QString::fromStdString(plovix::MoveLogLine(3, 15));
    const QString nine = LineItemText(8, 12, click), ten = LineItemText(9, 12, click);
    QVERIFY(nine.endsWith(log) && ten.endsWith(log));
    QCOMPARE(metrics.horizontalAdvance(nine.chopped(log.size())),
             metrics.horizontalAdvance(ten.chopped(log.size())));
    QCOMPARE(LineItemText(0, 9, click), "1.  " + log);

    // A search that ends before its first report never says it is still searching.
    QVERIFY(w.dialog().StartSearch({.width = 1, .threads = 1}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    QVERIFY2(!w.dialog().ProgressLabel->text().startsWith(QString::fromUtf8("Recherche…")),
             qPrintable(w.dialog().ProgressLabel->text()));
    if (w.dialog().line_check().hits == 1)
      QVERIFY(w.dialog().ResultLabel->text().contains(QString::fromUtf8("1 coup,")));
  }

  // After a cleared game the strip under the board says a shorter line exists and how to
  // find it: with the dialog's line's count when it is shorter, without a count when none is
  // known; nothing while blocks remain or when no known line is shorter.
  void theHintAfterAClearedGame() {
    using plovix::ui::ShorterLineHint;
    const QString maybe = QString::fromUtf8("une ligne plus courte existe peut-être — Ctrl+M");
    QCOMPARE(ShorterLineHint(27, {18, false}),
             QString::fromUtf8("une ligne de 18 coups existe — Ctrl+M"));
    QCOMPARE(ShorterLineHint(2, {1, true}),
             QString::fromUtf8("une ligne de 1 coup existe — Ctrl+M"));
    QCOMPARE(ShorterLineHint(18, {18, true}), QString());
    // As short as a known line that is not proven the shortest (the player's own game is a
    // known line once stored): a shorter one may exist.
    QCOMPARE(ShorterLineHint(18, {18, false}), maybe);
    QCOMPARE(ShorterLineHint(20, {}), maybe);

    // With no line known: cleared click by click on the topmost block left, the hint has no
    // count.
    LineWindows w(plovix::TemplateWithSequence("dcba"));
    w.dialog().close();
    const auto clear_naively = [&w] {
      while (w.state.game.BlocksLeft() > 0) {
        for (int cell = 0; cell < plovix::kCellCount; ++cell) {
          const int col = cell % plovix::kBoardSize, row = cell / plovix::kBoardSize;
          if (w.state.game.board().at(col, row) != plovix::kEmpty) {
            w.form1.PlayMove(col, row);
            break;
          }
        }
      }
    };
    QVERIFY(w.form1.hint().isHidden());
    clear_naively();
    QVERIFY(!w.form1.hint().isHidden());
    // In a free strip of the client area: over no other control, and its text not clipped.
    for (const QWidget* other :
         w.form1.centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (other != &w.form1.hint())
        QVERIFY2(!other->geometry().intersects(w.form1.hint().geometry()),
                 qPrintable(other->objectName()));
    }
    QVERIFY(w.form1.hint().sizeHint().width() <= w.form1.hint().width());
    QCOMPARE(w.form1.hint().text(), maybe);
    const int naive = w.state.game.TotalHits;
    // Undone back to the start: no hint while blocks remain.
    while (w.form1.UndoMove()) {
    }
    QVERIFY(w.form1.hint().isHidden());

    // The dialog's line of this start is shorter than the naive clear: its count is named.
    w.form1.game_menu().BestLine1->trigger();
    QVERIFY(w.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(w.WaitForEnd(), HangMessage("the search did not end").c_str());
    const int best = w.dialog().line_check().hits;
    QVERIFY2(best < naive, "the naive clear is no longer than the line: pick another board");
    w.dialog().close();
    clear_naively();
    QCOMPARE(w.form1.hint().text(), ShorterLineHint(naive, {best, false}));
    QVERIFY(w.form1.hint().text().contains(QString::fromUtf8("%1 coups").arg(best)));
    while (w.form1.UndoMove()) {
    }
    // Stepped to its end, the line names no count: nothing shorter is known, and it is not
    // proven the shortest.
    QVERIFY(!w.dialog().line_proven());
    w.form1.game_menu().BestLine1->trigger();
    while (w.dialog().StepNext()) {
    }
    QCOMPARE(w.state.game.BlocksLeft(), 0);
    QCOMPARE(w.form1.hint().text(), maybe);

    // A line proven the shortest (a beam that dropped nothing), stepped to its end: no hint.
    LineWindows tiny(BottomRows({"abba"}));
    QVERIFY(tiny.dialog().StartSearch({.width = 64, .threads = 2}));
    QVERIFY2(tiny.WaitForEnd(), HangMessage("the tiny search did not end").c_str());
    QVERIFY(tiny.dialog().line_proven());
    while (tiny.dialog().StepNext()) {
    }
    QCOMPARE(tiny.state.game.BlocksLeft(), 0);
    QVERIFY(tiny.form1.hint().isHidden());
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
    QVERIFY(!w.form1.board_locked() && w.form1.game_menu().Undo1->isEnabled());
    // Ready for the next search.
    QVERIFY(w.dialog().StartButton->isEnabled() && !w.dialog().StopButton->isEnabled());
    QVERIFY(!w.dialog().StepLabel->text().contains(QString::fromUtf8("verrouill")));
  }
#endif
};

PLOVIX_QTEST_MAIN(new BestLineTest)

#include "best_line_test.moc"
