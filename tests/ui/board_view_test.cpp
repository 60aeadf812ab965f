// SPDX-License-Identifier: GPL-3.0-or-later
// The board view beyond the mouse: keyboard play against the same clicks by mouse, the focus
// and the cursor's frame; the colour-blind view, its settings, its shapes and its markers.
#include <QBitArray>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <vector>

#include "core/board.h"
#include "game/board_picture.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/board_cursor.h"
#include "ui/board_editor.h"
#include "ui/cell_colour.h"
#include "ui/colour_blind_view.h"
#include "ui/window_settings.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::CellCode;
using plovix::testing::HangMessage;
using plovix::testing::kHangGuardMs;
using plovix::ui::ContrastRatio;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PixelOf;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

constexpr int kCell = 25;

QStringList LogLines(const QListWidget* log) {
  QStringList lines;
  for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
  return lines;
}

// What the window shows of a game and the history it keeps.
struct Shown {
  Board board;
  QStringList log;
  QStringList counters;  // Label2, Label4, Label6
  int total_hits;
  std::size_t clicks;
  bool can_undo;
  QImage picture;
  friend bool operator==(const Shown&, const Shown&) = default;
};

Shown ShownBy(TForm1& f) {
  return {f.game().board(),
          LogLines(f.ListBox1),
          {f.Label2->text(), f.Label4->text(), f.Label6->text()},
          f.game().TotalHits,
          f.game().clicks().size(),
          f.game_menu().Undo1->isEnabled(),
          f.Image1->picture()};
}

// The keys that take the board's cursor to `cell` (the edges by Home, End, Page Up and Page
// Down, the rest by arrows), then `play`.
void PlayByKeys(TForm1& f, QPoint cell, Qt::Key play) {
  QWidget* view = f.Image1;
  const plovix::ui::BoardCursor& cursor = f.keyboard().cursor();
  if (cell.x() == 0) QTest::keyClick(view, Qt::Key_Home);
  if (cell.x() == 15) QTest::keyClick(view, Qt::Key_End);
  if (cell.y() == 0) QTest::keyClick(view, Qt::Key_PageUp);
  if (cell.y() == 15) QTest::keyClick(view, Qt::Key_PageDown);
  while (cursor.col() < cell.x()) QTest::keyClick(view, Qt::Key_Right);
  while (cursor.col() > cell.x()) QTest::keyClick(view, Qt::Key_Left);
  while (cursor.row() < cell.y()) QTest::keyClick(view, Qt::Key_Down);
  while (cursor.row() > cell.y()) QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, play);
}

// The next cell of a scripted game on `board`: every seventh click an empty cell (it only
// logs), otherwise the bottom-most, left-most block; none once the board is empty.
std::optional<QPoint> NextClick(const Board& board, int k) {
  const bool empty_cell = k % 7 == 6;
  for (int row = 15; row >= 0; --row) {
    for (int col = 0; col < 16; ++col) {
      const bool block = board.at(col, row) != plovix::kEmpty;
      if (block != empty_cell) return QPoint(col, row);
    }
  }
  return std::nullopt;
}

bool HasBlocks(const Board& board) {
  for (CellCode code : board.cells) {
    if (code != plovix::kEmpty) return true;
  }
  return false;
}

// A board of one colour per quarter of its bottom row and of its row above, to find each
// colour's cells: code k at columns 4k .. 4k + 3 of the two bottom rows.
Board QuarterBoard() {
  Board board;
  board.cells.fill(plovix::kEmpty);
  for (int col = 0; col < 16; ++col) {
    board.at(col, 15) = plovix::kColours[static_cast<std::size_t>(col / 4)];
    board.at(col, 14) = plovix::kColours[static_cast<std::size_t>(col / 4)];
  }
  return board;
}

QColor Colour(plovix::Rgb rgb) {
  return {rgb.r, rgb.g, rgb.b};
}

