// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's texts are French, as the game menu's are.
#include "ui/board_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include "core/board_code.h"
#include "core/random_board.h"
#include "ui/board_editor.h"
#include "ui/board_paste.h"
#include "ui/command_gate.h"
#include "ui/dialog_place.h"
#include "ui/picture_export.h"
#include "ui/platform/fonts.h"

namespace plovix::ui {
namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace

// The window is the parent and deletes this object with itself. Its menu bar and its gate are used
// right here, so the host must have both ready before it constructs the menu.
BoardCommands::BoardCommands(BoardHost& host) : QObject(&host.HostWindow()), host_(host) {
  setObjectName("BoardCommands");
  Board1 = host.HostWindow().menuBar()->addMenu(Utf8("P&lateau"));
  Board1->setObjectName("Board1");
  Edit1 = Board1->addAction(Utf8("&\u00c9diter le plateau\u2026"));
  Edit1->setObjectName("Edit1");
  Edit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  Random1 = Board1->addAction(Utf8("&Nouvelle partie al\u00e9atoire\u2026"));
  Random1->setObjectName("Random1");
  Random1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
  Board1->addSeparator();
  Copy1 = Board1->addAction(Utf8("&Copier le plateau"));
  Copy1->setObjectName("Copy1");
  Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = Board1->addAction(Utf8("Co&ller un plateau"));
  Paste1->setObjectName("Paste1");
  Paste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  Code1 = Board1->addAction(Utf8("Co&de du plateau\u2026"));
  Code1->setObjectName("Code1");
  Board1->addSeparator();
  Export1 = Board1->addAction(Utf8("E&xporter l'image\u2026"));
  Export1->setObjectName("Export1");
  // The window's keys reach these entries from any of its controls: the move log's list,
  // which would copy its current line on Ctrl+C, does not take the key first.
  for (QAction* action : {Edit1, Random1, Copy1, Paste1, Code1, Export1})
    action->setShortcutContext(Qt::WindowShortcut);
  connect(Edit1, &QAction::triggered, this, &BoardCommands::Edit1Click);
  connect(Random1, &QAction::triggered, this, &BoardCommands::Random1Click);
  connect(Copy1, &QAction::triggered, this, &BoardCommands::Copy1Click);
  connect(Paste1, &QAction::triggered, this, &BoardCommands::Paste1Click);
  connect(Code1, &QAction::triggered, this, &BoardCommands::Code1Click);
  connect(Export1, &QAction::triggered, this, &BoardCommands::Export1Click);
  // Copying and exporting read the board only; the others start a game from a board.
  CommandGate& gate = host.gate();
  gate.Add(Edit1, BoardUse::kChanges);
  gate.Add(Random1, BoardUse::kChanges);
  gate.Add(Copy1, BoardUse::kReads);
  gate.Add(Paste1, BoardUse::kChanges);
  // Counted as a change although the dialog also shows and copies the code, because its play
  // button starts a game.
  gate.Add(Code1, BoardUse::kChanges);
  gate.Add(Export1, BoardUse::kReads);
}

std::uint64_t BoardCommands::FreshSeed() {
  // Shown to the user, who may type it again: kept to a number of a few digits.
  return QRandomGenerator::system()->bounded(1000000000U);
}

void BoardCommands::Edit1Click() {
  // Asked again even though the gate greys the entry out: the handler is public and can be called
  // without the action. The other handlers do the same, directly or through PasteText.
  if (!host_.gate().Admits(Edit1)) return;
  // The editor is offered the seed of the last random game started, or a fresh one when there was
  // none.
  BoardEditor editor(host_.LiveBoard(), last_seed_.value_or(FreshSeed()), &host_.HostWindow(),
                     host_.BoardPalette());
  {
    // Declares the edit for as long as the modal editor is open. The block ends before PlayBoard,
    // so the game starts with the edit no longer declared; cancelling leaves the block as well and
    // plays nothing.
    const ActivityScope edit(host_.gate(), Activity::kEdit);
    if (editor.exec() != QDialog::Accepted) return;
  }
  host_.PlayBoard(editor.board());
}

// The dialog lives on the stack and owns the widgets made here, which go with it on return. The
// seed is read back from its field after exec, while the dialog still exists.
void BoardCommands::Random1Click() {
  if (!host_.gate().Admits(Random1)) return;
  QDialog dialog(&host_.HostWindow());
  dialog.setObjectName("RandomGameDialog");
  dialog.setWindowTitle(Utf8("Nouvelle partie al\u00e9atoire"));
  dialog.setFont(WindowFont());
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(Utf8("&Graine :"), &dialog));
  auto* seed = new QLineEdit(QString::number(FreshSeed()), &dialog);
  seed->setObjectName("SeedEdit");
  // Alt+G then goes to the field. This counts on the label being the first item of the row: a
  // widget added before it would break the cast.
  qobject_cast<QLabel*>(row->itemAt(0)->widget())->setBuddy(seed);
  row->addWidget(seed, 1);
  auto* another = new QPushButton(Utf8("&Autre graine"), &dialog);
  another->setObjectName("AnotherSeed");
  // Keeps this button from becoming the one that Enter presses; Enter in the seed field is for the
  // accept button.
  another->setAutoDefault(false);
  row->addWidget(another);
  layout->addLayout(row);
  auto* no_regions = new QCheckBox(Utf8("sans r\u00e9gions de &quatre"), &dialog);
  no_regions->setObjectName("NoRegions");
  layout->addWidget(no_regions);
  auto* last = new QLabel(&dialog);
  last->setObjectName("LastSeed");
  // The label stays empty until a random game has been started in this window.
  if (last_seed_) last->setText(Utf8("Derni\u00e8re graine jou\u00e9e : %1").arg(*last_seed_));
  layout->addWidget(last);
  auto* hint = new QLabel(Utf8("La m\u00eame graine donne le m\u00eame plateau partout."), &dialog);
  layout->addWidget(hint);
  // Why "&Jouer" is greyed, when it is: said rather than left to guess.
  auto* problem = new QLabel(&dialog);
  problem->setObjectName("SeedProblem");
  problem->setWordWrap(true);
  layout->addWidget(problem);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(Utf8("&Jouer"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Utf8("A&nnuler"));
  layout->addWidget(buttons);
  auto* ok = buttons->button(QDialogButtonBox::Ok);
  // Setting the text fires textChanged, so the new seed passes through the check below, which also
  // clears a complaint about the one it replaces.
  connect(another, &QPushButton::clicked, &dialog,
          [seed] { seed->setText(QString::number(FreshSeed())); });
  // An empty reason means the text is a usable seed. The field was filled before this connection,
  // so the check first runs at the first change; until then the button is enabled, over a number
  // from FreshSeed.
  connect(seed, &QLineEdit::textChanged, &dialog, [seed, ok, problem] {
    const QString why = SeedProblemText(seed->text());
    ok->setEnabled(why.isEmpty());
    problem->setText(why);
  });
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  WidenToTitle(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  // The text is parsed again on acceptance, and one that gives no seed starts nothing.
  if (const std::optional<std::uint64_t> value = SeedFromText(seed->text()))
    StartRandomGame(*value, no_regions->isChecked());
}

// The board is built first, then offered to the host. If PlayBoard refuses, neither the last seed
// nor the list of seeds changes, so both speak only of games that did start.
bool BoardCommands::StartRandomGame(std::uint64_t seed, bool no_regions) {
  RandomBoardOptions options;
  options.seed = seed;
  options.no_regions = no_regions;
  const Board board = RandomBoard(options);
  if (!host_.PlayBoard(board)) return false;
  last_seed_ = seed;
  constexpr std::size_t kSeedsKept = 64;
  // At 64 entries the oldest goes before the new one is added, so the list never grows beyond 64.
  // Each call adds one entry at most, which is why testing for equality is enough.
  if (seeded_.size() == kSeedsKept) seeded_.erase(seeded_.begin());
  seeded_.emplace_back(board, seed);
  return true;
}

// Searches from the latest game back, so if the same board was started twice, the later seed is
// returned. Boards from elsewhere, or pushed out of the list, give nothing.
std::optional<std::uint64_t> BoardCommands::SeedOf(const Board& board) const {
  for (auto it = seeded_.rbegin(); it != seeded_.rend(); ++it)
    if (it->first == board) return it->second;
  return std::nullopt;
}

void BoardCommands::Copy1Click() {
  if (!host_.gate().Admits(Copy1)) return;
  QApplication::clipboard()->setText(QString::fromStdString(ClipboardText(host_.LiveBoard())));
}

void BoardCommands::Paste1Click() {
  // The gate is asked inside PasteText, which the code dialog shares. A clipboard without text
  // gives an empty string and takes the same path.
  PasteText(QApplication::clipboard()->text().toStdString());
}

// False has three causes: the gate refuses, without a box; the text holds no board, and its error
// is shown; or PlayBoard did not start the game. In each case the code dialog stays open.
bool BoardCommands::PasteText(std::string_view text) {
  // The code dialog comes through here too, so the gate is asked again when its play button is
  // pressed, not just when the dialog opened.
  if (!host_.gate().Admits(Paste1)) return false;
  const PastedBoard pasted = BoardFromPaste(text);
  if (!pasted.board) {
    host_.ShowError(pasted.error);
    return false;
  }
  return host_.PlayBoard(*pasted.board);
}

void BoardCommands::Code1Click() {
  if (!host_.gate().Admits(Code1)) return;
  QDialog dialog(&host_.HostWindow());
  dialog.setObjectName("CodeDialog");
  dialog.setWindowTitle(Utf8("Code du plateau"));
  dialog.setFont(WindowFont());
  auto* layout = new QVBoxLayout(&dialog);
  auto* caption = new QLabel(
      Utf8("Le code du plateau affich\u00e9. Collez un autre code pour jouer son plateau."),
      &dialog);
  layout->addWidget(caption);
  auto* code = new QLineEdit(QString::fromStdString(BoardCode(host_.LiveBoard())), &dialog);
  code->setObjectName("CodeEdit");
  // A screen reader reads the field with the sentence above it.
  caption->setBuddy(code);
  code->setMinimumWidth(520);
  // Selected from the start, so that pasting replaces the shown code instead of adding to it.
  code->selectAll();
  layout->addWidget(code);
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton(Utf8("&Copier"), &dialog);
  copy->setObjectName("CopyButton");
  auto* play = new QPushButton(Utf8("&Jouer ce code"), &dialog);
  play->setObjectName("PlayButton");
  auto* close = new QPushButton(Utf8("&Fermer"), &dialog);
  close->setObjectName("CloseButton");
  for (QPushButton* button : {copy, play, close}) {
    // With no default button among the three, Enter in the field neither starts a game nor closes
    // the dialog.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // Copies what the field holds at that moment, without the spaces around it, even if the user has
  // changed the live board's code.
  connect(copy, &QPushButton::clicked, &dialog,
          [code] { QApplication::clipboard()->setText(code->text().trimmed()); });
  // A bad code is reported and the dialog stays open, so that it can be corrected.
  connect(play, &QPushButton::clicked, &dialog, [this, code, &dialog] {
    if (PasteText(code->text().toStdString())) dialog.accept();
  });
  connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  WidenToTitle(dialog);
  // The handlers above capture the dialog by reference, which holds because exec returns before it
  // is destroyed. The result is not needed: the play handler has already started the game.
  dialog.exec();
}

void BoardCommands::Export1Click() {
  if (!host_.gate().Admits(Export1)) return;
  const QString path =
      ChoosePicturePath(&host_.HostWindow(), Utf8("Exporter l'image du plateau"), folder_);
  // An empty path means that no file was chosen: nothing is written and no error is shown.
  if (!path.isEmpty()) ExportPicture(path);
}

bool BoardCommands::ExportPicture(const QString& path) {
  std::string error;
  PictureOptions options;
  options.palette = host_.BoardPalette();
  // The live board is read here, at the moment of writing, in the palette the view has now. On
  // failure the writer's message goes to the host's error box.
  if (!WritePictureFile(path, host_.LiveBoard(), options, &error)) {
    host_.ShowError(error);
    return false;
  }
  return true;
}

}  // namespace plovix::ui
