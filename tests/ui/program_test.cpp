// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a real X server: the start sequence dialog comes first and alone, a
// picked sequence shows the board in the centred main window, and "&Quitter" ends it with 0;
// with a game file the main window comes at once with that game, and Ctrl+Z takes back its
// last click.
// Starts its own Xvfb and drives the program with xdotool; skips when either is missing,
// except under CI=true, where they are required.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "core/board.h"
#include "game/game.h"
#include "tests/support/hang_guard.h"
#include "ui/cell_colour.h"
#include "ui/main_window.h"

namespace {

// Every wait of this test is for the X server, a tool or the program: it ends on what it waits
// for, and the hang guard only bounds it.
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;

QString g_skip_reason;  // why the real-window test cannot run here; empty when it can
QProcess* g_server = nullptr;

// Starts Xvfb on the first free display from :90 and returns its name.
std::optional<QString> StartServer() {
  for (int n = 90; n < 200; ++n) {
    if (QFile::exists(QString("/tmp/.X%1-lock").arg(n))) continue;
    const QString display = QString(":%1").arg(n);
    auto* server = new QProcess;
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start("Xvfb", {display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QElapsedTimer waited;
    waited.start();
    while (server->state() != QProcess::NotRunning && waited.elapsed() < kHangGuardMs) {
      if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
        g_server = server;
        return display;
      }
      QThread::msleep(50);
    }
    if (server->state() != QProcess::NotRunning) {
      qWarning("%s", HangMessage("Xvfb did not open " + display.toStdString()).c_str());
    }
    server->kill();
    server->waitForFinished();
    delete server;
  }
  return std::nullopt;
}

// Runs xdotool; returns its standard output, or nothing when it failed.
std::optional<QString> Xdotool(const QStringList& args) {
  QProcess tool;
  tool.start("xdotool", args);
  if (!tool.waitForFinished(kHangGuardMs)) {
    qWarning("%s",
             HangMessage(("xdotool " + args.join(' ') + " did not end").toStdString()).c_str());
    return std::nullopt;
  }
  if (tool.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

std::optional<QString> VisibleWindow(const QString& title) {
  auto ids = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
  if (!ids || ids->isEmpty()) return std::nullopt;
  return ids->split('\n').first();
}

// Calls `look` every 50 ms, processing events, until it finds something; nothing once the hang
// guard has passed.
template <class Look>
auto Poll(Look look) -> decltype(look()) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (auto found = look()) return found;
    if (waited.elapsed() > kHangGuardMs) return std::nullopt;
    QTest::qWait(50);
  }
}

std::optional<QString> WaitForWindow(const QString& title) {
  return Poll([&] { return VisibleWindow(title); });
}

// A visible window of the program other than `main`: an open menu is a window of its own.
std::optional<QString> WaitForPopup(const QString& main) {
  return Poll([&]() -> std::optional<QString> {
    const QStringList ids =
        Xdotool({"search", "--onlyvisible", "--class", "plovix"}).value_or("").split('\n');
    for (const QString& id : ids) {
      if (!id.isEmpty() && id != main) return id;
    }
    return std::nullopt;
  });
}

// The window's client rectangle on the screen.
QRect Geometry(const QString& id) {
  const QString shell = Xdotool({"getwindowgeometry", "--shell", id}).value_or("");
  int values[4] = {};
  const char* keys[] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
  for (const QString& line : shell.split('\n')) {
    for (int k = 0; k < 4; ++k) {
      if (line.startsWith(keys[k])) values[k] = line.mid(int(strlen(keys[k]))).toInt();
    }
  }
  return {values[0], values[1], values[2], values[3]};
}

QImage Screen() {
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The top-left pixel of the board view's cell (0, 0) in the window at `window`: the first red
// interior pixel below the menu bar, once the board is drawn.
std::optional<QPoint> BoardOrigin(const QRect& window) {
  const int x0 = window.x() + 16 + 2;
  return Poll([&]() -> std::optional<QPoint> {
    const QImage shot = Screen();
    for (int y = window.y(); y < window.y() + 80; ++y) {
      if (shot.pixelColor(x0 + 12, y) == QColor(255, 0, 0)) return QPoint(x0, y - 2);
    }
    return std::nullopt;
  });
}

// Whether the screen shows `board` in the board view at `origin`: each cell's colour away from
// the markers, and its outline.
bool ShowsBoard(const QPoint& origin, const plovix::Board& board) {
  const QImage shot = Screen();
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const int x = origin.x() + 25 * col;
      const int y = origin.y() + 25 * row;
      if (shot.pixelColor(x + 4, y + 4) != CellColour(board.at(col, row))) return false;
      if (shot.pixelColor(x + 1, y + 12) != QColor(Qt::black)) return false;
    }
  }
  return true;
}

// Chooses "&Fichier", "&Quitter" through their mnemonics; true when the program then ends with 0.
bool QuitThroughTheMenu(QProcess& program, const QString& main) {
  if (!Xdotool({"windowfocus", "--sync", main})) return false;
  if (!Xdotool({"key", "--delay", "100", "alt+f"})) return false;
  if (!WaitForPopup(main)) {
    qWarning("%s", HangMessage("the \"&Fichier\" menu did not open").c_str());
    return false;
  }
  if (!Xdotool({"key", "q"})) return false;
  if (!program.waitForFinished(kHangGuardMs)) {
    qWarning("%s", HangMessage("the program did not end after \"&Quitter\"").c_str());
    return false;
  }
  return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithTheDialogAndShowsTheBoard() {
    if (!g_skip_reason.isEmpty()) QSKIP(qPrintable(g_skip_reason));
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(PLOVIX_BINARY, QStringList{});
    QVERIFY(program.waitForStarted());

    const auto dialog = WaitForWindow("Choose Init Sequence");
    QVERIFY2(dialog.has_value(), HangMessage("the start sequence dialog did not appear").c_str());
    QVERIFY2(!VisibleWindow("Plovix"), "the main window is visible with the dialog");
    const QRect place = Geometry(*dialog);
    QCOMPARE(place, QRect(302, 260, 274, 174));  // no window manager: no frame

    // Yellow, blue, green, red: accepted.
    for (int left : {188, 136, 88, 40}) {
      QVERIFY(Xdotool({"mousemove", "--sync", QString::number(place.x() + left + 16),
                       QString::number(place.y() + 24 + 16), "click", "1"}));
      QTest::qWait(50);
    }
    const auto main = WaitForWindow("Plovix");
    QVERIFY2(main.has_value(), HangMessage("the main window did not appear").c_str());
    QVERIFY(!VisibleWindow("Choose Init Sequence"));
    const QRect window = Geometry(*main);
    QCOMPARE(window.width(), 567);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(qAbs(window.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(window.center().y() - screen.center().y()) <= 1);

    // The board view: the first red interior pixel below the menu bar is cell (0, 0)'s.
    const std::optional<QPoint> origin = BoardOrigin(window);
    QVERIFY2(origin.has_value(), HangMessage("no board was drawn in the main window").c_str());
    QVERIFY(ShowsBoard(*origin, plovix::TemplateWithSequence("dcba")));

    // "&Fichier", "&Quitter" through their mnemonics: the program ends with 0.
    QVERIFY(QuitThroughTheMenu(program, *main));
  }

  // The records library is the default one, $XDG_DATA_HOME/plovix/records.sqlite, opened
  // before the start dialog; --no-records makes nothing there. The autosave writes the first
  // game beside it, unless --no-autosave.
  void opensTheDefaultRecordsLibraryUnlessTold_data() {
    QTest::addColumn<bool>("records");
    QTest::addColumn<bool>("autosave");
    QTest::newRow("default") << true << true;
    QTest::newRow("--no-records") << false << true;
    QTest::newRow("--no-autosave") << true << false;
    QTest::newRow("--no-records --no-autosave") << false << false;
  }
  void opensTheDefaultRecordsLibraryUnlessTold() {
    if (!g_skip_reason.isEmpty()) QSKIP(qPrintable(g_skip_reason));
    QFETCH(bool, records);
    QFETCH(bool, autosave);
    QStringList arguments;
    if (!records) arguments << "--no-records";
    if (!autosave) arguments << "--no-autosave";
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", data.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(PLOVIX_BINARY, arguments);
    QVERIFY(program.waitForStarted());
    const auto dialog = WaitForWindow("Choose Init Sequence");
    QVERIFY2(dialog.has_value(), HangMessage("the start sequence dialog did not appear").c_str());
    QCOMPARE(QFileInfo::exists(data.filePath("plovix/records.sqlite")), records);
    QCOMPARE(QDir(data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(),
             !records);
    const QRect place = Geometry(*dialog);
    for (int left : {188, 136, 88, 40}) {
      QVERIFY(Xdotool({"mousemove", "--sync", QString::number(place.x() + left + 16),
                       QString::number(place.y() + 24 + 16), "click", "1"}));
      QTest::qWait(50);
    }
    const auto main = WaitForWindow("Plovix");
    QVERIFY2(main.has_value(), HangMessage("the main window did not appear").c_str());
    QCOMPARE(QFileInfo::exists(data.filePath("plovix/current-game.autosave")), autosave);
    QVERIFY(QuitThroughTheMenu(program, *main));
    QCOMPARE(QDir(data.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(),
             !records && !autosave);
  }

  // A game file on the command line: no start dialog, the main window at once with the game as
  // its clicks left it, and Ctrl+Z takes the last click back.
  void opensTheGameFileInsteadOfTheDialog() {
    if (!g_skip_reason.isEmpty()) QSKIP(qPrintable(g_skip_reason));
    plovix::Game expected;
    QVERIFY(expected.StartFromSequence("dcba"));
    expected.PlayMove(12, 15);
    const plovix::Board before_last = expected.board();
    expected.PlayMove(13, 15);
    // Cell (0, 0) stays red, which finds the board view; the last click changes the board.
    QCOMPARE(expected.board().at(0, 0), 'a');
    QCOMPARE(before_last.at(0, 0), 'a');
    QVERIFY(before_last != expected.board());
    const QString path = QDir::temp().filePath(
        QString("plovix-program-test-%1.plovix").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plovix-game 1\nstart dcba\nclick C,F\nclick D,F\nend\n");
    file.close();

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(PLOVIX_BINARY, QStringList{path});
    QVERIFY(program.waitForStarted());
    // The title names the file opened.
    const auto main = WaitForWindow(QFileInfo(path).fileName() + QString::fromUtf8(" — Plovix"));
    QFile::remove(path);
    QVERIFY2(main.has_value(), HangMessage("the main window did not appear").c_str());
    QVERIFY2(!VisibleWindow("Choose Init Sequence"), "the start sequence dialog opened");
    const std::optional<QPoint> origin = BoardOrigin(Geometry(*main));
    QVERIFY2(origin.has_value(), HangMessage("no board was drawn in the main window").c_str());
    QVERIFY(ShowsBoard(*origin, expected.board()));

    QVERIFY(Xdotool({"windowfocus", "--sync", *main}));
    QVERIFY(Xdotool({"key", "ctrl+z"}));
    QVERIFY2(Poll([&]() -> std::optional<bool> {
               if (ShowsBoard(*origin, before_last)) return true;
               return std::nullopt;
             }),
             HangMessage("Ctrl+Z did not take the last click back").c_str());
    QVERIFY(QuitThroughTheMenu(program, *main));
  }
};

int main(int argc, char** argv) {
  const bool ci = qgetenv("CI") == "true";
  const bool tools = !QStandardPaths::findExecutable("Xvfb").isEmpty() &&
                     !QStandardPaths::findExecutable("xdotool").isEmpty();
  std::optional<QString> display;
  if (!tools) {
    g_skip_reason = "Xvfb or xdotool is not installed";
  } else if (!(display = StartServer())) {
    g_skip_reason = "Xvfb did not start";
  }
  if (!g_skip_reason.isEmpty() && ci) {
    qCritical("real-window test required under CI: %s", qPrintable(g_skip_reason));
    return 1;
  }
  if (display) {
    qputenv("DISPLAY", display->toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    ProgramTest test;
    status = QTest::qExec(&test, argc, argv);
  }
  if (g_server != nullptr) {
    g_server->terminate();
    g_server->waitForFinished(5000);
    delete g_server;
  }
  return status;
}

#include "program_test.moc"
