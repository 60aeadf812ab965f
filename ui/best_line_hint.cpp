// SPDX-License-Identifier: GPL-3.0-or-later
// Read from the library only when the board is empty: a finished game is rare, a board change
// is not.
#include "ui/best_line_hint.h"

#include <QPalette>
#include <algorithm>

#include "ui/best_line_text.h"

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

std::optional<int> BestLineHint::ShortestKnown() const {
  std::optional<int> shortest;
  if (const std::optional<records::PositionRecord> record = records_.Find(game_.start());
      record && record->best) {
    shortest = record->best->hits;
  }
  const LineCheck& check = dialog_.line_check();
  if (!dialog_.line().empty() && check.cleared() && dialog_.line_start() == game_.start().board)
    shortest = std::min(shortest.value_or(check.hits), check.hits);
  return shortest;
}

void BestLineHint::Update() {
  QString text;
  if (game_.BlocksLeft() == 0 && game_.TotalHits > 0)
    text = ShorterLineHint(game_.TotalHits, ShortestKnown());
  setText(text);
  setVisible(!text.isEmpty());
}

}  // namespace plovix::ui
