// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: its window and controls, the credits' lines, their pass across showings,
// and what the credits panel draws.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include "ui/about_box.h"
#include "ui/platform/credits_panel.h"

namespace plovix {
namespace {

// The rows and columns of `area` (in `image`'s coordinates) whose pixels differ from
// `background`; empty when the area is plain.
QRect InkBounds(const QImage& image, const QRect& area, QRgb background) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

QImage Snapshot(CreditsPanel& panel) {
  return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Background(const CreditsPanel& panel) {
  return panel.palette().color(panel.backgroundRole()).rgb();
}

// Ticks until the pass ends; returns the number of ticks, or -1 if it never ends.
int RunToEnd(CreditsPanel& panel) {
  constexpr int kGiveUp = 100000;
  for (int ticks = 1; ticks <= kGiveUp; ++ticks) {
    panel.Tick();
    if (!panel.Active()) return ticks;
  }
  return -1;
}

}  // namespace

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void WindowIsFixedCentredAndTitled();
  void ControlsSitWhereDesigned_data();
  void ControlsSitWhereDesigned();
  void OkIsTheDefaultButton();
  void CreditsHaveTheirLinesAndStep();
  void CreditsFollowTheShowings_data();
  void CreditsFollowTheShowings();
  void ModalShowingRunsTheCredits_data();
  void ModalShowingRunsTheCredits();
  void PanelDrawsBevelAndPlainWhenOff();
  void PanelScrollsCentredLinesUpward();
  void PassEndsByItselfWithTheLastLineAtTheTop();
};

void AboutBoxTest::WindowIsFixedCentredAndTitled() {
  TForm2 box;
  QCOMPARE(box.windowTitle(), QString("About"));
  QCOMPARE(box.size(), QSize(356, 287));
  QCOMPARE(box.minimumSize(), QSize(356, 287));
  QCOMPARE(box.maximumSize(), QSize(356, 287));
  const Qt::WindowFlags flags = box.windowFlags();
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
  QCOMPARE(box.font().family(), QString("MS Sans Serif"));
  QCOMPARE(box.font().pixelSize(), 11);

  // Centred at every showing, even after being moved away in between.
  const QPoint centre = box.screen()->availableGeometry().center();
  for (int showing = 0; showing < 2; ++showing) {
    box.show();
    const QPoint gap = box.geometry().center() - centre;
    QVERIFY2(
        qAbs(gap.x()) <= 1 && qAbs(gap.y()) <= 1,
        qPrintable(
            QString("showing %1 off centre by %2, %3").arg(showing).arg(gap.x()).arg(gap.y())));
    QCOMPARE(box.size(), QSize(356, 287));
    box.close();
    box.move(0, 0);
  }
}

void AboutBoxTest::ControlsSitWhereDesigned_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("SecretPanel1") << "SecretPanel1" << QRect(24, 24, 305, 209);
  QTest::newRow("BitBtn1") << "BitBtn1" << QRect(140, 248, 75, 25);
}

void AboutBoxTest::ControlsSitWhereDesigned() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  TForm2 box;
  box.show();
  const auto* control = box.findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->parentWidget(), &box);
  QCOMPARE(control->geometry(), geometry);
  box.close();
}

void AboutBoxTest::OkIsTheDefaultButton() {
  TForm2 box;
  QCOMPARE(box.BitBtn1->text(), QString("OK"));
  QVERIFY(!box.BitBtn1->icon().isNull());
  QVERIFY(box.BitBtn1->isDefault());
  // Tab order: the panel first, then the button.
  QCOMPARE(box.SecretPanel1->nextInFocusChain(), box.BitBtn1);
  // The panel bevel: lowered, 1 pixel, nothing inside it.
  QCOMPARE(box.SecretPanel1->frameShape(), QFrame::Panel);
  QCOMPARE(box.SecretPanel1->frameShadow(), QFrame::Sunken);
  QCOMPARE(box.SecretPanel1->frameWidth(), 1);
  QCOMPARE(box.SecretPanel1->contentsRect(), box.SecretPanel1->rect().adjusted(1, 1, -1, -1));
}

