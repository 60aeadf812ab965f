// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the board view, the counters, the move log, the buttons and the menus.
#pragma once

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/board.h"
#include "game/game.h"
#include "game/game_file.h"
#include "search/suggest.h"
#include "ui/best_line_board.h"
#include "ui/board_commands.h"
#include "ui/board_marks.h"
#include "ui/command_gate.h"
#include "ui/game_commands.h"
#include "ui/game_state.h"
#include "ui/platform/canvas.h"
#include "ui/platform/close_request.h"
#include "ui/platform/ui_dispatcher.h"
#include "ui/shown_board.h"
#include "ui/start_host.h"
#include "ui/suggest_host.h"
#include "ui/suggest_worker.h"

namespace plovix {
class TForm2;
}
namespace plovix::ui {
class BestLineDialog;
class BestLineHint;
class BoardKeyboard;
class ColourBlindView;
class GameKeeper;
class HelpMenu;
class RecordsLabel;
}  // namespace plovix::ui
using plovix::TForm2;
class TForm3;
class TForm4;

// The main window. It plays the game of the state it is given (which outlives it) through the
// game's operations and draws what they change; it is the live resolution's display
// (constructing it binds `state.resolution` to this window) and the host of the suggestion
// workers. Everything here runs on the user-interface thread; a worker thread reaches the
// window only through the SuggestHost interface, whose hand-offs run these operations there.
// Each menu after the designed ones is a part of its own that owns its entries, their gate
// registrations and their slots, and reaches the window through the host interface it names
// (GameHost, BoardHost), which this window implements.
class TForm1 : public QMainWindow,
               public plovix::ui::SuggestHost,
               public plovix::ui::StartHost,
               public plovix::ui::BestLineBoard,
               public plovix::ui::BoardHost,
               public plovix::ui::GameHost {
  Q_OBJECT

 public:
  // Builds the controls and runs FormCreate. The window is not shown.
  explicit TForm1(plovix::ui::GameState& state, QWidget* parent = nullptr);
  // Abandons the workers still running (see closeEvent) before any control goes.
  ~TForm1() override;

  // The dialogs the menus open; set once at start-up, before the first show.
  void AttachDialogs(TForm2* about, TForm3* start, TForm4* settings);

  // The live board := StartTemplate. Nothing else.
  void FormCreate();
  // Reads both threshold tables from the settings dialog's texts, then shows the start
  // sequence dialog modally and returns when it has closed. Given a game file (the program's
  // FILE argument, read and checked already), it opens that game instead of showing the
  // dialog: the file names its start. Called before the window is made visible.
  void FormShow(const plovix::GameFile* opened = nullptr);

  // Paints all 256 cell squares of `board` on the board view.
  void DrawBoard(const plovix::Board& board) override;
  // Paints the black delete mark of one cell.
  void DrawDeleteMark(int col, int row) override;

  // Plays a click on (col, row), both 0 .. 15, through the game's one move path: the log
  // line, then on a block the removal, the cascade with its drawings (and debug boxes), the
  // final drawing, the counters and TotalHits. The click can be undone.
  void PlayMove(int col, int row);
  // Label2 := 2n + 500 and Label4 := n for the n blocks of the live board.
  void UpdateCounters();

  // Takes back the last click, or plays again the last one taken back (the game's history):
  // the board, the log, the three counters and TotalHits become what they were, and the board
  // is drawn (so the suggestion's markers go). "&Suggest Next" and "&Solve" are enabled when
  // blocks remain and no suggestion runs, else they stay as they are. Returns false, changing
  // nothing, when there is nothing to undo or redo or the gate refuses the history's entry
  // ("&Solve", a best-line search or the editor runs).
  bool UndoMove() override;
  bool RedoMove() override;

  // Opens the game file at `path`: read and checked whole first; a file that cannot be read or
  // is not a valid game file is reported in an error box naming the file, the line and the
  // fault, and the game is left as it was (returns false). Otherwise the game starts as the
  // file says (a board start with its own counters, a sequence start keeping those shown) and
  // its clicks are replayed through the move path, without drawings or debug
  // boxes, each undoable; then the board is drawn, the log and the counters show the game as
  // those clicks left them (as after that start and those clicks), and both buttons are
  // enabled if blocks remain, else disabled. Returns false, doing nothing, while "&Solve" or a
  // best-line search runs.
  bool OpenGameFile(const QString& path) override;
  // Starts a game from `board` (a board start, as a game file of it names it): drawn as an
  // opened game with no click, its clicks undoable back to it, the counters the board's own
  // at once (no start sequence keeps the last game's). Returns false, doing nothing,
  // while "&Solve" or a best-line search runs.
  bool PlayBoard(const plovix::Board& board) override;
  // Brings back the autosave's last game (the one a new game, a quit or a crash left) with its
  // whole history, undone clicks included; the game in play becomes the last game in turn
  // when it holds a click. A last game that cannot be read is reported in an error box and
  // the game is left as it was (returns false). Returns false, doing nothing, while "&Solve"
  // or a best-line search runs.
  bool ResumeLastGame() override;

  // A game has started on the live game (an accepted start sequence): the board is drawn, the
  // log emptied, both buttons enabled; the counters keep their texts until the next move.
  void ShowNewGame() override;

  // A 9 x 9 marker in HintColours[step] on cell (col, row), over the picture as it is.
  void DrawMarker(int step, int col, int row);
  // The end of a suggestion, in this order: Label12 := result.best; the markers of steps
  // 4 .. 0 that hold a move; the game's MovePlan := result.plan; both buttons enabled if the
  // live board holds blocks.
  void PublishSuggestion(const plovix::SuggestionResult& result) override;
  // Enables or disables "&Suggest Next" and "&Solve" together: their own state, which the gate
  // shows unless what runs greys them out.
  void SetSearchButtonsEnabled(bool enabled) override;
  // Repaints the window now, without waiting for the event loop.
  void RepaintNow();

  // Creates one suggestion worker (TSuggest::Create) and returns its completion at once.
  std::shared_ptr<const plovix::ui::SuggestCompletion> StartSuggestion();
  // Returns when `completion` is done, carrying out the workers' hand-offs meanwhile and no
  // user input (it is held back until the wait ends). Sleeps between events; no busy spin.
  void WaitForSuggestion(const plovix::ui::SuggestCompletion& completion);
  // True while "&Solve" runs.
  bool solving() const { return gate_.Running(plovix::ui::Activity::kSolve); }
  // The one gate of the window's commands: register a new command there (see command_gate.h).
  plovix::ui::CommandGate& gate() override { return gate_; }
  // The live game.
  plovix::Game& game() { return state_.game; }
  // The hand-off queue of the workers onto this window's thread.
  plovix::UiDispatcher& dispatcher() override { return dispatcher_; }
  plovix::ui::SuggestWorkers& workers() override { return workers_; }

  // Controls, under their designer names.
  QFrame* Panel1;
  plovix::ui::Canvas* Image1;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
  QListWidget* ListBox1;
  QLabel *Label13, *Label14, *Label15, *Label16, *Label17;
  QPushButton* Button2;
  QGroupBox* GroupBox1;
  QLabel *Label7, *Label8, *Label9, *Label10, *Label11, *Label12;
  QPushButton* Button1;
  QLabel* Label18;
  QMenu* File1;
  QAction *ReInit1, *Debug1, *Quitter1, *Configuration1, *About1;

  // The window's parts beyond the designed controls; each is this window's child and lives
  // as long as it.
  // The autosave, and the open game's file in the title.
  plovix::ui::GameKeeper& keeper() override { return *Keeper; }
  // The targets under the counters, and the window's records library (none until opened).
  plovix::ui::RecordsLabel& records() override { return *Records; }
  // The best-line dialog that "&Meilleure solution…" shows.
  plovix::ui::BestLineDialog& best_line() override { return *BestLine; }
  // Under the board: after a cleared game, that a shorter line exists and the key to it.
  plovix::ui::BestLineHint& hint() { return *Hint; }
  // "&Partie", after "&About": the game's history and its files, the best line, the analysis
  // and the records table.
  plovix::ui::GameCommands& game_menu() { return *game_menu_; }
  // "P&lateau", after "&Partie": the editor, random games, the board's code, the clipboard and
  // the picture.
  plovix::ui::BoardCommands& board_menu() { return *Boards; }
  // "Affic&hage", after "P&lateau": the colour-blind view, painted from what the board view
  // shows cell by cell.
  plovix::ui::ColourBlindView& colour_blind_view() { return *View; }
  // "Aid&e", always the last menu: the rules and the keys (F1).
  plovix::ui::HelpMenu& help_menu() { return *Help; }
  // The board view's keyboard play.
  plovix::ui::BoardKeyboard& keyboard() { return *Keys; }
  // What the board view shows, cell by cell: its markers included.
  const plovix::ui::ShownBoard& shown() const { return Shown; }

  // BestLineBoard: the dialog's way to the live game and the board view (the rest of it is
  // private below).
  void LockLiveBoard(bool locked) override;
  bool PlayLineClick(int col, int row) override;
  bool UndoLineClick() override;
  void MarkLineClick(int col, int row) override { marks_.MarkLine({col, row}); }
  QRect BoardScreenRect() override { return {Panel1->mapToGlobal(QPoint(0, 0)), Panel1->size()}; }
  // True while a best-line search runs: the commands that change the live board are refused.
  bool board_locked() const { return gate_.Running(plovix::ui::Activity::kBestLineSearch); }

 public slots:
  // Any mouse button at (x, y) of the board view plays the cell (x / 25, y / 25).
  void Image1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
  // The live board := StartTemplate, then the start sequence dialog, modally.
  void ReInit1Click();
  // Inverts the debug check mark (the debug switch follows the mark).
  void Debug1Click();
  // Closes the window, which ends the program.
  void Quitter1Click();
  // The settings dialog, modally.
  void Configuration1Click();
  // The about box, modally.
  void About1Click();
  // "&Suggest Next": creates one worker and returns at once; the window stays usable.
  void Button1Click();
  // "&Solve": plays suggestion after suggestion until the board is empty (or no move is
  // found), inside this click; acts on no user input meanwhile; both buttons end disabled.
  // The best line's play, if running, stops first: the solve plays its own moves.
  void Button2Click();

 protected:
  // During a solve a close is put off until the solve has ended. Otherwise the workers are
  // abandoned (stopped, released, joined) before the window closes, so none touches a window
  // afterwards.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The host interfaces' operations that only the window's parts call, each through the
  // interface that names it: none of them reaches the window as a whole.
  // A modal box with one OK button (the debug steps); returns when dismissed. Once the window
  // has closed it shows nothing and returns at once.
  void ShowMessage(std::string_view text, std::string_view caption) override;
  // StartHost: the start sequence dialog is this window's child.
  QWidget* StartDialogParent() override { return this; }
  // SuggestHost: the suggestion's outputs, for the worker's hand-offs. Label8 and Label10 :=
  // depth, lines.
  void ShowSuggestParams(std::int32_t depth, std::int32_t lines) override;
  // The handler error box (caption "Plovix"); returns when dismissed. Nothing once closed.
  void ShowError(std::string_view message) override;
  plovix::Board LiveBoardSnapshot() override { return state_.game.board(); }
  const plovix::SearchLimits& limits() override { return state_.limits; }
  const plovix::DebugSwitch& debug_switch() override { return state_.debug; }
  plovix::ThreadPool& pool() override { return state_.pool; }
  QMainWindow& HostWindow() override { return *this; }
  const plovix::Board& LiveBoard() override { return state_.game.board(); }
  plovix::ui::GameState& state() override { return state_; }
  // BestLineBoard.
  QWidget* BestLineDialogParent() override { return this; }
  const plovix::Game& LiveGame() override { return state_.game; }
  bool SuggestionBusy() override;
  void UnmarkLineClick() override { marks_.UnmarkLine(); }
  bool LineClickMarked() override { return marks_.line_mark().has_value(); }
  plovix::Palette BoardPalette() override;

  void BuildControls();
  void BuildMenu();
  // Paints one cell square of `board`, as DrawBoard does.
  void DrawCell(const plovix::Board& board, int col, int row);
  // ShowGame, then both buttons enabled if blocks remain (else disabled) and the history's
  // actions: the end of an opened game.
  void ShowOpenedGame();
  // The game's board, log and counters as the game holds them: the board drawn, the log and
  // the three counter labels made to match.
  void ShowGame();
  // The move log list made equal to the game's log, changing only the lines that differ.
  void ShowLog();
  // Label2, Label4 and Label6 := the game's shown counters.
  void ShowCounters();
  // The commands' enabled states made to follow the gate again (the history's among them).
  void UpdateHistoryActions();
  // Registers every command of the window with the gate, once.
  void RegisterCommands();
  // After an undo or redo: the search buttons come back when blocks remain and nothing runs.
  void SearchButtonsAfterHistory();
  // The live board as shown has changed: the best-line dialog follows it.
  void LiveBoardShown();
  // A close request from the window system while a modal box blocks the window (which Qt would
  // drop). During a solve it is put off like any close. Otherwise every modal box is closed, so
  // that the request then reaches closeEvent as usual.
  void CloseRequestedWhileBlocked();

  // The parts the accessors above give, under the names the window's code has for them.
  std::unique_ptr<plovix::ui::GameKeeper> Keeper;
  plovix::ui::GameCommands* game_menu_;
  plovix::ui::BestLineDialog* BestLine;
  plovix::ui::BestLineHint* Hint;
  plovix::ui::BoardCommands* Boards;
  plovix::ui::RecordsLabel* Records;
  plovix::ui::HelpMenu* Help;
  plovix::ui::ShownBoard Shown;  // what the board view shows, cell by cell
  plovix::ui::BoardKeyboard* Keys;
  plovix::ui::ColourBlindView* View;

  plovix::ui::GameState& state_;
  TForm2* about_ = nullptr;
  TForm3* start_ = nullptr;
  TForm4* settings_ = nullptr;
  // The dispatcher before the workers: the workers are joined before the dispatcher goes.
  plovix::UiDispatcher dispatcher_;
  plovix::ui::SuggestWorkers workers_{dispatcher_};
  // Declared before the controls are made: they register with it as they are.
  plovix::ui::CommandGate gate_;
  // "&Suggest Next" and "&Solve" as the suggestion, solve and start flows leave them; the gate
  // shows them so unless what runs greys them out.
  bool search_buttons_ = true;
  bool line_click_ = false;     // the click played is the best-line dialog's
  bool close_put_off_ = false;  // a close asked for during a solve, carried out at its end
  // What is drawn over the board's cells, so that the best line's marker can go alone.
  plovix::ui::BoardMarks marks_{
      [this](int col, int row) { DrawCell(state_.game.board(), col, row); },
      [this](int step, int col, int row) { DrawMarker(step, col, row); }};
  plovix::ui::BlockedCloseWatch close_watch_{*this, [this] { CloseRequestedWhileBlocked(); }};
};

// The tagline under the board.
inline constexpr std::string_view kTagline = "Clear the board, one block at a time!";
