// SPDX-License-Identifier: GPL-3.0-or-later
// The table's texts are French, as the game menu's are.
#include "ui/records_table.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "ui/dialog_place.h"
#include "ui/platform/fonts.h"

namespace plovix::ui {
namespace {

QTableWidgetItem* TextItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// A number sorts as a number; an unknown one is empty and sorts first.
QTableWidgetItem* NumberItem(std::optional<qlonglong> value) {
  auto* item = TextItem({});
  if (value) item->setData(Qt::DisplayRole, *value);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

RecordsTable::RecordsTable(QWidget* parent) : QDialog(parent) {
  setObjectName("RecordsTable");
  setWindowTitle(QString::fromUtf8("Records"));
  setFont(WindowFont());
  setModal(false);
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* layout = new QVBoxLayout(this);
  Table = new QTableWidget(0, kColumns, this);
  Table->setObjectName("RecordsGrid");
  Table->setAccessibleName(QString::fromUtf8("Records"));
  Table->setAccessibleDescription(QString::fromUtf8(
      "Une position par rang\u00e9e : le meilleur nombre de coups connu, le v\u00f4tre, les "
      "parties finies et d'o\u00f9 vient la meilleure ligne."));
  Table->setHorizontalHeaderLabels({QString::fromUtf8("Position"), QString::fromUtf8("Record"),
                                    QString::fromUtf8("Votre meilleur"),
                                    QString::fromUtf8("Parties"), QString::fromUtf8("Prouv\u00e9"),
                                    QString::fromUtf8("Source"),
                                    QString::fromUtf8("Trouv\u00e9 le")});
  Table->verticalHeader()->hide();
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setSortingEnabled(true);
  Table->sortByColumn(kPosition, Qt::AscendingOrder);
  layout->addWidget(Table);
  resize(640, 400);
  WidenToTitle(*this);
}

void RecordsTable::Show(const std::vector<records::PositionRecord>& records) {
  // Sorting while filling would move rows under the cursor.
  Table->setSortingEnabled(false);
  Table->setRowCount(static_cast<int>(records.size()));
  for (int row = 0; row < static_cast<int>(records.size()); ++row) {
    const records::PositionRecord& record = records[static_cast<std::size_t>(row)];
    const std::string& name =
        record.key.sequence.empty() ? record.key.board_code : record.key.sequence;
    Table->setItem(row, kPosition, TextItem(QString::fromStdString(name)));
    const std::optional<records::KnownLine>& best = record.best;
    Table->setItem(row, kBest,
                   NumberItem(best ? std::optional<qlonglong>(best->hits) : std::nullopt));
    Table->setItem(row, kOwnBest,
                   NumberItem(record.own_best_hits ? std::optional<qlonglong>(*record.own_best_hits)
                                                   : std::nullopt));
    Table->setItem(row, kGames, NumberItem(record.games_finished));
    Table->setItem(row, kProven,
                   TextItem(best && best->proven_shortest ? QString::fromUtf8("oui") : QString()));
    Table->setItem(row, kSource, TextItem(best ? QString::fromStdString(best->source) : QString()));
    Table->setItem(row, kDate, TextItem(best ? QString::fromStdString(best->date) : QString()));
  }
  Table->setSortingEnabled(true);
  Table->resizeColumnsToContents();
}

}  // namespace plovix::ui