void AboutBoxTest::CreditsHaveTheirLinesAndStep() {
  TForm2 box;
  const QStringList lines = box.SecretPanel1->Lines();
  QCOMPARE(lines, TForm2::CreditLines());
  QCOMPARE(lines.size(), 23);
  const QSet<int> blank = {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 19, 22};
  const int text_width = box.SecretPanel1->contentsRect().width();
  const QFontMetrics metrics = box.SecretPanel1->fontMetrics();
  for (int number = 1; number <= 23; ++number) {
    const QString& line = lines[number - 1];
    const QString where = QString("line %1: \"%2\"").arg(number).arg(line);
    QVERIFY2(blank.contains(number) == line.trimmed().isEmpty(), qPrintable(where));
    // A line wider than the text area would be cut at both sides.
    QVERIFY2(metrics.horizontalAdvance(line) <= text_width, qPrintable(where));
  }
  QVERIFY(lines[6].contains("Plovix"));
  QVERIFY2(!lines[8].trimmed().contains(' '), "the linking line is one word");
  QCOMPARE(box.SecretPanel1->Interval(), 100);
}

// A script of steps on a fresh box, and the box and credits it leaves:
//   show; close (the close box); ok (click "OK"); enter, escape (those keys);
//   tick:N (N steps of the credits); end (steps until the pass ends); on / off (Active).
void AboutBoxTest::CreditsFollowTheShowings_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<bool>("visible");
  QTest::addColumn<bool>("active");
  QTest::addColumn<int>("offset");
  QTest::newRow("created off") << "" << false << false << 0;
  QTest::newRow("first show from the top") << "show" << true << true << 0;
  QTest::newRow("scrolls while shown") << "show tick:7" << true << true << 7;
  QTest::newRow("close box leaves it on") << "show tick:10 close" << false << true << 10;
  QTest::newRow("goes on while hidden") << "show tick:10 close tick:5" << false << true << 15;
  QTest::newRow("show after close box goes on")
      << "show tick:10 close tick:5 show" << true << true << 15;
  QTest::newRow("ok switches it off") << "show tick:10 ok" << false << false << 0;
  QTest::newRow("show after ok from the top") << "show tick:10 ok show" << true << true << 0;
  QTest::newRow("ok at once, show from the top") << "show ok show" << true << true << 0;
  QTest::newRow("escape acts as the close box") << "show tick:3 escape" << false << true << 3;
  QTest::newRow("enter presses ok") << "show tick:10 enter" << false << false << 0;
  QTest::newRow("ends by itself while shown") << "show end" << true << false << 0;
  QTest::newRow("ended, ok, show from the top") << "show end ok show" << true << true << 0;
  QTest::newRow("ended while hidden, show from the top")
      << "show tick:10 close end show" << true << true << 0;
  QTest::newRow("on when on does not restart") << "show tick:5 on" << true << true << 5;
  QTest::newRow("off when off stays off") << "show ok off" << false << false << 0;
  QTest::newRow("on after off from the top") << "show tick:9 off on" << true << true << 0;
  QTest::newRow("ticks while off do nothing") << "show ok tick:4" << false << false << 0;
}

void AboutBoxTest::CreditsFollowTheShowings() {
  QFETCH(QString, script);
  QFETCH(bool, visible);
  QFETCH(bool, active);
  QFETCH(int, offset);
  TForm2 box;
  CreditsPanel& panel = *box.SecretPanel1;
  for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
    if (step == "show") {
      box.show();
    } else if (step == "close") {
      QVERIFY(box.close() || !box.isVisible());
    } else if (step == "ok") {
      QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
    } else if (step == "escape") {
      QTest::keyClick(&box, Qt::Key_Escape);
    } else if (step == "enter") {
      QTest::keyClick(&box, Qt::Key_Return);
    } else if (step.startsWith("tick:")) {
      for (int n = step.mid(5).toInt(); n > 0; --n) panel.Tick();
    } else if (step == "end") {
      QVERIFY(RunToEnd(panel) > 0);
    } else if (step == "on" || step == "off") {
      panel.SetActive(step == "on");
    } else {
      QFAIL(qPrintable("unknown step " + step));
    }
  }
  QCOMPARE(box.isVisible(), visible);
  QCOMPARE(panel.Active(), active);
  QCOMPARE(panel.Offset(), offset);
  box.hide();
}

void AboutBoxTest::ModalShowingRunsTheCredits_data() {
  QTest::addColumn<bool>("by_ok");
  QTest::addColumn<bool>("active_after");
  QTest::newRow("ok") << true << false;
  QTest::newRow("close box") << false << true;
}

void AboutBoxTest::ModalShowingRunsTheCredits() {
  QFETCH(bool, by_ok);
  QFETCH(bool, active_after);
  TForm2 box;
  bool active_while_open = false;
  // Closes the box once it is on screen, whenever exec() gets there.
  QTimer closer;
  closer.setInterval(10);
  connect(&closer, &QTimer::timeout, &box, [&] {
    if (!box.isVisible()) return;
    closer.stop();
    active_while_open = box.SecretPanel1->Active();
    if (by_ok) {
      QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
    } else {
      box.close();
    }
  });
  closer.start();
  box.exec();
  QVERIFY(active_while_open);
  QVERIFY(!box.isVisible());
  QCOMPARE(box.SecretPanel1->Active(), active_after);
}

