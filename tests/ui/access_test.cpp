// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader reads it, through Qt's accessibility interfaces: the board as
// a table of named cells with the keyboard's cursor focused, the counters named with their
// captions, the colour squares and the lists named; and the counters a board shows of its own.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "core/board.h"
#include "game/analysis.h"
#include "game/game_file.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/board_editor.h"
#include "ui/cell_colour.h"
#include "ui/game_commands.h"
#include "ui/records_table.h"
#include "ui/spoken_text.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::kEmpty;
using plovix::testing::kHangGuardMs;
using plovix::ui::testing::Windows;

namespace {

// What a screen reader heard: each event's type and the name of the object it is about.
struct Heard {
  QAccessible::Event type;
  QAccessible::Role role;
  QString name;
};
std::vector<Heard> g_heard;

void Listen(QAccessibleEvent* event) {
  QAccessibleInterface* iface = event->accessibleInterface();
  g_heard.push_back({event->type(), iface != nullptr ? iface->role() : QAccessible::NoRole,
                     iface != nullptr ? iface->text(QAccessible::Name) : QString()});
}

// The update handler for the scope of one test, so that no other test sees it.
class Listening {
 public:
  Listening() {
    g_heard.clear();
    // Qt sends the events only while the platform's accessibility is active, as a screen
    // reader makes it; offscreen nothing does, so the test does.
    Platform()->setActive(true);
    QAccessible::installUpdateHandler(&Listen);
  }
  ~Listening() {
    QAccessible::installUpdateHandler(nullptr);
    Platform()->setActive(false);
  }

 private:
  static QPlatformAccessibility* Platform() {
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
  }
};

QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The names of the objects that label `widget` (Qt's `Label` relation: the other object is
// this one's label), as a screen reader follows the labelled-by relation.
QStringList LabelsOf(QWidget* widget) {
  QStringList names;
  for (const auto& [label, relation] : Of(widget)->relations(QAccessible::Label)) {
    names << label->text(QAccessible::Name);
  }
  return names;
}

// A board with a few blocks of each colour at known cells; the rest empty.
Board SampleBoard() {
  Board board;
  board.cells.fill(kEmpty);
  board.at(3, 15) = 'a';
  board.at(4, 15) = 'b';
  board.at(5, 15) = 'c';
  board.at(15, 7) = 'd';
  board.at(0, 14) = 'a';
  return board;
}

bool ShowActive(TForm1& f) {
  f.show();
  f.activateWindow();
  return QTest::qWaitForWindowActive(&f, kHangGuardMs);
}

}  // namespace

class AccessibleBoardTest : public QObject {
  Q_OBJECT

