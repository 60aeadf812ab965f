// SPDX-License-Identifier: GPL-3.0-or-later
// The suggestion worker and the automatic solve in the window, the close while a worker
// searches (a child process), and the dispatcher that hands the worker's effects over.
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "core/rules.h"
#include "game/headless_game.h"
#include "search/suggest.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#ifdef PLOVIX_TEST_ALLOCATOR
#include "tests/support/test_allocator.h"
#endif
#include "probe_run.h"
#include "ui/cell_colour.h"
#include "ui/platform/message_box.h"
#include "ui/platform/ui_dispatcher.h"
#include "ui/suggest_worker.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::Plan;
using plovix::SearchLimits;
using plovix::SuggestionResult;
using plovix::UiDispatcher;
using plovix::testing::BottomRows;
using plovix::testing::EmptyBoard;
using plovix::testing::HangMessage;
using plovix::ui::MessageBoxRecorder;
using plovix::ui::MessageBoxRequest;
using plovix::ui::testing::CleanErrors;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::ProbeRun;
using plovix::ui::testing::RunProbe;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

bool OnUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void SetLimits(SearchLimits& limits, std::array<int, 5> depth, std::array<int, 16> lines) {
  for (int k = 1; k <= 5; ++k) limits.set_depth_trigger(k, depth[std::size_t(k - 1)]);
  for (int k = 1; k <= 16; ++k) limits.set_line_trigger(k, lines[std::size_t(k - 1)]);
}

constexpr std::array<int, 16> kDefaultLines = {256, 256, 150, 100, 80, 70, 65, 60,
                                               60,  60,  60,  60,  60, 60, 60, 60};

// The suggestion headless, on this thread: what the window must show.
SuggestionResult Reference(const Board& board, const SearchLimits& limits,
                           plovix::DebugObserver* observer = nullptr) {
  struct Keep : plovix::SuggestionHandoff {
    void DepthAndLinesKnown(std::int32_t, std::int32_t) override {}
    void ResultReady(const SuggestionResult&) override {}
  } handoff;
  plovix::DebugSwitch debug;
  debug.set(observer != nullptr);
  return plovix::RunSuggestion({.snapshot = board,
                                .limits = limits,
                                .handoff = handoff,
                                .debug = &debug,
                                .observer = observer});
}

// The colour left visible at the middle of each planned cell: the smallest step wins.
void VerifyMarkers(const QImage& picture, const Plan& plan) {
  for (int step = 0; step < 5; ++step) {
    const plovix::PlanStep& move = plan[std::size_t(step)];
    if (move.Col == -1) continue;
    bool earlier = false;
    for (int s = 0; s < step; ++s) {
      earlier |= plan[std::size_t(s)].Col == move.Col && plan[std::size_t(s)].Row == move.Row;
    }
    if (earlier) continue;
    QCOMPARE(picture.pixelColor(25 * move.Col + 12, 25 * move.Row + 12),
             HintColours[std::size_t(step)]);
    QCOMPARE(picture.pixelColor(25 * move.Col + 8, 25 * move.Row + 8),
             HintColours[std::size_t(step)]);
  }
}

// Every cell's fill, read away from where markers and delete marks go.
void VerifyBoardShown(const QImage& picture, const Board& board) {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      QCOMPARE(picture.pixelColor(25 * col + 4, 25 * row + 4), CellColour(board.at(col, row)));
    }
  }
}

bool ButtonsEnabled(const TForm1& form) {
  return form.Button1->isEnabled() && form.Button2->isEnabled();
}
bool ButtonsDisabled(const TForm1& form) {
  return !form.Button1->isEnabled() && !form.Button2->isEnabled();
}

QStringList LogLines(const QListWidget* log) {
  QStringList lines;
  for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
  return lines;
}

// A host with no window: records what a worker asks of it, in order, and whether every call
// came on the user-interface thread. The displays are written as RecordingObserver writes them.
class RecordingHost final : public plovix::ui::SuggestHost {
 public:
  RecordingHost(const Board& live, const SearchLimits& limits) : board(live) {
    for (int k = 1; k <= 5; ++k) limits_.set_depth_trigger(k, limits.depth_trigger(k));
    for (int k = 1; k <= 16; ++k) limits_.set_line_trigger(k, limits.line_trigger(k));
  }

