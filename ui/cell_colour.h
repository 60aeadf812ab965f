// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the cell codes and of the plan's markers, shared by the board view, its
// colour-blind view and the start sequence dialog.
#pragma once

#include <QColor>
#include <array>

#include "core/board.h"

// The fill colour of a cell code on the board view; white for '?' (and any unknown code).
QColor CellColour(plovix::CellCode code);

// The marker colour of each plan step: white, black, fuchsia, lime, gray.
inline const std::array<QColor, 5> HintColours = {QColor(255, 255, 255), QColor(0, 0, 0),
                                                  QColor(255, 0, 255), QColor(0, 255, 0),
                                                  QColor(128, 128, 128)};
