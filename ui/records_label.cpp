// SPDX-License-Identifier: GPL-3.0-or-later
// The targets' texts are French, as the game menu's are.
#include "ui/records_label.h"

#include "ui/error_text.h"

#include <QFile>
#include <QStringList>
#include <variant>

#include "core/printable_text.h"

namespace plovix::ui {
namespace {

// Below the board's panel and right of the tagline, beside nothing: the designed controls
// keep their places and the client area its size.
constexpr int kLabelX = 454;
constexpr int kLabelY = 415;
// Comes to 567 - 454 - 2 = 111 pixels, so moving the label's left edge changes its width too.
constexpr int kLabelWidth = 567 - kLabelX - 2;
constexpr int kLabelHeight = 48;

QString Known(const std::optional<int>& value) {
  return value ? QString::number(*value) : QString::fromUtf8("\u2014");
}

// Tells faults that end the use of the library from those of one offered line or key, after which
// the library stays open.
bool IsLibraryFault(records::RecordsFault fault) {
  return fault != records::RecordsFault::kNone &&
         fault != records::RecordsFault::kLineDoesNotClear &&
         fault != records::RecordsFault::kBadKey;
}

}  // namespace

QString TargetText(const std::optional<records::PositionRecord>& record, bool new_best) {
  std::optional<int> best;
  std::optional<int> own;
  if (record) {
    if (record->best) best = record->best->hits;
    own = record->own_best_hits;
  }
  QString text = QString::fromUtf8("Record : %1\nvotre meilleur : %2").arg(Known(best), Known(own));
  if (new_best) text += QString::fromUtf8("\nNouveau meilleur !");
  return text;
}

// The first break becomes a middle dot and later ones a dash: "Record : 18", "votre meilleur : 24"
// and "Nouveau meilleur !" give "Record : 18 · votre meilleur : 24 — Nouveau meilleur !".
// Splitting always yields at least one part, so takeFirst() is valid even for an empty text.
QString OneLine(const QString& target_text) {
  QStringList lines = target_text.split('\n');
  QString text = lines.takeFirst();
  if (!lines.isEmpty()) text += QString::fromUtf8(" \u00b7 ") + lines.takeFirst();
  for (const QString& line : lines) text += QString::fromUtf8(" \u2014 ") + line;
  return text;
}

RecordsLabel::RecordsLabel(QWidget* client) : QLabel(client) {
  setObjectName("RecordLabel");
  setGeometry(kLabelX, kLabelY, kLabelWidth, kLabelHeight);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
}

void RecordsLabel::Open(const std::string& path) {
  // The previous library is let go before the new one is opened, and its fault is forgotten, so
  // fault() speaks of this attempt only.
  library_.reset();
  fault_.reset();
  auto opened = records::Library::Open(path);
  // A library that cannot be written is still read: its targets show, and the first write
  // says it is read-only.
  if (auto* error = std::get_if<records::RecordsError>(&opened);
      error && error->fault == records::RecordsFault::kReadOnly) {
    records::OpenOptions reading;
    reading.read_only = true;
    // If the second attempt fails as well, `opened` still holds the first error, and that is the
    // one reported below.
    if (auto read_only = records::Library::Open(path, reading);
        std::holds_alternative<records::Library>(read_only))
      opened = std::move(read_only);
  }
  if (auto* error = std::get_if<records::RecordsError>(&opened)) {
    Failed(*error);
    return;
  }
  library_.emplace(std::move(std::get<records::Library>(opened)));
  Refresh(false);
}

// Callers pass an error held in their own locals, so it outlives the reset of library_ here. After
// a fault of the offered data nothing changes, and the caller just returns its empty result.
void RecordsLabel::Failed(const records::RecordsError& error) {
  if (!IsLibraryFault(error.fault)) return;
  library_.reset();
  fault_ = error;
  // The whole sentence in the tool tip: the label is narrow.
  setText(QString::fromUtf8("Records d\u00e9sactiv\u00e9s"));
  setToolTip(QString::fromStdString(RecordsErrorText(error)));
}

// May close the library through Failed, so a caller that goes on using library_ must test it
// again.
std::optional<records::PositionRecord> RecordsLabel::Find(const GameStart& start) {
  if (!library_) return std::nullopt;
  auto found = library_->Find(records::KeyOf(start));
  if (auto* error = std::get_if<records::RecordsError>(&found)) {
    Failed(*error);
    return std::nullopt;
  }
  return std::get<std::optional<records::PositionRecord>>(found);
}

std::vector<records::PositionRecord> RecordsLabel::List() {
  if (!library_) return {};
  auto listed = library_->List();
  if (auto* error = std::get_if<records::RecordsError>(&listed)) {
    Failed(*error);
    return {};
  }
  return std::get<std::vector<records::PositionRecord>>(std::move(listed));
}

void RecordsLabel::ShowTargets(const GameStart& start) {
  // Kept even while no library is open: a later Open then shows this start's targets at once.
  shown_ = start;
  Refresh(false);
}

void RecordsLabel::Refresh(bool new_best) {
  // Leaves the text alone, so that a fault's message stays on the label.
  if (!library_) return;
  if (!shown_) {
    clear();
    return;
  }
  const std::optional<records::PositionRecord> record = Find(*shown_);
  if (!library_) return;  // the lookup failed and said so
  setText(TargetText(record, new_best));
  setToolTip(OneLine(text()));
}

bool RecordsLabel::GameFinished(const GameStart& start, std::span<const Click> clicks) {
  if (!library_) return false;
  bool own_best = false;
  if (auto error = library_->RecordFinishedGame(start, clicks, &own_best)) {
    Failed(*error);
    return false;
  }
  // An empty shown_ equals no start, so the label is untouched until a start has been shown.
  if (shown_ == start) Refresh(own_best);
  // Sent for every stored game, a new best or not. The game is already stored here, so a failed
  // lookup in Refresh changes neither the signal nor the result.
  emit RecordsChanged();
  return own_best;
}

bool RecordsLabel::OfferLine(const GameStart& start, const records::KnownLine& line) {
  if (!library_) return false;
  bool improved = false;
  if (auto error = library_->OfferLine(start, line, &improved)) {
    Failed(*error);
    return false;
  }
  if (improved) {
    // False because the note of a new best belongs to the player's finished games, not to an
    // offered line.
    if (shown_ == start) Refresh(false);
    emit RecordsChanged();
  }
  return improved;
}

}  // namespace plovix::ui