bool ActivateWindow(TForm1& f) {
  f.show();
  QApplication::setActiveWindow(&f);
  return QTest::qWaitForWindowActive(&f, kHangGuardMs);
}

}  // namespace

class KeyboardPlayTest : public QObject {
  Q_OBJECT

  QTemporaryDir settings_;

 private slots:
  void initTestCase() {
    // Never the user's settings: a fresh store for this run.
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }

  // A game played to its end by keys (arrows, Home, End, Page Up and Down; Space, Enter and
  // the keypad's Enter in turn) and the same clicks by mouse in a second window: after every
  // click both show the same board, log, counters, history and picture.
  void aGameByKeysEqualsTheSameClicksByMouse_data() {
    QTest::addColumn<QString>("sequence");
    QTest::newRow("dcba") << "dcba";
    QTest::newRow("baab") << "baab";
  }
  void aGameByKeysEqualsTheSameClicksByMouse() {
    QFETCH(QString, sequence);
    Windows keys;
    Windows mouse;
    const Board start = plovix::TemplateWithSequence(sequence.toStdString());
    QVERIFY(keys.form1.PlayBoard(start));
    QVERIFY(mouse.form1.PlayBoard(start));
    const std::array<Qt::Key, 3> plays = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    int k = 0;
    for (; HasBlocks(mouse.form1.game().board()); ++k) {
      QVERIFY2(k < 600, "the scripted game does not end");
      const QPoint cell = *NextClick(mouse.form1.game().board(), k);
      QTest::mouseClick(mouse.form1.Image1, Qt::LeftButton, {},
                        QPoint(kCell * cell.x() + 12, kCell * cell.y() + 12));
      PlayByKeys(keys.form1, cell, plays[static_cast<std::size_t>(k) % plays.size()]);
      const QByteArray where = QByteArray("click ") + QByteArray::number(k);
      QVERIFY2(ShownBy(keys.form1) == ShownBy(mouse.form1), where.constData());
    }
    QVERIFY(k > 20);
    QCOMPARE(keys.form1.Label4->text(), QString("0"));
    QVERIFY(!keys.form1.Button1->isEnabled() || !HasBlocks(keys.form1.game().board()));
  }

  // The start sequence dialog from the keyboard: 1 .. 4 pick as clicks on the squares do.
  void theStartDialogTakesDigits() {
    Windows keys;
    Windows mouse;
    plovix::ui::testing::ModalDriver by_keys([&] {
      if (!keys.form3.isVisible()) return false;
      for (Qt::Key key : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
        QTest::keyClick(&keys.form3, key);
      return true;
    });
    keys.form1.ReInit1->trigger();
    QVERIFY(by_keys.done());
    plovix::ui::testing::ModalDriver by_mouse([&] {
      if (!mouse.form3.isVisible()) return false;
      plovix::ui::testing::PickSequence(mouse.form3, "dcba");
      return true;
    });
    mouse.form1.ReInit1->trigger();
    QVERIFY(by_mouse.done());
    QVERIFY(keys.form1.game().board() == plovix::TemplateWithSequence("dcba"));
    QVERIFY(ShownBy(keys.form1) == ShownBy(mouse.form1));
  }

  // Keys that are not the board's pass on: the window's shortcuts keep working on the board.
  void shortcutsStillWorkOnTheBoard() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(plovix::TemplateWithSequence("dcba")));
    QVERIFY2(ActivateWindow(f), HangMessage("the main window did not become active").c_str());
    f.Image1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(f.game().clicks().size(), std::size_t{1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.game().clicks().size(), std::size_t{0});
    QVERIFY(f.Image1->hasFocus());
  }

