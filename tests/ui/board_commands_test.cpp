// SPDX-License-Identifier: GPL-3.0-or-later
// The "P&lateau" menu: the board editor's edits by mouse and keys against expected boards, its
// history, playing its board; random games; the clipboard's good and bad pastes; the board's
// and the line's pictures; the lock while a search runs; the pictures' palette.
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <map>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/board_code.h"
#include "core/random_board.h"
#include "game/board_picture.h"
#include "game/game_file.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#include "ui/best_line_dialog.h"
#include "ui/board_commands.h"
#include "ui/board_editor.h"
#include "ui/board_paste.h"
#include "ui/cell_colour.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::CellCode;
using plovix::kBoardSize;
using plovix::kEmpty;
using plovix::testing::BottomRows;
using plovix::testing::EmptyBoard;
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;
using plovix::ui::BoardEditor;
using plovix::ui::BoxKind;
using plovix::ui::MessageBoxRecorder;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

Q_DECLARE_METATYPE(plovix::Board)

namespace {

Board Filled(CellCode code) {
  Board board;
  board.cells.fill(code);
  return board;
}

QPoint CellCentre(int col, int row) {
  return {plovix::ui::kEditorCellPixels * col + 12, plovix::ui::kEditorCellPixels * row + 12};
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Runs a script of steps on the editor, separated by spaces:
//   L3,4 / R3,4     a left / right click on cell (3, 4)
//   D0,15>5,15      a left drag from one cell to another in a single move (the cells between
//                   are skipped by the pointer, as in a fast drag)
//   Kx              a key on the board: r l u d (arrows), 0 .. 4, x (Delete), s (Space)
//   P2              the pen button 2 ('c'; 4 is empty)
//   U Y C           the buttons "&Annuler", "&Rétablir", "&Vider"
void RunScript(BoardEditor& editor, const QString& script) {
  QWidget* view = editor.View;
  for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
    const QChar kind = step[0];
    const QString rest = step.mid(1);
    const auto cell = [](const QString& text) {
      const QStringList parts = text.split(',');
      return CellCentre(parts[0].toInt(), parts[1].toInt());
    };
    if (kind == 'L' || kind == 'R') {
      const Qt::MouseButton button = kind == 'L' ? Qt::LeftButton : Qt::RightButton;
      QTest::mouseClick(view, button, {}, cell(rest));
    } else if (kind == 'D') {
      const QStringList ends = rest.split('>');
      SendMouse(view, QEvent::MouseButtonPress, cell(ends[0]), Qt::LeftButton, Qt::LeftButton);
      SendMouse(view, QEvent::MouseMove, cell(ends[1]), Qt::NoButton, Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, cell(ends[1]), Qt::LeftButton, Qt::NoButton);
    } else if (kind == 'K') {
      static const std::map<QChar, Qt::Key> keys = {
          {'r', Qt::Key_Right}, {'l', Qt::Key_Left},   {'u', Qt::Key_Up},   {'d', Qt::Key_Down},
          {'0', Qt::Key_0},     {'1', Qt::Key_1},      {'2', Qt::Key_2},    {'3', Qt::Key_3},
          {'4', Qt::Key_4},     {'x', Qt::Key_Delete}, {'s', Qt::Key_Space}};
      QTest::keyClick(view, keys.at(rest[0]));
    } else if (kind == 'P') {
      editor.PenButtons[static_cast<std::size_t>(rest.toInt())]->click();
    } else if (kind == 'U') {
      editor.UndoButton->click();
    } else if (kind == 'Y') {
      editor.RedoButton->click();
    } else if (kind == 'C') {
      editor.ClearButton->click();
    } else {
      QFAIL(qPrintable("unknown step " + step));
    }
  }
}

// `base` with the changes "c,r=x" applied.
Board With(Board base, const QString& changes) {
  for (const QString& change : changes.split(' ', Qt::SkipEmptyParts)) {
    const QStringList parts = change.split('=');
    const QStringList at = parts[0].split(',');
    base.at(at[0].toInt(), at[1].toInt()) = parts[1].toLatin1()[0];
  }
  return base;
}

// Every cell of the view is drawn in its code's colour (at its centre, clear of the cursor).
bool ViewShows(BoardEditor& editor, const Board& board) {
  const QImage picture = editor.View->grab().toImage();
  for (int row = 0; row < kBoardSize; ++row)
    for (int col = 0; col < kBoardSize; ++col) {
      const QPoint centre = CellCentre(col, row);
      if (picture.pixelColor(centre) != CellColour(board.at(col, row))) return false;
    }
  return true;
}

// What a test compares of the window's game: unchanged means all of it is the same.
struct GameShown {
  Board board;
  plovix::GameStart start;
  std::vector<plovix::Click> clicks;
  QStringList log;
  bool operator==(const GameShown&) const = default;
};
GameShown ShownBy(TForm1& f) {
  QStringList log;
  for (int i = 0; i < f.ListBox1->count(); ++i) log << f.ListBox1->item(i)->text();
  const auto clicks = f.game().clicks();
  return {f.game().board(), f.game().start(), {clicks.begin(), clicks.end()}, log};
}

// The window with the game dcba started and two clicks played.
void StartSomeGame(TForm1& f) {
  f.game().StartFromSequence("dcba");
  f.ShowNewGame();
  f.PlayMove(3, 15);
  f.PlayMove(0, 15);
}

// The cells of an SVG board picture, read back: data-code by (col, row).
std::optional<Board> BoardOfSvg(const QByteArray& svg, QStringList* labels) {
  QXmlStreamReader xml(svg);
  Board board = Filled('x');
  int cells = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto attributes = xml.attributes();
    const QString kind = attributes.value("class").toString();
    if (xml.name() == u"rect" && kind == "cell") {
      board.at(attributes.value("data-col").toInt(), attributes.value("data-row").toInt()) =
          attributes.value("data-code").toLatin1()[0];
      ++cells;
    } else if (xml.name() == u"g" && kind == "click" && labels != nullptr) {
      *labels << attributes.value("data-label").toString();
    }
  }
  if (xml.hasError() || cells != plovix::kCellCount) return std::nullopt;
  return board;
}

}  // namespace

class BoardEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // Scripted edits by mouse and keys against the boards they must give; the view shows each.
  void scriptedEditsGiveTheBoard_data() {
    QTest::addColumn<Board>("base");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("changes");  // from base
    QTest::addColumn<bool>("can_undo");
    const Board empty = Filled(kEmpty);
    QTest::newRow("a click paints with the pen") << empty << "L3,4"
                                                 << "3,4=a" << true;
    QTest::newRow("a pen button picks the colour") << empty << "P3 L0,0 P1 L15,15"
                                                   << "0,0=d 15,15=b" << true;
    QTest::newRow("a fast drag paints every cell on its way")
        << empty << "P1 D0,15>5,15"
        << "0,15=b 1,15=b 2,15=b 3,15=b 4,15=b 5,15=b" << true;
    QTest::newRow("a diagonal drag") << empty << "D0,0>3,3"
                                     << "0,0=a 1,1=a 2,2=a 3,3=a" << true;
    QTest::newRow("the right button empties") << Filled('c') << "R2,2 D0,0>1,0"
                                              << "2,2=? 0,0=a 1,0=a" << true;
    QTest::newRow("arrows move the cursor, digits paint its cell") << empty << "Kr Kr Kd K3 Kd K1"
                                                                   << "2,1=c 2,2=a" << true;
    QTest::newRow("0 and Delete empty the cursor's cell") << Filled('d') << "K0 Kr Kx Kd Ks"
                                                          << "0,0=? 1,0=? 1,1=?" << true;
    QTest::newRow("the cursor stays on the board")
        << empty << "Kl Ku K4 Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr Kr K2"
        << "0,0=d 15,0=b" << true;
    QTest::newRow("undo takes back a whole stroke") << empty << "D0,0>4,0 L9,9 U"
                                                    << "0,0=a 1,0=a 2,0=a 3,0=a 4,0=a" << true;
    QTest::newRow("redo plays it again") << empty << "D0,0>2,0 U U Y"
                                         << "0,0=a 1,0=a 2,0=a" << true;
    QTest::newRow("an edit after an undo drops the redo") << empty << "L1,1 L2,2 U L3,3 Y"
                                                          << "1,1=a 3,3=a" << true;
    QTest::newRow("clear, then undo the clear") << Filled('b') << "L0,0 C U"
                                                << "0,0=a" << true;
    QTest::newRow("clear") << Filled('b') << "C"
                           << "" << true;  // "changes" from an all-empty board, see below
    QTest::newRow("a paint that changes nothing is no edit") << Filled('a') << "L0,0 K1 D0,0>5,5"
                                                             << "" << false;
    QTest::newRow("undo back to the start, one key each") << empty << "K1 Kr K2 Kr K3 U U U"
                                                          << "" << false;
  }
  void scriptedEditsGiveTheBoard() {
    QFETCH(Board, base);
    QFETCH(QString, script);
    QFETCH(QString, changes);
    QFETCH(bool, can_undo);
    BoardEditor editor(base, 7, nullptr);
    RunScript(editor, script);
    const Board expected =
        QByteArray(QTest::currentDataTag()) == "clear" ? Filled(kEmpty) : With(base, changes);
    QVERIFY2(editor.board() == expected,
             qPrintable(QString::fromStdString(plovix::BoardToText(editor.board()))));
    QCOMPARE(editor.CanUndo(), can_undo);
    QCOMPARE(editor.UndoButton->isEnabled(), can_undo);
    QVERIFY(ViewShows(editor, expected));
    // The code field follows the board.
    QCOMPARE(editor.CodeEdit->text().toStdString(), plovix::BoardCode(expected));
  }

  // The random fill is the generator's board of the seed shown; a seed that is not a number
  // is refused with a box and the board stays.
  void randomFillUsesTheSeedShown_data() {
    QTest::addColumn<QString>("seed");
    QTest::addColumn<bool>("no_regions");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << "0" << false << true;
    QTest::newRow("42 without regions") << "42" << true << true;
    QTest::newRow("the largest, spaces around") << " 18446744073709551615 " << false << true;
    QTest::newRow("too large") << "18446744073709551616" << false << false;
    QTest::newRow("negative") << "-1" << false << false;
    QTest::newRow("a sign") << "+5" << false << false;
    QTest::newRow("hexadecimal") << "0x10" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("digits of another script")
        << QString::fromUtf8("\u0661\u0662") << false << false;
  }
  void randomFillUsesTheSeedShown() {
    QFETCH(QString, seed);
    QFETCH(bool, no_regions);
    QFETCH(bool, accepted);
    const Board base = BottomRows({"abcd"});
    BoardEditor editor(base, 99, nullptr);
    QCOMPARE(editor.SeedEdit->text(), QString("99"));
    editor.SeedEdit->setText(seed);
    editor.NoRegions->setChecked(no_regions);
    MessageBoxRecorder boxes;
    QCOMPARE(editor.FillRandom(), accepted);
    if (accepted) {
      plovix::RandomBoardOptions options;
      options.seed = seed.trimmed().toULongLong();
      options.no_regions = no_regions;
      QVERIFY(editor.board() == plovix::RandomBoard(options));
      QVERIFY(boxes.boxes.empty());
      QVERIFY(editor.Undo());
      QVERIFY(editor.board() == base);
    } else {
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
      QVERIFY(editor.board() == base);
      QVERIFY(!editor.CanUndo());
    }
  }

  // A code typed in the field becomes the board; a bad one is refused with a box.
  void aCodeTypedBecomesTheBoard() {
    const Board wanted = plovix::RandomBoard({.seed = 5});
    const std::string code = plovix::BoardCode(wanted);
    BoardEditor editor(EmptyBoard(), 1, nullptr);
    MessageBoxRecorder boxes;
    std::string changed = code;
    changed[40] = changed[40] == 'A' ? 'B' : 'A';
    for (const std::string& bad :
         {changed, code.substr(0, 60), std::string("P9") + code.substr(2)}) {
      editor.CodeEdit->setText(QString::fromStdString(bad));
      QVERIFY(!editor.ReadCode());
    }
    QCOMPARE(boxes.boxes.size(), std::size_t{3});
    QVERIFY(editor.board() == EmptyBoard());
    editor.CodeEdit->setText(QString::fromStdString("  " + code + "\n"));
    QTest::keyClick(editor.CodeEdit, Qt::Key_Return);
    QVERIFY(editor.board() == wanted);
    QCOMPARE(boxes.boxes.size(), std::size_t{3});
  }
};

class BoardMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(folder_.isValid()); }

  // The new entries sit in a menu of their own after "&Partie", whose entries and keys stay;
  // no key of the window is given twice.
  void theMenuComesAfterTheOthersWithKeysOfItsOwn() {
    Windows w;
    TForm1& f = w.form1;
    QStringList titles;
    for (QAction* action : f.menuBar()->actions()) titles << action->text();
    QCOMPARE(titles, (QStringList{"&Fichier", "&Configuration", "&About", "&Partie",
                                  QString::fromUtf8("P&lateau"), QString::fromUtf8("Affic&hage"),
                                  QString::fromUtf8("Aid&e")}));
    QStringList entries;
    for (QAction* action : f.board_menu().Board1->actions())
      if (!action->isSeparator()) entries << action->text();
    QCOMPARE(entries, (QStringList{QString::fromUtf8("&\u00c9diter le plateau\u2026"),
                                   QString::fromUtf8("&Nouvelle partie al\u00e9atoire\u2026"),
                                   "&Copier le plateau", "Co&ller un plateau",
                                   QString::fromUtf8("Co&de du plateau\u2026"),
                                   QString::fromUtf8("E&xporter l'image\u2026")}));
    QCOMPARE(f.board_menu().Copy1->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(f.board_menu().Paste1->shortcut(), QKeySequence(QKeySequence::Paste));
    std::map<QString, QString> owner;
    for (QAction* action : f.findChildren<QAction*>()) {
      for (const QKeySequence& key : action->shortcuts()) {
        const QString text = key.toString();
        QVERIFY2(owner.emplace(text, action->objectName()).second,
                 qPrintable(text + " is given to " + owner[text] + " and " + action->objectName()));
      }
    }
  }

  // "Jouer ce plateau" starts a game from the board edited: a board start with the usual
  // history (its clicks undo back to it), and a game file that names it as a board.
  void playingTheEditedBoardStartsAGameFromIt() {
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    const Board expected = With(Filled(kEmpty), "0,15=b 1,15=b 2,15=b 0,14=b 5,3=c 0,0=c");
    bool played = false;
    ModalDriver editor_driver([&] {
      auto* editor = qobject_cast<BoardEditor*>(QApplication::activeModalWidget());
      if (editor == nullptr) return false;
      // The editor opens on the live board.
      if (editor->board() != f.game().board()) return true;
      RunScript(*editor, "C P1 D0,15>2,15 L0,14 K3");
      RunScript(*editor, "Kr Kr Kr Kr Kr Kd Kd Kd K3 Kl Kx Kr");
      editor->PlayButton->click();
      played = true;
      return true;
    });
    f.board_menu().Edit1->trigger();
    QVERIFY(played);
    QVERIFY2(f.game().board() == expected,
             qPrintable(QString::fromStdString(plovix::BoardToText(f.game().board()))));
    QVERIFY(!f.game().start().from_sequence());
    QVERIFY(f.game().start().board == expected);
    QCOMPARE(f.ListBox1->count(), 0);
    QVERIFY(!f.game().CanUndo());
    QVERIFY(f.Button1->isEnabled() && f.Button2->isEnabled());
    const std::string file = plovix::GameFileText(plovix::GameFileOf(f.game()));
    QVERIFY2(file.starts_with("plovix-game 1\nboard\n" + plovix::BoardToText(expected)),
             file.c_str());

    // The blocks float until the first move's fall settles them.
    f.PlayMove(5, 3);
    QCOMPARE(f.ListBox1->count(), 1);
    plovix::Game replay;
    replay.StartFromBoard(expected);
    replay.PlayMove(5, 3);
    QVERIFY(f.game().board() == replay.board());
    // The first move's fall has settled the floating block at (0, 0): no block is left above
    // an empty cell.
    for (int col = 0; col < kBoardSize; ++col)
      for (int row = 0; row + 1 < kBoardSize; ++row)
        QVERIFY(f.game().board().at(col, row) == kEmpty ||
                f.game().board().at(col, row + 1) != kEmpty);
    QVERIFY(f.game().board().at(0, 0) == kEmpty);
    QVERIFY(f.UndoMove());
    QVERIFY(f.game().board() == expected);
    const std::string saved = plovix::GameFileText(plovix::GameFileOf(f.game()));
    QVERIFY(plovix::ParseGameFile(saved, nullptr) == plovix::GameFileOf(f.game()));
  }

  // "&Fermer" leaves the game as it was, whatever was edited.
  void closingTheEditorLeavesTheGame() {
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    const GameShown before = ShownBy(f);
    ModalDriver editor_driver([&] {
      auto* editor = qobject_cast<BoardEditor*>(QApplication::activeModalWidget());
      if (editor == nullptr) return false;
      RunScript(*editor, "C L1,1");
      editor->CloseButton->click();
      return true;
    });
    f.board_menu().Edit1->trigger();
    QVERIFY(editor_driver.done());
    QVERIFY(ShownBy(f) == before);
  }

  // A random game is the generator's board of the seed typed, and the seed is kept.
  void aRandomGameIsTheBoardOfItsSeed() {
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    ModalDriver dialog_driver([&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || dialog->objectName() != "RandomGameDialog") return false;
      auto* seed = dialog->findChild<QLineEdit*>("SeedEdit");
      seed->setText("12345");
      QTest::keyClick(seed, Qt::Key_Return);
      return true;
    });
    f.board_menu().Random1->trigger();
    QVERIFY(dialog_driver.done());
    QVERIFY(f.game().board() == plovix::RandomBoard({.seed = 12345}));
    QVERIFY(!f.game().start().from_sequence());
    QCOMPARE(f.board_menu().last_seed(), std::optional<std::uint64_t>(12345));
    QVERIFY(f.board_menu().StartRandomGame(3, true));
    QVERIFY(f.game().board() == plovix::RandomBoard({.seed = 3, .no_regions = true}));
  }

  // Ctrl+C puts the board's text and code on the clipboard, from any control of the window
  // (the move log's list would copy its own line); Ctrl+V in another window gives the board.
  void copyThenPasteGivesTheSameBoard() {
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY2(QTest::qWaitForWindowActive(&f, kHangGuardMs),
             HangMessage("the main window did not become active").c_str());
    f.ListBox1->setCurrentRow(0);
    f.ListBox1->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(f.ListBox1, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied.toStdString(), plovix::ui::ClipboardText(f.game().board()));
    QVERIFY(copied.contains(QString::fromStdString(plovix::BoardCode(f.game().board()))));

    Windows other;
    other.form1.game().StartFromSequence("abcd");
    other.form1.ShowNewGame();
    other.form1.show();
    QApplication::setActiveWindow(&other.form1);
    QVERIFY(QTest::qWaitForWindowActive(&other.form1, kHangGuardMs));
    MessageBoxRecorder boxes;
    QTest::keyClick(&other.form1, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(boxes.boxes.empty());
    QVERIFY(other.form1.game().board() == f.game().board());
    QVERIFY(!other.form1.game().start().from_sequence());
  }

  // Good pastes start a game from their board; bad ones are one error box saying why, and the
  // game, its log and its history are untouched.
  void pasteChecksTheTextFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");  // empty: a good paste
    const Board board = plovix::RandomBoard({.seed = 77});
    const QString text = QString::fromStdString(plovix::BoardToText(board));
    const QString code = QString::fromStdString(plovix::BoardCode(board));
    QString changed = code;
    changed[50] = changed[50] == 'z' ? 'y' : 'z';
    QString swapped = code;
    std::swap(swapped[20], swapped[21]);
    if (swapped == code) std::swap(swapped[30], swapped[33]);
    QString bad_cell = text;
    bad_cell[17 * 3 + 4] = 'e';
    const QString other_code = QString::fromStdString(plovix::BoardCode(EmptyBoard()));
    QTest::newRow("a board text") << text << "";
    QTest::newRow("a board text, CRLF, no last line end")
        << QString(text).replace("\n", "\r\n").chopped(2) << "";
    QTest::newRow("a code") << code << "";
    QTest::newRow("a code with spaces and a line end") << "  " + code + "\n"
                                                       << "";
    QTest::newRow("text and code, as copied")
        << QString::fromStdString(plovix::ui::ClipboardText(board)) << "";
    QTest::newRow("text and code, as copied, CRLF and a byte-order mark")
        << QString::fromUtf8("\xEF\xBB\xBF") +
               QString::fromStdString(plovix::ui::ClipboardText(board)).replace("\n", "\r\n")
        << "";
    QTest::newRow("a bad cell after two blank lines") << "\n\n" + bad_cell << "ligne 6, colonne 5";
    QTest::newRow("nothing") << "  \n"
                             << "aucun texte";
    QTest::newRow("a word") << "hello"
                            << "ni un plateau";
    QTest::newRow("a bad cell") << bad_cell << "ligne 4, colonne 5";
    QTest::newRow("15 lines") << text.left(16 * 17 - 17) << "ni un plateau";
    QTest::newRow("a changed character") << changed << QString::fromUtf8("somme de contr\u00f4le");
    QTest::newRow("two characters swapped")
        << swapped << QString::fromUtf8("somme de contr\u00f4le");
    QTest::newRow("a truncated code") << code.left(80) << QString::fromUtf8("tronqu\u00e9");
    QTest::newRow("a code too long") << code + "A"
                                     << "trop long";
    QTest::newRow("a wrong version") << "P2" + code.mid(2) << "P1";
    QTest::newRow("a character that is no letter")
        << code.left(30) + "-" + code.mid(31) << QString::fromUtf8("caract\u00e8re 31");
    QTest::newRow("text and another board's code") << text + "\n" + other_code + "\n"
                                                   << QString::fromUtf8("pas le m\u00eame");
  }
  void pasteChecksTheTextFirst() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    QVERIFY(f.UndoMove());
    const GameShown before = ShownBy(f);
    MessageBoxRecorder boxes;
    QApplication::clipboard()->setText(text);
    f.board_menu().Paste1->trigger();
    if (fault.isEmpty()) {
      QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.texts().join("\n")));
      QVERIFY(f.game().board() == plovix::RandomBoard({.seed = 77}));
      QVERIFY(!f.game().start().from_sequence());
      QCOMPARE(f.ListBox1->count(), 0);
      QVERIFY(!f.game().CanRedo());
    } else {
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
      QVERIFY2(boxes.boxes[0].text.contains(fault), qPrintable(boxes.boxes[0].text));
      QVERIFY(ShownBy(f) == before);
      QVERIFY(f.RedoMove());  // the history is whole too
    }
  }

  // The code dialog shows the live board's code (its field labelled by the sentence above it,
  // as a screen reader reads it) and plays a code given to it; a bad code keeps it open.
  void theCodeDialogShowsAndTakesACode() {
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    const std::string code = plovix::BoardCode(f.game().board());
    const Board wanted = plovix::RandomBoard({.seed = 9});
    MessageBoxRecorder boxes;
    QString shown;
    bool labelled = false;
    int tries = 0;
    ModalDriver dialog_driver([&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || dialog->objectName() != "CodeDialog") return false;
      auto* field = dialog->findChild<QLineEdit*>("CodeEdit");
      auto* play = dialog->findChild<QPushButton*>("PlayButton");
      if (tries++ == 0) {
        shown = field->text();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
          labelled = labelled || label->buddy() == field;
        field->setText("P1abc");
        play->click();  // refused: a box, and the dialog stays
        return false;
      }
      field->setText(QString::fromStdString(plovix::BoardCode(wanted)));
      play->click();
      return true;
    });
    f.board_menu().Code1->trigger();
    QCOMPARE(shown.toStdString(), code);
    QVERIFY(labelled);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QVERIFY(f.game().board() == wanted);
  }

  // "E&xporter l'image…" writes the live board's picture: its SVG cells read back to the board,
  // its PNG pixels at the cell centres are the cells' colours.
  void exportWritesThePictureOfTheBoard_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("svg") << "board.svg";
    QTest::newRow("png") << "board.png";
    QTest::newRow("PNG in capitals") << "BOARD.PNG";
    QTest::newRow("no suffix: svg") << "board";
  }
  void exportWritesThePictureOfTheBoard() {
    QFETCH(QString, name);
    Windows w;
    TForm1& f = w.form1;
    StartSomeGame(f);
    const Board board = f.game().board();
    const QString path = folder_.filePath(name);
    MessageBoxRecorder boxes;
    QVERIFY(f.board_menu().ExportPicture(path));
    QVERIFY(boxes.boxes.empty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (name.endsWith("png", Qt::CaseInsensitive)) {
      QImage image;
      QVERIFY(image.loadFromData(bytes, "PNG"));
      const int cell = plovix::PictureOptions{}.cell_pixels;
      for (int row = 0; row < kBoardSize; ++row)
        for (int col = 0; col < kBoardSize; ++col) {
          const QPoint centre(cell / 2 + col * cell + cell / 2, cell / 2 + row * cell + cell / 2);
          QCOMPARE(image.pixelColor(centre), CellColour(board.at(col, row)));
        }
    } else {
      QVERIFY(bytes.startsWith("<?xml") || bytes.startsWith("<svg"));
      const std::optional<Board> read = BoardOfSvg(bytes, nullptr);
      QVERIFY(read.has_value());
      QVERIFY(*read == board);
    }
  }

  // A picture that cannot be written is an error box naming the file; nothing is left behind.
  void aFailedExportIsReported() {
    Windows w;
    const QString path = folder_.filePath("no-such-folder/board.svg");
    MessageBoxRecorder boxes;
    QVERIFY(!w.form1.board_menu().ExportPicture(path));
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QVERIFY2(boxes.boxes[0].text.contains(path), qPrintable(boxes.boxes[0].text));
    QVERIFY(!QFile::exists(path));
  }

  // The best-line dialog draws the line as one picture: its start board with the clicks
  // numbered in order.
  void theBestLineExportsAsOnePicture() {
    const Board start = BottomRows({"abcdabcd", "bcdabcda", "cdabcdab", "ab"});
    Windows w;
    w.state.game.StartFromBoard(start);
    w.form1.ShowNewGame();
    w.form1.game_menu().BestLine1->trigger();
    plovix::ui::BestLineDialog& dialog = w.form1.best_line();
    QVERIFY(!dialog.ExportButton->isEnabled());
    QVERIFY(dialog.StartSearch({.width = 256, .threads = 2}));
    QVERIFY2(WaitForEvent([&] { return !dialog.searching(); }),
             HangMessage("the search did not end").c_str());
    QVERIFY(!dialog.line().empty());
    QVERIFY(dialog.ExportButton->isEnabled());
    // Played on a little: the picture is still the line's start.
    QVERIFY(dialog.StepNext());
    const QString path = folder_.filePath("line.svg");
    QVERIFY(dialog.ExportLine(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList labels;
    const std::optional<Board> read = BoardOfSvg(file.readAll(), &labels);
    QVERIFY(read.has_value());
    QVERIFY(*read == start);
    // Every click's number appears once, on some marker.
    QStringList numbers;
    for (const QString& label : labels) numbers << label.split(',');
    numbers.sort();
    QStringList expected;
    for (std::size_t i = 1; i <= dialog.line().size(); ++i) expected << QString::number(i);
    expected.sort();
    QCOMPARE(numbers, expected);
  }

  // While a best-line search runs, the entries that would change the live board are greyed
  // out and refused; copying and exporting still work. They come back after it.
  void theBoardCommandsAreLockedDuringASearch() {
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    f.game_menu().BestLine1->trigger();
    const GameShown before = ShownBy(f);
    const QString code = QString::fromStdString(plovix::BoardCode(EmptyBoard()));
    QVERIFY(f.best_line().StartSearch({.width = 256, .threads = 2}));
    // Nothing runs the hand-offs until the waits below: the search cannot end meanwhile.
    plovix::ui::BoardCommands& commands = f.board_menu();
    for (QAction* action : {commands.Edit1, commands.Random1, commands.Paste1, commands.Code1})
      QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    QVERIFY(commands.Copy1->isEnabled() && commands.Export1->isEnabled());
    MessageBoxRecorder boxes;
    QVERIFY(!commands.PasteText(code.toStdString()));
    QVERIFY(!commands.StartRandomGame(1, false));
    QVERIFY(!f.PlayBoard(EmptyBoard()));
    commands.Edit1Click();  // refused before any dialog opens
    commands.Code1Click();
    commands.Random1Click();
    QApplication::clipboard()->setText(code);
    commands.Paste1Click();
    QVERIFY(boxes.boxes.empty());
    QVERIFY(ShownBy(f) == before);
    QVERIFY(commands.ExportPicture(folder_.filePath("locked.svg")));
    f.best_line().StopSearch();
    QVERIFY2(WaitForEvent([&] { return !f.best_line().searching() && !f.board_locked(); }),
             HangMessage("the search did not end").c_str());
    for (QAction* action : {commands.Edit1, commands.Random1, commands.Paste1, commands.Code1})
      QVERIFY(action->isEnabled());
    QVERIFY(commands.PasteText(code.toStdString()));
  }

  // During "&Solve", the board's commands change nothing (the solve's debug boxes are where a
  // command could come through).
  void theBoardCommandsDoNothingDuringASolve() {
    Windows w;
    TForm1& f = w.form1;
    for (int k = 1; k <= 5; ++k) w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= 16; ++k) w.state.limits.set_line_trigger(k, 256);
    f.game().StartFromBoard(BottomRows({"abab", "abab"}));
    const std::string code = plovix::BoardCode(plovix::RandomBoard({.seed = 1}));
    MessageBoxRecorder boxes;
    int tried = 0;
    bool changed = false;
    bool dialog = false;
    ModalDriver no_dialog([&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialog = true;
        modal->close();
      }
      return false;
    });
    boxes.on_box = [&](const plovix::ui::MessageBoxRequest&) {
      ++tried;
      const GameShown shown = ShownBy(f);
      changed |= f.board_menu().PasteText(code);
      changed |= f.board_menu().StartRandomGame(1, false);
      changed |= f.PlayBoard(EmptyBoard());
      f.board_menu().Edit1Click();
      f.board_menu().Random1Click();
      f.board_menu().Code1Click();
      changed |= !(ShownBy(f) == shown);
    };
    f.Debug1->setChecked(true);
    f.Button2Click();
    f.Debug1->setChecked(false);
    QVERIFY(tried > 0);
    QVERIFY(!changed);
    QVERIFY(!dialog);
    QCOMPARE(f.game().BlocksLeft(), 0);
  }

 private:
  QTemporaryDir folder_;
};

// The pictures' colours are the board view's, code by code, unknown codes included.
class PicturePaletteTest : public QObject {
  Q_OBJECT

 private slots:
  void thePicturesUseTheWindowsColours_data() {
    QTest::addColumn<char>("code");
    for (char code : {'a', 'b', 'c', 'd', '?', 'x', '\0'})
      QTest::newRow(code == '\0' ? "NUL" : std::string(1, code).c_str()) << code;
  }
  void thePicturesUseTheWindowsColours() {
    QFETCH(char, code);
    const plovix::Rgb picture = plovix::PictureColour(code);
    QCOMPARE(QColor(picture.r, picture.g, picture.b), CellColour(code));
  }
};

PLOVIX_QTEST_MAIN(new BoardEditorTest, new BoardMenuTest, new PicturePaletteTest)

#include "board_commands_test.moc"
