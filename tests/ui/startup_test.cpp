// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's start before any window: --help and --version answer with no display, a
// bad command line or game file ends with 2, and a missing or unreachable display ends with 1
// and one line instead of Qt's abort. Also the icon the window carries, from the program's own
// resource.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "core/version.h"
#include "tests/support/sanitizer.h"

namespace plovix {
namespace {

// A display number that no server holds on this machine: no socket and no lock file.
QString DeadDisplay() {
  for (int n = 5000;; ++n) {
    if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
        !QFile::exists(QString("/tmp/.X%1-lock").arg(n))) {
      return QString(":%1").arg(n);
    }
  }
}

// The environment of a run: no display of any kind unless a case names one.
QProcessEnvironment Environment(const QString& platform, const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", platform);
  if (!display.isEmpty()) env.insert("DISPLAY", display);
  return env;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

  // A game file of `text` in the test's folder; its path.
  QString GameFile(const QString& name, const QByteArray& text) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
      qFatal("cannot write %s", qPrintable(path));
    }
    return path;
  }

 private slots:
  void commandLineAndDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("platform");  // QT_QPA_PLATFORM, empty for Qt's default
    QTest::addColumn<QString>("display");   // DISPLAY, none when empty
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");     // one line
    QTest::addColumn<bool>("qt_speaks");  // Qt's own warnings may come before it

    const QString version = QString("plovix %1\n").arg(PLOVIX_VERSION);
    const QString no_display = "plovix: no display: set DISPLAY, or run under a desktop session";
    const QString unusable =
        "plovix: no usable display: check DISPLAY or QT_QPA_PLATFORM, or run under a desktop "
        "session";
    QTest::newRow("--version") << QStringList{"--version"} << ""
                               << "" << 0 << version << "" << false;
    QTest::newRow("-v") << QStringList{"-v"} << ""
                        << "" << 0 << version << "" << false;
    QTest::newRow("-V, as plovix-cli takes it") << QStringList{"-V"} << ""
                                                << "" << 0 << version << "" << false;
    QTest::newRow("--version, display with no server")
        << QStringList{"--version"} << "xcb" << DeadDisplay() << 0 << version << "" << false;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << ""
        << "" << 2 << ""
        << "plovix: unknown option 'bogus' (try plovix --help)" << false;
    QTest::newRow("unknown option beside --version")
        << QStringList{"--version", "--bogus"} << ""
        << "" << 2 << ""
        << "plovix: unknown option 'bogus' (try plovix --help)" << false;
    QTest::newRow("a value for --version")
        << QStringList{"--version=2"} << ""
        << "" << 2 << ""
        << "plovix: unexpected value after '--version' (try plovix --help)" << false;
    // A game file is read and checked before the display is looked for: a bad one ends with 2
    // and the line at fault, with no display at all; a good one goes on to the display.
    const QString good = GameFile("good.plovix", "plovix-game 1\nstart dcba\nclick 3,F\nend\n");
    QTest::newRow("two files") << QStringList{good, "second.plovix"} << ""
                               << "" << 2 << ""
                               << "plovix: unexpected argument 'second.plovix' (try plovix --help)"
                               << false;
    QTest::newRow("a missing file")
        << QStringList{"no-such-game.plovix"} << ""
        << "" << 2 << ""
        << "plovix: game file 'no-such-game.plovix': No such file or directory" << false;
    // What the user typed is shown escaped: an escape sequence would colour the terminal.
    QTest::newRow("a missing file, its name with an escape sequence")
        << QStringList{"a\x1B[31mRED"} << ""
        << "" << 2 << ""
        << "plovix: game file 'a\\x1B[31mRED': No such file or directory" << false;
    QTest::newRow("an unknown option with an escape sequence")
        << QStringList{"--a\x1B[31mRED"} << ""
        << "" << 2 << ""
        << "plovix: unknown option 'a\\x1B[31mRED' (try plovix --help)" << false;
    QTest::newRow("a second argument with an escape sequence")
        << QStringList{good, "a\x1B[31mRED"} << ""
        << "" << 2 << ""
        << "plovix: unexpected argument 'a\\x1B[31mRED' (try plovix --help)" << false;
    // A game file may be written as a board text may: CRLF, a byte-order mark, no last line
    // end. It reads, so the program goes on to the display.
    const QString windows_file =
        GameFile("windows.plovix", "\xEF\xBB\xBFplovix-game 1\r\nstart dcba\r\nclick 3,F\r\nend");
    QTest::newRow("a file with CRLF, a byte-order mark and no last line end")
        << QStringList{windows_file} << ""
        << "" << 1 << ""
        << "plovix: no display: set DISPLAY, or run under a desktop session" << false;
    const struct {
      const char* name;
      QByteArray text;
      QString fault;
    } bad_files[] = {
        {"not-a-game", "P1\n1 1\n1\n", "line 1: not a Plovix game file (expected 'plovix-game 1')"},
        {"refused-start", "plovix-game 1\nstart abcd\nend\n",
         "line 2: start sequence 'abcd' is refused: Combinaison invalide car elle provoque des "
         "clusters"},
        {"off-board-click", "plovix-game 1\nstart dcba\nclick 3,F\nclick 3,10\nend\n",
         "line 4: click '3,10' is off the board (column and row are 0 .. F)"},
        {"no-end", "plovix-game 1\nstart dcba\nclick 3,F\n",
         "line 4: the file ends here; expected a click or 'end'"},
        {"picture", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16),
         "not a game file: line 1, column 1 holds '\\x89', which is not text"},
        {"accented-click", "plovix-game 1\nstart dcba\nclick \xC3\xA9,3\nend\n",
         "line 3: click '\u00E9,3' is not C,R with one hexadecimal digit 0 .. F each"},
    };
    for (const auto& bad : bad_files) {
      const QString path = GameFile(QString(bad.name) + ".plovix", bad.text);
      QTest::newRow(bad.name) << QStringList{path} << ""
                              << "" << 2 << ""
                              << "plovix: game file '" + path + "': " + bad.fault << false;
    }
    QTest::newRow("bad file, display with no server")
        << QStringList{folder_.filePath("no-end.plovix")} << "xcb" << DeadDisplay() << 2 << ""
        << "plovix: game file '" + folder_.filePath("no-end.plovix") +
               "': line 4: the file ends here; expected a click or 'end'"
        << false;
    QTest::newRow("a good file, no display") << QStringList{good} << ""
                                             << "" << 1 << ""
                                             << "plovix: no display: set DISPLAY, or run under a "
                                                "desktop session"
                                             << false;
    QTest::newRow("no display") << QStringList{} << ""
                                << "" << 1 << "" << no_display << false;
    QTest::newRow("xcb, no display") << QStringList{} << "xcb"
                                     << "" << 1 << "" << no_display << false;
    // Qt itself gives up here, with abort() unless the program catches it.
    QTest::newRow("display with no server")
        << QStringList{} << "xcb" << DeadDisplay() << 1 << "" << unusable << true;
    QTest::newRow("default platform, display with no server")
        << QStringList{} << "" << DeadDisplay() << 1 << "" << unusable << true;
    QTest::newRow("no such platform plugin") << QStringList{} << "no-such-platform"
                                             << "" << 1 << "" << unusable << true;
  }

  void commandLineAndDisplay() {
    QFETCH(QStringList, args);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, qt_speaks);

    QProcess program;
    program.setProcessEnvironment(Environment(platform, display));
    program.start(PLOVIX_BINARY, args);
    QVERIFY2(program.waitForFinished(60000), "the program did not end");
    const QString printed_err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), code);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), out);
    const QString line = err.isEmpty() ? err : err + "\n";
    if (qt_speaks) {
      QVERIFY2(printed_err == line || printed_err.endsWith("\n" + line), qPrintable(printed_err));
    } else {
      QCOMPARE(printed_err, line);
    }
  }

  void helpNamesTheOptions() {
    QProcess program;
    program.setProcessEnvironment(Environment("", ""));
    program.start(PLOVIX_BINARY, {"--help"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    QVERIFY2(out.startsWith("Usage: plovix"), qPrintable(out));
    for (const char* word : {"--help", "--version", "[FILE]"}) QVERIFY2(out.contains(word), word);
    QCOMPARE(program.readAllStandardError(), QByteArray());
  }

  // A file size limit (ulimit -f) does not kill the program: SIGXFSZ is ignored, so a write
  // past it fails as on a full disk, and a save says so in its box. Seen here on --version
  // into a file under a limit of 0, with SIGXFSZ's default action given to the child.
  void aFileSizeLimitDoesNotKillTheProgram() {
    if (testing::kThreadSanitized) {
      QSKIP("ThreadSanitizer's runtime does not keep SIGXFSZ ignored (CliGame.AFileSizeLimit...)");
    }
    QProcess program;
    program.setProcessEnvironment(Environment("", ""));
    program.setStandardOutputFile(folder_.filePath("version-out"));
    program.setChildProcessModifier([] {
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
    });
    program.start(PLOVIX_BINARY, {"--version"});
    QVERIFY2(program.waitForFinished(60000), "the program did not end");
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, "killed by a signal");
    QCOMPARE(QFileInfo(folder_.filePath("version-out")).size(), qint64{0});
  }

  // The icon compiled into the program (the file installed for the desktop) draws, at a task
  // bar's size and a title bar's, the four block colours.
  void iconDrawsTheFourColours() {
    const QIcon icon(":/icons/" PLOVIX_APP_ID ".svg");
    QVERIFY2(!icon.isNull(), "no icon: the resource or Qt's SVG icon engine is missing");
    for (int size : {16, 48}) {
      const QImage image = icon.pixmap(size, size).toImage();
      QCOMPARE(image.size(), QSize(size, size));
      QSet<QRgb> colours;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) colours.insert(image.pixel(x, y) | 0xff000000u);
      }
      for (QRgb block : {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)}) {
        QVERIFY2(colours.contains(block),
                 qPrintable(QString("size %1 lacks %2").arg(size).arg(QColor(block).name())));
      }
    }
  }
};

}  // namespace plovix

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  plovix::StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
