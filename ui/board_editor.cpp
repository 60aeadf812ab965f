// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's texts are French, as the game menu's are; the board is drawn as the main
// window's board view draws it, with the same colours.
#include "ui/board_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "core/board_code.h"
#include "core/plain_text.h"
#include "core/random_board.h"
#include "ui/board_paste.h"
#include "ui/cell_colour.h"
#include "ui/colour_blind_view.h"
#include "ui/platform/error_display.h"
#include "ui/platform/fonts.h"

namespace plovix::ui {
namespace {

// Lets the user paint a board by mouse or keys and keeps an undo history of whole boards.
// BoardEditorView holds no cells: it draws the editor's board and turns events into calls on
// BoardEditor. Key edits, clears, random fills and codes read go through Replace, which records
// the old board before storing the new one. A mouse stroke instead changes the board in place
// between BeginStroke and EndStroke, and is recorded at its end. These paths, like Undo and Redo,
// finish with Refresh and then BoardChanged, so a listener finds the controls already matching the
// board.
QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The order is shared by index with PenButtons and with the constructor's object names and tips: a
// code moved here must move there too. The first four are labelled 1 to 4, the last 0.
constexpr std::array<CellCode, 5> kPenCodes = {'a', 'b', 'c', 'd', kEmpty};

}  // namespace

std::optional<std::uint64_t> SeedFromText(const QString& text) {
  // Decimal digits only, as the command line's --seed: not "+5" nor "0x10".
  return DecimalValue(TrimBlanks(text.toStdString()));
}

// The causes are ruled out in turn, so the last sentence is left for digits that exceed 64 bits:
// 18446744073709551616, one above the maximum, gets that far.
QString SeedProblemText(const QString& text) {
  if (SeedFromText(text)) return {};
  const QString trimmed = text.trimmed();
  // This test must come before the digit test: all_of is true for an empty range, so an empty
  // field would be reported as too large.
  if (trimmed.isEmpty())
    return QString::fromUtf8(
        "Tapez une graine : un nombre entier de 0 \u00e0 18446744073709551615.");
  if (!std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
    return QString::fromUtf8(
        "La graine n'est pas un nombre : elle s'\u00e9crit en chiffres seuls, de 0 \u00e0 "
        "18446744073709551615.");
  return QString::fromUtf8("La graine est trop grande : elle va de 0 \u00e0 18446744073709551615.");
}

BoardEditorView::BoardEditorView(BoardEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName("View");
  setFocusPolicy(Qt::StrongFocus);
  // CellAt and the drag code find a cell by dividing pixels by the cell side, with no offset or
  // scale, so the layout must not stretch the view.
  setFixedSize(sizeHint());
}

QSize BoardEditorView::sizeHint() const {
  return {kEditorCellPixels * kBoardSize, kEditorCellPixels * kBoardSize};
}

void BoardEditorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Board& board = editor_.board();
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const int x = kEditorCellPixels * col;
      const int y = kEditorCellPixels * row;
      if (editor_.palette() == Palette::kColourBlind) {
        PaintColourBlindCell(painter, QRect(x, y, kEditorCellPixels, kEditorCellPixels),
                             {board.at(col, row)});
        // PaintColourBlindCell has drawn the outline and the fill itself; going on would cover its
        // shape with the standard square.
        continue;
      }
      // As the board view: a black outline on the cell's square, 1 pixel in.
      painter.fillRect(x + 1, y + 1, 23, 23, Qt::black);
      painter.fillRect(x + 2, y + 2, 21, 21, CellColour(board.at(col, row)));
    }
  }
  // The cursor: a black and white frame over the cell's outline, seen on every colour.
  const auto [col, row] = editor_.cursor();
  const QRect cell(kEditorCellPixels * col, kEditorCellPixels * row, kEditorCellPixels,
                   kEditorCellPixels);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawRect(cell.adjusted(1, 1, -1, -1));
  // Gray instead of white tells the user that the keys are not going to the board at the moment.
  painter.setPen(QPen(hasFocus() ? Qt::white : Qt::gray, 1));
  // With a one-pixel pen, drawRect puts the right and bottom edges one pixel beyond the QRect,
  // hence 4 against 3: in a 25-pixel cell the ring runs on pixels 3 and 21, equally far from both
  // sides.
  painter.drawRect(cell.adjusted(3, 3, -4, -4));
}

std::optional<std::array<int, 2>> BoardEditorView::CellAt(QPoint pos) {
  // Integer division rounds toward zero, so -1 / 25 would give column 0: negative positions have
  // to be refused before dividing.
  if (pos.x() < 0 || pos.y() < 0) return std::nullopt;
  const int col = pos.x() / kEditorCellPixels;
  const int row = pos.y() / kEditorCellPixels;
  if (col >= kBoardSize || row >= kBoardSize) return std::nullopt;
  return std::array<int, 2>{col, row};
}