  UiDispatcher& dispatcher() override { return dispatcher_; }
  plovix::ui::SuggestWorkers& workers() override { return workers_; }
  const SearchLimits& limits() override { return limits_; }
  const plovix::DebugSwitch& debug_switch() override { return debug; }
  plovix::ThreadPool& pool() override { return pool_; }
  Board LiveBoardSnapshot() override {
    Note("snapshot");
    return board;
  }
  void SetSearchButtonsEnabled(bool enabled) override {
    Note(enabled ? "buttons on" : "buttons off");
  }
  void ShowSuggestParams(std::int32_t depth, std::int32_t lines) override {
    Note("params " + std::to_string(depth) + " " + std::to_string(lines));
  }
  void PublishSuggestion(const SuggestionResult& published) override {
    Note("publish");
    result = published;
  }
  void ShowError(std::string_view message) override { Note("error " + std::string(message)); }
  void DrawBoard(const Board&) override { Note("board"); }
  void DrawDeleteMark(int col, int row) override {
    Note("mark " + std::to_string(col) + "," + std::to_string(row));
  }
  void ShowMessage(std::string_view text, std::string_view caption) override {
    Note("box " + std::string(text) + "|" + std::string(caption));
  }

  Board board;  // the live board: what LiveBoardSnapshot copies
  plovix::DebugSwitch debug;
  std::vector<std::string> events;
  bool all_on_ui_thread = true;
  SuggestionResult result{};

 private:
  void Note(std::string event) {
    all_on_ui_thread &= OnUiThread();
    events.push_back(std::move(event));
  }

  SearchLimits limits_;
  plovix::ThreadPool pool_{2};
  UiDispatcher dispatcher_;
  // Last: its shutdown joins the workers before anything they use goes.
  plovix::ui::SuggestWorkers workers_{dispatcher_};
};

}  // namespace

class SuggestWorkerTest : public QObject {
  Q_OBJECT

 private slots:
  // The worker needs no window: on a host of its own it disables the buttons and takes the
  // snapshot at its creation, searches that snapshot whatever the live board becomes, and
  // hands over the depth and lines, then the result (and in debug mode every display of its
  // simulated moves, in the rules' order), all on the user-interface thread.
  void workerReachesItsHostOnlyThroughTheInterface_data() {
    QTest::addColumn<bool>("debug");
    QTest::newRow("searching") << false;
    QTest::newRow("debug mode") << true;
  }
  void workerReachesItsHostOnlyThroughTheInterface() {
    QFETCH(bool, debug);
    SearchLimits limits;
    if (debug) {
      SetLimits(limits, {256, 0, 0, 0, 0}, {256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    } else {
      SetLimits(limits, {256, 256, 25, 0, 0}, kDefaultLines);
    }
    const Board at_click =
        debug ? BottomRows({"aabba", "abab"}) : plovix::TemplateWithSequence("dcba");
    plovix::testing::RecordingObserver displays;
    const SuggestionResult expected = Reference(at_click, limits, debug ? &displays : nullptr);
    QCOMPARE(displays.events.empty(), !debug);

    RecordingHost host(at_click, limits);
    host.debug.set(debug);
    const auto completion = TSuggest::Create(host);
    QCOMPARE(host.events, (std::vector<std::string>{"buttons off", "snapshot"}));
    host.board = EmptyBoard();  // moves played meanwhile change the live board only
    QVERIFY2(WaitForEvent([&completion] { return completion->done(); }),
             HangMessage("the worker did not end").c_str());

    std::vector<std::string> want = {
        "buttons off", "snapshot",
        "params " + std::to_string(expected.depth) + " " + std::to_string(expected.lines)};
    want.insert(want.end(), displays.events.begin(), displays.events.end());
    want.push_back("publish");
    QCOMPARE(host.events, want);
    QCOMPARE(host.result, expected);
    QVERIFY(host.all_on_ui_thread);
    QCOMPARE(host.workers().last_completion(), completion);
  }

  void emptyBoardSuggestsNothing() {
    Windows w;
    w.state.limits.SetDefaults();
    w.state.game.StartFromBoard(EmptyBoard());
    w.form1.DrawBoard(w.state.game.board());
    w.form1.Button1Click();
    QVERIFY(ButtonsDisabled(w.form1));
    QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
             HangMessage("the worker did not end").c_str());

    QCOMPARE(w.form1.Label8->text(), QString::number(plovix::DepthFor(w.state.limits, 0)));
    QCOMPARE(w.form1.Label10->text(), QString::number(plovix::LinesFor(w.state.limits, 0)));
    QCOMPARE(w.form1.Label12->text(), QString("65535"));
    QCOMPARE(w.state.game.MovePlan, plovix::EmptyPlan());
    VerifyBoardShown(w.form1.Image1->picture(), EmptyBoard());
    for (int cell = 0; cell < 256; ++cell) {
      QCOMPARE(w.form1.Image1->picture().pixelColor(25 * (cell % 16) + 12, 25 * (cell / 16) + 12),
               QColor(Qt::white));
    }
    QVERIFY(ButtonsDisabled(w.form1));
  }

  void suggestionPublishesTheSameResultTwice() {
    Windows w;
    SetLimits(w.state.limits, {256, 256, 25, 0, 0}, kDefaultLines);
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    const SuggestionResult expected = Reference(w.state.game.board(), w.state.limits);
    QVERIFY(expected.plan[0].Col != -1 && expected.plan[1].Col != -1);

    QImage first;
    for (int round = 0; round < 2; ++round) {
      w.form1.DrawBoard(w.state.game.board());
      w.form1.Button1Click();
      QVERIFY(ButtonsDisabled(w.form1));
      QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
               HangMessage("the worker did not end").c_str());
      QVERIFY(ButtonsEnabled(w.form1));
      QCOMPARE(w.form1.Label8->text(), QString("2"));
      QCOMPARE(w.form1.Label10->text(), QString::number(expected.lines));
      QCOMPARE(w.form1.Label12->text(), QString::number(expected.best));
      QCOMPARE(w.state.game.MovePlan, expected.plan);
      VerifyMarkers(w.form1.Image1->picture(), expected.plan);
      if (round == 0) first = w.form1.Image1->picture();
    }
    QCOMPARE(w.form1.Image1->picture(), first);
  }

