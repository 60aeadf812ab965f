// SPDX-License-Identifier: GPL-3.0-or-later
// The best-line dialog's sentences that carry numbers: counts in the singular or the plural,
// the progress of a search in a player's words, the list's aligned numbers and the hint that
// a shorter line exists. All pure.
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

#include "core/move_log.h"
#include "search/beam_solver.h"

namespace plovix::ui {

// "1 coup", "18 coups"; 0 and 1 take the singular, as French counts them.
QString HitsText(int hits);
// "1 coup joué", "18 coups joués".
QString PlayedText(int clicks);
// "1 bloc reste", "3 blocs restent".
QString BlocksLeftText(int blocks);
// Seconds with a decimal comma and a no-break space: "3,2 s".
QString SecondsText(double seconds);
// The round of a search: "première recherche" (the default schedule), then "recherche plus
// large 2", 3 ... for each wider round.
QString RoundText(int round);
// One progress report: the round (with the click a restart begins after), the clicks the beam
// has reached, the best clear so far and the time against `limit` ("budget par défaut",
// "30,0 s"): "Première recherche : jusqu'au coup 14 · meilleure : 18 coups · 3,2 s / 30,0 s",
// no-break spaces around the '/', so that a wrapped line keeps the time and its limit whole.
QString ProgressText(const BeamProgress& progress, const QString& limit);
// The end of a search that offers a line, after `rounds` rounds (BeamResult::rounds) and
// `seconds`: "Recherche terminée en 3,2 s (première recherche)", "arrêtée après",
// "Limite de temps atteinte : 30,0 s (jusqu'à la recherche plus large 3)". Never "Recherche…".
QString SearchEndText(bool interrupted, bool timed_out, int rounds, double seconds);
// The list's line of click `index` (from 0) of a line of `count` clicks: its number from 1,
// right-aligned with figure spaces to the width of the largest, then the move log's line, so
// that the clicks of every line start at one place whatever the number.
QString LineItemText(std::size_t index, std::size_t count, Click click);
// What is known of the shortest clear of a start: the fewest clicks of a known line, if any,
// and whether that line is proven the shortest there is.
struct KnownShortest {
  std::optional<int> hits;
  bool proven = false;
};
// The hint after a game that cleared the board in `played` clicks: "une ligne de 18 coups
// existe — Ctrl+M" when a known line is shorter; nothing when the game is as short as a line
// proven the shortest; else "une ligne plus courte existe peut-être — Ctrl+M".
QString ShorterLineHint(int played, const KnownShortest& known);

}  // namespace plovix::ui
