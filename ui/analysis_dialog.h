// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of the game played: for each position along it, the fewest hits of the lines
// found from it (the solver's search, the records, the game's own continuation), searched on
// a thread of its own; a chart of hits played plus hits still needed, the
// moves that lost ground marked, and the position of a chosen point with its better move.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "game/analysis.h"
#include "game/board_picture.h"
#include "game/game.h"
#include "ui/platform/ui_dispatcher.h"

namespace plovix::ui {

// The analysis itself, as the worker thread calls it: AnalyseGame with the solver's default
// search and the known lines, unless a test gives its own. Runs on the worker thread;
// `progress` and `known` may be called there.
using GameAnalyser = std::function<GameAnalysis(
    const GameStart& start, std::span<const Click> clicks, const KnownLineLookup& known,
    const AnalysisProgress& progress, const std::atomic<bool>* stop)>;

// The best known line of a position (the records library's), asked on the user-interface
// thread before the analysis starts; nothing when none is known.
using KnownLineSource = std::function<std::optional<std::vector<Click>>(const GameStart& position)>;

// The values marked on a chart's axis from 0 to `max` (0 when max < 1): 0, then the multiples
// of the smallest step of 1, 2 or 5 times a power of ten that gives at most `most` (>= 1) marks
// past 0, up to `max`. Pure.
std::vector<int> AxisTicks(int max, int most);

// The chart: x the position (0 = the start), y hits, both axes titled and marked (AxisTicks); a
// grey line of the hits played, a blue line of hits played plus hits still needed, a red ring on
// each position whose move lost ground, and the chosen position's upright. Drawn with QPainter
// rather than Qt Charts: two polylines need no new package. User-interface thread only.
class AnalysisChart : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisChart(QWidget* parent = nullptr);
  void SetAnalysis(std::vector<MoveAnalysis> analysis);
  void SetChosen(std::optional<int> index);
  const std::vector<MoveAnalysis>& analysis() const { return analysis_; }
  // Where position `index`'s point of hits played plus needed is drawn (or of hits played
  // when nothing is known of the rest).
  QPoint PointOf(int index) const;

 signals:
  // A click near a position's point.
  void PointChosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect Plot() const;
  int MaxHits() const;
  // The accessible description := the axes and every point as text.
  void SetAccessiblePoints();
  std::vector<MoveAnalysis> analysis_;
  std::optional<int> chosen_;
};

// A small picture of one board, with a marked cell, its cells in the colours of `palette()`
// (too small for the colour-blind view's shapes). User-interface thread only.
class SmallBoardView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCellPixels = 10;
  explicit SmallBoardView(QWidget* parent = nullptr);
  void SetBoard(const Board& board, std::optional<Click> marked);
  // Repaints in `palette` (standard until set).
  void SetPalette(Palette palette);
  const Board& board() const { return board_; }
  const std::optional<Click>& marked() const { return marked_; }
  Palette palette() const { return palette_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Board board_{};
  std::optional<Click> marked_;
  Palette palette_ = Palette::kStandard;
};

// Non-modal, a child of the main window. It analyses a snapshot of the game taken when the
// analysis starts; the live game is never touched. One analysis thread at a time; closing the
// dialog stops it and Abandon joins it. User-interface thread only: the thread's progress and
// result reach the dialog through its dispatcher's hand-offs.
class AnalysisDialog : public QDialog {
  Q_OBJECT

 public:
  // `analyser` empty: AnalyseGame with AnalysisOptions{} and the known lines.
  explicit AnalysisDialog(QWidget* parent, GameAnalyser analyser = {});
  ~AnalysisDialog() override;

  // Starts analysing `start` and `clicks` (copied) and returns at once; false while an
  // analysis runs, after Abandon, or when there is no click to analyse. `known` (may be
  // empty) is asked here for each position's known line.
  bool StartAnalysis(const GameStart& start, std::span<const Click> clicks,
                     const KnownLineSource& known = {});
  // "&Annuler l'analyse": the analysis ends soon; what it had done is shown.
  void Cancel();
  bool running() const { return thread_.joinable(); }
  // Shows position `index` in the board view, with its better move.
  void ChoosePosition(int index);
  // The window closes: the analysis is stopped, its hand-offs dropped and its thread joined.
  void Abandon();
  // The board view's palette (the window's colour-blind view): the small board follows it.
  void SetPalette(plovix::Palette palette) { BoardView->SetPalette(palette); }

  AnalysisChart* Chart;
  SmallBoardView* BoardView;
  QProgressBar* Progress;
  QLabel *StatusLabel, *DetailLabel;
  QPushButton* CancelButton;

 signals:
  // The analysis has ended (complete or cancelled) and its result is shown.
  void AnalysisEnded();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Run(GameStart start, std::vector<Click> clicks,
           std::vector<std::optional<std::vector<Click>>> known);
  void Finished(GameAnalysis analysis);

  GameAnalyser analyser_;
  // The dispatcher before the thread: the thread is joined before the dispatcher goes.
  UiDispatcher dispatcher_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool abandoned_ = false;
  // The game analysed, and its boards: positions_[i] after its first i clicks.
  std::vector<Click> clicks_;
  std::vector<Board> positions_;
};

}  // namespace plovix::ui
