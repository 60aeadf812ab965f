// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's bridge asks a factory for each object's interface; the board view's is found by the
// small object that MakeBoardAccessible leaves on it, so the canvas stays a plain surface
// shared with the start dialog's squares. The cells have no QObject of their own: as Qt's item
// views do, the table makes their interfaces when first asked, registers them with the bridge
// (which needs a stable id for each) and deletes them with itself.
#include "ui/board_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <array>

#include "ui/spoken_text.h"

namespace plovix::ui {
namespace {

// Left on the board view as its child: where the table's interface finds what to say.
class BoardAccessSource : public QObject {
  Q_OBJECT

 public:
  // The canvas becomes the parent, so the source dies with the view, and BoardFactory can find it
  // among the view's direct children.
  BoardAccessSource(BoardKeyboard& keys, const BoardMarks& marks)
      : QObject(&keys.canvas()), keys_(keys), marks_(marks) {}

  const BoardKeyboard& keys() const { return keys_; }
  const BoardMarks& marks() const { return marks_; }
  // Counts in row order, as BoardAccessible::child does: row 2, column 5 gives 2 * 16 + 5 = 37.
  // Announce, focusChild and the cell's state all rely on this one numbering.
  int cursor_index() const { return keys_.cursor().row() * kBoardSize + keys_.cursor().col(); }

  // The cursor's cell, as the focused object, when the view has the focus.
  void Announce() {
    QWidget& canvas = keys_.canvas();
    // Without the focus, no cell reports itself focused, so a focus event would contradict what
    // the bridge then reads.
    if (!canvas.hasFocus()) return;
    QAccessibleEvent event(&canvas, QAccessible::Focus);
    // The event names the canvas and a child number; Qt resolves it through the table's child(),
    // which makes the cell if this is the first request for it.
    event.setChild(cursor_index());
    QAccessible::updateAccessibility(&event);
  }

 private:
  BoardKeyboard& keys_;
  const BoardMarks& marks_;
};

// Table and cell refer to each other: the cell members that call into the table are defined after
// its class, where the type is complete.
class BoardAccessible;

// One cell, known by its table and its index alone. It stores nothing of the board: name, place
// and state are worked out at each request, so a move needs no update here. The table deletes it,
// which keeps the reference valid.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  CellAccessible(BoardAccessible& table, int index) : table_(table), index_(index) {}

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override;
  // The cast matters: the cell interface is the second base, at another address than the object's
  // start, and a void pointer loses the type that would correct it.
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
  }

  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Undoes the row-order numbering together with rowIndex: index 37 is column 37 % 16 = 5 and row
  // 37 / 16 = 2.
  int columnIndex() const override { return index_ % kBoardSize; }
  int rowIndex() const override { return index_ / kBoardSize; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override;

  int index() const { return index_; }
  // Lets the table tell its own cells from those of another board.
  const BoardAccessible& owner() const { return table_; }

 private:
  BoardAccessible& table_;
  int index_;
};

// The table interface of one board view, made by BoardFactory. Requests by child number, by row
// and column, by screen point and for the focus all end in child(), so a given cell has one
// interface however it is reached.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  BoardAccessible(QWidget* canvas, const BoardAccessSource& source)
      : QAccessibleWidget(canvas, QAccessible::Table), source_(&source) {}
  // Cells refer back to this table and must go with it. Entries still 0 were not asked for and
  // have nothing to delete.
  ~BoardAccessible() override {
    for (QAccessible::Id id : cells_) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
  }