 private slots:
  // The board is a 16 x 16 table whose cells are named by colour, column and row, found by
  // index, by row and column and by their place on screen alike.
  void theBoardIsATableOfNamedCells_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("red") << 3 << 15 << "rouge, colonne 3, rang\u00e9e 15";
    QTest::newRow("green") << 4 << 15 << "vert, colonne 4, rang\u00e9e 15";
    QTest::newRow("blue") << 5 << 15 << "bleu, colonne 5, rang\u00e9e 15";
    QTest::newRow("yellow, right edge") << 15 << 7 << "jaune, colonne 15, rang\u00e9e 7";
    QTest::newRow("empty, top left") << 0 << 0 << "vide, colonne 0, rang\u00e9e 0";
  }
  void theBoardIsATableOfNamedCells() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QString, name);
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(SampleBoard()));
    QAccessibleInterface* board = Of(f.Image1);
    QVERIFY(board != nullptr);
    QCOMPARE(board->role(), QAccessible::Table);
    QCOMPARE(board->text(QAccessible::Name), QString::fromUtf8("Plateau"));
    QVERIFY(!board->text(QAccessible::Description).isEmpty());
    QCOMPARE(board->childCount(), 256);
    QAccessibleTableInterface* table = board->tableInterface();
    QVERIFY(table != nullptr);
    QCOMPARE(table->rowCount(), 16);
    QCOMPARE(table->columnCount(), 16);

    QAccessibleInterface* cell = table->cellAt(row, col);
    QVERIFY(cell != nullptr && cell->isValid());
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), name);
    QCOMPARE(cell->parent(), board);
    QCOMPARE(board->child(row * 16 + col), cell);
    QCOMPARE(board->indexOfChild(cell), row * 16 + col);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), col);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
    QCOMPARE(cell->tableCellInterface()->table(), board);
    const QPoint centre = f.Image1->mapToGlobal(QPoint(25 * col + 12, 25 * row + 12));
    QCOMPARE(board->childAt(centre.x(), centre.y()), cell);
    QCOMPARE(cell->rect().center(), centre);
  }

  // A cell says which marks it shows: the suggestion's markers by step, the best line's next
  // click, a delete mark; the line's marker taken away leaves the cell as it was.
  void aMarkedCellSaysWhichMarkItHolds() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(SampleBoard()));
    QAccessibleTableInterface* table = Of(f.Image1)->tableInterface();
    const auto name = [&](int col, int row) {
      return table->cellAt(row, col)->text(QAccessible::Name);
    };
    f.DrawMarker(0, 3, 15);
    f.DrawMarker(2, 4, 15);
    f.DrawDeleteMark(5, 15);
    QCOMPARE(name(3, 15),
             QString::fromUtf8("rouge, colonne 3, rang\u00e9e 15, marque du 1er coup"));
    QCOMPARE(name(4, 15), QString::fromUtf8("vert, colonne 4, rang\u00e9e 15, marque du 3e coup"));
    QCOMPARE(name(5, 15),
             QString::fromUtf8("bleu, colonne 5, rang\u00e9e 15, marque de suppression"));
    f.MarkLineClick(15, 7);
    QCOMPARE(name(15, 7), QString::fromUtf8(
                              "jaune, colonne 15, rang\u00e9e 7, marque de la meilleure solution"));
    static_cast<plovix::ui::BestLineBoard&>(f).UnmarkLineClick();
    QCOMPARE(name(15, 7), QString::fromUtf8("jaune, colonne 15, rang\u00e9e 7"));
    f.DrawBoard(f.game().board());
    QCOMPARE(name(3, 15), QString::fromUtf8("rouge, colonne 3, rang\u00e9e 15"));
  }

  // Shift+Tab from the first button reaches the board; the cursor's cell is then the focused
  // object, announced by a focus event after the board's own, and again at each arrow key.
  void theCursorCellIsFocusedAndAnnounced() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(SampleBoard()));
    QVERIFY(ShowActive(f));
    f.Button1->setFocus(Qt::OtherFocusReason);
    Listening listening;
    QTest::keyClick(f.Button1, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.Image1->hasFocus());
    const auto last_focus = [] {
      for (auto it = g_heard.rbegin(); it != g_heard.rend(); ++it)
        if (it->type == QAccessible::Focus) return *it;
      return Heard{QAccessible::Focus, QAccessible::NoRole, {}};
    };
    QVERIFY(QTest::qWaitFor([&] { return last_focus().role == QAccessible::Cell; }, kHangGuardMs));
    QCOMPARE(last_focus().name, QString::fromUtf8("vide, colonne 0, rang\u00e9e 15"));
    QAccessibleInterface* board = Of(f.Image1);
    QCOMPARE(board->focusChild(), board->tableInterface()->cellAt(15, 0));
    QVERIFY(board->focusChild()->state().focused);

    const struct {
      Qt::Key key;
      const char* name;
    } moves[] = {{Qt::Key_Right, "vide, colonne 1, rang\u00e9e 15"},
                 {Qt::Key_Up, "vide, colonne 1, rang\u00e9e 14"},
                 {Qt::Key_Home, "rouge, colonne 0, rang\u00e9e 14"},
                 {Qt::Key_End, "vide, colonne 15, rang\u00e9e 14"},
                 {Qt::Key_PageUp, "vide, colonne 15, rang\u00e9e 0"}};
    for (const auto& move : moves) {
      g_heard.clear();
      QTest::keyClick(f.Image1, move.key);
      const QString expected = QString::fromUtf8(move.name);
      QVERIFY(
          QTest::qWaitFor([&] { return last_focus().role == QAccessible::Cell; }, kHangGuardMs));
      QCOMPARE(last_focus().name, expected);
      QCOMPARE(board->focusChild()->text(QAccessible::Name), expected);
    }
    // Away from the board no cell is focused.
    f.Button1->setFocus(Qt::TabFocusReason);
    QCOMPARE(board->focusChild(), nullptr);
    QVERIFY(!board->tableInterface()->cellAt(0, 15)->state().focused);
  }

  // Each counter's value is named with its caption, which labels it, and a move announces the
  // new value.
  void theCountersAreNamedWithTheirCaptions() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(SampleBoard()));
    const struct {
      QLabel* caption;
      QLabel* value;
      const char* name;
    } counters[] = {{f.Label1, f.Label2, "Show Grid Penalty : 510"},
                    {f.Label3, f.Label4, "Blocs left : 5"},
                    {f.Label5, f.Label6, "Total Hits : 0"},
                    {f.Label7, f.Label8, "Depth : 0"},
                    {f.Label9, f.Label10, "Lines : 0"},
                    {f.Label11, f.Label12, "Blocs left : 0"}};
    for (const auto& counter : counters) {
      QAccessibleInterface* value = Of(counter.value);
      QCOMPARE(value->text(QAccessible::Name), QString::fromUtf8(counter.name));
      bool labelled = false;
      for (const auto& [other, relation] : value->relations(QAccessible::Label))
        labelled = labelled || other->object() == counter.caption;
      QVERIFY2(labelled, counter.name);
    }
    Listening listening;
    f.PlayMove(3, 15);  // a lone red block: removed, four blocks left
    QCOMPARE(Of(f.Label4)->text(QAccessible::Name), QString::fromUtf8("Blocs left : 4"));
    bool announced = false;
    for (const Heard& heard : g_heard)
      announced = announced || (heard.type == QAccessible::NameChanged &&
                                heard.name == QString::fromUtf8("Blocs left : 4"));
    QVERIFY(announced);
    // The visible texts stay the designed ones.
    QCOMPARE(f.Label3->text(), QString::fromUtf8("Blocs left"));
    QCOMPARE(f.Label4->text(), QString::fromUtf8("4"));
  }

  // The start dialog's squares say their colour; a preview says which pick it shows; the
  // dialog says its keys.
  void theStartSquaresAreNamedByColour() {
    Windows w;
    TForm3& dialog = w.form3;
    dialog.FormShow();
    QCOMPARE(Of(dialog.Image1)->text(QAccessible::Name), QString::fromUtf8("rouge"));
    QCOMPARE(Of(dialog.Image2)->text(QAccessible::Name), QString::fromUtf8("vert"));
    QCOMPARE(Of(dialog.Image3)->text(QAccessible::Name), QString::fromUtf8("bleu"));
    QCOMPARE(Of(dialog.Image4)->text(QAccessible::Name), QString::fromUtf8("jaune"));
    // No square takes the focus: the dialog says which keys pick.
    QVERIFY(Of(&dialog)->text(QAccessible::Description).contains(QString::fromUtf8("1 rouge")));
    QCOMPARE(Of(dialog.Image5)->text(QAccessible::Name), QString::fromUtf8("choix 1 : vide"));
    QTest::mouseClick(dialog.Image3, Qt::LeftButton, {}, QPoint(16, 16));
    QCOMPARE(Of(dialog.Image5)->text(QAccessible::Name), QString::fromUtf8("choix 1 : bleu"));
    QCOMPARE(Of(dialog.Image6)->text(QAccessible::Name), QString::fromUtf8("choix 2 : vide"));
  }

  // A field is read with its caption: the settings boxes by their row and the number over
  // them (as the error about a box names it), the other fields by the label beside them.
  void everyFieldIsReadWithItsCaption() {
    Windows w;
    QCOMPARE(Of(w.form4.Edit(1))->text(QAccessible::Name), QString("Depth Trigger 1"));
    QCOMPARE(Of(w.form4.Edit(5))->text(QAccessible::Name), QString("Depth Trigger 5"));
    QCOMPARE(Of(w.form4.Edit(6))->text(QAccessible::Name), QString("Lines Trigger 1"));
    QCOMPARE(Of(w.form4.Edit(21))->text(QAccessible::Name), QString("Lines Trigger 16"));
    plovix::ui::BoardEditor editor(SampleBoard(), 7, nullptr);
    QCOMPARE(LabelsOf(editor.SeedEdit), QStringList{QString::fromUtf8("Graine :")});
    QCOMPARE(LabelsOf(editor.CodeEdit), QStringList{QString::fromUtf8("Code du plateau :")});
    QCOMPARE(LabelsOf(w.form1.best_line().TimeLimit),
             QStringList{QString::fromUtf8("Limite de temps :")});
  }

  // The lists and the chart have names and descriptions; the chart's points are its text.
  void theListsAndTheChartAreNamedAndDescribed() {
    Windows w;
    TForm1& f = w.form1;
    for (QWidget* widget : std::initializer_list<QWidget*>{f.ListBox1, f.best_line().ClickList,
                                                           f.game_menu().RecordsList->Table,
                                                           f.game_menu().Analysis->Chart}) {
      QVERIFY2(!Of(widget)->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
      QVERIFY2(!Of(widget)->text(QAccessible::Description).isEmpty(),
               qPrintable(widget->objectName()));
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{f.game_menu().Analysis->Progress,
                                                           f.game_menu().Analysis->BoardView}) {
      QVERIFY2(!Of(widget)->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
    }
    std::vector<plovix::MoveAnalysis> points(3);
    points[0].hits_played = 0;
    points[0].hits_needed = 12;
    points[1].hits_played = 1;
    points[2].hits_played = 2;
    points[2].hits_needed = 1;
    f.game_menu().Analysis->Chart->SetAnalysis(points);
    const QStringList lines =
        Of(f.game_menu().Analysis->Chart)->text(QAccessible::Description).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1],
             QString::fromUtf8("position 0 : 0 coup jou\u00e9, 12 encore n\u00e9cessaires"));
    QCOMPARE(lines[2], QString::fromUtf8("position 1 : 1 coup jou\u00e9, rien de trouv\u00e9"));
    QCOMPARE(lines[3],
             QString::fromUtf8("position 2 : 2 coups jou\u00e9s, 1 encore n\u00e9cessaire"));
  }
};

