// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls sit at fixed pixel positions in a fixed client area, as designed.
#include "ui/main_window.h"

#include "core/move_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QStyledItemDelegate>
#include <array>

#include "core/printable_text.h"
#include "core/rules.h"
#include "game/solve.h"
#include "ui/about_box.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/best_line_hint.h"
#include "ui/board_access.h"
#include "ui/board_cursor.h"
#include "ui/cell_colour.h"
#include "ui/colour_blind_view.h"
#include "ui/error_text.h"
#include "ui/game_keeper.h"
#include "ui/help_menu.h"
#include "ui/platform/error_display.h"
#include "ui/platform/fonts.h"
#include "ui/platform/message_box.h"
#include "ui/records_label.h"
#include "ui/records_table.h"
#include "ui/settings_dialog.h"
#include "ui/spoken_text.h"
#include "ui/start_dialog.h"
#include "ui/start_keys.h"

namespace {

using plovix::Board;
using plovix::kBoardSize;

constexpr int kCellPixels = 25;
constexpr int kLabelHeight = 13;

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Items of the move log are 13 pixels high, whatever the font's own height.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kLabelHeight};
  }
};

void SetTextColour(QWidget* widget, QColor colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

// A label at its designed place; never narrower than its text, so that no text is clipped in
// a font a little wider than the designed one.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                  int h = kLabelHeight) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(x, y, std::max(w, label->sizeHint().width()), h);
  return label;
}

// Where a value label keeps its caption (see LinkCaption).
constexpr const char* kCaptionProperty = "plovixCaption";

// The value labels take exactly the width of their text. A linked one is also named by its
// caption and value, so that a screen reader finds the value with its caption; the name's
// change is announced.
void SetValueText(QLabel* label, const QString& text) {
  label->setText(text);
  label->resize(label->sizeHint().width(), kLabelHeight);
  if (const auto* caption =
          qobject_cast<QLabel*>(label->property(kCaptionProperty).value<QObject*>())) {
    const QString name = plovix::ui::CounterName(caption->text(), text);
    if (label->accessibleName() != name) label->setAccessibleName(name);
  }
}

// The caption names the value: the bridge's labelled-by relation (the buddy) and the value's
// accessible name. The visible texts stay as they are.
void LinkCaption(QLabel* caption, QLabel* value) {
  caption->setBuddy(value);
  value->setProperty(kCaptionProperty, QVariant::fromValue(static_cast<QObject*>(caption)));
  SetValueText(value, value->text());
}

QLabel* MakeValueLabel(QWidget* parent, const char* name, int x, int y) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->move(x, y);
  SetValueText(label, "0");
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                        int h) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(x, y, w, h);
  return button;
}

// The window's game as the solve sees it: every call on the user-interface thread.
class WindowGame final : public plovix::LiveGame {
 public:
  explicit WindowGame(TForm1& form) : form_(form) {}

  std::int32_t CountLiveBlocks() override { return form_.game().BlocksLeft(); }
  void RunSuggestionAndWait() override { form_.WaitForSuggestion(*form_.StartSuggestion()); }
  plovix::PlanStep StoredFirstStep() override { return form_.game().MovePlan[0]; }
  bool LiveCellHoldsBlock(std::int32_t col, std::int32_t row) override {
    return form_.game().board().at(col, row) != plovix::kEmpty;
  }
  void PlayMove(std::int32_t col, std::int32_t row) override { form_.PlayMove(col, row); }
  void RedrawAndRepaint() override {
    form_.DrawBoard(form_.game().board());
    form_.RepaintNow();
  }
  void DisableButtons() override { form_.SetSearchButtonsEnabled(false); }

 private:
  TForm1& form_;
};

// A game file begun on a whole board does not go on from the game on screen: its counters are
// its own at once. One begun by a start sequence keeps them until its first click, as every
// start sequence does.
plovix::OpenedCounters CountersOf(const plovix::GameFile& file) {
  return file.start.from_sequence() ? plovix::OpenedCounters::kKept : plovix::OpenedCounters::kOwn;
}

}  // namespace

