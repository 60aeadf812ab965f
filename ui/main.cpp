// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: answers --help and --version, reads and checks the game file named on the
// command line (if any), refuses anything else and ends with a message when there is no
// display; otherwise creates the four windows in order, opens the start sequence dialog (or,
// with a file, that game) before the main window appears, and runs the event loop until the
// main window closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/printable_text.h"
#include "core/version.h"
#include "game/data_folder.h"
#include "game/game_file.h"
#include "game/parse_error_text.h"
#include "search/system_memory.h"
#include "ui/about_box.h"
#include "ui/game_keeper.h"
#include "ui/game_state.h"
#include "ui/main_window.h"
#include "ui/platform/fonts.h"
#include "ui/platform/qt_translations.h"
#include "ui/platform/window_place.h"
#include "ui/records_label.h"
#include "ui/settings_dialog.h"
#include "ui/start_dialog.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitBadCommandLine = 2;

constexpr const char* kUsageText = R"(Usage: plovix [OPTIONS] [FILE]
Plovix, a workbench for a falling-block puzzle of four colours: opens the start sequence
dialog, then the board. plovix-cli plays, suggests and solves without a window.

  FILE           A saved game (Partie > Enregistrer la partie, or plovix-cli solve --save)
                 to open instead of the start sequence dialog: the board shows the game as
                 its clicks left it, and they can be undone back to its start. It is read
                 and checked before any window opens.

Options:
  -h, --help     This text.
  -V, --version  The program's name and version (-v too).
  --no-records   Neither read nor write the records library (best known lines, your
                 finished games and bests), which is otherwise
                 $XDG_DATA_HOME/plovix/records.sqlite (~/.local/share/plovix/ by default).
  --no-autosave  Do not keep the game in play on disk. Otherwise it is written to
                 $XDG_DATA_HOME/plovix/current-game.autosave after every change, and the
                 game a new game, a quit or a crash left is brought back by Partie >
                 Reprendre la dernière partie.

Exit codes: 0 the window was closed; 1 no usable display; 2 bad command line or a FILE that
cannot be read or is not a valid game file (one line names the line and the fault).
)";

// `text` as a message may show it (core/printable_text), for texts the user typed.
QString Printable(const QString& text) {
  return QString::fromStdString(plovix::PrintableText(QFile::encodeName(text).toStdString()));
}

// One line on standard error, prefixed with the program's name.
void Complain(const QString& text) {
  std::fprintf(stderr, "plovix: %s\n", qPrintable(text));
}

// What the command line asks: to end at once with a status, or to start, with a game file's
// path or none.
struct CommandLine {
  std::optional<int> exit_status;
  std::optional<QString> game_path;
  bool records = true;
  bool autosave = true;
};

// The command line, read before any application object exists: what it asks needs no display.
CommandLine HandleCommandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"});
  // -V and --version as plovix-cli takes them; -v as earlier releases did.
  const QCommandLineOption version(QStringList{"V", "v", "version"});
  const QCommandLineOption no_records(QStringList{"no-records"});
  const QCommandLineOption no_autosave(QStringList{"no-autosave"});
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(no_records);
  parser.addOption(no_autosave);
  if (!parser.parse(arguments)) {
    // Qt's sentence ("Unknown option 'x'.") as the clause of our one line; it quotes the
    // option as typed, so the whole of it is escaped.
    QString error = Printable(parser.errorText());
    if (error.endsWith('.')) error.chop(1);
    if (!error.isEmpty()) error[0] = error[0].toLower();
    Complain(error + " (try plovix --help)");
    return {kExitBadCommandLine, std::nullopt};
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    Complain("unexpected argument '" + Printable(positional[1]) + "' (try plovix --help)");
    return {kExitBadCommandLine, std::nullopt};
  }
  if (parser.isSet(help)) {
    std::fputs(kUsageText, stdout);
    return {EXIT_SUCCESS, std::nullopt};
  }
  if (parser.isSet(version)) {
    std::printf("plovix %s\n", PLOVIX_VERSION);
    return {EXIT_SUCCESS, std::nullopt};
  }
  CommandLine line;
  line.records = !parser.isSet(no_records);
  line.autosave = !parser.isSet(no_autosave);
  if (!positional.isEmpty()) line.game_path = positional[0];
  return line;
}

