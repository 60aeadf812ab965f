// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: board view pixels, moves and their log, counters, debug boxes, menus,
// geometry, and the first show; its game menu: undo and redo against a replay of the clicks,
// opening and saving game files, and what a solve lets through.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/board_code.h"
#include "core/random_board.h"
#include "core/rules.h"
#include "game/game_file.h"
#include "tests/support/board_builder.h"
#include "ui/board_paste.h"
#include "ui/cell_colour.h"
#include "ui/colour_blind_view.h"
#include "ui/help_menu.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;
using plovix::ui::BoxKind;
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

// The move log's lines, top to bottom.
QStringList LogLines(const QListWidget* log) {
  QStringList lines;
  for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
  return lines;
}

QStringList Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << QString::fromStdString(line);
  return out;
}

// Everything the window shows of a game and the history it keeps, to compare two moments.
struct Shown {
  Board board;
  QStringList log;
  QStringList counters;  // Label2, Label4, Label6
  int total_hits;
  bool can_undo;
  bool can_redo;
  bool buttons;
  QImage picture;

  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownBy(TForm1& f) {
  return {f.game().board(),
          LogLines(f.ListBox1),
          {f.Label2->text(), f.Label4->text(), f.Label6->text()},
          f.game().TotalHits,
          f.game_menu().Undo1->isEnabled(),
          f.game_menu().Redo1->isEnabled(),
          f.Button1->isEnabled() && f.Button2->isEnabled(),
          f.Image1->picture()};
}

// Fails unless the board view shows `board`: every cell's fill at its corner and at its
// middle, where a suggestion marker would be.
void VerifyPicture(const QImage& picture, const Board& board) {
  QVERIFY(!picture.isNull());
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const QColor fill = CellColour(board.at(col, row));
      QCOMPARE(picture.pixelColor(25 * col + 4, 25 * row + 4), fill);
      QCOMPARE(picture.pixelColor(25 * col + 12, 25 * row + 12), fill);
    }
  }
}

// What a script of clicks, undos, redos and starts leaves in effect, kept without the game's
// history: the starts in order, each with the clicks in effect when the next one came.
class HistoryModel {
 public:
  struct Chain {
    std::string sequence;  // empty: the window's first game, on StartTemplate
    std::vector<QPoint> clicks;
  };

  void Click(QPoint cell) {
    chains_.back().clicks.push_back(cell);
    undone_.clear();
  }
  void Undo() {
    if (chains_.back().clicks.empty()) return;
    undone_.push_back(chains_.back().clicks.back());
    chains_.back().clicks.pop_back();
  }
  void Redo() {
    if (undone_.empty()) return;
    chains_.back().clicks.push_back(undone_.back());
    undone_.pop_back();
  }
  void Start(const std::string& sequence) {
    chains_.push_back({sequence, {}});
    undone_.clear();
  }
  bool can_undo() const { return !chains_.back().clicks.empty(); }
  bool can_redo() const { return !undone_.empty(); }

  // A fresh game that makes the same starts and plays the clicks in effect: what the window
  // must show.
  plovix::Game Replay() const {
    plovix::Game game;
    for (const Chain& chain : chains_) {
      if (!chain.sequence.empty() && !game.StartFromSequence(chain.sequence)) {
        qFatal("refused sequence %s in a script", chain.sequence.c_str());
      }
      for (QPoint cell : chain.clicks) game.PlayMove(cell.x(), cell.y());
    }
    return game;
  }

 private:
  std::vector<Chain> chains_{Chain{}};
  std::vector<QPoint> undone_;
};

// A plan whose first two steps name the first two blocks of row 15 (and of row 14).
plovix::Plan PlanOnBlocks(const Board& board) {
  plovix::Plan plan = plovix::EmptyPlan();
  std::size_t step = 0;
  for (int row = 15; row >= 14 && step < 2; --row) {
    for (int col = 0; col < 16 && step < 2; ++col) {
      if (board.at(col, row) != plovix::kEmpty) plan[step++] = {col, row, 1};
    }
  }
  return plan;
}