  // The board takes the focus by Tab and Shift+Tab, not by click; then the frame shows
  // on the cursor's cell, over whatever view is on, and not in the picture. Losing the focus or
  // a mouse press hides it.
  void theBoardTakesTheFocusAndShowsItsCursor_data() {
    QTest::addColumn<bool>("colour_blind");
    QTest::newRow("standard view") << false;
    QTest::newRow("colour-blind view") << true;
  }
  void theBoardTakesTheFocusAndShowsItsCursor() {
    QFETCH(bool, colour_blind);
    Windows w;
    TForm1& f = w.form1;
    f.colour_blind_view().ColourBlind1->setChecked(colour_blind);
    QVERIFY(f.PlayBoard(plovix::TemplateWithSequence("dcba")));
    QVERIFY2(ActivateWindow(f), HangMessage("the main window did not become active").c_str());
    // The window opens on the first button, as before the board took the focus; the board is
    // before it and after the move log.
    QCOMPARE(QApplication::focusWidget(), f.Button1);
    // A click plays, moves the cursor there and leaves the focus where it was.
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, QPoint(kCell * 3 + 12, kCell * 15 + 12));
    QCOMPARE(QApplication::focusWidget(), f.Button1);
    QCOMPARE(f.ListBox1->count(), 1);
    QTest::keyClick(f.Button1, Qt::Key_Backtab);
    QVERIFY(f.Image1->hasFocus());
    f.ListBox1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(f.ListBox1, Qt::Key_Tab);
    QVERIFY(f.Image1->hasFocus());
    QVERIFY(f.keyboard().frame_shown());
    QTest::keyClick(f.Image1, Qt::Key_Right);
    QTest::keyClick(f.Image1, Qt::Key_Up);
    // From the clicked cell, one right and one up.
    QCOMPARE((std::array{f.keyboard().cursor().col(), f.keyboard().cursor().row()}),
             (std::array{4, 14}));
    const QRect cursor(kCell * 4, kCell * 14, kCell, kCell);
    const QImage shot = f.Image1->grab().toImage();
    f.ListBox1->setFocus(Qt::TabFocusReason);
    QVERIFY(!f.keyboard().frame_shown());
    const QImage without = f.Image1->grab().toImage();
    int changed = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) {
        if (shot.pixel(x, y) == without.pixel(x, y)) continue;
        ++changed;
        QVERIFY2(cursor.contains(x, y), qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
      }
    }
    QVERIFY(changed > 40);
    // The frame's black and its white ring both show, above the cell's colour and shape.
    QCOMPARE(shot.pixelColor(cursor.left() + 12, cursor.top() + 1), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(cursor.left() + 12, cursor.top() + 3), QColor(Qt::white));
    VerifyUnchangedPicture(f);
    if (!colour_blind) {
      QCOMPARE(without.convertToFormat(QImage::Format_RGB32),
               f.Image1->picture().convertToFormat(QImage::Format_RGB32));
    }

    f.Image1->setFocus(Qt::BacktabFocusReason);
    QVERIFY(f.keyboard().frame_shown());
    QTest::mousePress(f.Image1, Qt::RightButton, {}, QPoint(kCell * 6 + 3, kCell * 15 + 3));
    QVERIFY(!f.keyboard().frame_shown());
    QCOMPARE(f.keyboard().cursor().col(), 6);
    QCOMPARE(f.keyboard().cursor().row(), 15);
  }

  // Enter plays the cursor's cell and nothing else: no button of the window is pressed.
  void enterPlaysTheCellAndNoButton() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(plovix::TemplateWithSequence("dcba")));
    QVERIFY2(ActivateWindow(f), HangMessage("the main window did not become active").c_str());
    f.Image1->setFocus(Qt::TabFocusReason);
    QSignalSpy suggest(f.Button1, &QPushButton::clicked);
    QSignalSpy solve(f.Button2, &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(LogLines(f.ListBox1), (QStringList{"0,F = F0", "0,F = F0"}));
    QCOMPARE(suggest.count(), 0);
    QCOMPARE(solve.count(), 0);
  }

  // G takes the cursor to the marker of the move to play now (a suggestion's first step, or
  // the best line's next click); with no marker shown it stays.
  void gFollowsTheFirstMarker() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(plovix::TemplateWithSequence("dcba")));
    plovix::Plan plan = plovix::EmptyPlan();
    plan[0] = {9, 14, 1};
    plan[1] = {3, 15, 1};
    f.PublishSuggestion({2, 1, 200, plan});
    QTest::keyClick(f.Image1, Qt::Key_G);
    QCOMPARE((std::array{f.keyboard().cursor().col(), f.keyboard().cursor().row()}),
             (std::array{9, 14}));
    QTest::keyClick(f.Image1, Qt::Key_Space);
    QCOMPARE(LogLines(f.ListBox1), QStringList{"9,E = E9"});
    // The move redrew the board: no marker, the cursor stays.
    QTest::keyClick(f.Image1, Qt::Key_Left);
    QTest::keyClick(f.Image1, Qt::Key_G);
    QCOMPARE((std::array{f.keyboard().cursor().col(), f.keyboard().cursor().row()}),
             (std::array{8, 14}));
    f.MarkLineClick(12, 15);
    QTest::keyClick(f.Image1, Qt::Key_G);
    QCOMPARE((std::array{f.keyboard().cursor().col(), f.keyboard().cursor().row()}),
             (std::array{12, 15}));
  }

  // A key's play takes the mouse's path: refused while a best-line search holds the board.
  void aLockedBoardRefusesKeysAsClicks() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(plovix::TemplateWithSequence("dcba")));
    f.LockLiveBoard(true);
    QTest::keyClick(f.Image1, Qt::Key_Space);
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, QPoint(12, 387));
    QCOMPARE(f.ListBox1->count(), 0);
    f.LockLiveBoard(false);
    QTest::keyClick(f.Image1, Qt::Key_Space);
    QCOMPARE(f.ListBox1->count(), 1);
  }

 private:
  static void VerifyUnchangedPicture(TForm1& f) {
    const Board& board = f.game().board();
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        QCOMPARE(f.Image1->picture().pixelColor(kCell * col + 12, kCell * row + 12),
                 CellColour(board.at(col, row)));
      }
    }
  }
};

