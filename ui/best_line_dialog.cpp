// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's texts are French, as the game menu's are; the line's clicks read as the move
// log's lines.
#include "ui/best_line_dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/fast_engine.h"
#include "core/printable_text.h"
#include "game/game_file.h"
#include "ui/best_line_text.h"
#include "ui/dialog_place.h"
#include "ui/error_text.h"
#include "ui/picture_export.h"
#include "ui/platform/error_display.h"
#include "ui/platform/fonts.h"
#include "ui/records_label.h"
#include "ui/window_settings.h"

namespace plovix::ui {
namespace {

// The time limits offered, in seconds; 0 is the default budget.
constexpr int kLimitChoices[] = {0, 10, 30, 60};

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// The actions of `actions` and of their submenus that have a shortcut, appended to `out`.
void CollectShortcutActions(const QList<QAction*>& actions, QList<QAction*>& out) {
  for (QAction* action : actions) {
    if (const QMenu* menu = action->menu()) {
      CollectShortcutActions(menu->actions(), out);
    } else if (!action->shortcuts().isEmpty()) {
      out << action;
    }
  }
}

}  // namespace

BestLineDialog::BestLineDialog(BestLineBoard& board)
    : QDialog(board.BestLineDialogParent()), board_(board) {
  setObjectName("BestLineDialog");
  setWindowTitle(Utf8("Meilleure solution"));
  setFont(WindowFont());
  setModal(false);
  // The program ends with its main window, not with this one.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* limit_label = new QLabel(Utf8("Limite de temps :"), this);
  top->addWidget(limit_label);
  TimeLimit = new QComboBox(this);
  TimeLimit->setObjectName("TimeLimit");
  // Its buddy: a screen reader reads the choice with its caption.
  limit_label->setBuddy(TimeLimit);
  for (int seconds : kLimitChoices) {
    TimeLimit->addItem(seconds == 0 ? Utf8("budget par d\u00e9faut") : QString("%1 s").arg(seconds),
                       seconds);
  }
  top->addWidget(TimeLimit, 1);
  layout->addLayout(top);
  auto* run = new QHBoxLayout;
  StartButton = new QPushButton(Utf8("&Chercher"), this);
  StartButton->setObjectName("StartButton");
  StopButton = new QPushButton(Utf8("&Arr\u00eater"), this);
  StopButton->setObjectName("StopButton");
  run->addWidget(StartButton);
  run->addWidget(StopButton);
  layout->addLayout(run);

  ProgressLabel = new QLabel(Utf8("Pas encore de recherche."), this);
  ProgressLabel->setObjectName("ProgressLabel");
  ProgressLabel->setWordWrap(true);
  MemoryLabel = new QLabel(this);
  MemoryLabel->setObjectName("MemoryLabel");
  MemoryLabel->setWordWrap(true);
  ResultLabel = new QLabel(this);
  ResultLabel->setObjectName("ResultLabel");
  ResultLabel->setWordWrap(true);
  layout->addWidget(ProgressLabel);
  layout->addWidget(MemoryLabel);
  layout->addWidget(ResultLabel);

  ClickList = new QListWidget(this);
  ClickList->setObjectName("ClickList");
  ClickList->setAccessibleName(Utf8("Coups de la meilleure solution"));
  ClickList->setAccessibleDescription(
      Utf8("Un coup par ligne, \u00e9crit comme dans le journal des coups."));
  ClickList->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list shows the line; the user steps through the buttons, not by picking an item.
  ClickList->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(ClickList);
  StepLabel = new QLabel(this);
  StepLabel->setObjectName("StepLabel");
  StepLabel->setWordWrap(true);
  layout->addWidget(StepLabel);

  auto* steps = new QHBoxLayout;
  PreviousButton = new QPushButton(Utf8("&Pr\u00e9c\u00e9dent"), this);
  PreviousButton->setObjectName("PreviousButton");
  NextButton = new QPushButton(Utf8("&Suivant"), this);
  NextButton->setObjectName("NextButton");
  PlayButton = new QPushButton(Utf8("&Lecture"), this);
  PlayButton->setObjectName("PlayButton");
  SaveButton = new QPushButton(Utf8("&Enregistrer\u2026"), this);
  SaveButton->setObjectName("SaveButton");
  for (QPushButton* button : {PreviousButton, NextButton, PlayButton}) steps->addWidget(button);
  layout->addLayout(steps);
  layout->addWidget(SaveButton);
  ExportButton = new QPushButton(Utf8("E&xporter l'image\u2026"), this);
  ExportButton->setObjectName("ExportButton");
  layout->addWidget(ExportButton);
  connect(ExportButton, &QPushButton::clicked, this, [this] {
    const QString path = ChoosePicturePath(this, Utf8("Exporter l'image de la ligne"), folder_);
    if (!path.isEmpty()) ExportLine(path);
  });
  // Beside the main window on a small screen: as high as its client area, narrow.
  resize(340, 465);
  WidenToTitle(*this);

  connect(StartButton, &QPushButton::clicked, this, &BestLineDialog::StartClicked);
  connect(StopButton, &QPushButton::clicked, this, &BestLineDialog::StopSearch);
  connect(PreviousButton, &QPushButton::clicked, this, &BestLineDialog::StepPrevious);
  connect(NextButton, &QPushButton::clicked, this, &BestLineDialog::StepNext);
  connect(PlayButton, &QPushButton::clicked, this, &BestLineDialog::TogglePlay);
  connect(SaveButton, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, Utf8("Enregistrer la ligne"), folder_,
                       Utf8("Parties Plovix (*.plovix);;Tous les fichiers (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("plovix");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      SaveLine(dialog.selectedFiles().constFirst());
  });
  play_timer_.setInterval(kLinePlayIntervalMs);
  connect(&play_timer_, &QTimer::timeout, this, &BestLineDialog::PlayTick);
  UpdateControls();
}

BestLineDialog::~BestLineDialog() {
  Abandon();
}

QString BestLineDialog::LimitText() const {
  return limit_ ? SecondsText(*limit_) : Utf8("budget par d\u00e9faut");
}

bool BestLineDialog::StartSearch(const BestLineRequest& setup) {
  if (searching()) return false;
  if (board_.SuggestionBusy()) {
    ProgressLabel->setText(Utf8("Une suggestion est en cours : r\u00e9essayez apr\u00e8s elle."));
    return false;
  }
  const Game& game = board_.LiveGame();
  if (!IsPackable(game.board())) {
    ProgressLabel->setText(QString::fromStdString(
        BestLineRefusalText({.reason = BestLineRefusal::Reason::kBoardNotPackable})));
    return false;
  }
  BestLineRequest request = setup;
  request.start = game.board();
  if (!worker_.Start(request)) return false;
  stop_requested_ = false;
  play_timer_.stop();
  limit_ = setup.time_limit_seconds;
  start_ = request.start;
  // A game file of the game's own start when no click was played since; else of the board.
  file_start_ =
      game.clicks().empty() && game.start().board == start_ ? game.start() : GameStart{"", start_};
  line_.clear();
  positions_.clear();
  step_.reset();
  check_ = {};
  proven_ = false;
  ClickList->clear();
  MemoryLabel->clear();
  ResultLabel->clear();
  // The old line's next click is no longer offered.
  board_.UnmarkLineClick();
  ProgressLabel->setText(Utf8("Recherche\u2026 0,0 s / ") + LimitText());
  clock_.start();
  board_.LockLiveBoard(true);
  UpdateControls();
  return true;
}

void BestLineDialog::StartClicked() {
  BestLineRequest setup;
  if (const int seconds = TimeLimit->currentData().toInt(); seconds > 0)
    setup.time_limit_seconds = seconds;
  StartSearch(setup);
}

void BestLineDialog::StopSearch() {
  if (!searching()) return;
  worker_.Stop();
  stop_requested_ = true;
  UpdateControls();
}

void BestLineDialog::BestLineWidths(const BeamFit& fit) {
  const std::string text = BestLineMemoryText(fit);
  if (!text.empty()) MemoryLabel->setText(QString::fromStdString(text));
}

void BestLineDialog::SearchRefused(const BestLineRefusal& refusal) {
  const std::string text = BestLineRefusalText(refusal);
  ProgressLabel->setText(refusal.reason == BestLineRefusal::Reason::kMemoryTooSmall
                             ? Utf8("Recherche refus\u00e9e : pas assez de m\u00e9moire.")
                             : Utf8("Recherche interrompue : pas assez de m\u00e9moire."));
  ResultLabel->setText(QString::fromStdString(text));
  EndSearch();
  ShowHandlerError(text);
}

void BestLineDialog::BestLineProgress(const BeamProgress& progress) {
  ProgressLabel->setText(ProgressText(progress, LimitText()));
  emit ProgressShown();
}

void BestLineDialog::ShowLine(std::vector<Click> line, ReplayedLine replay) {
  line_ = std::move(line);
  // What is offered is what the live rules do with the line, from the search's start.
  check_ = replay.check;
  positions_ = std::move(replay.positions);
  ClickList->clear();
  for (std::size_t i = 0; i < line_.size(); ++i)
    ClickList->addItem(LineItemText(i, line_.size(), line_[i]));
  step_ = 0;
}

bool BestLineDialog::OfferKnownLine() {
  if (searching() || records_ == nullptr) return false;
  const Game& game = board_.LiveGame();
  if (!positions_.empty() && step_) return false;  // a line of this board is offered already
  const GameStart start = game.clicks().empty() && game.start().board == game.board()
                              ? game.start()
                              : GameStart{"", game.board()};
  const std::optional<records::PositionRecord> record = records_->Find(start);
  if (!record || !record->best) return false;
  start_ = start.board;
  file_start_ = start;
  ShowLine(record->best->clicks, ReplayOnRules(start_, record->best->clicks));
  // The day of a date "YYYY-MM-DDTHH:MM:SSZ".
  const QString day = QString::fromStdString(record->best->date.substr(0, 10));
  QString text = Utf8("Ligne connue : %1, trouv\u00e9e le %2").arg(HitsText(check_.hits), day);
  proven_ = record->best->proven_shortest;
  if (proven_) text += Utf8(", la plus courte possible");
  ResultLabel->setText(text + Utf8(" — « Chercher » en cherche une meilleure."));
  ProgressLabel->setText(Utf8("Pas encore de recherche."));
  LiveBoardChanged();
  return true;
}

void BestLineDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Either offers a line, which marks its next click, or finds the step of the line offered.
  if (!OfferKnownLine()) LiveBoardChanged();
}