  // The guarded pointer turns null when the source is deleted, so the table reports itself invalid
  // from then on, even if the widget is still being destroyed.
  bool isValid() const override { return QAccessibleWidget::isValid() && source_ != nullptr; }
  QWidget* view() const { return widget(); }
  const BoardAccessSource* source() const { return source_; }

  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    // A name or description set on the widget itself wins over the texts below.
    if (!own.isEmpty()) return own;
    if (t == QAccessible::Name) return QString::fromUtf8("Plateau");
    if (t == QAccessible::Description)
      return QString::fromUtf8(
          "16 colonnes sur 16 rang\u00e9es, compt\u00e9es depuis 0 en haut \u00e0 gauche. Les "
          "fl\u00e8ches d\u00e9placent le curseur, Espace ou Entr\u00e9e joue la case, G va au "
          "coup conseill\u00e9.");
    return own;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    return state;
  }
  int childCount() const override { return kCellCount; }
  QAccessibleInterface* child(int index) const override {
    // The bridge's number is checked before it indexes the array; anything outside 0 to 255 has no
    // cell.
    if (index < 0 || index >= kCellCount) return nullptr;
    // A reference, so that the identifier registered below is stored in the array and the next
    // request finds the same cell.
    QAccessible::Id& id = cells_[static_cast<std::size_t>(index)];
    if (id == 0) {
      // Registration hands the new cell to Qt's cache, which keeps it until the destructor deletes
      // it by this identifier. The const_cast is there because the cell returns its table as a
      // non-const parent.
      id = QAccessible::registerAccessibleInterface(
          new CellAccessible(*const_cast<BoardAccessible*>(this), index));
    }
    return QAccessible::accessibleInterface(id);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || child->role() != QAccessible::Cell) return -1;
    const auto* cell = static_cast<const CellAccessible*>(child);
    // An index counts within one table only, so a cell owned by another board's table gives -1.
    return &cell->owner() == this ? cell->index() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The bridge asks in screen coordinates; the cells are laid out in the view's own.
    const QPoint at = view()->mapFromGlobal(QPoint(x, y));
    if (!view()->rect().contains(at)) return nullptr;
    const int pixels = view()->width() / kBoardSize;
    // y gives the row and x the column: with cells of 24 pixels, the point (130, 50) is row 2,
    // column 5. Pixels left over at the right edge when the width is no multiple of 16 fall on
    // column 16 or more, which cellAt turns into null.
    return cellAt(at.y() / pixels, at.x() / pixels);
  }
  QAccessibleInterface* focusChild() const override {
    if (source_ == nullptr || !view()->hasFocus()) return nullptr;
    // The same index that Announce puts in its event, so the event and a later query name the same
    // cell.
    return child(source_->cursor_index());
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Both coordinates are checked here because child() sees only their sum: row 0, column 16
    // would pass there as index 16, the first cell of row 1.
    if (row < 0 || row >= kBoardSize || column < 0 || column >= kBoardSize) return nullptr;
    return child(row * kBoardSize + column);
  }
  // The board has a cursor but no selection: the counts and lists are empty, and the requests to
  // select or unselect return false.
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  QString columnDescription(int column) const override {
    return QString::fromUtf8("colonne %1").arg(column);
  }
  QString rowDescription(int row) const override {
    return QString::fromUtf8("rang\u00e9e %1").arg(row);
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  int columnCount() const override { return kBoardSize; }
  int rowCount() const override { return kBoardSize; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // Gone with the view's children, before the view itself: nothing is read from it then.
  QPointer<const BoardAccessSource> source_;
  // 0 marks a cell not made yet. Mutable because child(), const in Qt's interface, fills it on
  // demand.
  mutable std::array<QAccessible::Id, kCellCount> cells_{};
};

bool CellAccessible::isValid() const {
  return table_.isValid();
}

QWindow* CellAccessible::window() const {
  return table_.window();
}

QAccessibleInterface* CellAccessible::parent() const {
  return &table_;
}

QAccessibleInterface* CellAccessible::table() const {
  return &table_;
}

QString CellAccessible::text(QAccessible::Text t) const {
  const BoardAccessSource* source = table_.source();
  // A cell has a name and no other text. Once the source is gone there is no board to read, and
  // the name is empty too.
  if (t != QAccessible::Name || source == nullptr) return {};
  const int col = columnIndex();
  const int row = rowIndex();
  const ShownBoard& shown = source->keys().shown();
  // Before a board is drawn there are no codes or marks to read, so the cell is named as an empty
  // one.
  if (!shown.drawn()) return CellName(kEmpty, col, row);
  const std::optional<Click>& line = source->marks().line_mark();
  SpokenMarks marks;
  marks.marker = shown.marker(col, row);
  // The line's mark sits on one cell at most, and may be absent altogether.
  marks.line_mark = line && line->col == col && line->row == row;
  marks.delete_mark = shown.delete_mark(col, row);
  return CellName(shown.code(col, row), col, row, marks);
}

// Uses the same cell size as the table's childAt, so that a point inside this rectangle leads back
// to this cell. With 24 pixels, index 37 (row 2, column 5) starts at (120, 48) in the view.
QRect CellAccessible::rect() const {
  QWidget* view = table_.view();
  const int pixels = view->width() / kBoardSize;
  return {view->mapToGlobal(QPoint(columnIndex() * pixels, rowIndex() * pixels)),
          QSize(pixels, pixels)};
}

QAccessible::State CellAccessible::state() const {
  QAccessible::State state;
  state.focusable = true;
  const BoardAccessSource* source = table_.source();
  // True under the conditions of the table's focusChild, so at most one cell claims the focus.
  state.focused =
      source != nullptr && table_.view()->hasFocus() && source->cursor_index() == index_;
  return state;
}

// Qt calls this for objects of many kinds; null means "not mine" and lets it look further. The
// widget check comes first because the cast at the end depends on it.
QAccessibleInterface* BoardFactory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // Direct children only: a deeper search from the main window would find the board's source too,
  // and make the whole window a table.
  const auto* source =
      object->findChild<const BoardAccessSource*>(QString(), Qt::FindDirectChildrenOnly);
  if (source == nullptr) return nullptr;
  return new BoardAccessible(static_cast<QWidget*>(object), *source);
}

}  // namespace

void MakeBoardAccessible(BoardKeyboard& keys, const BoardMarks& marks) {
  // A static initializer runs once, so further views share the one factory.
  static const bool installed = [] {
    QAccessible::installFactory(&BoardFactory);
    return true;
  }();
  (void)installed;
  // Must exist before the query below, which may itself create the view's interface: with the
  // factory and the source in place, it creates the table. The canvas owns the object.
  auto* source = new BoardAccessSource(keys, marks);
  // An interface the bridge made for the view before it had its source is a plain widget's:
  // dropped, so that the next query makes the table.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&keys.canvas());
      made != nullptr && made->role() != QAccessible::Table) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
  // Queued: the view's own focus event, which Qt sends after the focus-in, comes first, and
  // the cell is then read as the focused object.
  QObject::connect(&keys, &BoardKeyboard::CursorShown, source, &BoardAccessSource::Announce,
                   Qt::QueuedConnection);
}

}  // namespace plovix::ui

#include "board_access.moc"
