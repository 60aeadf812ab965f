// SPDX-License-Identifier: GPL-3.0-or-later
// The autosave runs on the user-interface thread: a write of a few kilobytes per change, and
// none when nothing changed (measured in docs/performance.md).
#include "ui/game_keeper.h"

#include <QFile>
#include <QFileInfo>

#include "core/printable_text.h"
#include "ui/error_text.h"

namespace plovix::ui {
namespace {

QString Quoted(const std::string& text) {
  return QString::fromStdString(PrintableText(text));
}

}  // namespace

GameKeeper::GameKeeper(QWidget& window, const Game& game, ErrorDisplay show_error,
                       std::function<void()> last_game_changed)
    : window_(window),
      game_(game),
      show_error_(std::move(show_error)),
      last_game_changed_(std::move(last_game_changed)) {}

void GameKeeper::StartAutosave(const std::string& folder) {
  // A pair of files of this window's own: another window's game is never overwritten.
  autosave_ = Autosave::Claim(folder);
  if (!autosave_) {
    show_error_(std::string(kNoAutosaveSlotText));
    last_game_changed_();
    return;
  }
  if (const std::optional<AutosaveError> failure = autosave_->TakeOverPreviousRun())
    show_error_(AutosaveErrorText(*failure));
  last_game_changed_();
}

void GameKeeper::GameChanged() {
  // Another game than the file's: its chain ended, or it counts from another start.
  if (!path_.isEmpty() && (game_.chain() != file_chain_ || game_.start() != file_.start))
    path_.clear();
  ShowTitle();
  if (!autosave_) return;
  const std::optional<AutosaveError> failure = autosave_->Keep(game_);
  if (!failure) {
    autosave_failing_ = false;
    return;
  }
  if (autosave_failing_) return;
  autosave_failing_ = true;
  show_error_(AutosaveErrorText(*failure));
}

void GameKeeper::FileOpened(const QString& path) {
  path_ = path;
  file_ = GameFileOf(game_);
  file_chain_ = game_.chain();
  ShowTitle();
}

bool GameKeeper::HasLastGame() const {
  return autosave_ && autosave_->HasLastGame();
}

std::optional<SavedGame> GameKeeper::LastGame() {
  if (!autosave_) return std::nullopt;
  GameFileError error;
  std::optional<SavedGame> last = autosave_->ReadLastGame(&error);
  if (!last) show_error_(GameFileErrorText(error));
  return last;
}

void GameKeeper::ShowTitle() {
  if (path_.isEmpty()) {
    window_.setWindowTitle(
        QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())));
    window_.setWindowModified(false);
    return;
  }
  // A file's name is the user's text: escaped as every one is, and a "[*]" in it doubled so
  // that Qt shows it rather than taking it for the mark's place.
  QString name = Quoted(QFile::encodeName(QFileInfo(path_).fileName()).toStdString());
  name.replace("[*]", "[*][*]");
  window_.setWindowTitle(
      name + QString::fromUtf8("[*] — ") +
      QString::fromUtf8(kWindowCaption.data(), static_cast<qsizetype>(kWindowCaption.size())));
  window_.setWindowModified(GameFileOf(game_) != file_);
}

}  // namespace plovix::ui
