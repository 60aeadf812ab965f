// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's texts are French, as the board menu's are.
#include "ui/game_commands.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <optional>
#include <vector>

#include "game/game_file.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/command_gate.h"
#include "ui/error_text.h"
#include "ui/game_keeper.h"
#include "ui/records_label.h"
#include "ui/records_table.h"

namespace plovix::ui {

// Builds the game menu, then carries out its entries by passing the work to the host window, its
// keeper and its dialogs. The constructor creates each action, connects it to its handler and
// registers it with the host's gate, so the host's window and gate must be usable before this
// object is made. Each click handler asks the gate again before acting, because the handlers are
// public and can be called without the menu. Opening and saving share one path chooser and one
// remembered folder, which changes only once a file has been opened or saved.
GameCommands::GameCommands(GameHost& host) : QObject(&host.HostWindow()), host_(host) {
  setObjectName("GameCommands");
  QMainWindow& window = host.HostWindow();
  Game1 = window.menuBar()->addMenu("&Partie");
  Game1->setObjectName("Game1");
  Undo1 = Game1->addAction("&Annuler");
  Undo1->setObjectName("Undo1");
  Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo1 = Game1->addAction(QString::fromUtf8("&Rétablir"));
  Redo1->setObjectName("Redo1");
  // Qt shows the first shortcut of the list beside the entry; the second works without being
  // shown.
  Redo1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  Game1->addSeparator();
  Open1 = Game1->addAction(QString::fromUtf8("&Ouvrir une partie…"));
  Open1->setObjectName("Open1");
  Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Save1 = Game1->addAction(QString::fromUtf8("&Enregistrer la partie…"));
  Save1->setObjectName("Save1");
  Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Resume1 = Game1->addAction(QString::fromUtf8("Re&prendre la dernière partie"));
  Resume1->setObjectName("Resume1");
  connect(Resume1, &QAction::triggered, this, &GameCommands::Resume1Click);
  connect(Undo1, &QAction::triggered, this, &GameCommands::Undo1Click);
  connect(Redo1, &QAction::triggered, this, &GameCommands::Redo1Click);
  connect(Open1, &QAction::triggered, this, &GameCommands::Open1Click);
  connect(Save1, &QAction::triggered, this, &GameCommands::Save1Click);
  Game1->addSeparator();
  BestLine1 = Game1->addAction(QString::fromUtf8("&Meilleure solution…"));
  BestLine1->setObjectName("BestLine1");
  BestLine1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(BestLine1, &QAction::triggered, this, &GameCommands::BestLine1Click);
  Game1->addSeparator();
  Analyse1 = Game1->addAction(QString::fromUtf8("A&nalyser la partie…"));
  Analyse1->setObjectName("Analyse1");
  connect(Analyse1, &QAction::triggered, this, &GameCommands::Analyse1Click);
  Records1 = Game1->addAction(QString::fromUtf8("Re&cords…"));
  Records1->setObjectName("Records1");
  connect(Records1, &QAction::triggered, this, &GameCommands::Records1Click);
  Analysis = new AnalysisDialog(&window);
  RecordsList = new RecordsTable(&window);

  // What each entry does to the live board decides when it runs (command_gate.h).
  CommandGate& gate = host.gate();
  // The conditions are evaluated after this constructor has returned. Capturing the reference
  // parameter by reference reaches the host object itself, so the host must outlive the gate's use
  // of them.
  gate.Add(Undo1, BoardUse::kChanges, [&host] { return host.LiveGame().CanUndo(); });
  gate.Add(Redo1, BoardUse::kChanges, [&host] { return host.LiveGame().CanRedo(); });
  gate.Add(Open1, BoardUse::kChanges);
  // Resuming needs a last game as well as a free board: HasLastGame() is also false when the
  // window has no autosave.
  gate.Add(Resume1, BoardUse::kChanges, [&host] { return host.keeper().HasLastGame(); });
  gate.Add(Save1, BoardUse::kReads);
  gate.Add(BestLine1, BoardUse::kReads);
  gate.Add(Analyse1, BoardUse::kReads);
  gate.Add(Records1, BoardUse::kNeither);
}

void GameCommands::Undo1Click() {
  if (!host_.gate().Admits(Undo1)) return;
  host_.UndoMove();
}

void GameCommands::Redo1Click() {
  if (!host_.gate().Admits(Redo1)) return;
  host_.RedoMove();
}

// Returns an empty string on cancel, which both callers test before touching any file. Saving
// proposes the open game's own file if there is one, else the remembered folder; opening starts in
// that folder.
QString GameCommands::ChooseGamePath(bool save) {
  QFileDialog dialog(
      &host_.HostWindow(),
      save ? QString::fromUtf8("Enregistrer la partie") : QString::fromUtf8("Ouvrir une partie"),
      save ? host_.keeper().SaveProposal(game_folder_) : game_folder_,
      QString::fromUtf8(kGameFileFilter.data(), static_cast<qsizetype>(kGameFileFilter.size())));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet, while opening accepts only a file that
  // does.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: "partie" is saved as "partie.plovix".
  if (save) dialog.setDefaultSuffix("plovix");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

void GameCommands::Open1Click() {
  if (!host_.gate().Admits(Open1)) return;
  const QString path = ChooseGamePath(false);
  if (!path.isEmpty()) host_.OpenGameFile(path);
}

void GameCommands::Save1Click() {
  if (!host_.gate().Admits(Save1)) return;
  const QString path = ChooseGamePath(true);
  if (!path.isEmpty()) SaveGameFile(path);
}

bool GameCommands::SaveGameFile(const QString& path) {
  // The writer returns an error or nothing. On an error the folder and the keeper stay untouched,
  // so the title goes on describing the previous file.
  if (const auto error = plovix::TryWriteGameFile(QFile::encodeName(path).toStdString(),
                                                  plovix::GameFileOf(host_.LiveGame()))) {
    host_.ShowError(plovix::ui::GameSaveErrorText(*error));
    return false;
  }
  game_folder_ = QFileInfo(path).absolutePath();
  // Only after a successful write: the keeper takes the live game as the file's content, which
  // clears the title's modified mark.
  host_.keeper().FileSaved(path);
  return true;
}

void GameCommands::FileOpened(const QString& path) {
  game_folder_ = QFileInfo(path).absolutePath();
}

void GameCommands::Resume1Click() {
  if (!host_.gate().Admits(Resume1)) return;
  host_.ResumeLastGame();
}

void GameCommands::BestLine1Click() {
  if (!host_.gate().Admits(BestLine1)) return;
  BestLineDialog& best_line = host_.best_line();
  best_line.show();
  best_line.raise();
  best_line.activateWindow();
}

void GameCommands::Analyse1Click() {
  if (!host_.gate().Admits(Analyse1)) return;
  Analysis->show();
  Analysis->raise();
  Analysis->activateWindow();
  // A click during an analysis only brings the dialog forward; the running one keeps the game it
  // was started with.
  if (!Analysis->running()) {
    const plovix::Game& game = host_.LiveGame();
    RecordsLabel& records = host_.records();
    // The library's best lines count as lines found: the chart never says more than the record.
    Analysis->StartAnalysis(game.start(), game.clicks(),
                            [&records](const plovix::GameStart& position) {
                              std::optional<std::vector<plovix::Click>> line;
                              if (auto record = records.Find(position); record && record->best)
                                line = record->best->clicks;
                              return line;
                            });
  }
}

void GameCommands::Records1Click() {
  if (!host_.gate().Admits(Records1)) return;
  // Refilled at each click, before showing, so the table lists what the library holds now.
  RecordsList->Show(host_.records().List());
  RecordsList->show();
  RecordsList->raise();
  RecordsList->activateWindow();
}

// The best-line dialog belongs to the host and is not closed here.
void GameCommands::CloseDialogs() {
  Analysis->Abandon();
  Analysis->close();
  RecordsList->close();
}

void GameCommands::Abandon() {
  Analysis->Abandon();
}

}  // namespace plovix::ui