  // Debug mode holds the worker in its first box, where a move is played on the live board;
  // then debug mode goes off (read live: no box after it) and the worker goes on.
  void moveDuringSuggestionLeavesBothIntact() {
    Windows w;
    SetLimits(w.state.limits, {256, 256, 25, 0, 0}, kDefaultLines);
    const Board at_click = plovix::TemplateWithSequence("dcba");
    w.state.game.StartFromBoard(at_click);
    const SuggestionResult expected = Reference(at_click, w.state.limits);
    Board after_move = at_click;
    plovix::Resolution reference_move;
    reference_move.SimulateMove(after_move, 7, 15);

    MessageBoxRecorder recorder;
    recorder.on_box = [&](const MessageBoxRequest&) {
      if (recorder.boxes.size() != 1) return;
      w.form1.Debug1->setChecked(false);
      w.form1.PlayMove(7, 15);
    };
    w.form1.Debug1->setChecked(true);
    w.form1.Button1Click();
    QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
             HangMessage("the worker did not end").c_str());

    QCOMPARE(recorder.texts(), QStringList{"Now fall"});
    QCOMPARE(recorder.boxes[0].caption, QString("Info Simule"));
    QCOMPARE(w.state.game.board(), after_move);
    QCOMPARE(w.state.game.TotalHits, 1);
    QCOMPARE(LogLines(w.form1.ListBox1), QStringList{"7,F = F7"});
    // The result describes the board at the click, drawn over the board after the move.
    QCOMPARE(w.form1.Label12->text(), QString::number(expected.best));
    QCOMPARE(w.state.game.MovePlan, expected.plan);
    VerifyBoardShown(w.form1.Image1->picture(), after_move);
    VerifyMarkers(w.form1.Image1->picture(), expected.plan);
    QVERIFY(ButtonsEnabled(w.form1));
  }

  // The first worker is held in a debug box while a second one is created on an emptied
  // board (buttons enabled again, as an accepted sequence does): the second begins only when
  // the first has ended and publishes after it.
  void secondWorkerWaitsForTheFirst() {
    Windows w;
    SetLimits(w.state.limits, {256, 256, 25, 0, 0}, kDefaultLines);
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    const SuggestionResult first = Reference(w.state.game.board(), w.state.limits);

    std::shared_ptr<const plovix::ui::SuggestCompletion> second;
    bool second_began_early = false;
    MessageBoxRecorder recorder;
    recorder.on_box = [&](const MessageBoxRequest&) {
      if (recorder.boxes.size() != 1) return;
      w.state.game.StartFromBoard(EmptyBoard());
      w.form1.SetSearchButtonsEnabled(true);
      w.form1.Button1Click();
      second = w.form1.workers().last_completion();
      QVERIFY(ButtonsDisabled(w.form1));
      // A window for a second worker that began too early to show itself (an empty board, no
      // search: it would end at once); a sound one passes however slow the machine.
      for (int i = 0; i < 20; ++i) {
        QTest::qWait(10);
        second_began_early |= second->done() || w.form1.Label8->text() != "2";
      }
      w.form1.Debug1->setChecked(false);
    };
    w.form1.Debug1->setChecked(true);
    w.form1.Button1Click();
    const auto first_done = w.form1.workers().last_completion();
    QVERIFY2(WaitForEvent([&second] { return second != nullptr && second->done(); }),
             HangMessage("the second worker did not end").c_str());
    QVERIFY(!second_began_early);
    QVERIFY(first_done->done());

    // The first's markers are on the picture; the labels and the plan are the second's.
    VerifyMarkers(w.form1.Image1->picture(), first.plan);
    QCOMPARE(w.form1.Label8->text(), QString("5"));
    QCOMPARE(w.form1.Label12->text(), QString("65535"));
    QCOMPARE(w.state.game.MovePlan, plovix::EmptyPlan());
    QVERIFY(ButtonsDisabled(w.form1));
  }

  // Every display of the worker's simulated moves, in the order the rules make them, each
  // carried out on the user-interface thread while the worker waits.
  void debugDisplaysRunOnTheUiThreadInOrder() {
    Windows w;
    // Depth 1, one row: the 16 blocks of row 15; each removal leaves a region of 17 cells, so
    // every simulated move counts past 16 ("Gahhhh") and deletes.
    SetLimits(w.state.limits, {256, 0, 0, 0, 0},
              {256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.state.game.StartFromBoard(BottomRows({"aaaaaaaaaaaaaaaa", "aab"}));
    plovix::testing::RecordingObserver reference_displays;
    const SuggestionResult expected =
        Reference(w.state.game.board(), w.state.limits, &reference_displays);

    // What the picture must show at each box: the last board drawn and the marks since.
    struct Screen {
      Board board;
      std::vector<QPoint> marks;
      QString box;
    };
    std::vector<Screen> screens;
    Board drawn = EmptyBoard();
    std::vector<QPoint> marks;
    std::size_t next_board = 0;
    for (const std::string& event : reference_displays.events) {
      if (event == "board") {
        drawn = reference_displays.boards[next_board++];
        marks.clear();
      } else if (event.rfind("mark ", 0) == 0) {
        int col = 0, row = 0;
        std::sscanf(event.c_str(), "mark %d,%d", &col, &row);
        marks.push_back({col, row});
      } else {
        screens.push_back({drawn, marks, QString::fromStdString(event.substr(4))});
      }
    }
    QVERIFY(screens.size() > 32);

    MessageBoxRecorder recorder;
    std::vector<QImage> pictures;
    bool all_on_ui_thread = true;
    recorder.on_box = [&](const MessageBoxRequest&) {
      all_on_ui_thread &= OnUiThread();
      pictures.push_back(w.form1.Image1->picture());
    };
    w.form1.Debug1->setChecked(true);
    w.form1.Button1Click();
    QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
             HangMessage("the worker did not end").c_str());

    QVERIFY(all_on_ui_thread);
    QCOMPARE(recorder.boxes.size(), screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
      QCOMPARE(recorder.boxes[i].text + "|" + recorder.boxes[i].caption, screens[i].box);
      VerifyBoardShown(pictures[i], screens[i].board);
      for (QPoint mark : screens[i].marks) {
        QCOMPARE(pictures[i].pixelColor(25 * mark.x() + 12, 25 * mark.y() + 12), QColor(Qt::black));
      }
    }
    QCOMPARE(w.form1.Label12->text(), QString::number(expected.best));
    QCOMPARE(w.state.game.MovePlan, expected.plan);
  }

  // A full solve from an accepted start sequence (depth 1, default rows) against the
  // headless solve. A click posted before it and a close requested during it are not acted on
  // while it runs; the close takes effect when it has ended.
  void solvePlaysAcceptedSequenceToTheEnd() {
    Windows w;
    SetLimits(w.state.limits, {256, 0, 0, 0, 0}, kDefaultLines);
    w.form1.show();
    QApplication::setQuitOnLastWindowClosed(false);
    w.form3.FormShow();
    PickSequence(w.form3, "dcba");
    QCOMPARE(w.state.game.board(), plovix::TemplateWithSequence("dcba"));

    plovix::HeadlessGame headless(plovix::TemplateWithSequence("dcba"), w.state.limits);
    QCOMPARE(plovix::RunSolve(headless), plovix::SolveEnd::kBoardEmpty);
    QStringList expected_log;
    for (const std::string& line : headless.move_log())
      expected_log << QString::fromStdString(line);

    QCoreApplication::postEvent(
        w.form1.Image1, new QMouseEvent(QEvent::MouseButtonPress, QPointF(12, 12), QPointF(12, 12),
                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    bool visible_after_close = false;
    QTimer::singleShot(0, &w.form1, [&] {
      w.form1.close();
      visible_after_close = w.form1.isVisible();
    });
    w.form1.Button2Click();
    QApplication::setQuitOnLastWindowClosed(true);

    QVERIFY(visible_after_close);
    QVERIFY(!w.form1.isVisible());
    QCOMPARE(LogLines(w.form1.ListBox1), expected_log);
    QCOMPARE(w.state.game.TotalHits, headless.TotalHits);
    QCOMPARE(w.form1.Label6->text(), QString::number(expected_log.size()));
    QCOMPARE(w.state.game.TotalHits, int(expected_log.size()));
    QCOMPARE(plovix::CountBlocks(w.state.game.board()), 0);
    QCOMPARE(w.form1.Label4->text(), QString("0"));
    QVERIFY(ButtonsDisabled(w.form1));
    QCOMPARE(w.form1.Label8->text(), QString::number(headless.last_suggestion().depth));
    QCOMPARE(w.form1.Label10->text(), QString::number(headless.last_suggestion().lines));
    QCOMPARE(w.form1.Label12->text(), QString::number(headless.last_suggestion().best));
    // The last markers were painted over by the drawing of the emptied board.
    VerifyBoardShown(w.form1.Image1->picture(), EmptyBoard());
    for (int cell = 0; cell < 256; ++cell) {
      QCOMPARE(w.form1.Image1->picture().pixelColor(25 * (cell % 16) + 12, 25 * (cell / 16) + 12),
               QColor(Qt::white));
    }
  }

  // A suggestion whose search cannot have its memory ends as one that found nothing: no
  // marker, an empty stored plan, the buttons back, and one error box; a solve stops there
  // without a move, with its own error box. The next suggestion runs as usual.
  void aSuggestionWithoutMemoryEndsAsOneThatFoundNothing() {
#ifndef PLOVIX_TEST_ALLOCATOR
    QSKIP("this build has no failing-allocation seam");
#else
    Windows w;
    constexpr std::array<int, 16> kAllRows = {256, 256, 256, 256, 256, 256, 256, 256,
                                              256, 256, 256, 256, 256, 256, 256, 256};
    SetLimits(w.state.limits, {256, 256, 25, 0, 0}, kAllRows);
    const Board start = plovix::TemplateWithSequence("dcba");
    w.state.game.StartFromBoard(start);
    w.form1.DrawBoard(start);
    MessageBoxRecorder recorder;
    {
      // The scan's outcomes for its 256 candidates take 16 KiB; nothing else of a
      // suggestion's takes that much.
      plovix::testing::FailingLargeAllocations fail(8 * 1024);
      w.form1.Button1Click();
      QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
               HangMessage("the worker did not end").c_str());
      QVERIFY(ButtonsEnabled(w.form1));
      w.form1.Button2Click();
    }
    QVERIFY(ButtonsDisabled(w.form1));  // as every solve leaves them
    QCOMPARE(w.form1.Label12->text(), QString("65535"));
    QCOMPARE(w.state.game.MovePlan, plovix::EmptyPlan());
    QCOMPARE(w.state.game.board(), start);
    QCOMPARE(w.form1.ListBox1->count(), 0);
    QCOMPARE(w.state.game.TotalHits, 0);
    for (int cell = 0; cell < 256; ++cell) {
      QCOMPARE(w.form1.Image1->picture().pixelColor(25 * (cell % 16) + 12, 25 * (cell / 16) + 12),
               CellColour(start[cell]));
    }
    QCOMPARE(recorder.boxes.size(), std::size_t{2});
    for (const MessageBoxRequest& box : recorder.boxes) {
      QCOMPARE(box.kind, plovix::ui::BoxKind::Error);
      QCOMPARE(box.text, QString::fromUtf8(plovix::ui::kOutOfMemoryText.data(),
                                           qsizetype(plovix::ui::kOutOfMemoryText.size())));
    }

    const SuggestionResult expected = Reference(start, w.state.limits);
    w.form1.Button1Click();
    QVERIFY2(WaitForEvent([&w] { return w.form1.workers().last_completion()->done(); }),
             HangMessage("the worker did not end").c_str());
    QCOMPARE(w.state.game.MovePlan, expected.plan);
    QCOMPARE(w.form1.Label12->text(), QString::number(expected.best));
    QCOMPARE(recorder.boxes.size(), std::size_t{2});
#endif
  }

  void solveStopsWhenNoRowIsSearched() {
    Windows w;
    SetLimits(w.state.limits, {256, 0, 0, 0, 0}, {});
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    w.form1.DrawBoard(w.state.game.board());
    w.form1.Button2Click();
    QCOMPARE(w.state.game.board(), plovix::TemplateWithSequence("dcba"));
    QCOMPARE(w.form1.ListBox1->count(), 0);
    QCOMPARE(w.state.game.TotalHits, 0);
    QCOMPARE(w.form1.Label10->text(), QString("0"));
    QCOMPARE(w.form1.Label12->text(), QString("65535"));
    QCOMPARE(w.state.game.MovePlan, plovix::EmptyPlan());
    QVERIFY(ButtonsDisabled(w.form1));
  }

  // Debug mode through a whole solve: the worker's boxes and the played moves' boxes, all
  // on the user-interface thread; the solve still ends with an empty board.
  void debugSolveRunsToItsEnd() {
    Windows w;
    SetLimits(w.state.limits, {256, 0, 0, 0, 0}, kDefaultLines);
    w.state.game.StartFromBoard(BottomRows({"abab", "abab"}));
    MessageBoxRecorder recorder;
    bool all_on_ui_thread = true;
    recorder.on_box = [&](const MessageBoxRequest&) { all_on_ui_thread &= OnUiThread(); };
    w.form1.Debug1->setChecked(true);
    w.form1.Button2Click();
    QVERIFY(all_on_ui_thread);
    QCOMPARE(plovix::CountBlocks(w.state.game.board()), 0);
    QCOMPARE(w.state.game.TotalHits, 8);
    QStringList captions;
    for (const MessageBoxRequest& box : recorder.boxes) captions << box.caption;
    QVERIFY(captions.contains("Info Simule"));
    QVERIFY(captions.contains("Info"));
    QVERIFY(ButtonsDisabled(w.form1));
  }

  // The real windows in a child process: closing the main window while the worker searches
  // at depth 5 on a full board (hours of work), or while it waits in a debug box, ends the
  // process with 0 and no output besides the probe's own.
  // During a solve the close waits for the solve's end, then the process ends the same way.
  // During a best-line search the close stops and joins it, and the process ends the same way.
  void closeDuringSearchEndsTheProcess_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("output");
    QTest::newRow("searching") << "search"
                               << "closed\n";
    QTest::newRow("in a debug box") << "debug-box"
                                    << "closed\n";
    QTest::newRow("solving") << "solve"
                             << "put off\n0 blocks left\n";
    // The best-line search stops at its next chunk of positions and its thread is joined.
    QTest::newRow("best line") << "best-line"
                               << "closed\n";
  }
  void closeDuringSearchEndsTheProcess() {
    QFETCH(QString, mode);
    QFETCH(QString, output);
    const ProbeRun run = RunProbe(PLOVIX_CLOSE_PROBE, {mode});
    QVERIFY2(run.ended, HangMessage("the process did not end after the close").c_str());
    QVERIFY(run.normal_exit);
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, output);
    QVERIFY2(CleanErrors(run.err), qPrintable(run.err));
  }
};