// Writes `text` at `path`; false when it could not.
// A French text as the window writes it: its quotation marks, colons and semicolons held to
// their words by no-break spaces.
QString French(const char* text) {
  return QString::fromUtf8(text)
      .replace(QString::fromUtf8("« "), QString::fromUtf8("«\u00a0"))
      .replace(QString::fromUtf8(" »"), QString::fromUtf8("\u00a0»"))
      .replace(" :", QString::fromUtf8("\u00a0:"))
      .replace(" ;", QString::fromUtf8("\u00a0;"));
}

bool Put(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    // controls that take the focus follow each other; the board view takes its panel's place.
    QStringList order;
    for (QWidget* next = f.Panel1->nextInFocusChain(); next != f.Panel1;
         next = next->nextInFocusChain()) {
      if (next->focusPolicy() & Qt::TabFocus) order << next->objectName();
    }
    QCOMPARE(order, (QStringList{"Image1", "Button1", "Button2", "ListBox1"}));

    // Menus.
    QCOMPARE(f.File1->title(), QString("&Fichier"));
    QCOMPARE(f.ReInit1->text(), QString("&Reset"));
    QCOMPARE(f.Debug1->text(), QString("&Debug"));
    QVERIFY(f.Debug1->isCheckable() && !f.Debug1->isChecked());
    QCOMPARE(f.Quitter1->text(), QString("&Quitter"));
    QCOMPARE(f.File1->actions(), (QList<QAction*>{f.ReInit1, f.Debug1, f.Quitter1}));
    // The common keys for a new game and for quitting; the check item has none.
    QCOMPARE(f.ReInit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(f.Quitter1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QVERIFY(f.Debug1->shortcut().isEmpty());
    QCOMPARE(f.menuBar()->objectName(), QString("MainMenu1"));
    const QList<QAction*> top = f.menuBar()->actions();
    QCOMPARE(top.size(), 7);
    QCOMPARE(top[0]->menu(), f.File1);
    QCOMPARE(top[1], f.Configuration1);
    QCOMPARE(top[2], f.About1);
    QCOMPARE(f.Configuration1->text(), QString("&Configuration"));
    QCOMPARE(f.About1->text(), QString("&About"));
    QVERIFY(f.Configuration1->menu() == nullptr && f.About1->menu() == nullptr);
    // The game's own menu comes after them, so theirs keep their places and letters.
    QCOMPARE(top[3]->menu(), f.game_menu().Game1);
    QCOMPARE(f.game_menu().Game1->title(), QString("&Partie"));
    // Then the board's menu, the view's, and the help last.
    QCOMPARE(top[4]->menu(), f.board_menu().Board1);
    QCOMPARE(top[5]->menu(), f.colour_blind_view().View1);
    QCOMPARE(top[6]->menu(), f.help_menu().Help1);
    const QList<QAction*> game = f.game_menu().Game1->actions();
    QCOMPARE(game.size(), 11);
    QCOMPARE(game[0], f.game_menu().Undo1);
    QCOMPARE(game[1], f.game_menu().Redo1);
    QVERIFY(game[2]->isSeparator());
    QCOMPARE(game[3], f.game_menu().Open1);
    QCOMPARE(game[4], f.game_menu().Save1);
    QCOMPARE(game[5], f.game_menu().Resume1);
    QVERIFY(game[6]->isSeparator());
    QCOMPARE(game[7], f.game_menu().BestLine1);
    QVERIFY(game[8]->isSeparator());
    QCOMPARE(game[9], f.game_menu().Analyse1);
    QCOMPARE(game[10], f.game_menu().Records1);
    QCOMPARE(f.game_menu().Resume1->text(),
             QString::fromUtf8("Re&prendre la derni\u00e8re partie"));
    QCOMPARE(f.game_menu().Analyse1->text(), QString::fromUtf8("A&nalyser la partie\u2026"));
    QCOMPARE(f.game_menu().Records1->text(), QString::fromUtf8("Re&cords\u2026"));
    QCOMPARE(f.game_menu().BestLine1->text(), QString::fromUtf8("&Meilleure solution\u2026"));
    QCOMPARE(f.game_menu().BestLine1->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+M")});
    QCOMPARE(f.game_menu().Undo1->text(), QString("&Annuler"));
    QCOMPARE(f.game_menu().Redo1->text(), QString::fromUtf8("&R\u00e9tablir"));
    QCOMPARE(f.game_menu().Open1->text(), QString::fromUtf8("&Ouvrir une partie\u2026"));
    QCOMPARE(f.game_menu().Save1->text(), QString::fromUtf8("&Enregistrer la partie\u2026"));
    QCOMPARE(f.game_menu().Undo1->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    QCOMPARE(f.game_menu().Redo1->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    QCOMPARE(f.game_menu().Open1->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+O")});
    QCOMPARE(f.game_menu().Save1->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+S")});
    // Each mnemonic is used once among the top-level menus, and once within "&Partie".
    const auto mnemonic = [](const QString& text) { return text.at(text.indexOf('&') + 1); };
    QSet<QChar> top_letters;
    for (QAction* item : top) top_letters.insert(mnemonic(item->text()).toUpper());
    QCOMPARE(top_letters.size(), top.size());
    QSet<QChar> game_letters;
    for (QAction* item :
         {f.game_menu().Undo1, f.game_menu().Redo1, f.game_menu().Open1, f.game_menu().Save1,
          f.game_menu().BestLine1, f.game_menu().Analyse1, f.game_menu().Records1})
      game_letters.insert(mnemonic(item->text()).toUpper());
    QCOMPARE(game_letters.size(), 7);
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

// "&Partie": the history of the clicks, and the game files.
class GameMenuTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  // A script of clicks ("C,R"), undos (u), redos (r), starts through the dialog (s:SEQUENCE)
  // and published suggestions (m). After every step the window shows what a fresh game shows
  // after the same starts and the clicks in effect: the board (drawn, without the markers of
  // an earlier board), the log, the three counters and TotalHits; and Undo and Redo are
  // enabled exactly when there is something to take back or to play again.
  void historyEqualsAReplayOfTheClicksInEffect_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("undo all, redo all") << "s:dcba 3,F 0,F 7,F u u u r r r";
    QTest::newRow("a click after an undo drops the redo") << "s:dcba 3,F 0,F u 7,F r u u r";
    QTest::newRow("clicks on empty cells are steps") << "6,4 0,F 7,4 u u r u u u r r r";
    QTest::newRow("the markers go") << "s:dcba 3,F m u m r m 0,F m u";
    QTest::newRow("a start ends the chain") << "s:dcba 3,F 0,F u s:baab u r 3,F u s:dcba r u";
    QTest::newRow("nothing to take back") << "u r s:dcba u r 0,F r u u";
  }
  void historyEqualsAReplayOfTheClicksInEffect() {
    QFETCH(QString, script);
    Windows w;
    TForm1& f = w.form1;
    HistoryModel model;
    bool drawn = false;    // the board view has been drawn at all
    bool markers = false;  // markers are on the picture, drawn over the board
    plovix::Plan marked{};
    for (const QString& step : script.split(' ')) {
      const plovix::Game before = model.Replay();
      if (step == "u") {
        f.game_menu().Undo1->trigger();
        drawn |= model.can_undo();
        markers &= !model.can_undo();
        model.Undo();
      } else if (step == "r") {
        f.game_menu().Redo1->trigger();
        drawn |= model.can_redo();
        markers &= !model.can_redo();
        model.Redo();
      } else if (step.startsWith("s:")) {
        const QByteArray sequence = step.mid(2).toLatin1();
        ModalDriver start([&] {
          if (!w.form3.isVisible()) return false;
          PickSequence(w.form3, sequence.constData());
          return true;
        });
        f.ReInit1->trigger();
        QVERIFY(start.done());
        model.Start(sequence.toStdString());
        drawn = true;
        markers = false;
      } else if (step == "m") {
        marked = PlanOnBlocks(before.board());
        f.PublishSuggestion({2, 1, 200, marked});
        markers = true;
      } else {
        const QPoint cell(step.mid(0, 1).toInt(nullptr, 16), step.mid(2, 1).toInt(nullptr, 16));
        f.Image1MouseDown(Qt::LeftButton, {}, QPoint(25 * cell.x() + 12, 25 * cell.y() + 12));
        const bool removes = before.board().at(cell.x(), cell.y()) != plovix::kEmpty;
        drawn |= removes;
        markers &= !removes;
        model.Click(cell);
      }

      const plovix::Game expected = model.Replay();
      const QByteArray where = ("after '" + step + "' of '" + script + "'").toUtf8();
      QVERIFY2(f.game().board() == expected.board(), where.constData());
      QCOMPARE(LogLines(f.ListBox1), Lines(expected.move_log()));
      const plovix::ShownCounters& counters = expected.shown_counters();
      QCOMPARE(
          (QStringList{f.Label2->text(), f.Label4->text(), f.Label6->text()}),
          (QStringList{QString::number(counters.penalty), QString::number(counters.blocks_left),
                       QString::number(counters.total_hits)}));
      QCOMPARE(f.game().TotalHits, expected.TotalHits);
      QVERIFY2(f.game_menu().Undo1->isEnabled() == model.can_undo(), where.constData());
      QVERIFY2(f.game_menu().Redo1->isEnabled() == model.can_redo(), where.constData());
      if (!drawn) {
        QVERIFY2(f.Image1->picture().isNull(), where.constData());
      } else if (markers) {
        const plovix::PlanStep first = marked[0];
        QCOMPARE(f.Image1->picture().pixelColor(25 * first.Col + 12, 25 * first.Row + 12),
                 HintColours[0]);
      } else {
        VerifyPicture(f.Image1->picture(), expected.board());
      }
    }
  }

  // The keys of the window, through its menu's actions.
  void shortcutsReachTheHistory() {
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    f.PlayMove(3, 15);
    f.PlayMove(0, 15);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY2(QTest::qWaitForWindowActive(&f, kHangGuardMs),
             HangMessage("the main window did not become active").c_str());
    const auto clicks = [&f] { return f.game().clicks().size(); };
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(clicks(), std::size_t{1});
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(clicks(), std::size_t{0});
    QVERIFY(!f.game_menu().Undo1->isEnabled());
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clicks(), std::size_t{1});
    QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(clicks(), std::size_t{2});
    QVERIFY(!f.game_menu().Redo1->isEnabled());
    QCOMPARE(LogLines(f.ListBox1), (QStringList{"3,F = F3", "0,F = F0"}));
  }

  // While "&Solve" runs, the game's entries do nothing: a triggered Undo or Redo changes
  // nothing and no file dialog opens. Afterwards the solve's moves can be undone.
  void solveDropsTheGameEntries() {
    Windows w;
    TForm1& f = w.form1;
    for (int k = 1; k <= 5; ++k) w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= 16; ++k) w.state.limits.set_line_trigger(k, 256);
    f.game().StartFromBoard(plovix::testing::BottomRows({"abab", "abab"}));
    bool file_dialog = false;
    ModalDriver no_dialog([&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        file_dialog = true;
        dialog->reject();
      }
      return false;
    });
    MessageBoxRecorder boxes;
    int tried = 0;
    bool changed = false;
    boxes.on_box = [&](const plovix::ui::MessageBoxRequest&) {
      if (!f.game().CanUndo()) return;
      ++tried;
      const Shown before = ShownBy(f);
      for (QAction* entry :
           {f.game_menu().Undo1, f.game_menu().Redo1, f.game_menu().Open1, f.game_menu().Save1})
        entry->trigger();
      changed |= !(ShownBy(f) == before);
    };
    f.Debug1->setChecked(true);
    f.Button2Click();
    f.Debug1->setChecked(false);
    QVERIFY(tried > 0);
    QVERIFY(!changed);
    QVERIFY(!file_dialog);
    QCOMPARE(f.game().BlocksLeft(), 0);
    const std::size_t played = f.game().clicks().size();
    QCOMPARE(played, std::size_t(f.game().TotalHits));
    QVERIFY(f.game_menu().Undo1->isEnabled());
    QVERIFY(f.UndoMove());
    QCOMPARE(f.game().clicks().size(), played - 1);
    QVERIFY(f.game().BlocksLeft() > 0);
  }

  // A game saved from one window opens in another as it stood: the same board, log, counters
  // and hits, its clicks undoable back to its start; a click taken back before the save is
  // not part of it.
  void saveThenOpenShowsTheSameGame() {
    const QString path = folder_.filePath("round-trip.plovix");
    Windows first;
    TForm1& a = first.form1;
    a.game().StartFromSequence("dcba");
    a.ShowNewGame();
    for (int col : {3, 0, 7, 12}) a.PlayMove(col, 15);
    a.PlayMove(6, 0);  // a click on what is now an empty cell: logged, kept
    QVERIFY(a.UndoMove());
    MessageBoxRecorder boxes;
    QVERIFY(a.game_menu().SaveGameFile(path));
    QVERIFY(boxes.boxes.empty());

    Windows second;
    TForm1& b = second.form1;
    b.SetSearchButtonsEnabled(false);
    QVERIFY(b.OpenGameFile(path));
    QVERIFY(boxes.boxes.empty());
    Shown opened = ShownBy(b);
    Shown saved = ShownBy(a);
    QCOMPARE(opened.log, saved.log);
    QCOMPARE(opened.counters, saved.counters);
    QVERIFY(opened.board == saved.board);
    QCOMPARE(opened.total_hits, saved.total_hits);
    QVERIFY(opened.can_undo && !opened.can_redo);
    QVERIFY(opened.buttons);
    VerifyPicture(opened.picture, saved.board);
    QCOMPARE(b.game().start(), a.game().start());

    int undone = 0;
    while (b.UndoMove()) ++undone;
    QCOMPARE(undone, 4);
    QVERIFY(b.game().board() == plovix::TemplateWithSequence("dcba"));
    QCOMPARE(b.ListBox1->count(), 0);
    VerifyPicture(b.Image1->picture(), plovix::TemplateWithSequence("dcba"));
  }

  // The command line's solutions, saved with --save, open in the window at their end: the
  // board empty, TotalHits the number of clicks, both buttons disabled (nothing is left); the
  // clicks undo back to the start sequence's board.
  void aSavedSolutionOpensEmptied_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("beam") << QStringList{"solve", "dcba", "--strategy=beam", "--width=64"};
    QTest::newRow("look-ahead") << QStringList{"solve", "dcba", "--threads=2"};
  }
  void aSavedSolutionOpensEmptied() {
    QFETCH(QStringList, args);
    const QString path = folder_.filePath("solution.plovix");
    std::vector<std::string> arguments;
    for (const QString& arg : args) arguments.push_back(arg.toStdString());
    arguments.push_back("--save=" + path.toStdString());
    const plovix::cli::RunOutput run = plovix::cli::RunCli(arguments, -1);
    QVERIFY2(run.exit_code == 0, run.err.c_str());
    const QString out = QString::fromStdString(run.out);
    const QString hits_line = out.split('\n').filter("Total Hits: ").value(0);
    QVERIFY(out.contains("Blocs left: 0\n"));

    Windows w;
    TForm1& f = w.form1;
    MessageBoxRecorder boxes;
    QVERIFY(f.OpenGameFile(path));
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(f.game().BlocksLeft(), 0);
    QCOMPARE(f.Label4->text(), QString("0"));
    QCOMPARE(f.Label2->text(), QString("500"));
    QCOMPARE(QString("Total Hits: %1").arg(f.game().TotalHits), hits_line);
    QCOMPARE(std::size_t(f.game().TotalHits), f.game().clicks().size());
    QCOMPARE(f.Label6->text(), QString::number(f.game().TotalHits));
    QCOMPARE(f.ListBox1->count(), f.game().TotalHits);
    QVERIFY(!f.Button1->isEnabled() && !f.Button2->isEnabled());
    VerifyPicture(f.Image1->picture(), EmptyBoard());
    QCOMPARE(f.game().start().sequence, std::string("dcba"));
    while (f.UndoMove()) {
    }
    QVERIFY(f.game().board() == plovix::TemplateWithSequence("dcba"));
  }

  // A board copied out of the window and saved, or its code alone, opens as a game begun on
  // that board.
  void aBoardFileOpensAsAGameOnIt() {
    const Board board = plovix::RandomBoard({.seed = 42});
    for (const std::string& text :
         {plovix::ui::ClipboardText(board), plovix::BoardCode(board) + "\n"}) {
      const QString path = folder_.filePath("board.txt");
      QVERIFY(Put(path, QByteArray::fromStdString(text)));
      Windows w;
      TForm1& f = w.form1;
      MessageBoxRecorder boxes;
      QVERIFY(f.OpenGameFile(path));
      QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.texts().join("\n")));
      QVERIFY(f.game().board() == board);
      QVERIFY(!f.game().start().from_sequence());
      QVERIFY(f.game().clicks().empty());
    }
  }

  // A file that is not a valid game leaves the game as it was and says in an error box which
  // file, which line and what is wrong.
  void aBadFileLeavesTheGameAsItWas_data() {
    QTest::addColumn<QByteArray>("text");  // empty: no file at all
    QTest::addColumn<QString>("fault");
    QTest::newRow("missing") << QByteArray() << French("fichier ou dossier introuvable");
    QTest::newRow("not a game")
        << QByteArray("hello\n")
        << French("ligne 1 : ce n'est pas une partie Plovix (« plovix-game 1 » attendu)");
    QTest::newRow("later version") << QByteArray("plovix-game 2\nstart dcba\nend\n")
                                   << French("ligne 1 : version « 2 » du format");
    QTest::newRow("refused start")
        << QByteArray("plovix-game 1\nstart abcd\nend\n")
        << French(
               "ligne 2 : la séquence de départ « abcd » est refusée : Combinaison invalide "
               "car elle provoque des clusters");
    QTest::newRow("bad board line") << QByteArray("plovix-game 1\nboard\n" + QByteArray(16, 'a') +
                                                  "\n" + QByteArray(15, 'a') + "x\n")
                                    << French("ligne 4, colonne 16 : caractère inattendu « x »");
    QTest::newRow("off-board click")
        << QByteArray("plovix-game 1\nstart dcba\nclick 3,F\nclick G,0\nend\n")
        << French("ligne 4 : le clic « G,0 » n'est pas C,R");
    QTest::newRow("no end")
        << QByteArray("plovix-game 1\nstart dcba\nclick 3,F\n")
        << French("ligne 4 : le fichier s'arrête ici ; un clic ou « end » attendu");
    QTest::newRow("text after the end") << QByteArray("plovix-game 1\nstart dcba\nend\nclick 0,0\n")
                                        << French("ligne 4 : texte inattendu après « end »");
    QByteArray fifteen_lines;
    for (int row = 0; row < 15; ++row) fifteen_lines += QByteArray(16, 'a') + "\n";
    QTest::newRow("a board of 15 lines")
        << "plovix-game 1\nboard\n" + fifteen_lines + "end\n"
        << French("ligne 18 : le plateau a 15 lignes, 16 attendues");
    QTest::newRow("a picture")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16)
        << French(
               "ce n'est pas une partie : ligne 1, colonne 1 contient « \\x89 », qui n'est pas "
               "du texte");
  }
  void aBadFileLeavesTheGameAsItWas() {
    QFETCH(QByteArray, text);
    QFETCH(QString, fault);
    const QString path = folder_.filePath(QString("bad-%1.plovix").arg(QTest::currentDataTag()));
    if (!text.isEmpty()) QVERIFY(Put(path, text));
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    for (int col : {3, 0, 7}) f.PlayMove(col, 15);
    QVERIFY(f.UndoMove());
    f.PublishSuggestion({2, 1, 200, PlanOnBlocks(f.game().board())});
    const Shown before = ShownBy(f);
    const plovix::GameStart start = f.game().start();

    MessageBoxRecorder boxes;
    QVERIFY(!f.OpenGameFile(path));
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
    const QString message = boxes.boxes[0].text;
    QVERIFY2(
        message.startsWith(French("Impossible d'ouvrir la partie « ") + path + French(" » : ")),
        qPrintable(message));
    QVERIFY2(message.contains(fault), qPrintable(message));
    QVERIFY(ShownBy(f) == before);
    QCOMPARE(f.game().start(), start);
    QVERIFY(f.RedoMove());  // the history is whole too
  }

  // A save that fails is reported, never taken for done, and leaves an old file whole: a
  // folder that is a file, and a write cut short by the file size limit (as a full disk cuts
  // it). The game is unchanged.
  void aFailedSaveIsReportedAndKeepsTheOldFile_data() {
    QTest::addColumn<bool>("cut_short");
    QTest::newRow("folder is a file") << false;
    QTest::newRow("write cut short") << true;
  }
  // The error boxes of a save and an open name the path as the user gave it, escaped.
  void aPathWithAnEscapeSequenceIsShownEscaped() {
    const QString folder = folder_.filePath(QString::fromUtf8("no-such-\x1B[31m"));
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    MessageBoxRecorder boxes;
    QVERIFY(!f.game_menu().SaveGameFile(folder + "/saved.plovix"));
    QVERIFY(!f.OpenGameFile(folder + "/saved.plovix"));
    QCOMPARE(boxes.boxes.size(), std::size_t{2});
    for (const auto& box : boxes.boxes) {
      QVERIFY2(box.text.contains(French("no-such-\\x1B[31m/saved.plovix » : ")),
               qPrintable(box.text));
      QVERIFY(!box.text.contains(QChar(0x1B)));
    }
  }

  void aFailedSaveIsReportedAndKeepsTheOldFile() {
    QFETCH(bool, cut_short);
    QVERIFY(Put(folder_.filePath("plain-file"), "not a folder\n"));
    const QString path =
        cut_short ? folder_.filePath("old.plovix") : folder_.filePath("plain-file/game.plovix");
    const QByteArray old_text = "plovix-game 1\nstart dcba\nclick 0,0\nend\n";
    if (cut_short) QVERIFY(Put(path, old_text));
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromBoard(plovix::TemplateWithSequence("dcba"));  // saved whole: 300 bytes
    f.ShowNewGame();
    f.PlayMove(3, 15);
    const Shown before = ShownBy(f);

    MessageBoxRecorder boxes;
    bool saved = true;
    if (cut_short) {
      rlimit limit{};
      QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
      const rlimit small{100, limit.rlim_max};
      const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
      QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
      saved = f.game_menu().SaveGameFile(path);
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, old_handler);
    } else {
      saved = f.game_menu().SaveGameFile(path);
    }
    QVERIFY(!saved);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
    QVERIFY2(boxes.boxes[0].text.startsWith(French("Impossible d'enregistrer la partie « ") + path +
                                            French(" » : ")),
             qPrintable(boxes.boxes[0].text));
    if (cut_short) {
      QCOMPARE(Contents(path), old_text);
      QCOMPARE(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp"),
               QStringList());
    } else {
      QVERIFY(!QFile::exists(path));
    }
    QVERIFY(ShownBy(f) == before);
  }

  // The menu's entries ask for the path in a file dialog for game files; a cancelled dialog
  // changes nothing. The dialog itself is Qt's: what it does with a chosen path is what
  // SaveGameFile and OpenGameFile do, tested above. (Driving its file list is left out: the
  // list is read on a thread of its own, and when it is ready depends on the machine.)
  void menuEntriesAskForTheFileInADialog() {
    const QString path = folder_.filePath("chosen.plovix");
    QFile::remove(path);
    Windows w;
    TForm1& f = w.form1;
    f.game().StartFromSequence("dcba");
    f.ShowNewGame();
    f.PlayMove(3, 15);
    QStringList filters;
    QString title;
    const auto cancel = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return false;
      filters = dialog->nameFilters();
      title = dialog->windowTitle();
      dialog->reject();
      return true;
    };
    MessageBoxRecorder boxes;
    const QStringList before = LogLines(f.ListBox1);
    {
      ModalDriver save(cancel);
      f.game_menu().Save1->trigger();
      QVERIFY(save.done());
    }
    QCOMPARE(title, QString("Enregistrer la partie"));
    QCOMPARE(filters, (QStringList{"Parties Plovix (*.plovix)", "Tous les fichiers (*)"}));
    QVERIFY(!QFile::exists(path));

    QVERIFY(f.game_menu().SaveGameFile(path));
    QCOMPARE(Contents(path), QByteArray("plovix-game 1\nstart dcba\nclick 3,F\nend\n"));
    title.clear();
    {
      ModalDriver open(cancel);
      f.game_menu().Open1->trigger();
      QVERIFY(open.done());
    }
    QCOMPARE(title, QString("Ouvrir une partie"));
    QCOMPARE(filters, (QStringList{"Parties Plovix (*.plovix)", "Tous les fichiers (*)"}));
    QCOMPARE(LogLines(f.ListBox1), before);
    QVERIFY(boxes.boxes.empty());
  }

  // The program's FILE: the first show reads the thresholds as always, then opens the game
  // instead of the start sequence dialog.
  void firstShowWithAGameFileOpensItWithoutTheDialog() {
    plovix::ParseError error;
    const std::optional<plovix::GameFile> file =
        plovix::ParseGameFile("plovix-game 1\nstart baab\nclick 0,F\nclick 0,F\nend\n", &error);
    QVERIFY(file.has_value());
    Windows w;
    w.form4.Edit(3)->setText("33");
    bool dialog_shown = false;
    ModalDriver dialog([&] {
      if (!w.form3.isVisible()) return false;
      dialog_shown = true;
      w.form3.close();
      return true;
    });
    w.form1.FormShow(&*file);
    QVERIFY(!dialog_shown);
    QCOMPARE(w.state.limits.depth_trigger(3), 33);
    plovix::Game expected;
    QVERIFY(plovix::OpenGame(expected, *file, &error));
    QVERIFY(w.form1.game().board() == expected.board());
    QCOMPARE(LogLines(w.form1.ListBox1), Lines(expected.move_log()));
    QCOMPARE(w.form1.Label6->text(), QString::number(expected.TotalHits));
    VerifyPicture(w.form1.Image1->picture(), expected.board());
    QVERIFY(w.form1.game_menu().Undo1->isEnabled());
  }
};

PLOVIX_QTEST_MAIN(new MainWindowTest, new GameMenuTest)
#include "main_window_test.moc"