void BestLineDialog::setVisible(bool visible) {
  if (visible && !isVisible()) {
    TakeWindowShortcuts();
    Place();
  } else if (!visible && isVisible()) {
    RememberPlace();
  }
  QDialog::setVisible(visible);
}

void BestLineDialog::Place() {
  // Qt keeps a hidden window's place: the user's choice of this run stays as it is.
  if (user_placed_) return;
  if (const QByteArray saved = OpenWindowSettings()->value(kBestLinePlaceKey).toByteArray();
      !saved.isEmpty() && restoreGeometry(saved)) {
    user_placed_ = true;
    return;
  }
  QWidget* window = board_.BestLineDialogParent();
  const QRect frame = window->frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) return;
  // The dialog's frame is not known before its first show: the main window's margins stand
  // for it, under one window manager.
  const QSize margins = frame.size() - window->geometry().size();
  const QRect place =
      PlaceBeside(size() + margins, frame, board_.BoardScreenRect(), screen->availableGeometry());
  move(place.topLeft());
  placed_ = QRect(pos(), size());
}

void BestLineDialog::RememberPlace() {
  if (!user_placed_ && QRect(pos(), size()) == placed_) return;
  user_placed_ = true;
  OpenWindowSettings()->setValue(kBestLinePlaceKey, saveGeometry());
}

