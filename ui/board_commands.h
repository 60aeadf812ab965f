// SPDX-License-Identifier: GPL-3.0-or-later
// The "P&lateau" menu of the main window: the board editor, random games, the board's code,
// the clipboard and the picture of the board. Every command that starts a game from a board
// goes through its host's PlayBoard; each entry is registered with the host's gate, which
// refuses and greys it out as what runs requires.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/board.h"
#include "game/board_picture.h"

namespace plovix::ui {

class CommandGate;

// What the menu needs of the window it sits in. User-interface thread only.
class BoardHost {
 public:
  // The window whose menu bar takes the menu, and the parent of its dialogs.
  virtual QMainWindow& HostWindow() = 0;
  virtual CommandGate& gate() = 0;
  virtual const plovix::Board& LiveBoard() = 0;
  // The board view's palette, for the pictures and the editor.
  virtual plovix::Palette BoardPalette() = 0;
  // Starts a game from `board`; false when it did not (refused, or the board is unfit).
  virtual bool PlayBoard(const plovix::Board& board) = 0;
  virtual void ShowError(std::string_view message) = 0;

 protected:
  ~BoardHost() = default;
};

// Owned by the main window (a child QObject). User-interface thread only.
class BoardCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the menu to the host window's menu bar, after the menus already there.
  explicit BoardCommands(BoardHost& host);

  // The menu and its entries, in order.
  QMenu* Board1;
  QAction *Edit1, *Random1, *Copy1, *Paste1, *Code1, *Export1;

  // "&Éditer le plateau…": the editor on the live board, modally; when it is accepted, a game
  // starts from the board edited.
  void Edit1Click();
  // "&Nouvelle partie aléatoire…": a dialog with a seed (a fresh one, or typed); when it is
  // accepted, StartRandomGame.
  void Random1Click();
  // "&Copier le plateau" (Ctrl+C): the clipboard := ClipboardText of the live board.
  void Copy1Click();
  // "Co&ller un plateau" (Ctrl+V): PasteText of the clipboard's text.
  void Paste1Click();
  // "Co&de du plateau…": a dialog that shows the live board's code, copies it, and starts a
  // game from a code typed or pasted in its field.
  void Code1Click();
  // "E&xporter l'image…": a save dialog, then ExportPicture.
  void Export1Click();

  // Starts a game from the board that `text` holds (BoardFromPaste), after its check. A text
  // that holds no board is an error box saying why, and the game is untouched (false); so is
  // a paste while the board is locked or "&Solve" runs (refused, no box).
  bool PasteText(std::string_view text);
  // Starts a game from RandomBoard of `seed` (four colours); the seed is kept as last_seed().
  // False, doing nothing, while the board is locked or "&Solve" runs.
  bool StartRandomGame(std::uint64_t seed, bool no_regions);
  // The seed of the last random game started, to replay it.
  std::optional<std::uint64_t> last_seed() const { return last_seed_; }
  // The seed of a random game started in this window whose board is `board`, if any (the
  // records table names such a board by it).
  std::optional<std::uint64_t> SeedOf(const Board& board) const;
  // Writes the picture of the live board at `path` (WritePictureFile), in the board view's
  // palette; a failure is an error box, and false.
  bool ExportPicture(const QString& path);

 private:
  // A new seed for the dialogs: drawn from the system's random source.
  static std::uint64_t FreshSeed();

  BoardHost& host_;
  std::optional<std::uint64_t> last_seed_;
  // The random games started here, the latest last; a few dozen at most.
  std::vector<std::pair<Board, std::uint64_t>> seeded_;
  QString folder_;  // where the picture dialog starts
};

}  // namespace plovix::ui
