// SPDX-License-Identifier: GPL-3.0-or-later
// The "&Partie" menu of the main window: the game's history and its files, the best line, the
// game's analysis and the records table. Each entry is registered with the host's gate, which
// refuses and greys it out as what runs requires; the moves themselves are the host's.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QString>
#include <string_view>

#include "game/game.h"

namespace plovix::ui {

class AnalysisDialog;
class BestLineDialog;
class CommandGate;
class GameKeeper;
class RecordsLabel;
class RecordsTable;

// The file filter of the game file dialogs.
inline constexpr std::string_view kGameFileFilter =
    "Parties Plovix (*.plovix);;Tous les fichiers (*)";

// What the menu needs of the window it sits in. User-interface thread only.
class GameHost {
 public:
  // The window whose menu bar takes the menu, and the parent of its dialogs.
  virtual QMainWindow& HostWindow() = 0;
  virtual CommandGate& gate() = 0;
  virtual const plovix::Game& LiveGame() = 0;
  // The window's history: false when nothing was taken back or played again.
  virtual bool UndoMove() = 0;
  virtual bool RedoMove() = 0;
  // The window's opening of a game file, and of the autosave's last game.
  virtual bool OpenGameFile(const QString& path) = 0;
  virtual bool ResumeLastGame() = 0;
  // The autosave and the open game's file; the window's records library; the best-line dialog.
  virtual GameKeeper& keeper() = 0;
  virtual RecordsLabel& records() = 0;
  virtual BestLineDialog& best_line() = 0;
  virtual void ShowError(std::string_view message) = 0;

 protected:
  ~GameHost() = default;
};

// Owned by the main window (a child QObject). User-interface thread only.
class GameCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the menu to the host window's menu bar, after the menus already there, and makes the
  // analysis dialog and the records table (children of the host window).
  explicit GameCommands(GameHost& host);

  // The menu and its entries, in order.
  QMenu* Game1;
  QAction *Undo1, *Redo1, *Open1, *Save1, *Resume1, *BestLine1, *Analyse1, *Records1;
  // The dialogs of "A&nalyser la partie…" and "Re&cords…".
  AnalysisDialog* Analysis;
  RecordsTable* RecordsList;

  // "&Annuler" and "&Rétablir": the host's UndoMove and RedoMove.
  void Undo1Click();
  void Redo1Click();
  // "&Ouvrir une partie…" and "&Enregistrer la partie…": a file dialog chooses the path, then
  // OpenGameFile or SaveGameFile. Nothing happens when the dialog is cancelled.
  void Open1Click();
  void Save1Click();
  // "Re&prendre la dernière partie": the host's ResumeLastGame.
  void Resume1Click();
  // "&Meilleure solution…": shows the best-line dialog (non-modal) and brings it to the front.
  void BestLine1Click();
  // "A&nalyser la partie…": shows the analysis dialog and starts analysing the game as it
  // stands (its start and the clicks since), unless an analysis runs.
  void Analyse1Click();
  // "Re&cords…": shows the records table, filled from the library.
  void Records1Click();

  // Saves the game as it stands (its start and the clicks since, undone ones excluded) at
  // `path`, replacing the file whole or not at all. A failure is reported in an error box and
  // returns false. Changes nothing of the game.
  bool SaveGameFile(const QString& path);
  // A game file at `path` has been opened: the next file dialog starts in its folder.
  void FileOpened(const QString& path);
  // The window closes: the analysis is stopped and joined, and both dialogs close.
  void CloseDialogs();
  // The window goes: the analysis is stopped and joined (no dialog is closed).
  void Abandon();

 private:
  // A modal file dialog for a game file; the path chosen, or empty when cancelled.
  QString ChooseGamePath(bool save);

  GameHost& host_;
  // The folder of the last game file opened or saved: where the next file dialog starts.
  QString game_folder_;
};

}  // namespace plovix::ui