void BoardEditorView::mousePressEvent(QMouseEvent* event) {
  const auto cell = CellAt(event->position().toPoint());
  // A second button pressed during a stroke is ignored, so the stroke keeps its code and its
  // starting board.
  if (!cell || stroke_code_) return;
  // Stored even for a button that paints nothing; that does no harm, since stroke_code_ stays
  // empty and the move and release handlers return at once.
  stroke_button_ = event->button();
  if (event->button() == Qt::LeftButton) {
    stroke_code_ = editor_.pen();
  } else if (event->button() == Qt::RightButton) {
    stroke_code_ = kEmpty;
  } else {
    return;
  }
  // Must come before the first PaintCell, which does nothing while no stroke is open.
  editor_.BeginStroke();
  editor_.PaintCell((*cell)[0], (*cell)[1], *stroke_code_);
  last_cell_ = *cell;
}

void BoardEditorView::mouseMoveEvent(QMouseEvent* event) {
  if (!stroke_code_) return;
  const QPoint pos = event->position().toPoint();
  // The view keeps receiving moves while the button is held, even with the pointer outside it: the
  // stroke then follows the nearest edge cells.
  const int x = std::clamp(pos.x(), 0, width() - 1);
  const int y = std::clamp(pos.y(), 0, height() - 1);
  const std::array<int, 2> cell = {x / kEditorCellPixels, y / kEditorCellPixels};
  // A fast drag skips cells between two events: every cell on the way is painted, so that a
  // stroke has no gaps.
  const int steps = std::max(std::abs(cell[0] - last_cell_[0]), std::abs(cell[1] - last_cell_[1]));
  // From (2,3) to (6,5) there are 4 steps, painting (3,3), (4,4), (5,4) and (6,5). Starting at 1
  // skips the cell already painted; within one cell steps is 0, so the divisions below are not
  // reached.
  for (int i = 1; i <= steps; ++i) {
    const int col = last_cell_[0] + (cell[0] - last_cell_[0]) * i / steps;
    const int row = last_cell_[1] + (cell[1] - last_cell_[1]) * i / steps;
    editor_.PaintCell(col, row, *stroke_code_);
  }
  last_cell_ = cell;
}

void BoardEditorView::mouseReleaseEvent(QMouseEvent* event) {
  // Only the button that began the stroke ends it; releasing another one leaves it running.
  if (!stroke_code_ || event->button() != stroke_button_) return;
  stroke_code_.reset();
  editor_.EndStroke();
}

void BoardEditorView::keyPressEvent(QKeyEvent* event) {
  const auto [col, row] = editor_.cursor();
  switch (event->key()) {
    case Qt::Key_Left:
      editor_.MoveCursor(-1, 0);
      return;
    case Qt::Key_Right:
      editor_.MoveCursor(1, 0);
      return;
    case Qt::Key_Up:
      editor_.MoveCursor(0, -1);
      return;
    case Qt::Key_Down:
      editor_.MoveCursor(0, 1);
      return;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
      // Qt's digit key codes are consecutive, so Key_3 gives index 2. The pen is set first and
      // stays chosen for later Space presses and left strokes.
      editor_.SetPen(kColours[static_cast<std::size_t>(event->key() - Qt::Key_1)]);
      editor_.Paint({{col, row}}, editor_.pen());
      return;
    case Qt::Key_0:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      editor_.SetPen(kEmpty);
      editor_.Paint({{col, row}}, kEmpty);
      return;
    case Qt::Key_Space:
      editor_.Paint({{col, row}}, editor_.pen());
      return;
    default:
      // The base class ignores the event, which passes it on to the dialog: this is how Escape
      // still closes it.
      QWidget::keyPressEvent(event);
  }
}