TForm1::TForm1(plovix::ui::GameState& state, QWidget* parent) : QMainWindow(parent), state_(state) {
  setWindowTitle("Plovix");
  setFont(plovix::ui::WindowFont());
  // Fixed border: system menu, minimize and close, no maximize.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  BuildControls();
  BuildMenu();
  RegisterCommands();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  state_.resolution = plovix::Resolution(&state_.debug, this);
  FormCreate();
}

TForm1::~TForm1() {
  game_menu_->Abandon();
  BestLine->Abandon();
  workers_.Shutdown();
}

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(567, 465);
  setCentralWidget(client);

  Panel1 = new QFrame(client);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(2);
  Panel1->setGeometry(16, 10, 404, 404);
  Image1 = new plovix::ui::Canvas(QSize(400, 400), Panel1);
  Image1->setObjectName("Image1");
  Image1->move(2, 2);
  connect(Image1, &plovix::ui::Canvas::MousePressed, this, &TForm1::Image1MouseDown);
  // Keyboard play: the cursor's cell played as a mouse press on it.
  Keys = new plovix::ui::BoardKeyboard(*Image1, kCellPixels, Shown, [this](int col, int row) {
    Image1MouseDown(Qt::LeftButton, {}, QPoint(kCellPixels * col, kCellPixels * row));
  });
  plovix::ui::MakeBoardAccessible(*Keys, marks_);

  // Created in the designed tab order (Panel1, Button1, GroupBox1, Button2, ListBox1): the
  // creation order is the focus chain, and the panel and the group box take no focus.
  Button1 = MakeButton(client, "Button1", "&Suggest Next", 456, 384, 79, 25);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  GroupBox1 = new QGroupBox(" Suggest Params ", client);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(436, 288, 117, 85);
  Label7 = MakeLabel(GroupBox1, "Label7", "Depth", 16, 24, 29);
  Label7->setToolTip("Recursion depth of the prediction");
  Label8 = MakeValueLabel(GroupBox1, "Label8", 72, 24);
  Label9 = MakeLabel(GroupBox1, "Label9", "Lines", 16, 44, 25);
  Label9->setToolTip("Number of lines used for prediction");
  Label10 = MakeValueLabel(GroupBox1, "Label10", 72, 44);
  Label11 = MakeLabel(GroupBox1, "Label11", "Blocs left", 16, 64, 43);
  Label11->setToolTip("Number of blocs that will remain if you play the Depth count predictions");
  Label12 = MakeValueLabel(GroupBox1, "Label12", 72, 64);
  LinkCaption(Label7, Label8);
  LinkCaption(Label9, Label10);
  LinkCaption(Label11, Label12);

  Button2 = MakeButton(client, "Button2", "&Solve", 456, 248, 75, 25);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

  ListBox1 = new QListWidget(client);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(488, 104, 73, 129);
  ListBox1->setItemDelegate(new FixedHeightDelegate(ListBox1));
  ListBox1->setUniformItemSizes(true);
  ListBox1->setAccessibleName(QString::fromUtf8("Journal des coups"));
  ListBox1->setAccessibleDescription(
      QString::fromUtf8("Un coup par ligne : colonne,rang\u00e9e = rang\u00e9e colonne, en "
                        "hexad\u00e9cimal, depuis 0 en haut \u00e0 gauche."));

  Label1 = MakeLabel(client, "Label1", "Show Grid Penalty", 428, 24, 87);
  Label1->setToolTip("Penalty added if you print the grid now");
  SetTextColour(Label1, Qt::black);
  Label2 = MakeValueLabel(client, "Label2", 528, 24);
  SetTextColour(Label2, Qt::black);
  Label3 = MakeLabel(client, "Label3", "Blocs left", 428, 52, 43);
  Label3->setToolTip("Number of blocs that remains");
  Label4 = MakeValueLabel(client, "Label4", 528, 52);
  Label5 = MakeLabel(client, "Label5", "Total Hits", 428, 80, 45);
  Label5->setToolTip("Total number of hits");
  Label6 = MakeValueLabel(client, "Label6", 528, 80);
  LinkCaption(Label1, Label2);
  LinkCaption(Label3, Label4);
  LinkCaption(Label5, Label6);

  Label13 = MakeLabel(client, "Label13", "First Hit", 428, 128, 35);
  SetTextColour(Label13, HintColours[0]);
  Label14 = MakeLabel(client, "Label14", "Second Hit", 428, 151, 53);
  Label15 = MakeLabel(client, "Label15", "Third Hit", 428, 174, 40);
  SetTextColour(Label15, HintColours[2]);
  Label16 = MakeLabel(client, "Label16", "Forth Hit", 428, 197, 40);
  SetTextColour(Label16, HintColours[3]);
  Label17 = MakeLabel(client, "Label17", "Fifth Hit", 428, 220, 36);
  SetTextColour(Label17, HintColours[4]);

  Label18 = new QLabel(FromView(kTagline), client);
  Label18->setObjectName("Label18");
  Label18->setFont(plovix::ui::TaglineFont());
  Label18->setGeometry(104, 428, 346, 29);
  SetTextColour(Label18, Qt::blue);

  Records = new plovix::ui::RecordsLabel(client);
  // The window opens with the focus where it had it before the board took the focus: on the
  // first button, so that Space and Enter at the start press it as they did.
  Button1->setFocus();
}