void BestLineDialog::TakeWindowShortcuts() {
  const QWidget* window = board_.BestLineDialogParent();
  const auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (bar == nullptr) return;
  QList<QAction*> shortcuts;
  CollectShortcutActions(bar->actions(), shortcuts);
  // A key the dialog's own buttons answer (their Alt+letter) would be ambiguous here, and Qt
  // then acts on neither: the dialog's button keeps it.
  QList<QKeySequence> own;
  for (const QPushButton* button : findChildren<QPushButton*>())
    own << QKeySequence::mnemonic(button->text());
  const QList<QAction*> taken = actions();
  for (QAction* action : shortcuts) {
    const bool clash = std::any_of(action->shortcuts().cbegin(), action->shortcuts().cend(),
                                   [&own](const QKeySequence& key) { return own.contains(key); });
    if (!clash && !taken.contains(action)) addAction(action);
  }
}

void BestLineDialog::BestLineEnded(const BestLineOutcome& outcome) {
  if (const auto* found = std::get_if<BestLineFound>(&outcome)) {
    LineFound(*found);
  } else {
    SearchRefused(std::get<BestLineRefusal>(outcome));
  }
}

void BestLineDialog::LineFound(const BestLineFound& found) {
  const BeamResult& result = found.search;
  ShowLine(result.clicks, found.replay);
  proven_ = result.optimal && check_.cleared() && check_.exact;
  if (records_ != nullptr && check_.cleared() && check_.exact) {
    records::KnownLine known;
    known.clicks = line_;
    known.proven_shortest = result.optimal;
    known.source = std::string(records::kSourceBeam);
    // The limit chosen; the widths the search ran at are its work's business.
    known.options = limit_ ? "time-limit=" + QString::number(*limit_).toStdString() : "";
    known.work = result.work;
    records_->OfferLine(file_start_, known);
  }
  const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
  QString text =
      check_.cleared()
          ? Utf8("Ligne v\u00e9rifi\u00e9e : %1, le plateau vide").arg(HitsText(check_.hits))
          : Utf8("Ligne : %1, %2").arg(HitsText(check_.hits), BlocksLeftText(check_.blocks_left));
  if (!check_.exact) {
    text += Utf8(" (rejou\u00e9e en %1, pas %2)")
                .arg(HitsText(check_.hits), QString::number(line_.size()));
  }
  text += Utf8(" \u2014 en %1").arg(SecondsText(seconds));
  if (result.interrupted)
    text += Utf8(", arr\u00eat\u00e9e : la meilleure trouv\u00e9e jusque-l\u00e0");
  if (result.optimal) text += Utf8(", la plus courte possible");
  ResultLabel->setText(text);
  ProgressLabel->setText(SearchEndText(result.interrupted, result.timed_out,
                                       static_cast<int>(result.rounds.size()), seconds));
  EndSearch();
}

