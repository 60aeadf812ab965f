// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line dialog: searches the shortest clear of the live board with the beam solver,
// shows its progress, and offers the line found as clicks to step through, play or save.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/board.h"
#include "core/move_log.h"
#include "game/best_line.h"
#include "game/game.h"
#include "search/beam_solver.h"
#include "ui/best_line_board.h"
#include "ui/best_line_worker.h"
#include "ui/platform/ui_dispatcher.h"

namespace plovix::ui {

class RecordsLabel;

// The time between two clicks of "&Lecture": slow enough to follow each fall.
inline constexpr int kLinePlayIntervalMs = 400;
// The window setting that keeps where the user put the dialog (its saveGeometry()).
inline constexpr const char* kBestLinePlaceKey = "BestLineDialog/geometry";

// Non-modal, a child of the main window. While a search runs, the live board is locked (see
// BestLineBoard::LockLiveBoard); the search works on a snapshot taken at its start, and the
// line refers to that board. The line is replayed on the live rules before it is offered.
// Stepping goes through the main window's move path and undo, and only while the live board
// is the line's position at that step; the next click is marked as the first suggestion's
// marker is, and only that one: at the line's end, off the line, during a search and while
// the dialog is hidden there is none. It opens beside the main window, clear of the board, or
// where the user last put it (kept in the window settings); the main window's menu shortcuts
// work in it too. Once a line is shown, Enter steps it ("&Suivant" is the default button),
// never searching again over it. User-interface thread only; the worker reaches it through
// BestLineHost.
class BestLineDialog : public QDialog, public BestLineHost {
  Q_OBJECT

 public:
  explicit BestLineDialog(BestLineBoard& board);
  ~BestLineDialog() override;

  // Starts a search of the live board with `request`'s widths, limit, threads and memory
  // figures (its start is the live board's snapshot, whatever it says) and returns at once: the
  // board is locked, the old line forgotten. Returns false, starting nothing, while a search or
  // a suggestion runs, after Abandon, or when the board holds other codes than a .. d (the
  // reason is shown).
  bool StartSearch(const BestLineRequest& request);
  // "&Chercher": StartSearch with the time limit chosen in the list.
  void StartClicked();
  // "&Arrêter": the search ends soon and offers its best line so far. Nothing if none runs.
  void StopSearch();
  bool searching() const { return worker_.running(); }

  // "&Suivant": plays the line's next click through the main window's move path; false (doing
  // nothing) when the live board is not the line's position, the line is at its end, or the
  // window refuses the click ("&Solve" runs).
  bool StepNext();
  // "&Précédent": the game's undo of one click; false when the line is at its start, the live
  // board is off the line, or there is nothing to undo.
  bool StepPrevious();
  // "&Lecture": starts or stops playing the rest of the line, one click every
  // kLinePlayIntervalMs; it stops by itself at the end or when the board leaves the line.
  void TogglePlay();
  bool playing() const { return play_timer_.isActive(); }
  // Stops the play, if it runs.
  void StopPlay();
  // One click of the play (the timer's tick): StepNext, or the play's end.
  void PlayTick();

  // Writes a game file of the line's start and its clicks at `path` (whole or not at all); a
  // failure is an error box, and false. False with nothing written when there is no line.
  bool SaveLine(const QString& path);
  // Writes the picture of the line at `path` (SVG, or PNG for a ".png" name): its start board
  // with its clicks numbered in order, as `plovix-cli render --line` draws it, in the board
  // view's palette (BestLineBoard::BoardPalette). A failure is an
  // error box, and false; false with nothing written when there is no line.
  bool ExportLine(const QString& path);

  // The main window calls this after every change of the live board it shows: the line's
  // step is found again (or the line marked as no longer matching) and the next click marked.
  void LiveBoardChanged();
  // The main window calls this when its markers changed with the board unchanged (a
  // suggestion took the line's marker away): the step's text says whether it is marked.
  void MarkersChanged() { UpdateControls(); }
  // The window closes: the search is abandoned and joined; nothing more reaches the window.
  void Abandon();

