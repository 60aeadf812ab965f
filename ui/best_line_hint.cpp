// SPDX-License-Identifier: GPL-3.0-or-later
// Read from the library only when the board is empty: a finished game is rare, a board change
// is not.
#include "ui/best_line_hint.h"

#include <QPalette>

namespace plovix::ui {
namespace {

// Under the board's panel (16, 10, 404 x 404) and above the tagline (at y 428).
constexpr int kHintX = 18;
constexpr int kHintY = 415;
constexpr int kHintWidth = 430;
constexpr int kHintHeight = 13;

}  // namespace

BestLineHint::BestLineHint(QWidget* client, const Game& game, RecordsLabel& records,
                           const BestLineDialog& dialog)
    : QLabel(client), game_(game), records_(records), dialog_(dialog) {
  setObjectName("BestLineHint");
  setGeometry(kHintX, kHintY, kHintWidth, kHintHeight);
  QPalette shade = palette();
  shade.setColor(QPalette::WindowText, QColor(64, 64, 64));
  setPalette(shade);
  hide();
  connect(&dialog, &BestLineDialog::SearchEnded, this, &BestLineHint::Update);
}

KnownShortest BestLineHint::ShortestKnown() const {
  KnownShortest known;
  const auto take = [&known](int hits, bool proven) {
    if (!known.hits || hits < *known.hits) {
      known = {hits, proven};
    } else if (hits == *known.hits) {
      known.proven = known.proven || proven;
    }
  };
  if (const std::optional<records::PositionRecord> record = records_.Find(game_.start());
      record && record->best) {
    take(record->best->hits, record->best->proven_shortest);
  }
  const LineCheck& check = dialog_.line_check();
  if (!dialog_.line().empty() && check.cleared() && dialog_.line_start() == game_.start().board)
    take(check.hits, dialog_.line_proven());
  return known;
}

void BestLineHint::Update() {
  QString text;
  if (game_.BlocksLeft() == 0 && game_.TotalHits > 0)
    text = ShorterLineHint(game_.TotalHits, ShortestKnown());
  setText(text);
  setVisible(!text.isEmpty());
}

}  // namespace plovix::ui