// A game that does not come from a start sequence shows its board's counters at once; a start
// sequence keeps the last game's until its first move.
class OwnCountersTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

  // A game played a little, so that the counters show something of their own.
  static void PlayAGame(TForm1& f) {
    QVERIFY(f.game().StartFromSequence("dcba"));
    f.ShowNewGame();
    f.PlayMove(6, 4);
    f.PlayMove(7, 4);
    QVERIFY(f.Label6->text() != "0");
  }

  static QStringList Counters(const TForm1& f) {
    return {f.Label2->text(), f.Label4->text(), f.Label6->text()};
  }

 private slots:
  void aBoardShowsItsOwnCountersAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("counters");
    QTest::newRow("a board played") << "board" << QStringList{"510", "5", "0"};
    QTest::newRow("an empty board") << "empty" << QStringList{"500", "0", "0"};
    QTest::newRow("a board's game file") << "board file" << QStringList{"510", "5", "0"};
  }
  void aBoardShowsItsOwnCountersAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QStringList, counters);
    Windows w;
    TForm1& f = w.form1;
    PlayAGame(f);
    if (kind == "board") {
      QVERIFY(f.PlayBoard(SampleBoard()));
    } else if (kind == "empty") {
      Board empty;
      empty.cells.fill(kEmpty);
      QVERIFY(f.PlayBoard(empty));
    } else {
      plovix::Game game;
      game.StartFromBoard(SampleBoard());
      const QString path = folder_.filePath("board.plovix");
      QVERIFY(!plovix::TryWriteGameFile(path.toStdString(), plovix::GameFileOf(game)));
      QVERIFY(f.OpenGameFile(path));
    }
    QCOMPARE(Counters(f), counters);
    // An undo back to the start shows them again.
    f.PlayMove(3, 15);
    QVERIFY(f.UndoMove());
    QCOMPARE(Counters(f), counters);
  }

  // Opened at start, a board's game file shows its counters, not the window's first "0".
  void aBoardFileOpenedAtStartShowsItsCounters() {
    plovix::Game game;
    game.StartFromBoard(SampleBoard());
    Windows w;
    const plovix::GameFile file = plovix::GameFileOf(game);
    w.form1.FormShow(&file);
    QCOMPARE(Counters(w.form1), (QStringList{"510", "5", "0"}));
  }

  // A start sequence, from the dialog or a game file, keeps the last game's counters.
  void aStartSequenceKeepsTheLastCounters() {
    Windows w;
    TForm1& f = w.form1;
    PlayAGame(f);
    const QStringList before = Counters(f);
    plovix::Game game;
    QVERIFY(game.StartFromSequence("baab"));
    const QString path = folder_.filePath("sequence.plovix");
    QVERIFY(!plovix::TryWriteGameFile(path.toStdString(), plovix::GameFileOf(game)));
    QVERIFY(f.OpenGameFile(path));
    QCOMPARE(Counters(f), before);
  }
};

