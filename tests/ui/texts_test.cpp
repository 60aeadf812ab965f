// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts as a player reads them: the help with the keys as the menus show them and
// no mnemonic '&', a seed refused with its reason, and dialogs as wide as their titles.
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "ui/analysis_dialog.h"
#include "ui/best_line_dialog.h"
#include "ui/board_commands.h"
#include "ui/board_editor.h"
#include "ui/dialog_place.h"
#include "ui/game_commands.h"
#include "ui/help_dialog.h"
#include "ui/help_menu.h"
#include "ui/platform/qt_translations.h"
#include "ui/records_table.h"
#include "ui_test_support.h"

using plovix::testing::kHangGuardMs;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::WaitForEvent;
using plovix::ui::testing::Windows;

namespace {

QString Native(const char* portable) {
  return QKeySequence::fromString(portable, QKeySequence::PortableText)
      .toString(QKeySequence::NativeText);
}

// A quoted name that still holds a mnemonic: '&' before a letter inside "…".
bool HasQuotedMnemonic(const QString& text) {
  static const QRegularExpression mnemonic(QStringLiteral("\"[^\"\\n]*&\\w[^\"\\n]*\""));
  return mnemonic.match(text).hasMatch();
}

}  // namespace

class HelpTextTest : public QObject {
  Q_OBJECT