// Whether the platform Qt will pick has a display named to open: by default (QT_QPA_PLATFORM
// unset or empty) X11 or Wayland, with xcb an X11 display. Any other plugin named explicitly
// is left to Qt, and so is whether the display named can be reached.
bool DisplayNamed() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty()) return x11 || wayland;
  if (platform == "xcb") return x11;
  return true;
}

// While the application object starts: Qt ends the process with abort() (and a hint to
// reinstall) when no platform plugin could start, for example when DISPLAY names a server
// that is not running. That is a missing display, not a crash: say so, and end with 1.
QtMessageHandler g_default_handler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    g_default_handler(type, context, message);
    return;
  }
  Complain("no usable display: check DISPLAY or QT_QPA_PLATFORM, or run under a desktop session");
  std::fflush(stderr);
  std::_Exit(kExitNoDisplay);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: one arena for all, so a search thread costs no arena's space.
  plovix::CapAllocatorArenas();
  // A file size limit (ulimit -f) makes a save fail with EFBIG, reported in a box as any failed
  // save, instead of killing the window and the game with it.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine command_line = HandleCommandLine(argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  // A game file is input named on the command line: checked whole before anything else, so a
  // bad one costs no window and is reported where the command was typed.
  std::optional<plovix::GameFile> opened;
  if (command_line.game_path) {
    plovix::GameFileError error;
    opened = plovix::ReadGameFile(QFile::encodeName(*command_line.game_path).toStdString(), &error);
    if (!opened) {
      // On standard error, beside the English usage text: the command line's words.
      Complain(QString::fromStdString(plovix::EnglishText(error)));
      return kExitBadCommandLine;
    }
  }
  if (!DisplayNamed()) {
    Complain("no display: set DISPLAY, or run under a desktop session");
    return kExitNoDisplay;
  }

  g_default_handler = qInstallMessageHandler(StartupMessageHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_default_handler);
  // The desktop entry names the window's icon and groups its windows in a task bar.
  QGuiApplication::setDesktopFileName(PLOVIX_APP_ID);
  QApplication::setWindowIcon(QIcon(":/icons/" PLOVIX_APP_ID ".svg"));
  plovix::ui::InstallFontSubstitutions();
  QApplication::setFont(plovix::ui::WindowFont());
  // Qt's own dialogs in the window's French, where Qt's translations are installed.
  plovix::ui::InstallQtFrench(app);

  // Owned here for the whole process; the windows hold references to it.
  plovix::ui::GameState state;

  TForm1 Form1(state);  // runs FormCreate: the live board := StartTemplate
  TForm2 Form2(&Form1);
  TForm3 Form3(Form1);
  TForm4 Form4(state.limits, &Form1);
  Form1.AttachDialogs(&Form2, &Form3, &Form4);
  // Before the first start, so that its targets show; a fault is shown in the window and the
  // game goes on without records.
  if (command_line.records) {
    const std::string records_path = plovix::records::Library::DefaultPath();
    if (!records_path.empty()) Form1.records().Open(records_path);
  }
  // Before the first start too, so that the game the previous run left becomes the last game
  // before this run's first game replaces the current one.
  if (command_line.autosave) {
    const std::string folder = plovix::DataFolder();
    if (!folder.empty()) Form1.keeper().StartAutosave(folder);
  }

  // The first show's work runs before the window is mapped: the thresholds from the settings
  // dialog's texts, then the start sequence dialog, alone on the screen, or the game file,
  // whose start takes the place of the sequence the dialog would ask for.
  Form1.FormShow(opened ? &*opened : nullptr);
  if (opened) Form1.keeper().FileOpened(*command_line.game_path);
  Form1.resize(Form1.sizeHint());
  plovix::ui::CentreOnScreen(Form1);
  Form1.show();
  // The dialogs are children of the main window, so closing it is closing the last window.
  return QApplication::exec();
}