void AboutBoxTest::PanelDrawsBevelAndPlainWhenOff() {
  TForm2 box;
  CreditsPanel& panel = *box.SecretPanel1;
  const QRgb background = Background(panel);
  const QRect area = panel.contentsRect();

  QImage image = Snapshot(panel);
  QCOMPARE(InkBounds(image, area, background), QRect());
  // A lowered bevel: shaded on the top edge, lit on the bottom edge.
  const int mid = panel.width() / 2;
  const QColor top(image.pixel(mid, 0));
  const QColor bottom(image.pixel(mid, panel.height() - 1));
  QVERIFY(top.rgb() != background);
  QVERIFY(top.lightness() < bottom.lightness());

  // On shows text; switched off mid-pass it is plain again.
  panel.SetActive(true);
  QVERIFY(!InkBounds(Snapshot(panel), area, background).isEmpty());
  for (int n = 0; n < 40; ++n) panel.Tick();
  panel.SetActive(false);
  QCOMPARE(InkBounds(Snapshot(panel), area, background), QRect());
}

void AboutBoxTest::PanelScrollsCentredLinesUpward() {
  TForm2 box;
  CreditsPanel& panel = *box.SecretPanel1;
  const QRgb background = Background(panel);
  const QRect area = panel.contentsRect();
  const int line_height = panel.LineHeight();
  box.show();

  // From the top: the first text, line 7, lies in the seventh line of the text area.
  const QRect first = InkBounds(Snapshot(panel), area, background);
  QVERIFY(!first.isEmpty());
  QVERIFY2(
      first.top() >= area.top() + 6 * line_height && first.top() < area.top() + 7 * line_height,
      qPrintable(QString("first ink at row %1").arg(first.top())));

  // Line 7 is centred: its ink is as far from the left of the area as from the right.
  const QRect title = InkBounds(
      Snapshot(panel), QRect(area.left(), area.top() + 6 * line_height, area.width(), line_height),
      background);
  QVERIFY(!title.isEmpty());
  const int left_margin = title.left() - area.left();
  const int right_margin = area.right() - title.right();
  QVERIFY2(qAbs(left_margin - right_margin) <= 2,
           qPrintable(QString("margins %1 and %2").arg(left_margin).arg(right_margin)));

  // One pixel up per step: the whole text, the title included, moves up by the steps taken.
  constexpr int kSteps = 5;
  for (int n = 0; n < kSteps; ++n) panel.Tick();
  const QImage after = Snapshot(panel);
  QCOMPARE(InkBounds(after, area, background).top(), first.top() - kSteps);
  const QRect title_band(area.left(), area.top() + 6 * line_height - kSteps, area.width(),
                         line_height);
  QCOMPARE(InkBounds(after, title_band, background), title.translated(0, -kSteps));
  box.hide();
}

void AboutBoxTest::PassEndsByItselfWithTheLastLineAtTheTop() {
  TForm2 box;
  CreditsPanel& panel = *box.SecretPanel1;
  const QRgb background = Background(panel);
  const QRect area = panel.contentsRect();
  const int line_height = panel.LineHeight();
  box.show();

  const int ticks = RunToEnd(panel);
  QVERIFY(ticks > 0);
  // With the window font the pass takes about half a minute.
  const int milliseconds = ticks * panel.Interval();
  QVERIFY2(milliseconds >= 20000 && milliseconds <= 40000,
           qPrintable(QString("a pass of %1 ms").arg(milliseconds)));
  QCOMPARE(InkBounds(Snapshot(panel), area, background), QRect());

  // One step before the end only the last line is left, at the very top.
  panel.SetActive(true);
  for (int n = 0; n < ticks - 1; ++n) panel.Tick();
  QVERIFY(panel.Active());
  const QRect last = InkBounds(Snapshot(panel), area, background);
  QVERIFY(!last.isEmpty());
  QVERIFY2(last.bottom() < area.top() + line_height + 1,
           qPrintable(QString("ink down to row %1").arg(last.bottom())));
  panel.Tick();
  QVERIFY(!panel.Active());
  QCOMPARE(panel.Offset(), 0);
  box.hide();
}

}  // namespace plovix

int main(int argc, char** argv) {
  // No display in the build and CI machines; a developer may still choose another platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plovix::AboutBoxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "about_box_test.moc"
