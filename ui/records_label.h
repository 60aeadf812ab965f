// SPDX-License-Identifier: GPL-3.0-or-later
// The window's link to the records library: the target label under the counters, which shows
// the best known hits and the player's own best for the game's start, and the one connection
// to the library that the window's dialogs share.
#pragma once

#include <QLabel>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/game.h"
#include "records/records.h"

namespace plovix::ui {

// The target text of a position: "Record : 18" and "votre meilleur : 24" on two lines (the
// label is narrow), a dash for what is not known; `new_best` adds a third line, the note of a
// personal best just set. Pure.
QString TargetText(const std::optional<records::PositionRecord>& record, bool new_best);
// The same on one line, for the tool tip: "Record : 18 · votre meilleur : 24". Pure.
QString OneLine(const QString& target_text);

// A label at a free place of the fixed client area (nothing moves for it), and the open
// library, if any. Without a library (none opened, --no-records, or a fault) it shows nothing
// but a fault's message, and every operation does nothing: the game goes on without records.
// The first fault of the library is shown here once, the library closed, and nothing written
// afterwards. User-interface thread only.
class RecordsLabel : public QLabel {
  Q_OBJECT

 public:
  explicit RecordsLabel(QWidget* client);

  // Opens (or creates) the library at `path`; a fault is shown and leaves records off. A
  // library that cannot be written is opened to read: its first write is its fault.
  void Open(const std::string& path);
  bool active() const { return library_.has_value(); }
  // The last fault shown, if any.
  const std::optional<records::RecordsError>& fault() const { return fault_; }

  // The targets of `start`, from now on the start shown.
  void ShowTargets(const GameStart& start);
  // A game that cleared the board: stored; the label shows the new targets and announces a
  // new own best. Returns whether it was one.
  bool GameFinished(const GameStart& start, std::span<const Click> clicks);
  // Offers a line that clears `start` (the library replays it and keeps the better one); the
  // targets follow when `start` is the one shown. Returns whether it was stored.
  bool OfferLine(const GameStart& start, const records::KnownLine& line);
  // What the library holds of `start`'s position; nothing without a library or record.
  std::optional<records::PositionRecord> Find(const GameStart& start);
  // Every position of the library; empty without one.
  std::vector<records::PositionRecord> List();

 signals:
  // The library has changed (a game or a line stored).
  void RecordsChanged();

 private:
  // A fault of the library: shown once, the library closed. Faults of the offered data
  // (a line that does not clear, a key that names no start) are not the library's.
  void Failed(const records::RecordsError& error);
  void Refresh(bool new_best);

  std::optional<records::Library> library_;
  std::optional<records::RecordsError> fault_;
  std::optional<GameStart> shown_;
};

}  // namespace plovix::ui
