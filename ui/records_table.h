// SPDX-License-Identifier: GPL-3.0-or-later
// The records table: every position of the library with its best known line and the player's
// own best, sortable by any column.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <vector>

#include "records/records.h"

namespace plovix::ui {

// Non-modal, a child of the main window; shows what it is given. User-interface thread only.
class RecordsTable : public QDialog {
  Q_OBJECT

 public:
  // The columns, in order.
  enum Column { kPosition, kBest, kOwnBest, kGames, kProven, kSource, kDate, kColumns };

  explicit RecordsTable(QWidget* parent);
  // The table := `records`, one row each, sorted as the user last chose.
  void Show(const std::vector<records::PositionRecord>& records);

  QTableWidget* Table;
};

}  // namespace plovix::ui