BoardEditor::BoardEditor(const Board& board, std::uint64_t seed, QWidget* parent, Palette palette)
    : QDialog(parent), board_(board), palette_(palette) {
  setObjectName("BoardEditor");
  setWindowTitle(Utf8("\u00c9diter le plateau"));
  setFont(WindowFont());
  setModal(true);

  auto* layout = new QHBoxLayout(this);
  // The view keeps a reference to a half-built editor; this is fine because its constructor calls
  // nothing on it, and painting waits for the event loop.
  View = new BoardEditorView(*this, this);
  layout->addWidget(View, 0, Qt::AlignTop);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);

  side->addWidget(new QLabel(Utf8("Couleur (touches 1 \u2026 4, 0) :"), this));
  auto* pens = new QHBoxLayout;
  const char* names[] = {"PenA", "PenB", "PenC", "PenD", "PenEmpty"};
  const char* tips[] = {"Rouge (1)", "Vert (2)", "Bleu (3)", "Jaune (4)", "Vide (0, Suppr)"};
  for (std::size_t i = 0; i < kPenCodes.size(); ++i) {
    auto* button = new QPushButton(i < 4 ? QString::number(i + 1) : QString("0"), this);
    button->setObjectName(names[i]);
    button->setToolTip(Utf8(tips[i]));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFixedSize(32, 24);
    // Clicking a pen leaves the focus on the board, so the arrows and Space go on working there.
    button->setFocusPolicy(Qt::NoFocus);
    const Rgb rgb = PictureColour(kPenCodes[i], palette_);
    const QColor colour(rgb.r, rgb.g, rgb.b);
    const QColor text = InkOn(colour);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; }"
                                  "QPushButton:checked { border: 3px solid black; }")
                              .arg(colour.name(), text.name()));
    // Captured by value below, as the click comes long after the loop has ended.
    const CellCode code = kPenCodes[i];
    connect(button, &QPushButton::clicked, this, [this, code] { SetPen(code); });
    PenButtons[i] = button;
    pens->addWidget(button);
  }
  pens->addStretch(1);
  side->addLayout(pens);

  auto* history = new QHBoxLayout;
  UndoButton = new QPushButton(Utf8("&Annuler"), this);
  UndoButton->setObjectName("UndoButton");
  UndoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  RedoButton = new QPushButton(Utf8("&R\u00e9tablir"), this);
  RedoButton->setObjectName("RedoButton");
  RedoButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  ClearButton = new QPushButton(Utf8("&Vider"), this);
  ClearButton->setObjectName("ClearButton");
  for (QPushButton* button : {UndoButton, RedoButton, ClearButton}) history->addWidget(button);
  side->addLayout(history);

  auto* random = new QGridLayout;
  auto* seed_label = new QLabel(Utf8("Graine :"), this);
  random->addWidget(seed_label, 0, 0);
  // Written as plain decimal digits, the form SeedFromText takes back.
  SeedEdit = new QLineEdit(QString::number(seed), this);
  SeedEdit->setObjectName("SeedEdit");
  // The labels are the fields' buddies: a screen reader reads each field with its caption.
  seed_label->setBuddy(SeedEdit);
  random->addWidget(SeedEdit, 0, 1);
  NoRegions = new QCheckBox(Utf8("sans r\u00e9gions de &quatre"), this);
  NoRegions->setObjectName("NoRegions");
  random->addWidget(NoRegions, 1, 1);
  RandomButton = new QPushButton(Utf8("Remplir au &hasard"), this);
  RandomButton->setObjectName("RandomButton");
  random->addWidget(RandomButton, 2, 1);
  side->addLayout(random);

  auto* code_label = new QLabel(Utf8("Code du plateau :"), this);
  side->addWidget(code_label);
  CodeEdit = new QLineEdit(this);
  CodeEdit->setObjectName("CodeEdit");
  code_label->setBuddy(CodeEdit);
  // A code is 108 characters: the field shows its start, and selects it whole for a copy.
  CodeEdit->setMinimumWidth(220);
  side->addWidget(CodeEdit);
  ReadCodeButton = new QPushButton(Utf8("&Lire le code"), this);
  ReadCodeButton->setObjectName("ReadCodeButton");
  side->addWidget(ReadCodeButton);

  RuleLabel =
      new QLabel(Utf8("Les blocs peuvent flotter : la chute du premier coup les pose."), this);
  RuleLabel->setObjectName("RuleLabel");
  RuleLabel->setWordWrap(true);
  side->addWidget(RuleLabel);
  side->addStretch(1);

  auto* end = new QHBoxLayout;
  PlayButton = new QPushButton(Utf8("&Jouer ce plateau"), this);
  PlayButton->setObjectName("PlayButton");
  CloseButton = new QPushButton(Utf8("&Fermer"), this);
  CloseButton->setObjectName("CloseButton");
  end->addWidget(PlayButton);
  end->addWidget(CloseButton);
  side->addLayout(end);

  connect(UndoButton, &QPushButton::clicked, this, &BoardEditor::Undo);
  connect(RedoButton, &QPushButton::clicked, this, &BoardEditor::Redo);
  connect(ClearButton, &QPushButton::clicked, this, &BoardEditor::Clear);
  connect(RandomButton, &QPushButton::clicked, this, &BoardEditor::FillRandom);
  connect(ReadCodeButton, &QPushButton::clicked, this, &BoardEditor::ReadCode);
  connect(CodeEdit, &QLineEdit::returnPressed, this, &BoardEditor::ReadCode);
  connect(PlayButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the fields must not play the board: no button is the default one.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);

  // SetPen and Refresh use the pen buttons, the history buttons, the code field and the view, so
  // they can run only once all of these exist.
  SetPen('a');
  Refresh();
  View->setFocus();
}