void BestLineDialog::EndSearch() {
  board_.LockLiveBoard(false);
  // With no line (a refusal, a failure) LiveBoardChanged has nothing to find: the controls
  // are brought back here all the same.
  LiveBoardChanged();
  UpdateControls();
  emit SearchEnded();
}

bool BestLineDialog::StepNext() {
  if (searching() || !step_ || *step_ >= line_.size()) return false;
  const Click click = line_[*step_];
  // The window's move path draws the click and calls LiveBoardChanged, which moves the step.
  return board_.PlayLineClick(click.col, click.row);
}

bool BestLineDialog::StepPrevious() {
  if (searching() || !step_ || *step_ == 0) return false;
  return board_.UndoLineClick();
}

void BestLineDialog::TogglePlay() {
  if (playing()) {
    play_timer_.stop();
  } else if (!searching() && step_ && *step_ < line_.size()) {
    play_timer_.start();
  }
  UpdateControls();
}

void BestLineDialog::StopPlay() {
  play_timer_.stop();
  UpdateControls();
}

void BestLineDialog::PlayTick() {
  if (!StepNext() || !step_ || *step_ >= line_.size()) play_timer_.stop();
  UpdateControls();
}

bool BestLineDialog::SaveLine(const QString& path) {
  if (line_.empty()) return false;
  if (const auto error =
          TryWriteGameFile(QFile::encodeName(path).toStdString(), GameFile{file_start_, line_})) {
    ShowHandlerError(GameSaveErrorText(*error));
    return false;
  }
  folder_ = QFileInfo(path).absolutePath();
  return true;
}

bool BestLineDialog::ExportLine(const QString& path) {
  if (line_.empty()) return false;
  PictureOptions options;
  options.line = line_;
  options.palette = board_.BoardPalette();
  std::string error;
  if (!WritePictureFile(path, start_, options, &error)) {
    ShowHandlerError(error);
    return false;
  }
  return true;
}