// One "play here" at a time: the suggestion's markers and the best line's never share the
// board, whichever comes last.
class OneMarkerTest : public QObject {
  Q_OBJECT

  static plovix::SuggestionResult Suggestion() {
    plovix::Plan plan = plovix::EmptyPlan();
    plan[0] = {3, 15, 1};
    plan[1] = {4, 15, 1};
    return {2, 1, 200, plan};
  }

  // The cells that show a marker, as the picture was drawn, and the picture at the suggestion's
  // first step.
  static QList<QPoint> Marked(const TForm1& f) {
    QList<QPoint> cells;
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 16; ++col)
        if (f.shown().marker(col, row) >= 0) cells << QPoint(col, row);
    return cells;
  }

 private slots:
  void onlyTheLastMarkerStays_data() {
    QTest::addColumn<bool>("line_last");
    QTest::addColumn<QList<QPoint>>("marked");
    QTest::newRow("suggestion, then the line") << true << QList<QPoint>{QPoint(15, 7)};
    QTest::newRow("the line, then a suggestion")
        << false << QList<QPoint>{QPoint(3, 15), QPoint(4, 15)};
  }
  void onlyTheLastMarkerStays() {
    QFETCH(bool, line_last);
    QFETCH(QList<QPoint>, marked);
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(SampleBoard()));
    if (line_last) {
      f.PublishSuggestion(Suggestion());
      f.MarkLineClick(15, 7);
    } else {
      f.MarkLineClick(15, 7);
      f.PublishSuggestion(Suggestion());
    }
    QCOMPARE(Marked(f), marked);
    // The picture agrees: a cell without a marker shows its own colour at its centre.
    const QImage& picture = f.Image1->picture();
    for (const QPoint cell : {QPoint(3, 15), QPoint(4, 15), QPoint(15, 7)}) {
      const QColor own = CellColour(f.game().board().at(cell.x(), cell.y()));
      QCOMPARE(picture.pixelColor(25 * cell.x() + 12, 25 * cell.y() + 12) == own,
               !marked.contains(cell));
    }
  }
};

PLOVIX_QTEST_MAIN(new AccessibleBoardTest, new OwnCountersTest, new OneMarkerTest)

#include "access_test.moc"