void TForm1::BuildMenu() {
  menuBar()->setNativeMenuBar(false);
  menuBar()->setObjectName("MainMenu1");
  File1 = menuBar()->addMenu("&Fichier");
  File1->setObjectName("File1");
  ReInit1 = File1->addAction("&Reset");
  ReInit1->setObjectName("ReInit1");
  Debug1 = File1->addAction("&Debug");
  Debug1->setObjectName("Debug1");
  Debug1->setCheckable(true);
  Quitter1 = File1->addAction("&Quitter");
  Quitter1->setObjectName("Quitter1");
  // The common keys for a new game and for quitting, on the designed items themselves.
  ReInit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Quitter1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  Configuration1 = menuBar()->addAction("&Configuration");
  Configuration1->setObjectName("Configuration1");
  About1 = menuBar()->addAction("&About");
  About1->setObjectName("About1");

  connect(ReInit1, &QAction::triggered, this, &TForm1::ReInit1Click);
  // The check item inverts its own mark when chosen; the switch follows every change of it.
  connect(Debug1, &QAction::toggled, this, [this](bool on) { state_.debug.set(on); });
  connect(Quitter1, &QAction::triggered, this, &TForm1::Quitter1Click);
  connect(Configuration1, &QAction::triggered, this, &TForm1::Configuration1Click);
  connect(About1, &QAction::triggered, this, &TForm1::About1Click);

  // Appended after the designed menus, so that theirs keep their places and letters.
  Keeper = std::make_unique<plovix::ui::GameKeeper>(
      *this, state_.game, [this](std::string_view message) { ShowError(message); },
      [this] { gate_.Refresh(); });
  BestLine = new plovix::ui::BestLineDialog(*this);
  game_menu_ = new plovix::ui::GameCommands(*this);
  Boards = new plovix::ui::BoardCommands(*this);
  View = new plovix::ui::ColourBlindView(*this, gate_, *Image1, Shown);
  View->AddLegend({Label13, Label14, Label15, Label16, Label17});
  BestLine->SetRecords(Records);
  Hint = new plovix::ui::BestLineHint(centralWidget(), state_.game, *Records, *BestLine);
  game_menu_->Analysis->SetPalette(View->palette());
  connect(View, &plovix::ui::ColourBlindView::PaletteChanged, game_menu_->Analysis,
          &plovix::ui::AnalysisDialog::SetPalette);
  plovix::ui::RecordsTable* RecordsList = game_menu_->RecordsList;
  // Its rows are named by the seeds of this window's random games, pictured as the board view
  // paints, and played by a double click: a sequence as the start dialog would start it.
  RecordsList->SetSeedOf([this](const Board& board) { return Boards->SeedOf(board); });
  RecordsList->SetPalette(View->palette());
  connect(View, &plovix::ui::ColourBlindView::PaletteChanged, RecordsList,
          &plovix::ui::RecordsTable::SetPalette);
  RecordsList->SetPlay([this](const plovix::GameStart& start) {
    if (!start.from_sequence()) return PlayBoard(start.board);
    if (!gate_.Admits(plovix::ui::BoardUse::kChanges) ||
        !state_.game.StartFromSequence(start.sequence))
      return false;
    ShowNewGame();
    return true;
  });
  Help = new plovix::ui::HelpMenu(*this, gate_);
}