class UiDispatcherTest : public QObject {
  Q_OBJECT

 private slots:
  // A worker's posts run in posting order on the owner thread; an item posted by a running
  // item runs after those already queued.
  void postRunsInOrderOnTheOwnerThread() {
    UiDispatcher dispatcher;
    std::vector<int> ran;
    bool all_on_ui_thread = true;
    std::thread worker([&dispatcher, &ran, &all_on_ui_thread] {
      for (int i = 0; i < 100; ++i) {
        dispatcher.Post([i, &dispatcher, &ran, &all_on_ui_thread] {
          all_on_ui_thread &= OnUiThread();
          ran.push_back(i);
          if (i == 0) dispatcher.Post([&ran] { ran.push_back(100); });
        });
      }
    });
    worker.join();
    QVERIFY2(WaitForEvent([&ran] { return ran.size() >= 101; }),
             HangMessage("the posts did not all run").c_str());
    QCOMPARE(ran.size(), std::size_t(101));
    QVERIFY(all_on_ui_thread);
    for (int i = 0; i <= 100; ++i) QCOMPARE(ran[std::size_t(i)], i);
  }

  void callReturnsOnlyOnceItsFunctionHasRun() {
    UiDispatcher dispatcher;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    bool result = false;
    bool ran_before_return = false;
    bool on_ui_thread = false;
    std::thread worker([&] {
      result = dispatcher.Call([&ran, &on_ui_thread] {
        on_ui_thread = OnUiThread();
        ran = true;
      });
      ran_before_return = ran;
      returned = true;
    });
    QVERIFY2(WaitForEvent([&returned] { return returned.load(); }),
             HangMessage("the call did not return").c_str());
    worker.join();
    QVERIFY(result);
    QVERIFY(ran_before_return);
    QVERIFY(on_ui_thread);
  }