class ColourBlindViewTest : public QObject {
  Q_OBJECT

  QTemporaryDir settings_;

 private slots:
  void init() {
    // A fresh store for each case: none sees what another chose.
    QVERIFY(settings_.isValid());
    const QString path = settings_.path() + "/" + QTest::currentTestFunction();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
  }

  // Off by default, with the standard colours on screen; once checked it is kept in the
  // settings, and the next window starts with it.
  void theViewIsOffByDefaultAndPersists() {
    {
      Windows w;
      TForm1& f = w.form1;
      QVERIFY(!f.colour_blind_view().on());
      QCOMPARE(f.colour_blind_view().View1->title(), QString::fromUtf8("Affic&hage"));
      QCOMPARE(f.colour_blind_view().ColourBlind1->text(),
               QString::fromUtf8("Vue pour &daltoniens"));
      QVERIFY(f.colour_blind_view().ColourBlind1->isCheckable());
      QVERIFY(f.PlayBoard(QuarterBoard()));
      QCOMPARE(PixelOf(f.Image1, 3, kCell * 15 + 3), QColor(255, 0, 0));
      f.colour_blind_view().ColourBlind1->trigger();
      QVERIFY(f.colour_blind_view().on());
    }
    QCOMPARE(plovix::ui::OpenWindowSettings()->value(plovix::ui::kColourBlindKey).toBool(), true);
    {
      Windows w;
      QVERIFY(w.form1.colour_blind_view().on());
      w.form1.colour_blind_view().ColourBlind1->trigger();
    }
    Windows w;
    QVERIFY(!w.form1.colour_blind_view().on());
  }

