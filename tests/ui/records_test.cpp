// SPDX-License-Identifier: GPL-3.0-or-later
// The window's records: the targets label, a finished game stored and its best announced,
// the best-line dialog's known lines, a library fault, the game's analysis (injected and real)
// and the records table. The library is the program's default one, under a temporary
// XDG_DATA_HOME.
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <optional>
#include <thread>
#include <variant>

#include "core/board_code.h"
#include "core/random_board.h"
#include "records/records.h"
#include "tests/support/board_builder.h"
#include "tests/support/hang_guard.h"
#include "tests/support/library_files.h"
#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/records_label.h"
#include "ui/records_table.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::Click;
using plovix::GameStart;
using plovix::MoveAnalysis;
using plovix::records::KnownLine;
using plovix::records::Library;
using plovix::testing::BottomRows;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

// Single blocks apart on the bottom row: each click removes one, so n cells clear in n hits.
Board Cells(int count) {
  // The '?' cells are the empty ones, so the four blocks stand on columns 0, 2, 4 and 6 of the
  // bottom row and no two touch.
  Board board = BottomRows({"a?b?c?d"});
  // Blanks the row from the first unwanted block onward. For a count of 2 it starts at column 4
  // and leaves the blocks on columns 0 and 2; for 4 it starts at 8 and the loop does not run. A
  // count above 4 gives the same board as 4.
  for (int col = 2 * count; col < 7; ++col) board.at(col, 15) = '?';
  return board;
}

// The clicks that clear Cells(count), from left to right: a count of 2 gives (0, 15) and (2, 15).
// The columns must stay in step with the spacing in Cells.
std::vector<Click> CellClicks(int count) {
  std::vector<Click> clicks;
  for (int i = 0; i < count; ++i) clicks.push_back({2 * i, 15});
  return clicks;
}

// Plays the clicks 4,F and 0,F on the window's game, then analyses it from the menu; false
// when the analysis does not end.
bool PlayTwoAndAnalyse(Windows& w) {
  w.form1.PlayMove(4, 15);
  w.form1.PlayMove(0, 15);
  QSignalSpy ended(w.form1.game_menu().Analysis, &plovix::ui::AnalysisDialog::AnalysisEnded);
  w.form1.game_menu().Analyse1->trigger();
  return WaitForEvent([&] { return ended.count() == 1; });
}

// Opens a connection of its own on the default path, which a test can use beside the window's to
// see what was really stored. The path follows XDG_DATA_HOME, so initTestCase must have run first.
// A failure ends the process with qFatal, because QVERIFY cannot be used in a function that
// returns a value.
Library OpenDefault() {
  auto opened = Library::Open(Library::DefaultPath());
  if (!std::holds_alternative<Library>(opened)) qFatal("cannot open the test library");
  return std::move(std::get<Library>(opened));
}

// Stores a solver's line for `board`, not a player's game, so the position gets a record but no
// own best. The line must beat what the library already holds, or the check on `improved` fails.
// The library is closed again on return, before a test opens its window. A failed QVERIFY leaves
// only this helper; the calling test runs on, marked as failed.
void StoreLine(const Board& board, std::vector<Click> clicks) {
  Library library = OpenDefault();
  KnownLine line;
  line.clicks = std::move(clicks);
  line.source = "beam";
  bool improved = false;
  QVERIFY(!library.OfferLine(GameStart{"", board}, line, &improved));
  QVERIFY(improved);
}

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// A line that clears `board`: the bottom-most, left-most block each time (every click takes at
// least the block clicked).
std::vector<Click> ClearingLine(const Board& board) {
  plovix::Game game;
  game.StartFromBoard(board);
  std::vector<Click> line;
  for (bool found = true; found;) {
    found = false;
    for (int cell = plovix::kCellCount - 1; cell >= 0 && !found; --cell) {
      const Click click{cell % plovix::kBoardSize, cell / plovix::kBoardSize};
      if (game.board().at(click.col, click.row) == plovix::kEmpty) continue;
      game.PlayMove(click.col, click.row);
      line.push_back(click);
      found = true;
    }
  }
  return line;
}

}  // namespace

class RecordsWindowTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object and deletes the directory with it.
  QTemporaryDir data_;

  // The window's library opened, and a game started on `board`.
  static void Start(Windows& w, const Board& board) {
    w.form1.records().Open(Library::DefaultPath());
    QVERIFY(w.form1.records().active());
    w.state.game.StartFromBoard(board);
    w.form1.ShowNewGame();
  }

 private slots:
  void initTestCase() {
    QVERIFY(data_.isValid());
    // Must come before the first use of Library::DefaultPath; the next check proves that the path
    // moved, since init deletes the library's directory there.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
    QVERIFY(QString::fromStdString(Library::DefaultPath()).startsWith(data_.path()));
  }

  // Every test starts from no library at all.
  void init() { QVERIFY(QDir(data_.path() + "/plovix").removeRecursively()); }

  // The analysis reads the library's best line as a line found: at the start it is the
  // record's, and the chart's values never say more than the record.
  void theAnalysisTakesTheRecordsLine() {
    StoreLine(Cells(3), CellClicks(3));
    Windows w;
    Start(w, Cells(3));
    QVERIFY2(PlayTwoAndAnalyse(w), plovix::testing::HangMessage("the end").c_str());
    const std::vector<plovix::MoveAnalysis>& analysis =
        w.form1.game_menu().Analysis->Chart->analysis();
    QCOMPARE(analysis.size(), std::size_t{3});
    QCOMPARE(analysis[0].source, plovix::AnalysisSource::kKnown);
    QCOMPARE(analysis[0].hits_needed, std::optional<int>(3));
    // The game's own first click is as short as the record's: the better click is the game's.
    QCOMPARE(analysis[0].better_click, std::optional<Click>(Click{4, 15}));
    w.form1.game_menu().Analysis->ChoosePosition(0);
    QVERIFY2(w.form1.game_menu().Analysis->DetailLabel->text().contains(
                 Utf8("D'apr\u00e8s : le record.")),
             qPrintable(w.form1.game_menu().Analysis->DetailLabel->text()));
    for (const plovix::MoveAnalysis& entry : analysis) {
      QCOMPARE(entry.hits_played + entry.hits_needed.value_or(-10), 3);
      QVERIFY(!entry.lost_ground);
    }
    w.form1.game_menu().Analysis->close();
  }

  void targetsShowTheStoredLineInAFreePlace() {
    StoreLine(Cells(2), CellClicks(2));
    Windows w;
    Start(w, Cells(2));
    QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : \u2014"));
    QCOMPARE(w.form1.records().toolTip(), Utf8("Record : 2 \u00b7 votre meilleur : \u2014"));
    // A position the library does not know.
    w.state.game.StartFromBoard(Cells(3));
    w.form1.ShowNewGame();
    QCOMPARE(w.form1.records().text(), Utf8("Record : \u2014\nvotre meilleur : \u2014"));

    // Inside the client area and over no other control, its text unclipped.
    const QRect place = w.form1.records().geometry();
    QWidget* client = w.form1.centralWidget();
    QVERIFY(client->rect().contains(place));
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child == &w.form1.records()) continue;
      QVERIFY2(!child->geometry().intersects(place), qPrintable(child->objectName()));
    }
    w.form1.records().setText(plovix::ui::TargetText(
        plovix::records::PositionRecord{{}, KnownLine{{}, 188, false, "", "", 0, "", ""}, 244, 1},
        true));
    QVERIFY(w.form1.records().heightForWidth(place.width()) <= place.height());
  }

  void aFinishedGameIsStoredAndANewBestAnnounced() {
    Windows w;
    Start(w, Cells(2));
    QSignalSpy changed(&w.form1.records(), &plovix::ui::RecordsLabel::RecordsChanged);
    // A click on an empty cell is part of the game, not a hit.
    w.form1.PlayMove(9, 15);
    w.form1.PlayMove(0, 15);
    QCOMPARE(changed.count(), 0);
    w.form1.PlayMove(2, 15);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : 2\nNouveau meilleur !"));

    Library library = OpenDefault();
    auto found = library.Find(plovix::records::KeyOf(GameStart{"", Cells(2)}));
    const auto& record = std::get<std::optional<plovix::records::PositionRecord>>(found);
    QVERIFY(record && record->best);
    QCOMPARE(record->own_best_hits, std::optional<int>(2));
    QCOMPARE(record->games_finished, 1);
    QCOMPARE(record->best->hits, 2);

    // The same again is counted, but is no new best; the next start clears the note.
    w.state.game.StartFromBoard(Cells(2));
    w.form1.ShowNewGame();
    QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : 2"));
    w.form1.PlayMove(2, 15);
    w.form1.PlayMove(0, 15);
    QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : 2"));
    auto again = library.Find(plovix::records::KeyOf(GameStart{"", Cells(2)}));
    QCOMPARE(std::get<std::optional<plovix::records::PositionRecord>>(again)->games_finished, 2);
  }

  void theAutomaticSolveIsNoGameOfThePlayers() {
    Windows w;
    for (int k = 1; k <= 5; ++k) w.state.limits.set_depth_trigger(k, k == 1 ? 256 : 0);
    for (int k = 1; k <= 16; ++k) w.state.limits.set_line_trigger(k, 256);
    Start(w, BottomRows({"abab", "abab"}));
    w.form1.Button2Click();
    QCOMPARE(w.state.game.BlocksLeft(), 0);
    QCOMPARE(w.form1.records().text(), Utf8("Record : \u2014\nvotre meilleur : \u2014"));
    QVERIFY(w.form1.records().List().empty());
  }

  void theBestLineDialogOffersAKnownLineAndStoresWhatItFinds() {
    {
      // Known: offered as soon as the dialog shows, with no search.
      StoreLine(Cells(2), {{2, 15}, {0, 15}});
      Windows w;
      Start(w, Cells(2));
      w.form1.game_menu().BestLine1->trigger();
      QVERIFY(!w.form1.best_line().searching());
      QCOMPARE(w.form1.best_line().line(), (std::vector<Click>{{2, 15}, {0, 15}}));
      QVERIFY2(w.form1.best_line().ResultLabel->text().startsWith(
                   Utf8("Ligne connue : 2 coups, trouv\u00e9e le 20")),
               qPrintable(w.form1.best_line().ResultLabel->text()));
      QCOMPARE(w.form1.best_line().step(), std::optional<std::size_t>(0));
      // Stepping plays it as a found line is played; a game the line clears is not the
      // player's.
      QVERIFY(w.form1.best_line().StepNext());
      QCOMPARE(w.state.game.board().at(2, 15), plovix::kEmpty);
      QVERIFY(w.form1.best_line().StepNext());
      QCOMPARE(w.state.game.BlocksLeft(), 0);
      QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : \u2014"));
      w.form1.best_line().close();
    }
    QVERIFY(QDir(data_.path() + "/plovix").removeRecursively());
    {
      // Unknown: the search's line is stored, and the targets follow.
      Windows w;
      Start(w, Cells(3));
      w.form1.game_menu().BestLine1->trigger();
      QVERIFY(w.form1.best_line().line().empty());
      QSignalSpy ended(&w.form1.best_line(), &plovix::ui::BestLineDialog::SearchEnded);
      QVERIFY(w.form1.best_line().StartSearch({}));
      QVERIFY2(WaitForEvent([&] { return ended.count() == 1; }),
               plovix::testing::HangMessage("the end").c_str());
      QCOMPARE(w.form1.records().text(), Utf8("Record : 3\nvotre meilleur : \u2014"));
      auto found = OpenDefault().Find(plovix::records::KeyOf(GameStart{"", Cells(3)}));
      const auto& record = std::get<std::optional<plovix::records::PositionRecord>>(found);
      QVERIFY(record && record->best);
      QCOMPARE(record->best->source, std::string(plovix::records::kSourceBeam));
      QCOMPARE(record->best->clicks, w.form1.best_line().line());
      w.form1.best_line().close();
    }
  }

  void aLibraryFaultIsShownOnceAndTheGameGoesOn_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("made");  // how the file is made when `content` is empty
    QTest::addColumn<QString>("why");
    QTest::newRow("garbage") << QByteArray(4096, 'x') << QString()
                             << Utf8("n'est pas une base de records");
    // The first page of a real database, cut short.
    QTest::newRow("truncated") << QByteArray() << QString("truncated") << Utf8("endommag\u00e9");
    QTest::newRow("another program's database")
        << QByteArray() << QString("foreign") << Utf8("n'est pas une base de records de Plovix");
    QTest::newRow("a damaged page")
        << QByteArray() << QString("damaged") << Utf8("endommag\u00e9 (sa v\u00e9rification");
  }
  void aLibraryFaultIsShownOnceAndTheGameGoesOn() {
    QFETCH(QByteArray, content);
    QFETCH(QString, made);
    QFETCH(QString, why);
    const QString path = QString::fromStdString(Library::DefaultPath());
    if (!made.isEmpty()) {
      QFile::remove(path);
      if (made == "foreign") {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(plovix::testing::MakeForeignDatabase(path.toStdString(), 0));
      } else {
        StoreLine(Cells(2), CellClicks(2));
        if (made == "damaged") QVERIFY(plovix::testing::DamageAPage(path.toStdString()));
      }
      QFile whole(path);
      QVERIFY(whole.open(QIODevice::ReadOnly));
      content = made == "truncated" ? whole.read(1024) : whole.readAll();
      whole.close();
      QFile::remove(path + "-wal");
      QFile::remove(path + "-shm");
    }
    {
      QFile file(path);
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(content);
    }
    Windows w;
    w.form1.records().Open(path.toStdString());
    if (w.form1.records().active()) {
      // A damage the open did not see shows at the first read.
      w.state.game.StartFromBoard(Cells(2));
      w.form1.ShowNewGame();
    }
    QVERIFY(!w.form1.records().active());
    QCOMPARE(w.form1.records().text(), Utf8("Records d\u00e9sactiv\u00e9s"));
    QVERIFY2(w.form1.records().toolTip().contains(why), qPrintable(w.form1.records().toolTip()));
    QVERIFY(w.form1.records().toolTip().contains(path));
    w.state.game.StartFromBoard(Cells(2));
    w.form1.ShowNewGame();
    w.form1.PlayMove(0, 15);
    w.form1.PlayMove(2, 15);
    QCOMPARE(w.form1.Label6->text(), QString("2"));
    QCOMPARE(w.form1.records().text(), Utf8("Records d\u00e9sactiv\u00e9s"));
    w.form1.game_menu().Records1->trigger();
    QCOMPARE(w.form1.game_menu().RecordsList->Table->rowCount(), 0);
    w.form1.game_menu().RecordsList->close();
    // The game finished, and nothing was written into the file.
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
  }

  // A library that cannot be written still shows its targets; the first game finished says
  // that it is read-only, and nothing is written.
  void aReadOnlyLibraryShowsItsTargetsAndRefusesTheFirstWrite() {
    const QString folder = data_.path() + "/plovix";
    QVERIFY(QDir().mkpath(folder));
    std::optional<plovix::testing::Mount> mount;
    if (geteuid() == 0) {
      // Root writes through any permission: a read-only mount instead.
      mount.emplace(folder.toStdString(), "1m");
      if (!mount->mounted()) QSKIP("root, and no tmpfs can be mounted here");
    }
    StoreLine(Cells(2), CellClicks(2));
    const QString path = QString::fromStdString(Library::DefaultPath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    if (mount) {
      QVERIFY(mount->MakeReadOnly());
    } else {
      QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
      QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    {
      Windows w;
      Start(w, Cells(2));
      QCOMPARE(w.form1.records().text(), Utf8("Record : 2\nvotre meilleur : \u2014"));
      w.form1.PlayMove(0, 15);
      w.form1.PlayMove(2, 15);
      QCOMPARE(w.form1.records().text(), Utf8("Records d\u00e9sactiv\u00e9s"));
      QVERIFY2(w.form1.records().toolTip().contains(Utf8("est en lecture seule")),
               qPrintable(w.form1.records().toolTip()));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    if (!mount) {
      QVERIFY(QFile::setPermissions(
          folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
  }

  void theRecordsTableSortsByEachColumn() {
    for (int n = 1; n <= 3; ++n) StoreLine(Cells(n), CellClicks(n));
    Windows w;
    Start(w, Cells(2));
    w.form1.PlayMove(0, 15);
    w.form1.PlayMove(2, 15);
    w.form1.game_menu().Records1->trigger();
    QTableWidget* table = w.form1.game_menu().RecordsList->Table;
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(table->isSortingEnabled());
    const auto column = [&](int col) {
      QStringList texts;
      for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, col)->text();
      return texts;
    };
    using T = plovix::ui::RecordsTable;
    table->sortByColumn(T::kBest, Qt::DescendingOrder);
    QCOMPARE(column(T::kBest), (QStringList{"3", "2", "1"}));
    QCOMPARE(column(T::kOwnBest), (QStringList{"", "2", ""}));
    table->sortByColumn(T::kBest, Qt::AscendingOrder);
    QCOMPARE(column(T::kBest), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(T::kGames), (QStringList{"0", "1", "0"}));
    // The header's click sorts too; the unknown own bests come first.
    table->sortByColumn(T::kOwnBest, Qt::AscendingOrder);
    QCOMPARE(column(T::kOwnBest).last(), QString("2"));
    // Reading it again keeps the order chosen.
    w.form1.game_menu().Records1->trigger();
    QCOMPARE(column(T::kOwnBest).last(), QString("2"));
    w.form1.game_menu().RecordsList->close();
  }

  // A row reads as its position: a small picture of the board and a short name (the seed of a
  // random game this window played, else the code's first characters), the whole code in the
  // tooltip and copied by the table's action; every column shows at the dialog's size, in any
  // order; a double click plays the position.
  void theRecordsTableShowsPicturesAndNames() {
    const Board random = plovix::RandomBoard({.seed = 7});
    StoreLine(random, ClearingLine(random));
    StoreLine(Cells(2), CellClicks(2));
    Windows w;
    Start(w, Cells(2));
    QVERIFY(w.form1.board_menu().StartRandomGame(7, false));
    QCOMPARE(w.form1.board_menu().SeedOf(random), std::optional<std::uint64_t>(7));
    w.form1.game_menu().Records1->trigger();
    plovix::ui::RecordsTable& dialog = *w.form1.game_menu().RecordsList;
    QTableWidget* table = dialog.Table;
    QCOMPARE(table->rowCount(), 2);
    using T = plovix::ui::RecordsTable;
    const QString cells_code = QString::fromStdString(plovix::BoardCode(Cells(2)));
    const QString random_code = QString::fromStdString(plovix::BoardCode(random));
    QVERIFY(random_code.size() > 40);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      table->sortByColumn(T::kBest, order);
      for (int row = 0; row < 2; ++row) {
        const QTableWidgetItem* item = table->item(row, T::kPosition);
        const std::optional<plovix::GameStart> start = dialog.StartAt(row);
        QVERIFY(start.has_value());
        const bool is_random = start->board == random;
        QCOMPARE(item->text(),
                 is_random ? Utf8("al\u00e9atoire, graine 7")
                           : (cells_code.size() <= 10
                                  ? cells_code
                                  : cells_code.left(4) + Utf8("\u2026") + cells_code.right(6)));
        QCOMPARE(item->toolTip(), is_random ? random_code : cells_code);
        // The picture: a cell's colour at its place.
        const QPixmap picture = item->data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(picture.size(), QSize(16 * T::kPictureCell, 16 * T::kPictureCell));
        const plovix::Rgb bottom_left = plovix::PictureColour(start->board.at(0, 15));
        QCOMPARE(picture.toImage().pixelColor(1, 15 * T::kPictureCell + 1),
                 QColor(bottom_left.r, bottom_left.g, bottom_left.b));
        table->setCurrentCell(row, T::kBest);
        dialog.CopyCode1->trigger();
        QCOMPARE(QApplication::clipboard()->text(), item->toolTip());
      }
    }
    // Every column in sight: no horizontal scrolling at the dialog's size.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    // Ctrl+C on the table copies the code too.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    table->setFocus();
    table->setCurrentCell(0, T::kBest);
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), table->item(0, T::kPosition)->toolTip());
    int columns = 0;
    for (int column = 0; column < T::kColumns; ++column) columns += table->columnWidth(column);
    QVERIFY2(columns <= table->viewport()->width(),
             qPrintable(QString("%1 > %2").arg(columns).arg(table->viewport()->width())));

    // A double click plays the row's position, and the table makes way for the board.
    for (int row = 0; row < 2; ++row) {
      if (dialog.StartAt(row)->board != Cells(2)) continue;
      const QRect cell = table->visualItemRect(table->item(row, T::kBest));
      // A double click is a click, then a second press that Qt reads as the double click.
      QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QVERIFY(w.state.game.board() == Cells(2));
    QVERIFY(w.state.game.clicks().empty());
    QCOMPARE(w.form1.ListBox1->count(), 0);
    QVERIFY(!dialog.isVisible());
  }
};

class AnalysisDialogTest : public QObject {
  Q_OBJECT

 private:
  // Three positions of a two-click game on Cells(2): the first click lost ground.
  static std::vector<MoveAnalysis> Known() {
    std::vector<MoveAnalysis> result(3);
    using plovix::AnalysisSource;
    result[0] = {0, 0, 2, Click{2, 15}, AnalysisSource::kSearch, 1, true};
    result[1] = {1, 1, 2, Click{2, 15}, AnalysisSource::kSearch, 0, false};
    result[2] = {2, 2, 0, std::nullopt, AnalysisSource::kGame, 0, false};
    return result;
  }

  // Counts the clearly red pixels in the 15 by 15 square around `at`. The thresholds let through
  // the blended shades at a marker's edge.
  static int RedNear(QWidget* widget, QPoint at) {
    const QImage image = widget->grab().toImage();
    int red = 0;
    for (int y = at.y() - 7; y <= at.y() + 7; ++y)
      for (int x = at.x() - 7; x <= at.x() + 7; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
      }
    return red;
  }

 private slots:
  void anInjectedResultIsChartedAndAPointShowsItsPosition() {
    const std::vector<Click> clicks = {{9, 15}, {0, 15}, {2, 15}};
    plovix::ui::AnalysisDialog dialog(nullptr, [](const GameStart&, std::span<const Click> game,
                                                  const plovix::KnownLineLookup&,
                                                  const plovix::AnalysisProgress& progress,
                                                  const std::atomic<bool>*) {
      if (game.size() != 3) qFatal("the game's clicks were not handed over");
      plovix::GameAnalysis result;
      result.positions = Known();
      result.positions.push_back({3, 2, 0, std::nullopt, plovix::AnalysisSource::kGame, 0, false});
      progress(4, 4);
      return result;
    });
    QSignalSpy ended(&dialog, &plovix::ui::AnalysisDialog::AnalysisEnded);
    QVERIFY(dialog.StartAnalysis(GameStart{"", Cells(2)}, clicks));
    QVERIFY2(WaitForEvent([&] { return ended.count() == 1; }),
             plovix::testing::HangMessage("the end").c_str());
    QVERIFY(!dialog.running());
    QCOMPARE(dialog.Chart->analysis().size(), std::size_t{4});
    QVERIFY2(dialog.StatusLabel->text().contains(Utf8("termin\u00e9e")) &&
                 dialog.StatusLabel->text().contains(Utf8("1 coup a perdu")),
             qPrintable(dialog.StatusLabel->text()));
    QCOMPARE(dialog.Progress->value(), 4);

    dialog.resize(440, 460);
    dialog.Chart->resize(400, 200);
    QVERIFY(RedNear(dialog.Chart, dialog.Chart->PointOf(0)) > 0);
    QCOMPARE(RedNear(dialog.Chart, dialog.Chart->PointOf(3)), 0);

    // A click on the point of position 1: its board (after the empty-cell click, the start's)
    // and the better move marked.
    QTest::mouseClick(dialog.Chart, Qt::LeftButton, {}, dialog.Chart->PointOf(2));
    Board after_two = Cells(2);
    after_two.at(0, 15) = plovix::kEmpty;
    QCOMPARE(dialog.BoardView->board(), after_two);
    QCOMPARE(dialog.BoardView->marked(), std::optional<Click>());
    QVERIFY(dialog.DetailLabel->text().startsWith(Utf8("Position 2 : 2 coups jou\u00e9s")));
    dialog.ChoosePosition(1);
    QVERIFY(dialog.DetailLabel->text().startsWith(Utf8("Position 1 : 1 coup jou\u00e9,")));
    dialog.ChoosePosition(0);
    QCOMPARE(dialog.BoardView->board(), Cells(2));
    QCOMPARE(dialog.BoardView->marked(), std::optional<Click>(Click{2, 15}));
    QVERIFY2(dialog.DetailLabel->text().contains(Utf8("Meilleur coup (marqu\u00e9)")) &&
                 dialog.DetailLabel->text().contains(Utf8("perdu du terrain")),
             qPrintable(dialog.DetailLabel->text()));
  }

  void cancelShowsWhatWasDoneAndAbandonJoins() {
    std::atomic<int> runs{0};
    plovix::ui::AnalysisDialog dialog(
        nullptr, [&runs](const GameStart&, std::span<const Click>, const plovix::KnownLineLookup&,
                         const plovix::AnalysisProgress& progress, const std::atomic<bool>* stop) {
          ++runs;
          plovix::GameAnalysis result;
          result.positions = Known();
          result.positions.resize(1);
          result.stopped = true;
          progress(1, 3);
          // Until the dialog stops it, as the real analysis runs until its stop flag.
          while (!stop->load()) std::this_thread::yield();
          return result;
        });
    QSignalSpy ended(&dialog, &plovix::ui::AnalysisDialog::AnalysisEnded);
    const std::vector<Click> clicks = {{0, 15}, {2, 15}};
    QVERIFY(dialog.StartAnalysis(GameStart{"", Cells(2)}, clicks));
    QVERIFY(!dialog.StartAnalysis(GameStart{"", Cells(2)}, clicks));  // one at a time
    QVERIFY(dialog.CancelButton->isEnabled());
    QVERIFY2(WaitForEvent([&] { return dialog.Progress->value() == 1; }),
             plovix::testing::HangMessage("the end").c_str());
    QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
    QVERIFY2(WaitForEvent([&] { return ended.count() == 1; }),
             plovix::testing::HangMessage("the end").c_str());
    QVERIFY2(dialog.StatusLabel->text().startsWith(Utf8("Analyse annul\u00e9e : 1 position sur 3")),
             qPrintable(dialog.StatusLabel->text()));
    QCOMPARE(dialog.Chart->analysis().size(), std::size_t{1});
    QVERIFY(!dialog.CancelButton->isEnabled());

    // Abandoned while it runs (the window closes): stopped and joined, nothing shown after.
    QVERIFY(dialog.StartAnalysis(GameStart{"", Cells(2)}, clicks));
    dialog.Abandon();
    QVERIFY(!dialog.running());
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(runs.load(), 2);
    QVERIFY(!dialog.StartAnalysis(GameStart{"", Cells(2)}, clicks));
  }

  void theMenuAnalysesTheGamePlayed() {
    Windows w;
    w.state.game.StartFromBoard(Cells(3));
    w.form1.ShowNewGame();
    QVERIFY2(PlayTwoAndAnalyse(w), plovix::testing::HangMessage("the end").c_str());
    const std::vector<MoveAnalysis>& analysis = w.form1.game_menu().Analysis->Chart->analysis();
    QCOMPARE(analysis.size(), std::size_t{3});
    // Every cell stands alone: no move loses ground, one hit each remains.
    for (const MoveAnalysis& entry : analysis) {
      QCOMPARE(entry.hits_played + entry.hits_needed.value_or(-10), 3);
      QVERIFY(!entry.lost_ground);
    }
    // Closing the window while one runs stops it.
    w.form1.game_menu().Analyse1->trigger();
    w.form1.close();
    QVERIFY(!w.form1.game_menu().Analysis->running());
  }
};

PLOVIX_QTEST_MAIN(new RecordsWindowTest, new AnalysisDialogTest)
#include "records_test.moc"