void BoardEditor::SetPen(CellCode code) {
  pen_ = code;
  // Qt refuses to uncheck the checked button of an exclusive group, but checking the new one
  // unchecks it, so the loop ends right in either direction. setChecked does not emit clicked, so
  // SetPen is not called again.
  for (std::size_t i = 0; i < kPenCodes.size(); ++i)
    PenButtons[i]->setChecked(kPenCodes[i] == code);
}

void BoardEditor::MoveCursor(int dcol, int drow) {
  cursor_ = {std::clamp(cursor_[0] + dcol, 0, kBoardSize - 1),
             std::clamp(cursor_[1] + drow, 0, kBoardSize - 1)};
  View->update();
}

// Call it before board_ changes. The redo boards are dropped because they continued from a state
// that the new edit leaves behind.
void BoardEditor::Record() {
  undo_.push_back(board_);
  redo_.clear();
}

// Works on a copy, so that the whole list of cells makes one undo step. The coordinates are not
// checked here: callers pass cells on the board.
bool BoardEditor::Paint(const std::vector<std::array<int, 2>>& stroke, CellCode code) {
  Board painted = board_;
  for (const auto& [col, row] : stroke) painted.at(col, row) = code;
  if (painted == board_) return false;
  Replace(painted);
  return true;
}

void BoardEditor::BeginStroke() {
  stroke_start_ = board_;
}

// Changes the board without touching the history, the code field or BoardChanged; EndStroke does
// all that once for the stroke.
void BoardEditor::PaintCell(int col, int row, CellCode code) {
  if (!stroke_start_ || board_.at(col, row) == code) return;
  board_.at(col, row) = code;
  View->update();
}

void BoardEditor::EndStroke() {
  if (!stroke_start_) return;
  const Board start = *stroke_start_;
  // Closed before the comparison, so that a stroke that changed nothing, such as the red pen on a
  // red cell, does not stay open.
  stroke_start_.reset();
  if (start == board_) return;
  // The stroke painted the board already; its edit is recorded from the board before it.
  undo_.push_back(start);
  redo_.clear();
  Refresh();
  emit BoardChanged();
}

// An equal board returns early, leaving the redo steps intact and emitting nothing.
void BoardEditor::Replace(const Board& board) {
  if (board == board_) return;
  Record();
  board_ = board;
  Refresh();
  emit BoardChanged();
}

bool BoardEditor::FillRandom() {
  const std::optional<std::uint64_t> seed = SeedFromText(SeedEdit->text());
  if (!seed) {
    ShowHandlerError(SeedProblemText(SeedEdit->text()).toStdString());
    return false;
  }
  RandomBoardOptions options;
  options.seed = *seed;
  options.no_regions = NoRegions->isChecked();
  Replace(RandomBoard(options));
  return true;
}

void BoardEditor::Clear() {
  Board empty;
  empty.cells.fill(kEmpty);
  Replace(empty);
}

bool BoardEditor::ReadCode() {
  const PastedBoard pasted = BoardFromPaste(CodeEdit->text().toStdString());
  if (!pasted.board) {
    ShowHandlerError(pasted.error);
    return false;
  }
  // On success Refresh rewrites the field with the board's own code. If the board is the one
  // already shown, Replace returns first and the typed text stays.
  Replace(*pasted.board);
  return true;
}

// The current board sits between the two stacks: with undo A, B and board C, one call leaves undo
// A, board B and redo C. Replace would not do here, since Record clears the redo steps.
bool BoardEditor::Undo() {
  if (undo_.empty()) return false;
  redo_.push_back(board_);
  board_ = undo_.back();
  undo_.pop_back();
  Refresh();
  emit BoardChanged();
  return true;
}

// The mirror of Undo. It pushes onto undo_ directly, because Record would drop the redo steps
// still to come.
bool BoardEditor::Redo() {
  if (redo_.empty()) return false;
  undo_.push_back(board_);
  board_ = redo_.back();
  redo_.pop_back();
  Refresh();
  emit BoardChanged();
  return true;
}

void BoardEditor::Refresh() {
  UndoButton->setEnabled(CanUndo());
  RedoButton->setEnabled(CanRedo());
  CodeEdit->setText(QString::fromStdString(BoardCode(board_)));
  // setText leaves the text cursor at the end, which would scroll a long code to its tail.
  CodeEdit->setCursorPosition(0);
  View->update();
}

}  // namespace plovix::ui