void TForm1::RegisterCommands() {
  using plovix::ui::Activity;
  using plovix::ui::BoardUse;
  using plovix::ui::CommandGate;
  // One line per command: what it does to the live board decides when it runs (command_gate.h).
  // The menus after the designed ones register where they are made.
  gate_.Add(Image1, BoardUse::kChanges, CommandGate::kOwnerShows);  // a board click
  gate_.Add(Button1, BoardUse::kChanges, [this] { return search_buttons_; });
  gate_.Add(Button2, BoardUse::kChanges, [this] { return search_buttons_; });
  gate_.Add(ReInit1, BoardUse::kChanges);
  gate_.Add(Debug1, BoardUse::kWindow);
  gate_.Add(Quitter1, BoardUse::kWindow);  // a close during a solve is put off (closeEvent)
  gate_.Add(Configuration1, BoardUse::kNeither);
  gate_.Add(About1, BoardUse::kNeither);
  // The best-line dialog shows its own buttons as its line allows; the gate refuses for it.
  gate_.Add(BestLine->StartButton, BoardUse::kHolds, CommandGate::kOwnerShows);
  gate_.Add(BestLine->NextButton, BoardUse::kChanges, CommandGate::kOwnerShows);
  gate_.Add(BestLine->PreviousButton, BoardUse::kChanges, CommandGate::kOwnerShows);
  gate_.Add(BestLine->PlayButton, BoardUse::kChanges, CommandGate::kOwnerShows);

  gate_.Watch(Activity::kSuggestion, [this] {
    const std::shared_ptr<const plovix::ui::SuggestCompletion> last = workers_.last_completion();
    return last != nullptr && !last->done();
  });
  gate_.Watch(Activity::kBestLinePlay, [this] { return BestLine->playing(); });
}

void TForm1::AttachDialogs(TForm2* about, TForm3* start, TForm4* settings) {
  about_ = about;
  start_ = start;
  settings_ = settings;
  if (start != nullptr) {
    new plovix::ui::StartDialogKeys(*start);
    View->AddSquares({start->Image1, start->Image2, start->Image3, start->Image4, start->Image5,
                      start->Image6, start->Image7, start->Image8});
  }
}

void TForm1::FormCreate() {
  state_.game.ResetBoard();
}

void TForm1::FormShow(const plovix::GameFile* opened) {
  if (settings_ != nullptr) {
    // The design texts are valid, so this read cannot fail; report it like any handler if
    // it ever did.
    const std::vector<std::string> depth = settings_->DepthTexts();
    const std::vector<std::string> lines = settings_->LineTexts();
    if (auto error = plovix::ReadDepthTriggers(state_.limits, depth)) {
      plovix::ui::ShowHandlerError(*error);
    } else if (auto line_error = plovix::ReadLineTriggers(state_.limits, lines)) {
      plovix::ui::ShowHandlerError(*line_error);
    }
  }
  if (opened != nullptr) {
    // Read and checked by the caller, so the open cannot fail; reported like any error if it
    // ever did.
    plovix::ParseError error;
    if (plovix::OpenGame(state_.game, *opened, &error, CountersOf(*opened))) {
      ShowOpenedGame();
    } else {
      ShowError(plovix::ui::ParseErrorText(error));
    }
    return;
  }
  if (start_ != nullptr) start_->exec();
}

