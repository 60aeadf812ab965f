// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps of the game beyond the board: its autosave in the data folder, the
// game file it was opened from or saved to, and the window title that names that file.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/autosave.h"
#include "game/game.h"
#include "game/game_file.h"

namespace plovix::ui {

// The window's caption when no game file is open.
inline constexpr std::string_view kWindowCaption = "Plovix";

// Follows one window's game. The title is the caption while no file is open, else
// "name.plovix[*] — Plovix", with Qt's modified mark while the game differs from the file
// (its start and the clicks in effect: undoing back to what was saved clears the mark). A
// new game (a start, a reset, another file, a resumed game) is no longer the file's.
// User-interface thread only; `window` and `game` outlive it.
class GameKeeper {
 public:
  // Shows `message` in an error box (the window's ShowError).
  using ErrorDisplay = std::function<void(std::string_view)>;
  // `last_game_changed` runs when a last game may have come without a change of the game (the
  // autosave started): the window enables its resume command from HasLastGame().
  GameKeeper(QWidget& window, const Game& game, ErrorDisplay show_error,
             std::function<void()> last_game_changed);

  // Turns the autosave on in `folder` (made at the first write), in the first pair of files no
  // other window holds (Autosave::Claim): the game a previous run left there becomes the last
  // game. With every pair held, an error box says that this window keeps nothing. Once, before
  // the first game starts. Without it nothing is written.
  void StartAutosave(const std::string& folder);
  bool autosaving() const { return autosave_.has_value(); }

  // After any change of the game (and harmless after none): the autosave keeps it, the title
  // follows. A failed write is reported once, in an error box, until a write succeeds again.
  void GameChanged();
  // The game now on the board was opened from, or has been saved to, `path`.
  void FileOpened(const QString& path);
  void FileSaved(const QString& path) { FileOpened(path); }

  // The open game's file, or empty.
  const QString& file_path() const { return path_; }
  // Where the save dialog starts: the open game's file, else `folder`.
  QString SaveProposal(const QString& folder) const { return path_.isEmpty() ? folder : path_; }

  // True when the autosave holds a last game to resume.
  bool HasLastGame() const;
  // The last game read back, or nothing after an error box naming the file and the fault.
  std::optional<SavedGame> LastGame();

 private:
  void ShowTitle();

  QWidget& window_;
  const Game& game_;
  ErrorDisplay show_error_;
  std::function<void()> last_game_changed_;
  std::optional<Autosave> autosave_;
  bool autosave_failing_ = false;
  QString path_;
  GameFile file_;
  std::uint64_t file_chain_ = 0;
};

}  // namespace plovix::ui