  // On screen each block colour is its colour-blind one with a shape of its own in black or
  // white, the empty cells white; the picture under it keeps the standard colours.
  void eachColourHasItsColourAndShape() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(QuarterBoard()));
    f.colour_blind_view().ColourBlind1->setChecked(true);
    const QImage shot = f.Image1->grab().toImage();
    std::vector<std::vector<bool>> masks;
    for (std::size_t k = 0; k < plovix::kColours.size(); ++k) {
      const CellCode code = plovix::kColours[k];
      const int x = kCell * 4 * static_cast<int>(k);
      const int y = kCell * 15;
      const QColor fill = Colour(plovix::PictureColour(code, plovix::Palette::kColourBlind));
      QCOMPARE(shot.pixelColor(x + 3, y + 3), fill);
      QCOMPARE(f.Image1->picture().pixelColor(x + 3, y + 3), CellColour(code));
      const QColor ink = shot.pixelColor(x + 12, y + 12);
      QVERIFY2(ContrastRatio(ink, fill) >= 4.5, qPrintable(QString(code)));
      std::vector<bool> mask;
      for (int dy = 2; dy < 23; ++dy) {
        for (int dx = 2; dx < 23; ++dx) mask.push_back(shot.pixelColor(x + dx, y + dy) == ink);
      }
      masks.push_back(mask);
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
      for (std::size_t j = i + 1; j < masks.size(); ++j) {
        std::size_t differ = 0;
        for (std::size_t p = 0; p < masks[i].size(); ++p) differ += masks[i][p] != masks[j][p];
        QVERIFY2(differ >= 20, qPrintable(QString("shapes %1 and %2").arg(i).arg(j)));
      }
    }
    QCOMPARE(shot.pixelColor(12, 12), QColor(Qt::white));  // an empty cell
    QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::white));    // the gap between cells
  }

  // Every marker step on every block colour and on an empty cell: across the marker's edge
  // (the pixel outside it to its edge, or its edge to the pixel inside) the contrast is at
  // least 3 to 1, so that it stands out. The standard view fails this (white on yellow), which
  // is what the colour-blind view mends.
  void markersStandOutOnEveryColour_data() {
    QTest::addColumn<bool>("colour_blind");
    QTest::newRow("colour-blind view") << true;
    QTest::newRow("standard view") << false;
  }
  void markersStandOutOnEveryColour() {
    QFETCH(bool, colour_blind);
    Windows w;
    TForm1& f = w.form1;
    f.colour_blind_view().ColourBlind1->setChecked(colour_blind);
    double worst = 21;
    QString worst_case;
    for (int step = 0; step < 5; ++step) {
      QVERIFY(f.PlayBoard(QuarterBoard()));
      for (int k = 0; k < 4; ++k) f.DrawMarker(step, 4 * k + 1, 15);
      f.DrawMarker(step, 1, 10);  // an empty cell
      const QImage shot = f.Image1->grab().toImage();
      for (const QPoint cell :
           {QPoint(1, 15), QPoint(5, 15), QPoint(9, 15), QPoint(13, 15), QPoint(1, 10)}) {
        const int x = kCell * cell.x();
        const int y = kCell * cell.y() + 12;
        // The marker's left edge: the standard square's, or the colour-blind view's plus.
        const int left = colour_blind ? plovix::ui::kMarkerLeft : 8;
        const QColor outside = shot.pixelColor(x + left - 1, y);
        const QColor edge = shot.pixelColor(x + left, y);
        const QColor inside = shot.pixelColor(x + left + 1, y);
        const double contrast = std::max(ContrastRatio(outside, edge), ContrastRatio(edge, inside));
        if (contrast < worst) {
          worst = contrast;
          worst_case = QString("step %1 at %2,%3").arg(step).arg(cell.x()).arg(cell.y());
        }
      }
    }
    QVERIFY2((worst >= 3.0) == colour_blind,
             qPrintable(QString("worst contrast %1 (%2)").arg(worst).arg(worst_case)));
  }

  // In the colour-blind view a marker is told from every block by its shape, not only its
  // colour: its outline, filled and brought to the size of a block's shape, differs from each
  // block's shape in at least a tenth of the box (a square marker matches the blue square).
  void aMarkerIsNoBlocksShape() {
    constexpr int kGrid = 17;
    // The cell's picture: what differs from its own fill, each row filled from its first such
    // pixel to its last, then sampled on a kGrid x kGrid grid over its bounding box.
    const auto silhouette = [](const plovix::ui::ShownCell& shown) {
      QImage image(25, 25, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      plovix::ui::PaintColourBlindCell(painter, QRect(0, 0, 25, 25), shown);
      painter.end();
      const QColor fill = image.pixelColor(3, 3);
      QRect box;
      std::array<std::pair<int, int>, 25> rows{};
      for (int y = 2; y < 23; ++y) {
        rows[y] = {99, -1};
        for (int x = 2; x < 23; ++x) {
          if (image.pixelColor(x, y) == fill) continue;
          rows[y] = {std::min(rows[y].first, x), std::max(rows[y].second, x)};
          box |= QRect(x, y, 1, 1);
        }
      }
      QBitArray shape(kGrid * kGrid);
      for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
          const int x = box.left() + (2 * i + 1) * box.width() / (2 * kGrid);
          const int y = box.top() + (2 * j + 1) * box.height() / (2 * kGrid);
          shape.setBit(j * kGrid + i, x >= rows[y].first && x <= rows[y].second);
        }
      }
      return shape;
    };
    for (int step = 0; step < 5; ++step) {
      const QBitArray marker = silhouette({plovix::kEmpty, step});
      for (CellCode code : plovix::kColours) {
        const qsizetype differing = (marker ^ silhouette({code, -1})).count(true);
        QVERIFY2(differing * 10 >= kGrid * kGrid,
                 qPrintable(QString("step %1 against '%2': %3 of %4")
                                .arg(step)
                                .arg(QChar(code))
                                .arg(differing)
                                .arg(kGrid * kGrid)));
      }
    }
  }

  // The markers' legend reads in the view: each caption against its background has a
  // contrast of at least 4.5 (the standard "First Hit" is white on light grey).
  void theLegendReads_data() {
    QTest::addColumn<bool>("colour_blind");
    QTest::newRow("colour-blind view") << true;
    QTest::newRow("standard view") << false;
  }
  void theLegendReads() {
    QFETCH(bool, colour_blind);
    Windows w;
    TForm1& f = w.form1;
    f.colour_blind_view().ColourBlind1->setChecked(true);
    f.colour_blind_view().ColourBlind1->setChecked(colour_blind);
    double worst = 21;
    for (QLabel* caption : {f.Label13, f.Label14, f.Label15, f.Label16, f.Label17}) {
      const QImage shot = caption->grab().toImage();
      const QColor text = caption->palette().color(QPalette::WindowText);
      // The background as drawn: a corner of the caption, where no letter reaches.
      worst = std::min(worst, ContrastRatio(text, shot.pixelColor(0, 0)));
    }
    QVERIFY2((worst >= 4.5) == colour_blind, qPrintable(QString("worst %1").arg(worst)));
  }

  // The window's other boards and its pictures take the view's palette: the exported board
  // and best line, the editor's board and pens, the analysis's small board (which follows a
  // change of the view while it is open). Sampled near each cell's corner, clear of shapes,
  // markers and the grid.
  void theOtherBoardsAndThePicturesFollow_data() {
    QTest::addColumn<bool>("colour_blind");
    QTest::newRow("colour-blind view") << true;
    QTest::newRow("standard view") << false;
  }
  void theOtherBoardsAndThePicturesFollow() {
    QFETCH(bool, colour_blind);
    const plovix::Palette palette =
        colour_blind ? plovix::Palette::kColourBlind : plovix::Palette::kStandard;
    // A block of each colour (the bottom row's quarters) and an empty cell.
    const std::array<QPoint, 5> cells = {QPoint(1, 15), QPoint(5, 15), QPoint(9, 15),
                                         QPoint(13, 15), QPoint(1, 3)};
    const Board board = QuarterBoard();
    const auto expected = [&](QPoint cell) {
      return Colour(plovix::PictureColour(board.at(cell.x(), cell.y()), palette));
    };
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(board));
    f.colour_blind_view().ColourBlind1->setChecked(colour_blind);

    const int cell = plovix::PictureOptions{}.cell_pixels;
    const auto picture_colours = [&](const QString& path) {
      QImage image(path);
      for (QPoint c : cells) {
        QCOMPARE(image.pixelColor(cell / 2 + c.x() * cell + 3, cell / 2 + c.y() * cell + 3),
                 expected(c));
      }
    };
    QVERIFY(f.board_menu().ExportPicture(folder.filePath("board.png")));
    picture_colours(folder.filePath("board.png"));
    if (QTest::currentTestFailed()) return;
    f.game_menu().BestLine1->trigger();
    QVERIFY(f.best_line().StartSearch({.width = 256, .threads = 2}));
    QVERIFY2(WaitForEvent([&] { return !f.best_line().searching(); }),
             HangMessage("the search did not end").c_str());
    QVERIFY(f.best_line().ExportLine(folder.filePath("line.png")));
    picture_colours(folder.filePath("line.png"));
    if (QTest::currentTestFailed()) return;
    f.best_line().close();

    QImage editor_board;
    QColor red_pen;
    ModalDriver editor([&] {
      auto* dialog = qobject_cast<plovix::ui::BoardEditor*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return false;
      editor_board = dialog->View->grab().toImage();
      red_pen = dialog->PenButtons[0]->grab().toImage().pixelColor(4, 4);
      dialog->reject();
      return true;
    });
    f.board_menu().Edit1->trigger();
    QVERIFY(editor.done());
    for (QPoint c : cells)
      QCOMPARE(editor_board.pixelColor(kCell * c.x() + 3, kCell * c.y() + 3), expected(c));
    QCOMPARE(red_pen, expected(cells[0]));

    plovix::ui::SmallBoardView& small = *f.game_menu().Analysis->BoardView;
    small.SetBoard(board, std::nullopt);
    const auto small_colour = [&](QPoint c) {
      const int side = plovix::ui::SmallBoardView::kCellPixels;
      return small.grab().toImage().pixelColor(side * c.x() + 2, side * c.y() + 2);
    };
    for (QPoint c : cells) QCOMPARE(small_colour(c), expected(c));
    // Turned the other way with the dialog's board on screen: the board follows.
    f.colour_blind_view().ColourBlind1->setChecked(!colour_blind);
    const plovix::Palette other =
        colour_blind ? plovix::Palette::kStandard : plovix::Palette::kColourBlind;
    QCOMPARE(small_colour(cells[0]), Colour(plovix::PictureColour('a', other)));
  }

  // The delete marks and the start dialog's colour squares follow the view too.
  void deleteMarksAndTheStartSquaresFollow() {
    Windows w;
    TForm1& f = w.form1;
    QVERIFY(f.PlayBoard(QuarterBoard()));
    f.colour_blind_view().ColourBlind1->setChecked(true);
    f.DrawDeleteMark(13, 15);
    const QImage shot = f.Image1->grab().toImage();
    QCOMPARE(shot.pixelColor(kCell * 13 + 12, kCell * 15 + 12), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(kCell * 13 + 9, kCell * 15 + 12), QColor(Qt::white));
    w.form3.FormShow();
    const QImage red = w.form3.Image1->grab().toImage();
    QCOMPARE(red.pixelColor(1, 1),
             Colour(plovix::PictureColour('a', plovix::Palette::kColourBlind)));
    QCOMPARE(red.pixelColor(red.rect().center()), QColor(Qt::white));  // its disc
    f.colour_blind_view().ColourBlind1->setChecked(false);
    QCOMPARE(w.form3.Image1->grab().toImage().pixelColor(1, 1), QColor(255, 0, 0));
  }
};

PLOVIX_QTEST_MAIN(new KeyboardPlayTest, new ColourBlindViewTest)

#include "board_view_test.moc"
