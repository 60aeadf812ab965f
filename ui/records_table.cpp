// SPDX-License-Identifier: GPL-3.0-or-later
// The table's texts are French, as the game menu's are. A row keeps the index of its record,
// so that sorting never parts a row from its position.
#include "ui/records_table.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "core/board_code.h"
#include "ui/dialog_place.h"
#include "ui/platform/fonts.h"

namespace plovix::ui {
namespace {

// A longer code is named by its first characters and its last ones, its check characters:
// boards with the same top rows (every board of a game's middle) share their beginning.
constexpr qsizetype kCodeShown = 10;
constexpr qsizetype kCodeHead = 4;
constexpr qsizetype kCodeTail = 6;

// Turns a list of position records into a read-only, sortable grid. The constructor builds the
// empty table and its first sort order; Show then replaces the whole content on each call. Cells
// are made by two helpers, one for texts and one for numbers, and the table owns every item handed
// to setItem. Rows follow the order of the records only while Show fills them, since sorting is
// switched back on at the end.
QTableWidgetItem* TextItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// A number sorts as a number; an unknown one is empty and sorts first.
QTableWidgetItem* NumberItem(std::optional<qlonglong> value) {
  auto* item = TextItem({});
  // Stored as a number and not as text, so 9 sorts before 10; as texts "10" would come first.
  if (value) item->setData(Qt::DisplayRole, *value);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// The code a position's board has: the key's own, or the code of its sequence's board.
std::string CodeOf(const records::PositionKey& key) {
  if (!key.board_code.empty()) return key.board_code;
  const std::optional<GameStart> start = records::StartOf(key);
  return start ? BoardCode(start->board) : std::string();
}

}  // namespace

QString PositionName(const records::PositionKey& key, std::optional<std::uint64_t> seed) {
  if (!key.sequence.empty()) return QString::fromStdString(key.sequence);
  if (seed) return QString::fromUtf8("al\u00e9atoire, graine %1").arg(*seed);
  const QString code = QString::fromStdString(key.board_code);
  return code.size() <= kCodeShown
             ? code
             : code.left(kCodeHead) + QString::fromUtf8("\u2026") + code.right(kCodeTail);
}

QPixmap SmallBoardPicture(const Board& board, int cell, Palette palette) {
  QPixmap picture(kBoardSize * cell, kBoardSize * cell);
  QPainter painter(&picture);
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const Rgb rgb = PictureColour(board.at(col, row), palette);
      painter.fillRect(col * cell, row * cell, cell, cell, QColor(rgb.r, rgb.g, rgb.b));
    }
  }
  return picture;
}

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
      "parties finies et d'o\u00f9 vient la meilleure ligne. Entr\u00e9e ou un double clic joue "
      "la position."));
  Table->setHorizontalHeaderLabels({QString::fromUtf8("Position"), QString::fromUtf8("Record"),
                                    QString::fromUtf8("Votre meilleur"),
                                    QString::fromUtf8("Parties"), QString::fromUtf8("Prouv\u00e9"),
                                    QString::fromUtf8("Source"),
                                    QString::fromUtf8("Trouv\u00e9 le")});
  Table->verticalHeader()->hide();
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  const int picture = kBoardSize * kPictureCell;
  Table->setIconSize(QSize(picture, picture));
  Table->verticalHeader()->setDefaultSectionSize(picture + 4);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setSortingEnabled(true);
  Table->sortByColumn(kPosition, Qt::AscendingOrder);
  layout->addWidget(Table);

  CopyCode1 = new QAction(QString::fromUtf8("&Copier le code"), Table);
  CopyCode1->setObjectName("CopyCode1");
  Table->addAction(CopyCode1);
  // Ctrl+C on the table copies the code. A shortcut of the table alone rather than the
  // action's: the window's own Ctrl+C ("&Copier le plateau") stays the one action of that key.
  auto* copy = new QShortcut(QKeySequence::Copy, Table, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, &RecordsTable::CopyCode);
  Table->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(CopyCode1, &QAction::triggered, this, &RecordsTable::CopyCode);
  connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { PlayRow(row); });
  connect(Table, &QTableWidget::cellActivated, this, [this](int row, int) { PlayRow(row); });
  resize(640, 400);
  WidenToTitle(*this);
}

void RecordsTable::Show(const std::vector<records::PositionRecord>& records) {
  records_ = records;
  // Sorting while filling would move rows under the cursor.
  Table->setSortingEnabled(false);
  Table->setRowCount(static_cast<int>(records_.size()));
  for (int row = 0; row < static_cast<int>(records_.size()); ++row) {
    const records::PositionRecord& record = records_[static_cast<std::size_t>(row)];
    const std::optional<GameStart> start = records::StartOf(record.key);
    const std::optional<std::uint64_t> seed =
        start && seed_of_ && !start->from_sequence() ? seed_of_(start->board) : std::nullopt;
    auto* position = TextItem(PositionName(record.key, seed));
    position->setData(Qt::UserRole, row);
    position->setToolTip(QString::fromStdString(CodeOf(record.key)));
    if (start)
      position->setData(Qt::DecorationRole,
                        SmallBoardPicture(start->board, kPictureCell, palette_));
    Table->setItem(row, kPosition, position);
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
    // The day reads at a glance and sorts as the whole date does; the time is in the tooltip.
    auto* date = TextItem(best ? QString::fromStdString(best->date.substr(0, 10)) : QString());
    if (best) date->setToolTip(QString::fromStdString(best->date));
    Table->setItem(row, kDate, date);
  }
  Table->setSortingEnabled(true);
  Table->resizeColumnsToContents();
  // Every column in sight: the dialog as wide as the columns need, within its screen.
  int columns = Table->frameWidth() * 2 + Table->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < kColumns; ++column) columns += Table->columnWidth(column);
  const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
  int wanted = columns + margins;
  if (const QScreen* screen = this->screen())
    wanted = std::min(wanted, screen->availableGeometry().width());
  if (width() < wanted) resize(wanted, height());
}

std::optional<GameStart> RecordsTable::StartAt(int row) const {
  const QTableWidgetItem* position = Table->item(row, kPosition);
  if (position == nullptr) return std::nullopt;
  const int index = position->data(Qt::UserRole).toInt();
  if (index < 0 || index >= static_cast<int>(records_.size())) return std::nullopt;
  return records::StartOf(records_[static_cast<std::size_t>(index)].key);
}

void RecordsTable::CopyCode() {
  const QTableWidgetItem* position = Table->item(Table->currentRow(), kPosition);
  if (position == nullptr) return;
  QApplication::clipboard()->setText(position->toolTip());
}

void RecordsTable::PlayRow(int row) {
  const std::optional<GameStart> start = StartAt(row);
  if (start && play_ && play_(*start)) close();
}

}  // namespace plovix::ui