void TForm1::DrawBoard(const Board& board) {
  marks_.Redrawn();
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) DrawCell(board, col, row);
  }
  Shown.BoardDrawn(board);
}

void TForm1::DrawCell(const Board& board, int col, int row) {
  const int x = kCellPixels * col;
  const int y = kCellPixels * row;
  Image1->Rectangle(x + 1, y + 1, x + 24, y + 24, CellColour(board.at(col, row)));
  Shown.CellDrawn(col, row);
}

void TForm1::DrawDeleteMark(int col, int row) {
  const int x = kCellPixels * col;
  const int y = kCellPixels * row;
  Image1->FillRect(x + 10, y + 10, x + 15, y + 15, Qt::black);
  Shown.DeleteMarkDrawn(col, row);
}

void TForm1::ShowMessage(std::string_view text, std::string_view caption) {
  // A live move whose box a close came through runs to its end without the rest of its boxes.
  if (gate_.closed()) return;
  plovix::ui::ShowMessageBox(FromView(text), FromView(caption));
}

void TForm1::PlayMove(int col, int row) {
  // The click's line is its first effect: it shows before the cascade's drawings and boxes.
  // The game logs the same line (MoveLogLine) as it plays the click.
  ListBox1->addItem(QString::fromStdString(plovix::MoveLogLine(col, row)));
  const bool removed = state_.game.PlayMove(col, row, state_.resolution);
  if (removed) {
    DrawBoard(state_.game.board());
    UpdateCounters();
    SetValueText(Label6, QString::number(state_.game.TotalHits));
    // The player's game, not the automatic solve's nor a best line stepped through: only a
    // game the player's own click clears is kept.
    if (!solving() && !line_click_ && state_.game.BlocksLeft() == 0)
      Records->GameFinished(state_.game.start(), state_.game.clicks());
  }
  UpdateHistoryActions();
  LiveBoardShown();
}

void TForm1::UpdateCounters() {
  SetValueText(Label2, QString::number(state_.game.Penalty()));
  SetValueText(Label4, QString::number(state_.game.BlocksLeft()));
}

bool TForm1::UndoMove() {
  if (!gate_.Admits(plovix::ui::BoardUse::kChanges) || !state_.game.Undo()) return false;
  ShowGame();
  SearchButtonsAfterHistory();
  UpdateHistoryActions();
  return true;
}

bool TForm1::RedoMove() {
  if (!gate_.Admits(plovix::ui::BoardUse::kChanges) || !state_.game.Redo()) return false;
  ShowGame();
  SearchButtonsAfterHistory();
  UpdateHistoryActions();
  return true;
}

void TForm1::SearchButtonsAfterHistory() {
  // A solve or a finished game leaves both buttons disabled; taking moves back must not leave
  // the player with blocks and no way to ask for help. A running suggestion gives them back
  // itself when it ends.
  if (state_.game.BlocksLeft() != 0 && !gate_.Running(plovix::ui::Activity::kSuggestion))
    SetSearchButtonsEnabled(true);
}

bool TForm1::OpenGameFile(const QString& path) {
  if (!gate_.Admits(plovix::ui::BoardUse::kChanges)) return false;
  const std::string name = QFile::encodeName(path).toStdString();
  plovix::GameFileError error{name, 0, {}};
  // Everything is checked before the game changes: the read, the format, every line. A file
  // that parses opens; were it ever refused, the box would name the file the same way.
  const std::optional<plovix::GameFile> file = plovix::ReadGameFile(name, &error);
  if (!file || !plovix::OpenGame(state_.game, *file, &error.fault, CountersOf(*file))) {
    ShowError(plovix::ui::GameFileErrorText(error));
    return false;
  }
  game_menu_->FileOpened(path);
  ShowOpenedGame();
  Keeper->FileOpened(path);
  return true;
}