 private slots:
  // Action names lose their mnemonic, keys take the menus' spelling; the rest stays.
  void theHelpIsShownAsTheWindowShowsItsCommands_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a button") << "\"&Suggest Next\" cherche"
                              << "\"Suggest Next\" cherche";
    QTest::newRow("a menu item with an accent")
        << QString::fromUtf8("(\"&R\u00e9tablir\")") << QString::fromUtf8("(\"R\u00e9tablir\")");
    QTest::newRow("a mnemonic inside the name")
        << QString::fromUtf8("\"A&nalyser la partie\u2026\"")
        << QString::fromUtf8("\"Analyser la partie\u2026\"");
    QTest::newRow("a doubled ampersand") << "\"Tom && Jerry\""
                                         << "\"Tom & Jerry\"";
    QTest::newRow("an ampersand outside quotes") << "a & b"
                                                 << "a & b";
    QTest::newRow("keys in a table")
        << "| Ctrl+Shift+Z, Ctrl+Y |"
        << "| " + Native("Ctrl+Shift+Z") + ", " + Native("Ctrl+Y") + " |";
    QTest::newRow("a function key") << "F1 ou Ctrl+F1"
                                    << "F1 ou " + Native("Ctrl+F1");
    QTest::newRow("keys already in French") << "Maj+Tab"
                                            << "Maj+Tab";
  }
  void theHelpIsShownAsTheWindowShowsItsCommands() {
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    QCOMPARE(plovix::ui::HelpForDisplay(markdown), shown);
  }

  // The help F1 shows: every key of the window's menus as its menu shows it, and no '&' of a
  // mnemonic; with Qt's French installed, "Maj" where the source says "Shift".
  void theShownHelpSpellsTheKeysAsTheMenus() {
    const bool french =
        QFile::exists(plovix::ui::QtFrenchFile(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    if (french) QVERIFY(plovix::ui::InstallQtFrench(*qApp));
    Windows w;
    const QString shown = w.form1.help_menu().Dialog->Text->toMarkdown();
    QVERIFY2(!HasQuotedMnemonic(shown), qPrintable(shown));
    QVERIFY(HasQuotedMnemonic(QString::fromUtf8(plovix::ui::HelpMarkdown().data())));
    int keys = 0;
    for (QAction* action : w.form1.findChildren<QAction*>()) {
      for (const QKeySequence& key : action->shortcuts()) {
        const QString text = key.toString(QKeySequence::NativeText);
        QVERIFY2(shown.contains(text), qPrintable(text + " (" + action->objectName() + ")"));
        ++keys;
      }
    }
    QVERIFY(keys > 0);
    if (french) {
      QVERIFY(shown.contains("Ctrl+Maj+Z"));
      QVERIFY(!shown.contains("Ctrl+Shift"));
    }
  }
};

class SeedAndTitleTest : public QObject {
  Q_OBJECT

 private slots:
  // A seed the dialog refuses says why; one it takes says nothing.
  void aRefusedSeedSaysWhy_data() {
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("why");
    QTest::newRow("taken") << " 42 " << QString();
    QTest::newRow("the largest") << "18446744073709551615" << QString();
    QTest::newRow("empty") << "  "
                           << QString::fromUtf8(
                                  "Tapez une graine : un nombre entier de 0 \u00e0 "
                                  "18446744073709551615.");
    QTest::newRow("letters") << "abc"
                             << QString::fromUtf8(
                                    "La graine n'est pas un nombre : elle s'\u00e9crit en chiffres "
                                    "seuls, de 0 \u00e0 18446744073709551615.");
    QTest::newRow("a sign") << "-5"
                            << QString::fromUtf8(
                                   "La graine n'est pas un nombre : elle s'\u00e9crit en chiffres "
                                   "seuls, de 0 \u00e0 18446744073709551615.");
    QTest::newRow("too large") << "18446744073709551616"
                               << QString::fromUtf8(
                                      "La graine est trop grande : elle va de 0 \u00e0 "
                                      "18446744073709551615.");
  }
  void aRefusedSeedSaysWhy() {
    QFETCH(QString, seed);
    QFETCH(QString, why);
    QCOMPARE(plovix::ui::SeedProblemText(seed), why);
    // In the random-game dialog: the reason under the seed, "&Jouer" greyed with it.
    Windows w;
    bool seen = false;
    ModalDriver driver([&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || dialog->objectName() != "RandomGameDialog") return false;
      dialog->findChild<QLineEdit*>("SeedEdit")->setText(seed);
      auto* problem = dialog->findChild<QLabel*>("SeedProblem");
      auto* play = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      seen = problem != nullptr && problem->text() == why && play->isEnabled() == why.isEmpty();
      // As wide as its title.
      seen = seen &&
             dialog->width() >= plovix::ui::TitleWidth(dialog->windowTitle(), QApplication::font());
      qobject_cast<QDialog*>(dialog)->reject();
      return true;
    });
    w.form1.board_menu().Random1->trigger();
    QVERIFY(WaitForEvent([&] { return driver.done(); }));
    QVERIFY(seen);
  }

  // A records row's name: the sequence, the seed when known, else the code's two ends.
  void aPositionIsNamedShortly_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("code");
    QTest::addColumn<qlonglong>("seed");  // -1: none known
    QTest::addColumn<QString>("name");
    QTest::newRow("a sequence") << "dcba"
                                << "" << qlonglong(-1) << "dcba";
    QTest::newRow("a seed") << "" << QString(108, 'x') << qlonglong(7)
                            << QString::fromUtf8("al\u00e9atoire, graine 7");
    QTest::newRow("a long code") << ""
                                 << "ABCDEFGHIJKLMNOP" << qlonglong(-1)
                                 << QString::fromUtf8("ABCD\u2026KLMNOP");
    // Two boards whose codes begin alike, as every board of a game's middle does.
    QTest::newRow("a code of the same beginning")
        << ""
        << "ABCDEFGHIJKLMNOQ" << qlonglong(-1) << QString::fromUtf8("ABCD\u2026KLMNOQ");
    QTest::newRow("a short code") << ""
                                  << "ABCDEFGHIJ" << qlonglong(-1) << "ABCDEFGHIJ";
  }
  void aPositionIsNamedShortly() {
    QFETCH(QString, sequence);
    QFETCH(QString, code);
    QFETCH(qlonglong, seed);
    QFETCH(QString, name);
    const plovix::records::PositionKey key{sequence.toStdString(), code.toStdString()};
    QCOMPARE(plovix::ui::PositionName(
                 key, seed < 0 ? std::nullopt : std::optional<std::uint64_t>(std::uint64_t(seed))),
             name);
  }

  // The window's own dialogs are never narrower than their titles.
  void theDialogsAreAsWideAsTheirTitles() {
    Windows w;
    for (QWidget* dialog : std::initializer_list<QWidget*>{
             &w.form1.best_line(), w.form1.game_menu().Analysis, w.form1.game_menu().RecordsList,
             w.form1.help_menu().Dialog}) {
      dialog->show();
      const int title = plovix::ui::TitleWidth(dialog->windowTitle(), QApplication::font());
      QVERIFY2(dialog->width() >= title, qPrintable(dialog->objectName()));
      dialog->hide();
    }
    // A long title widens a narrow dialog.
    QDialog narrow;
    narrow.setWindowTitle(QString(60, 'W'));
    narrow.resize(100, 50);
    plovix::ui::WidenToTitle(narrow);
    QVERIFY(narrow.width() >=
            QFontMetrics(QApplication::font()).horizontalAdvance(QString(60, 'W')));
  }
};

