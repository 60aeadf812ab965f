// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says of the window's pictures: the board's cells, the colour squares,
// the counters and the analysis chart's points, in the window's French.
#pragma once

#include <QString>
#include <optional>

#include "core/board.h"

namespace plovix::ui {

// "rouge", "vert", "bleu", "jaune" for 'a' .. 'd'; "vide" for an empty cell; "inconnue" for
// any other code. Pure.
QString ColourName(CellCode code);

// What a cell of the board view shows, beyond its colour. `marker` is the plan step (0 .. 4)
// of the marker it shows, or -1; `line_mark` says that marker is the best line's next click.
struct SpokenMarks {
  int marker = -1;
  bool line_mark = false;
  bool delete_mark = false;
};

// "rouge, colonne 3, rangée 15", columns and rows counted from 0 at the top left as the move
// log counts them (in decimal), then the marks it shows: ", marque du 1er coup" .. ", marque
// du 5e coup", ", marque de la meilleure solution", ", marque de suppression". Pure.
QString CellName(CellCode code, int col, int row, const SpokenMarks& marks = {});

// "Blocs left : 252": a counter's caption and its value, as one name. Pure.
QString CounterName(const QString& caption, const QString& value);

// One point of the analysis chart: "position 3 : 3 coups joués, 12 encore nécessaires", or
// "…, rien de trouvé" when the search found no way on. Pure.
QString ChartPointText(int position, int hits_played, std::optional<int> hits_needed);

}  // namespace plovix::ui