bool TForm1::ResumeLastGame() {
  if (!gate_.Admits(plovix::ui::BoardUse::kChanges)) return false;
  const std::optional<plovix::SavedGame> last = Keeper->LastGame();
  if (!last) return false;
  plovix::ParseError error;
  if (!plovix::ResumeGame(state_.game, *last, &error)) {
    ShowError(plovix::ui::ParseErrorText(error));
    return false;
  }
  ShowOpenedGame();
  return true;
}

bool TForm1::PlayBoard(const Board& board) {
  if (!gate_.Admits(plovix::ui::BoardUse::kChanges)) return false;
  state_.game.StartFromBoard(board);
  // A board is no start sequence: the editor's, a random or a pasted board shows its own
  // counters at once rather than the last game's.
  state_.game.ShowOwnCounters();
  ShowOpenedGame();
  return true;
}

void TForm1::ShowNewGame() {
  Records->ShowTargets(state_.game.start());
  DrawBoard(state_.game.board());
  ListBox1->clear();
  SetSearchButtonsEnabled(true);
  UpdateHistoryActions();
  LiveBoardShown();
}

void TForm1::ShowOpenedGame() {
  Records->ShowTargets(state_.game.start());
  ShowGame();
  SetSearchButtonsEnabled(state_.game.BlocksLeft() != 0);
  UpdateHistoryActions();
}

void TForm1::ShowGame() {
  DrawBoard(state_.game.board());
  ShowLog();
  ShowCounters();
  LiveBoardShown();
}

void TForm1::ShowLog() {
  const std::vector<std::string>& log = state_.game.move_log();
  const int lines = static_cast<int>(log.size());
  while (ListBox1->count() > lines) delete ListBox1->takeItem(ListBox1->count() - 1);
  for (int i = 0; i < lines; ++i) {
    const QString line = QString::fromStdString(log[static_cast<std::size_t>(i)]);
    if (i >= ListBox1->count()) {
      ListBox1->addItem(line);
    } else if (ListBox1->item(i)->text() != line) {
      ListBox1->item(i)->setText(line);
    }
  }
}

void TForm1::ShowCounters() {
  const plovix::ShownCounters& shown = state_.game.shown_counters();
  SetValueText(Label2, QString::number(shown.penalty));
  SetValueText(Label4, QString::number(shown.blocks_left));
  SetValueText(Label6, QString::number(shown.total_hits));
}

void TForm1::UpdateHistoryActions() {
  // Every change of the game ends here: the autosave and the title follow it.
  Keeper->GameChanged();
  gate_.Refresh();
}

void TForm1::LiveBoardShown() {
  BestLine->LiveBoardChanged();
  Hint->Update();
}

bool TForm1::SuggestionBusy() {
  return gate_.VerdictFor(BestLine->StartButton) != plovix::ui::Verdict::kRuns;
}

bool TForm1::UndoLineClick() {
  return gate_.Admits(BestLine->PreviousButton) && UndoMove();
}

bool TForm1::PlayLineClick(int col, int row) {
  if (!gate_.Admits(BestLine->NextButton)) return false;
  line_click_ = true;
  PlayMove(col, row);
  line_click_ = false;
  return true;
}

plovix::Palette TForm1::BoardPalette() {
  return View->palette();
}

void TForm1::LockLiveBoard(bool locked) {
  gate_.Set(plovix::ui::Activity::kBestLineSearch, locked);
}

void TForm1::ShowSuggestParams(std::int32_t depth, std::int32_t lines) {
  SetValueText(Label8, QString::number(depth));
  SetValueText(Label10, QString::number(lines));
  state_.game.StoreDepthAndLines(depth, lines);
}

void TForm1::DrawMarker(int step, int col, int row) {
  const int x = kCellPixels * col;
  const int y = kCellPixels * row;
  Image1->FillRect(x + 8, y + 8, x + 17, y + 17, HintColours[static_cast<std::size_t>(step)]);
  Shown.MarkerDrawn(step, col, row);
}