  void callOnTheOwnerThreadRunsAtOnce() {
    UiDispatcher dispatcher;
    bool ran = false;
    QVERIFY(dispatcher.Call([&ran] { ran = true; }));
    QVERIFY(ran);
    QCOMPARE(dispatcher.queued(), std::size_t(0));
    dispatcher.Shutdown();
    QVERIFY(!dispatcher.Call([&ran] { ran = false; }));
    QVERIFY(ran);
  }

  // A caller blocked on a queued call is released with false and its function never runs;
  // nothing is accepted afterwards.
  void shutdownReleasesBlockedCallers() {
    UiDispatcher dispatcher;
    std::atomic<bool> ran{false};
    bool result = true;
    std::thread worker([&] { result = dispatcher.Call([&ran] { ran = true; }); });
    // Without processing events, which would run the call.
    QVERIFY2(plovix::testing::WaitUntil([&dispatcher] { return dispatcher.queued() != 0; }),
             HangMessage("the call was not queued").c_str());
    QCOMPARE(dispatcher.queued(), std::size_t(1));
    dispatcher.Shutdown();
    worker.join();
    QVERIFY(!result);
    dispatcher.Post([&ran] { ran = true; });
    QCOMPARE(dispatcher.queued(), std::size_t(0));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(dispatcher.shut_down());
  }

  // A shutdown from inside a running call (as a close during a debug box does) releases its
  // caller at once, while the function is still running.
  void shutdownInsideARunningCallReleasesItsCaller() {
    UiDispatcher dispatcher;
    std::atomic<bool> returned{false};
    bool result = true;
    bool released_while_running = false;
    std::thread worker([&] {
      result = dispatcher.Call([&dispatcher, &returned, &released_while_running] {
        dispatcher.Shutdown();
        released_while_running = plovix::testing::WaitUntil([&] { return returned.load(); });
      });
      returned = true;
    });
    QVERIFY2(WaitForEvent([&returned] { return returned.load(); }),
             HangMessage("the caller was not released").c_str());
    worker.join();
    QVERIFY2(released_while_running,
             HangMessage("the caller was not released while its function ran").c_str());
    QVERIFY(!result);
  }
};

PLOVIX_QTEST_MAIN(new UiDispatcherTest, new SuggestWorkerTest)

#include "suggest_worker_test.moc"
