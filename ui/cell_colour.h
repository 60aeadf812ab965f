// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the cell codes, shared by the board view and the start sequence dialog.
#pragma once

#include <QColor>

#include "core/board.h"

// The fill colour of a cell code on the board view; white for '?' (and any unknown code).
QColor CellColour(plovix::CellCode code);