void TForm1::PublishSuggestion(const plovix::SuggestionResult& result) {
  SetValueText(Label12, QString::number(result.best));
  // One move to play at a time: a best line's marker gives way to the suggestion's.
  marks_.UnmarkLine();
  // Steps with a smaller number are drawn last, so they stay visible on a shared cell.
  for (int step = static_cast<int>(result.plan.size()) - 1; step >= 0; --step) {
    const plovix::PlanStep& move = result.plan[static_cast<std::size_t>(step)];
    if (move.Col != -1) DrawMarker(step, move.Col, move.Row);
  }
  marks_.SuggestionShown(result.plan);
  BestLine->MarkersChanged();
  state_.game.StoreSuggestion(result);
  if (state_.game.BlocksLeft() != 0) SetSearchButtonsEnabled(true);
}

void TForm1::SetSearchButtonsEnabled(bool enabled) {
  search_buttons_ = enabled;
  gate_.Refresh();
}

void TForm1::ShowError(std::string_view message) {
  if (gate_.closed()) return;
  plovix::ui::ShowHandlerError(message);
}

void TForm1::RepaintNow() {
  repaint();
}

void TForm1::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, QPoint pos) {
  // Real input is held back during a solve; the gate also turns away input delivered
  // directly, and beeps at a click on the board a best-line search holds.
  if (!gate_.Admits(Image1)) return;
  PlayMove(pos.x() / kCellPixels, pos.y() / kCellPixels);
}

void TForm1::ReInit1Click() {
  if (!gate_.Admits(ReInit1)) return;
  // A change of the live board that is no click. The screen keeps the game until a sequence
  // is accepted, so the game's history keeps it too: closing the dialog leaves the reset as
  // one undoable step after the clicks shown, which "&Annuler" takes back.
  state_.game.ResetBoard();
  if (start_ != nullptr) start_->exec();
  UpdateHistoryActions();
}

void TForm1::Debug1Click() {
  Debug1->trigger();
}

void TForm1::Quitter1Click() {
  close();
}

void TForm1::Configuration1Click() {
  if (!gate_.Admits(Configuration1)) return;
  if (settings_ != nullptr) settings_->exec();
}

void TForm1::About1Click() {
  if (!gate_.Admits(About1)) return;
  if (about_ != nullptr) about_->exec();
}

std::shared_ptr<const plovix::ui::SuggestCompletion> TForm1::StartSuggestion() {
  return TSuggest::Create(*this);
}

void TForm1::WaitForSuggestion(const plovix::ui::SuggestCompletion& completion) {
  // The worker wakes the dispatcher after it has marked itself done, so this sleeps until
  // then; its hand-offs arrive as posted events and run here.
  while (!completion.done()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
}

void TForm1::Button1Click() {
  if (!gate_.Admits(Button1)) return;
  StartSuggestion();
}

void TForm1::Button2Click() {
  if (!gate_.Admits(Button2)) return;
  BestLine->StopPlay();
  {
    const plovix::ui::ActivityScope solve(gate_, plovix::ui::Activity::kSolve);
    WindowGame game(*this);
    plovix::RunSolve(game);
  }
  if (close_put_off_) {
    close_put_off_ = false;
    close();
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (solving()) {
    // A programmatic close (or an application quit) reaches us inside the solve's wait.
    close_put_off_ = true;
    event->ignore();
    return;
  }
  // The best-line search is stopped and joined; its dialog closes with the window.
  BestLine->Abandon();
  BestLine->close();
  game_menu_->CloseDialogs();
  workers_.Shutdown();
  gate_.Close();
  event->accept();
}

void TForm1::CloseRequestedWhileBlocked() {
  if (solving()) {
    // The solve's boxes go on until it ends, and then the window closes.
    close_put_off_ = true;
    return;
  }
  // With the boxes gone the request reaches closeEvent before any box's loop returns, so the
  // workers are abandoned before a released one could open another box.
  plovix::ui::CloseModalWindows();
}