  // The records library the dialog stores its clearing lines in and offers known lines from
  // (it outlives the dialog); null: none.
  void SetRecords(RecordsLabel* records) { records_ = records; }
  // Offers the line the library holds for the live board, with no search, when no search runs
  // and no line is offered for the live board yet; the dialog does it whenever it is shown.
  // Returns whether a line is offered now.
  bool OfferKnownLine();

  // The line offered (empty before the first result), its check on the live rules, the board
  // it starts from, and the step the live board is at (nothing when off the line).
  const std::vector<Click>& line() const { return line_; }
  const LineCheck& line_check() const { return check_; }
  // True when no shorter clear of line_start() exists (the search or the library proved it).
  bool line_proven() const { return proven_; }
  const Board& line_start() const { return start_; }
  std::optional<std::size_t> step() const { return step_; }

  // BestLineHost (hand-offs of the worker).
  void BestLineWidths(const BeamFit& fit) override;
  void BestLineProgress(const BeamProgress& progress) override;
  void BestLineEnded(const BestLineOutcome& outcome) override;

  // Shown: placed (see Place) and given the main window's shortcuts first. Hidden: where the
  // user put it remembered (see RememberPlace).
  void setVisible(bool visible) override;

  // Controls.
  QComboBox* TimeLimit;
  QPushButton *StartButton, *StopButton;
  QLabel *ProgressLabel, *MemoryLabel, *ResultLabel;
  QListWidget* ClickList;
  QLabel* StepLabel;
  QPushButton *PreviousButton, *NextButton, *PlayButton, *SaveButton;
  QPushButton* ExportButton;

 signals:
  // A progress report has been shown.
  void ProgressShown();
  // The search has ended: a line is offered, or the failure has been reported.
  void SearchEnded();

 protected:
  // Closing the dialog (its close box, Escape) stops a running search, whose line is still
  // offered, and the play.
  void hideEvent(QHideEvent* event) override;
  // A known line of the live board is offered at once (OfferKnownLine), and the next click
  // marked.
  void showEvent(QShowEvent* event) override;

 private:
  // The line offered := `line` from start_ (file_start_ names it), as `replay` played it on
  // the live rules: listed, its step found. The result text is the caller's.
  void ShowLine(std::vector<Click> line, ReplayedLine replay);
  // The ends of a search: a line found, or a refusal.
  void LineFound(const BestLineFound& found);
  void SearchRefused(const BestLineRefusal& refusal);
  // The search's end, either way: the board unlocked, the controls as the line allows, ready
  // for the next search.
  void EndSearch();
  // The buttons and the step text as the search, the line and the live board allow.
  void UpdateControls();
  // The limit's text: "budget par défaut" or "30 s".
  QString LimitText() const;
  // Where the dialog opens: where the user left it in this run; else where the settings say
  // an earlier run left it; else beside the main window (PlaceBeside), clear of the board.
  void Place();
  // A place the user chose (the dialog moved or resized since Place) is kept for the next
  // show and in the settings.
  void RememberPlace();
  // Adds every action of the main window's menus that has a shortcut to the dialog, so that
  // the shortcut works while the dialog is the active window (each action is one shortcut,
  // never two that compete), but for one that a button of the dialog answers to. Actions
  // added since the last show are taken too.
  void TakeWindowShortcuts();

  BestLineBoard& board_;
  // The dispatcher before the worker: the worker is joined before the dispatcher goes.
  UiDispatcher dispatcher_;
  BestLineWorker worker_{dispatcher_, *this};
  QTimer play_timer_;
  QElapsedTimer clock_;
  std::optional<double> limit_;
  bool stop_requested_ = false;
  // The search's start: the snapshot, and how a game file names it.
  Board start_{};
  GameStart file_start_;
  std::vector<Click> line_;
  LineCheck check_;
  bool proven_ = false;
  // positions_[i]: the board after the line's first i clicks, from start_.
  std::vector<Board> positions_;
  std::optional<std::size_t> step_;
  QString folder_;  // where the save dialog starts
  // The place Place gave the dialog, and whether the user has put it elsewhere since.
  QRect placed_;
  bool user_placed_ = false;
  RecordsLabel* records_ = nullptr;
};

}  // namespace plovix::ui