void BestLineDialog::LiveBoardChanged() {
  if (positions_.empty()) {
    board_.UnmarkLineClick();
    return;
  }
  const Game& game = board_.LiveGame();
  const Board& live = game.board();
  // A game just begun on the board of a later step (an emptied editor's board played after a
  // line that clears) has played none of the line: only the line's start is its step there.
  const bool begun_here = game.clicks().empty() && game.start().board == live;
  const auto at_step = [&](std::size_t i) {
    return i < positions_.size() && positions_[i] == live && (i == 0 || !begun_here);
  };
  // The step after the last one is the likeliest, then the one before; a line's boards never
  // repeat while each of its clicks removes a block.
  std::optional<std::size_t> found;
  for (std::size_t guess : {step_.value_or(0), step_.value_or(0) + 1, step_.value_or(1) - 1}) {
    if (at_step(guess)) {
      found = guess;
      break;
    }
  }
  if (!found) {
    for (std::size_t i = 0; i < positions_.size() && !found; ++i)
      if (at_step(i)) found = i;
  }
  step_ = found;
  if (!step_) play_timer_.stop();
  // One marker at most, and only while there is a next click to offer.
  if (step_ && *step_ < line_.size() && isVisible() && !searching()) {
    board_.MarkLineClick(line_[*step_].col, line_[*step_].row);
  } else {
    board_.UnmarkLineClick();
  }
  UpdateControls();
}

void BestLineDialog::UpdateControls() {
  const bool busy = searching();
  const bool on_line = !busy && step_.has_value();
  TimeLimit->setEnabled(!busy);
  StartButton->setEnabled(!busy);
  StopButton->setEnabled(busy && !stop_requested_);
  PreviousButton->setEnabled(on_line && *step_ > 0 && board_.LiveGame().CanUndo());
  NextButton->setEnabled(on_line && *step_ < line_.size());
  PlayButton->setEnabled(playing() || (on_line && *step_ < line_.size()));
  PlayButton->setText(playing() ? Utf8("Pa&use") : Utf8("&Lecture"));
  SaveButton->setEnabled(!busy && !line_.empty());
  // Enter never searches over a line shown: it steps it. A button that took the default on
  // focus keeps it until told otherwise, hence setDefault as well as setAutoDefault.
  const bool line_shown = !line_.empty();
  StartButton->setAutoDefault(!line_shown);
  StartButton->setDefault(!line_shown);
  NextButton->setDefault(line_shown);
  ExportButton->setEnabled(!busy && !line_.empty());
  if (busy) {
    ClickList->setCurrentRow(-1);
    StepLabel->setText(Utf8("Le plateau est verrouill\u00e9 pendant la recherche."));
  } else if (positions_.empty()) {
    StepLabel->clear();
  } else if (step_) {
    // The next click is the one selected; at the end, none.
    ClickList->setCurrentRow(*step_ < line_.size() ? static_cast<int>(*step_) : -1);
    // A suggestion shown since takes the line's marker: the text follows the board.
    const QString next = board_.LineClickMarked()
                             ? Utf8("Coup %1 sur %2 : le prochain est marqu\u00e9 sur le plateau.")
                             : Utf8("Coup %1 sur %2 : la suggestion a pris la place de sa marque.");
    StepLabel->setText(
        *step_ < line_.size()
            ? next.arg(*step_ + 1).arg(line_.size())
            : Utf8("Fin de la ligne : %1.").arg(PlayedText(static_cast<int>(line_.size()))));
  } else {
    ClickList->setCurrentRow(-1);
    StepLabel->setText(Utf8("Le plateau ne correspond plus \u00e0 la ligne."));
  }
}

void BestLineDialog::Abandon() {
  play_timer_.stop();
  worker_.Shutdown();
}

void BestLineDialog::hideEvent(QHideEvent* event) {
  // A spontaneous hide is the window system's (the main window minimised), not the user's.
  if (!event->spontaneous()) {
    play_timer_.stop();
    StopSearch();
    // No marker offers a click of a line the user no longer sees.
    board_.UnmarkLineClick();
  }
  QDialog::hideEvent(event);
}

}  // namespace plovix::ui
