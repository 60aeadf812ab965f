// The main window: board view pixels, moves and their log, counters, debug boxes, menus,
// geometry, and the first show.
#include <QFontInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QTest>
#include <string>

#include "core/rules.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;
using plovix::ui::MessageBoxRecorder;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::PixelOf;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

Board EmptyBoard() {
  Board board;
  board.cells.fill(plovix::kEmpty);
  return board;
}

// The first cell, in row-major order, whose removal deletes no cluster on `board`.
QPoint CellWithoutDeletion(const Board& board) {
  for (int row = 0; row < plovix::kBoardSize; ++row) {
    for (int col = 0; col < plovix::kBoardSize; ++col) {
      Board copy = board;
      plovix::Resolution resolution;
      resolution.SimulateMove(copy, col, row);
      if (plovix::CountBlocks(copy) == plovix::CountBlocks(board) - 1) return {col, row};
    }
  }
  return {-1, -1};
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void boardViewShowsNothingBeforeTheFirstDrawing() {
    Windows w;
    QVERIFY(w.form1.Image1->picture().isNull());
    QVERIFY(PixelOf(w.form1.Image1, 12, 12) != QColor(Qt::white));
  }

  void drawBoardPaintsEveryCellSquare() {
    Windows w;
    const Board board = plovix::TemplateWithSequence("dcba");
    w.form1.DrawBoard(board);
    const QImage shot = w.form1.Image1->grab().toImage();
    QCOMPARE(shot.size(), QSize(400, 400));
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        const int x = 25 * col;
        const int y = 25 * row;
        const QColor fill = CellColour(board.at(col, row));
        const auto at = [&](int dx, int dy) { return shot.pixelColor(x + dx, y + dy); };
        for (int d : {2, 12, 22}) {
          QCOMPARE(at(d, 12), fill);
          QCOMPARE(at(12, d), fill);
        }
        for (int d : {1, 12, 23}) {
          QCOMPARE(at(1, d), QColor(Qt::black));
          QCOMPARE(at(23, d), QColor(Qt::black));
          QCOMPARE(at(d, 1), QColor(Qt::black));
          QCOMPARE(at(d, 23), QColor(Qt::black));
        }
        // The gap lines stay as the first drawing left them: white.
        for (int d : {0, 12, 24}) {
          QCOMPARE(at(0, d), QColor(Qt::white));
          QCOMPARE(at(24, d), QColor(Qt::white));
          QCOMPARE(at(d, 0), QColor(Qt::white));
          QCOMPARE(at(d, 24), QColor(Qt::white));
        }
      }
    }
    QCOMPARE(CellColour('a'), QColor(255, 0, 0));
    QCOMPARE(CellColour('b'), QColor(0, 128, 0));
    QCOMPARE(CellColour('c'), QColor(0, 0, 255));
    QCOMPARE(CellColour('d'), QColor(255, 255, 0));
    QCOMPARE(CellColour('?'), QColor(255, 255, 255));
  }

  void marksAreDrawnOverThePicture() {
    Windows w;
    w.form1.DrawBoard(EmptyBoard());
    w.form1.DrawDeleteMark(3, 4);
    w.form1.DrawMarker(2, 5, 6);
    const QImage shot = w.form1.Image1->grab().toImage();
    // Delete mark: 25c + 10 .. 25c + 14.
    for (int d = 10; d <= 14; ++d) {
      QCOMPARE(shot.pixelColor(75 + d, 100 + 12), QColor(Qt::black));
      QCOMPARE(shot.pixelColor(75 + 12, 100 + d), QColor(Qt::black));
    }
    QCOMPARE(shot.pixelColor(75 + 9, 112), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(75 + 15, 112), QColor(Qt::white));
    // Marker: 25c + 8 .. 25c + 16.
    for (int d = 8; d <= 16; ++d) {
      QCOMPARE(shot.pixelColor(125 + d, 150 + 12), QColor(255, 0, 255));
      QCOMPARE(shot.pixelColor(125 + 12, 150 + d), QColor(255, 0, 255));
    }
    QCOMPARE(shot.pixelColor(125 + 7, 162), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(125 + 17, 162), QColor(Qt::white));
    // The next drawing erases both.
    w.form1.DrawBoard(EmptyBoard());
    QCOMPARE(PixelOf(w.form1.Image1, 87, 112), QColor(Qt::white));
    QCOMPARE(PixelOf(w.form1.Image1, 137, 162), QColor(Qt::white));
  }

  void publishedSuggestionKeepsTheEarlierStepVisible() {
    Windows w;
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    w.form1.DrawBoard(w.state.game.board());
    w.form1.SetSearchButtonsEnabled(false);
    const plovix::Plan plan = {
        {{2, 15, 3}, {2, 15, 1}, {7, 14, 2}, {-1, -1, 65535}, {-1, -1, 65535}}};
    w.form1.PublishSuggestion({2, 1, 240, plan});
    QCOMPARE(w.form1.Label12->text(), QString("240"));
    QCOMPARE(PixelOf(w.form1.Image1, 50 + 12, 375 + 12), HintColours[0]);
    QCOMPARE(PixelOf(w.form1.Image1, 175 + 12, 350 + 12), HintColours[2]);
    QCOMPARE(w.state.game.MovePlan[2].Col, 7);
    QVERIFY(w.form1.Button1->isEnabled() && w.form1.Button2->isEnabled());
    // With no block left the buttons stay disabled.
    w.state.game.StartFromBoard(EmptyBoard());
    w.form1.SetSearchButtonsEnabled(false);
    w.form1.PublishSuggestion({2, 1, 65535, plan});
    QVERIFY(!w.form1.Button1->isEnabled() && !w.form1.Button2->isEnabled());
  }

  void pressPlaysTheCellUnderIt_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("line");
    QTest::newRow("bottom right") << QPoint(399, 399) << Qt::LeftButton << "F,F = FF";
    QTest::newRow("top left") << QPoint(0, 0) << Qt::LeftButton << "0,0 = 00";
    QTest::newRow("gap pixel of cell 0,0") << QPoint(24, 24) << Qt::LeftButton << "0,0 = 00";
    QTest::newRow("row 15, column 3") << QPoint(80, 380) << Qt::LeftButton << "3,F = F3";
    QTest::newRow("column 10, row 0") << QPoint(260, 10) << Qt::LeftButton << "A,0 = 0A";
    QTest::newRow("right button") << QPoint(399, 399) << Qt::RightButton << "F,F = FF";
    QTest::newRow("middle button") << QPoint(0, 0) << Qt::MiddleButton << "0,0 = 00";
  }
  void pressPlaysTheCellUnderIt() {
    QFETCH(QPoint, pos);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, line);
    Windows w;  // the live board is StartTemplate: (6, 4) is empty, every pressed cell a block
    w.form1.PlayMove(6, 4);  // an earlier line, no hit
    // Sent directly: QTest takes the point (0, 0) for "the widget's centre".
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos),
                      w.form1.Image1->mapToGlobal(QPointF(pos)), button, button, Qt::ShiftModifier);
    QApplication::sendEvent(w.form1.Image1, &press);
    QCOMPARE(w.form1.ListBox1->count(), 2);
    QCOMPARE(w.form1.ListBox1->item(1)->text(), line);
    QCOMPARE(w.state.game.TotalHits, 1);
    QVERIFY(plovix::CountBlocks(w.state.game.board()) < 252);
    QVERIFY(!w.form1.Image1->picture().isNull());
  }

  void clickOnAnEmptyCellOnlyLogs() {
    Windows w;  // the live board is StartTemplate: row 4, columns 6 .. 9 are empty
    const Board before = w.state.game.board();
    w.form1.PlayMove(6, 4);
    QCOMPARE(w.form1.ListBox1->count(), 1);
    QCOMPARE(w.form1.ListBox1->item(0)->text(), QString("6,4 = 46"));
    QVERIFY(w.state.game.board() == before);
    QCOMPARE(w.state.game.TotalHits, 0);
    for (QLabel* label : {w.form1.Label2, w.form1.Label4, w.form1.Label6}) {
      QCOMPARE(label->text(), QString("0"));
    }
    QVERIFY(w.form1.Image1->picture().isNull());
  }

  void countersFollowTheLiveBoard() {
    Windows w;
    w.state.game.StartFromBoard(plovix::TemplateWithSequence("dcba"));
    const QPoint cell = CellWithoutDeletion(w.state.game.board());
    QVERIFY(cell.x() >= 0);
    w.form1.PlayMove(cell.x(), cell.y());
    QCOMPARE(w.form1.Label2->text(), QString("1010"));
    QCOMPARE(w.form1.Label4->text(), QString("255"));
    QCOMPARE(w.form1.Label6->text(), QString("1"));
    // The value labels take the width of their text.
    QCOMPARE(w.form1.Label2->width(), w.form1.Label2->sizeHint().width());
    QVERIFY(w.form1.Label2->width() >= w.form1.Label2->fontMetrics().horizontalAdvance("1010"));
    QCOMPARE(w.form1.Label2->pos(), QPoint(528, 24));

    // Removing the last block: 500 and 0, the buttons as they were.
    Board two = EmptyBoard();
    two.at(4, 15) = 'c';
    two.at(5, 15) = 'a';
    w.state.game.StartFromBoard(two);
    w.form1.PlayMove(5, 15);
    w.form1.SetSearchButtonsEnabled(false);
    w.form1.PlayMove(4, 15);
    QCOMPARE(w.form1.Label2->text(), QString("500"));
    QCOMPARE(w.form1.Label4->text(), QString("0"));
    QCOMPARE(w.form1.Label6->text(), QString("2"));
    QVERIFY(!w.form1.Button1->isEnabled());
    QCOMPARE(PixelOf(w.form1.Image1, 112, 387), QColor(Qt::white));
  }

  void debugModeStepsThroughEachPass_data() {
    QTest::addColumn<bool>("joins");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("one pass") << false << QStringList{"Now fall", "Delete clusters"};
    QTest::newRow("two passes") << true
                                << QStringList{"Now fall", "Delete clusters", "Now fall",
                                               "Delete clusters"};
  }
  void debugModeStepsThroughEachPass() {
    QFETCH(bool, joins);
    QFETCH(QStringList, texts);
    Windows w;
    // Row 15: a a a b; above the b an a, which the removal of b lets fall into a row of four.
    Board board = EmptyBoard();
    board.at(0, 15) = board.at(1, 15) = board.at(2, 15) = 'a';
    board.at(3, 15) = 'b';
    board.at(3, 14) = joins ? 'a' : 'c';
    w.state.game.StartFromBoard(board);
    w.form1.Debug1Click();
    QVERIFY(w.form1.Debug1->isChecked());
    QVERIFY(w.state.debug.on());

    MessageBoxRecorder boxes;
    QList<QColor> seen;  // cell (3, 14) and the delete-mark pixel of (0, 15) at each box
    boxes.on_box = [&](const plovix::ui::MessageBoxRequest&) {
      seen << PixelOf(w.form1.Image1, 75 + 12, 350 + 5) << PixelOf(w.form1.Image1, 12, 387);
    };
    w.form1.PlayMove(3, 15);
    QCOMPARE(boxes.texts(), texts);
    for (const auto& box : boxes.boxes) QCOMPARE(box.caption, QString("Info"));
    const QColor above = joins ? QColor(255, 0, 0) : QColor(0, 0, 255);
    // "Now fall": the board before the fall, (3, 14) still filled.
    QCOMPARE(seen[0], above);
    if (joins) {
      // First "Delete clusters": after the fall, the emptied row carries its delete marks.
      QCOMPARE(seen[2], QColor(Qt::white));
      QCOMPARE(seen[3], QColor(Qt::black));
      QCOMPARE(plovix::CountBlocks(w.state.game.board()), 0);
    } else {
      QCOMPARE(plovix::CountBlocks(w.state.game.board()), 4);
    }
    QCOMPARE(w.state.game.TotalHits, 1);

    // Debug off again: no box at all.
    w.form1.Debug1->trigger();
    QVERIFY(!w.state.debug.on());
    w.state.game.StartFromBoard(board);
    boxes.boxes.clear();
    w.form1.PlayMove(3, 15);
    QVERIFY(boxes.boxes.empty());
  }

  void menusOpenTheirWindows() {
    Windows w;
    w.state.game.StartFromSequence("dcba");
    w.form1.PlayMove(3, 15);
    QCOMPARE(w.form1.ListBox1->count(), 1);
    QCOMPARE(w.state.game.TotalHits, 1);
    // Reset: the start sequence dialog opens on StartTemplate; an accepted pick starts a game.
    bool template_seen = false;
    ModalDriver reset([&] {
      if (!w.form3.isVisible()) return false;
      template_seen = w.state.game.board() == plovix::StartTemplate;
      PickSequence(w.form3, "dcba");
      return true;
    });
    w.form1.ReInit1->trigger();
    QVERIFY(reset.done());
    QVERIFY(template_seen);
    QVERIFY(w.state.game.board() == plovix::TemplateWithSequence("dcba"));
    QCOMPARE(w.form1.ListBox1->count(), 0);
    QCOMPARE(w.state.game.TotalHits, 0);

    ModalDriver settings([&] {
      if (!w.form4.isVisible()) return false;
      w.form4.close();
      return true;
    });
    w.form1.Configuration1->trigger();
    QVERIFY(settings.done());

    ModalDriver about([&] {
      if (!w.form2.isVisible() || w.form2.windowTitle() != "About") return false;
      w.form2.close();
      return true;
    });
    w.form1.About1->trigger();
    QVERIFY(about.done());

    w.form1.show();
    QVERIFY2(QTest::qWaitForWindowExposed(&w.form1, kHangGuardMs),
             HangMessage("the main window was not exposed").c_str());
    w.form1.Quitter1->trigger();
    QVERIFY(!w.form1.isVisible());
  }

  void mnemonicsReachTheMenus() {
    Windows w;
    w.form1.show();
    QApplication::setActiveWindow(&w.form1);
    QVERIFY2(QTest::qWaitForWindowActive(&w.form1, kHangGuardMs),
             HangMessage("the main window did not become active").c_str());
    ModalDriver settings([&] {
      if (!w.form4.isVisible()) return false;
      w.form4.close();
      return true;
    });
    QTest::keyClick(&w.form1, Qt::Key_C, Qt::AltModifier);
    QVERIFY2(WaitForEvent([&] { return settings.done(); }),
             HangMessage("Alt+C did not open the settings dialog").c_str());
    QApplication::setActiveWindow(&w.form1);
    QVERIFY2(QTest::qWaitForWindowActive(&w.form1, kHangGuardMs),
             HangMessage("the main window did not become active again").c_str());
    QTest::keyClick(&w.form1, Qt::Key_F, Qt::AltModifier);
    QVERIFY2(WaitForEvent([&] { return w.form1.File1->isVisible(); }),
             HangMessage("Alt+F did not open the file menu").c_str());
    QTest::keyClick(w.form1.File1, Qt::Key_D);
    QVERIFY2(WaitForEvent([&] { return w.state.debug.on(); }),
             HangMessage("D in the file menu did not switch debug mode on").c_str());
  }

  void windowMatchesItsDesign() {
    Windows w;
    TForm1& f = w.form1;
    QCOMPARE(f.windowTitle(), QString("Plovix"));
    f.resize(f.sizeHint());
    QCOMPARE(f.centralWidget()->size(), QSize(567, 465));
    QCOMPARE(f.size(), QSize(567, 465 + f.menuBar()->sizeHint().height()));
    QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!f.menuBar()->isNativeMenuBar());
    QCOMPARE(QFontInfo(f.font()).family(), QString("Liberation Sans"));
    QCOMPARE(f.font().pixelSize(), 11);

    struct Control {
      QWidget* widget;
      QRect geometry;
      QString text;
    };
    const Control exact[] = {
        {f.Panel1, {16, 10, 404, 404}, ""},
        {f.Image1, {2, 2, 400, 400}, ""},
        {f.ListBox1, {488, 104, 73, 129}, ""},
        {f.Button2, {456, 248, 75, 25}, "&Solve"},
        {f.GroupBox1, {436, 288, 117, 85}, " Suggest Params "},
        {f.Button1, {456, 384, 79, 25}, "&Suggest Next"},
        {f.Label18, {104, 428, 346, 29}, QString::fromUtf8(kTagline.data())},
    };
    for (const Control& c : exact) {
      QCOMPARE(c.widget->geometry(), c.geometry);
      if (auto* button = qobject_cast<QPushButton*>(c.widget)) QCOMPARE(button->text(), c.text);
      if (auto* box = qobject_cast<QGroupBox*>(c.widget)) QCOMPARE(box->title(), c.text);
      QVERIFY(c.widget->isEnabled());
    }
    // Labels: at their place, at least their designed width, their text unclipped.
    const Control labels[] = {
        {f.Label1, {428, 24, 87, 13}, "Show Grid Penalty"},
        {f.Label2, {528, 24, 0, 13}, "0"},
        {f.Label3, {428, 52, 43, 13}, "Blocs left"},
        {f.Label4, {528, 52, 0, 13}, "0"},
        {f.Label5, {428, 80, 45, 13}, "Total Hits"},
        {f.Label6, {528, 80, 0, 13}, "0"},
        {f.Label13, {428, 128, 35, 13}, "First Hit"},
        {f.Label14, {428, 151, 53, 13}, "Second Hit"},
        {f.Label15, {428, 174, 40, 13}, "Third Hit"},
        {f.Label16, {428, 197, 40, 13}, "Forth Hit"},
        {f.Label17, {428, 220, 36, 13}, "Fifth Hit"},
        {f.Label7, {16, 24, 29, 13}, "Depth"},
        {f.Label8, {72, 24, 0, 13}, "0"},
        {f.Label9, {16, 44, 25, 13}, "Lines"},
        {f.Label10, {72, 44, 0, 13}, "0"},
        {f.Label11, {16, 64, 43, 13}, "Blocs left"},
        {f.Label12, {72, 64, 0, 13}, "0"},
    };
    for (const Control& c : labels) {
      auto* label = qobject_cast<QLabel*>(c.widget);
      QCOMPARE(label->text(), c.text);
      QCOMPARE(label->pos(), c.geometry.topLeft());
      QCOMPARE(label->height(), 13);
      QVERIFY(label->width() >= c.geometry.width());
      QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(c.text));
    }
    for (QLabel* label : {f.Label7, f.Label8, f.Label9, f.Label10, f.Label11, f.Label12}) {
      QCOMPARE(label->parentWidget(), f.GroupBox1);
    }

    // Tooltips only on the hinted labels.
    const std::map<QString, QString> hints = {
        {"Label1", "Penalty added if you print the grid now"},
        {"Label3", "Number of blocs that remains"},
        {"Label5", "Total number of hits"},
        {"Label7", "Recursion depth of the prediction"},
        {"Label9", "Number of lines used for prediction"},
        {"Label11", "Number of blocs that will remain if you play the Depth count predictions"}};
    int tooltips = 0;
    for (QWidget* child : f.findChildren<QWidget*>()) {
      if (child->toolTip().isEmpty()) continue;
      ++tooltips;
      QCOMPARE(child->toolTip(), hints.at(child->objectName()));
    }
    QCOMPARE(tooltips, static_cast<int>(hints.size()));

    // Colours.
    const std::pair<QLabel*, QColor> colours[] = {{f.Label1, Qt::black},
                                                  {f.Label2, Qt::black},
                                                  {f.Label13, QColor(255, 255, 255)},
                                                  {f.Label15, QColor(255, 0, 255)},
                                                  {f.Label16, QColor(0, 255, 0)},
                                                  {f.Label17, QColor(128, 128, 128)},
                                                  {f.Label18, QColor(0, 0, 255)}};
    for (const auto& [label, colour] : colours) {
      QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }
    QCOMPARE(f.Label14->palette().color(QPalette::WindowText),
             f.palette().color(QPalette::WindowText));
    QCOMPARE(QFontInfo(f.Label18->font()).family(), QString("Comic Neue"));
    QCOMPARE(f.Label18->font().pixelSize(), 21);
    QVERIFY(f.Label18->sizeHint().width() <= 346);

    // Tab order: of the designed order Panel1, Button1, GroupBox1, Button2, ListBox1, the
    // controls that take the focus follow each other.
    QStringList order;
    for (QWidget* next = f.Panel1->nextInFocusChain(); next != f.Panel1;
         next = next->nextInFocusChain()) {
      if (next->focusPolicy() & Qt::TabFocus) order << next->objectName();
    }
    QCOMPARE(order, (QStringList{"Button1", "Button2", "ListBox1"}));

    // Menus.
    QCOMPARE(f.File1->title(), QString("&Fichier"));
    QCOMPARE(f.ReInit1->text(), QString("&Reset"));
    QCOMPARE(f.Debug1->text(), QString("&Debug"));
    QVERIFY(f.Debug1->isCheckable() && !f.Debug1->isChecked());
    QCOMPARE(f.Quitter1->text(), QString("&Quitter"));
    const QList<QAction*> top = f.menuBar()->actions();
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0]->menu(), f.File1);
    QCOMPARE(top[1], f.Configuration1);
    QCOMPARE(top[2], f.About1);
    QCOMPARE(f.Configuration1->text(), QString("&Configuration"));
    QCOMPARE(f.About1->text(), QString("&About"));
    QVERIFY(f.Configuration1->menu() == nullptr && f.About1->menu() == nullptr);
  }

  void creationAndFirstShow() {
    Windows w;
    QVERIFY(w.state.game.board() == plovix::StartTemplate);
    QCOMPARE(w.state.limits.depth_trigger(1), 0);
    // The thresholds come from the settings dialog's texts, whatever they hold.
    w.form4.Edit(3)->setText("33");
    w.form4.Edit(21)->setText("$10");
    bool alone = false;
    ModalDriver dialog([&] {
      if (!w.form3.isVisible()) return false;
      alone = !w.form1.isVisible();
      w.form3.close();
      return true;
    });
    w.form1.FormShow();
    QVERIFY(dialog.done());
    QVERIFY(alone);
    QCOMPARE(w.state.limits.depth_trigger(3), 33);
    QCOMPARE(w.state.limits.depth_trigger(5), 15);
    QCOMPARE(w.state.limits.line_trigger(3), 150);
    QCOMPARE(w.state.limits.line_trigger(16), 16);
  }
};

PLOVIX_QTEST_MAIN(new MainWindowTest)
#include "main_window_test.moc"