class ChartAxesTest : public QObject {
  Q_OBJECT

 private slots:
  // Round marks, at most the number asked past 0, never past the axis's end.
  void theAxesAreMarkedOnRoundNumbers_data() {
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("most");
    QTest::addColumn<QList<int>>("ticks");
    QTest::newRow("nothing") << 0 << 6 << QList<int>{0};
    QTest::newRow("one") << 1 << 6 << QList<int>{0, 1};
    QTest::newRow("six in six") << 6 << 6 << QList<int>{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("seven: by two") << 7 << 6 << QList<int>{0, 2, 4, 6};
    QTest::newRow("by five") << 23 << 6 << QList<int>{0, 5, 10, 15, 20};
    QTest::newRow("by ten") << 47 << 6 << QList<int>{0, 10, 20, 30, 40};
    QTest::newRow("by fifty") << 256 << 6 << QList<int>{0, 50, 100, 150, 200, 250};
    QTest::newRow("moves by one") << 10 << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  }
  void theAxesAreMarkedOnRoundNumbers() {
    QFETCH(int, max);
    QFETCH(int, most);
    QFETCH(QList<int>, ticks);
    const std::vector<int> made = plovix::ui::AxisTicks(max, most);
    QCOMPARE(QList<int>(made.begin(), made.end()), ticks);
  }

  // The drawn chart carries a mark under each position and beside each round hit count.
  void theChartDrawsItsMarks() {
    plovix::ui::AnalysisChart chart;
    chart.resize(420, 220);
    std::vector<plovix::MoveAnalysis> points(11);
    for (int i = 0; i < 11; ++i) {
      points[static_cast<std::size_t>(i)].hits_played = i;
      points[static_cast<std::size_t>(i)].hits_needed = i == 0 ? 0 : 10 - i + 2;
    }
    chart.SetAnalysis(points);
    const QImage shot = chart.grab().toImage();
    const int bottom = chart.PointOf(0).y();  // position 0 needs 0 more: on the axis
    for (int i = 0; i <= 10; ++i) {
      const int x = chart.PointOf(i).x();
      QVERIFY2(shot.pixelColor(x, bottom + 2) == QColor(Qt::black), qPrintable(QString::number(i)));
    }
    const int left = chart.PointOf(0).x();
    for (const int hits : plovix::ui::AxisTicks(12, 6)) {
      // Hits drawn to scale: the point at position 0 of height 0 is the axis's foot; the axis's
      // top is 12 (position 1's 1 + 11).
      const int y = bottom - (bottom - chart.PointOf(1).y()) * hits / 12;
      // The mark's far end: clear of the point drawn at the foot.
      QVERIFY2(shot.pixelColor(left - 3, y) == QColor(Qt::black),
               qPrintable(QString::number(hits)));
    }
  }
};

// The help's French must come last: Qt's translator stays installed for the rest of the run.
PLOVIX_QTEST_MAIN(new SeedAndTitleTest, new ChartAxesTest, new HelpTextTest)

#include "texts_test.moc"
