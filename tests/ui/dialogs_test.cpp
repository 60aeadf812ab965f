// SPDX-License-Identifier: GPL-3.0-or-later
// The start sequence dialog and the search settings dialog, driven through their controls.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "core/rules.h"
#include "ui/platform/error_display.h"
#include "ui/platform/message_box.h"
#include "ui_test_support.h"

using plovix::Board;
using plovix::ui::BoxKind;
using plovix::ui::MessageBoxRecorder;
using plovix::ui::testing::ModalDriver;
using plovix::ui::testing::PickSequence;
using plovix::ui::testing::PixelOf;
using plovix::ui::testing::Windows;

namespace {

// The sample point (16, 16) is the middle of a 32 by 32 square, so the result is the fill colour
// and not an edge.
QColor Shown(plovix::ui::Canvas* square) {
  return PixelOf(square, 16, 16);
}

// `text` between the window's French quotation marks.
QString Quoted(const QString& text) {
  // The spaces inside the marks are non-breaking (U+00A0). With plain spaces the contains() checks
  // below would not match the message.
  return QString::fromUtf8("\u00ab\u00a0") + text + QString::fromUtf8("\u00a0\u00bb");
}

}  // namespace

// Each slot builds its own Windows, and the game state hangs from it as w.state, so one data row
// does not see another's picks. The tests follow a pick from the dialog to the board cells, the
// preview squares and the main window.
class StartDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogMatchesItsDesign() {
    Windows w;
    TForm3& d = w.form3;
    d.show();
    QCOMPARE(d.windowTitle(), QString("Choose Init Sequence"));
    // frameGeometry() includes any window frame, so 274 by 174 is the outer size.
    QCOMPARE(d.frameGeometry(), QRect(302, 260, 274, 174));
    struct Square {
      plovix::ui::Canvas* image;
      QPoint pos;
      QColor colour;
    };
    // Positions are relative to each square's parent. Image5 at (20, 8) inside Panel1, itself at
    // (20, 72), lands at (40, 80) in the dialog, right below Image1 at x 40.
    const Square squares[] = {
        {d.Image1, {40, 24}, {255, 0, 0}},     {d.Image2, {88, 24}, {0, 128, 0}},
        {d.Image3, {136, 24}, {0, 0, 255}},    {d.Image4, {188, 24}, {255, 255, 0}},
        {d.Image5, {20, 8}, {255, 255, 255}},  {d.Image6, {68, 8}, {255, 255, 255}},
        {d.Image7, {116, 8}, {255, 255, 255}}, {d.Image8, {168, 8}, {255, 255, 255}},
    };
    for (const Square& s : squares) {
      QCOMPARE(s.image->geometry(), QRect(s.pos, QSize(32, 32)));
      // The widget is rendered as it would appear. Checking two opposite corners shows that the
      // fill reaches the edges there.
      const QImage shot = s.image->grab().toImage();
      QCOMPARE(shot.pixelColor(0, 0), s.colour);
      QCOMPARE(shot.pixelColor(31, 31), s.colour);
    }
    QCOMPARE(d.Panel1->geometry(), QRect(20, 72, 221, 49));
    // Without this parent, the position checked for Image5 above would mean another place in the
    // dialog.
    QCOMPARE(d.Image5->parentWidget(), d.Panel1);
  }

  // Both rows use the same four colours in opposite order, so the verdict depends on where the
  // colours land in the template, not on which ones were picked.
  void completedSequenceIsCheckedForClusters_data() {
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("red green blue yellow") << "abcd" << false;
    QTest::newRow("yellow blue green red") << "dcba" << true;
  }
  // Both outcomes share one setup that leaves visible traces of an old game: three hits, a list of
  // three moves, disabled buttons and a drawn picture. The accepted branch checks which traces go,
  // the refused branch that they stay.
  void completedSequenceIsCheckedForClusters() {
    QFETCH(QString, sequence);
    QFETCH(bool, accepted);
    Windows w;
    // A game of three hits, then "&Reset"'s board change: the dialog opens on StartTemplate.
    w.state.game.StartFromSequence("dcba");
    // Row 15 is the bottom row. Each of the three clicks counts as one hit, which gives the "3"
    // read next.
    for (int col : {3, 0, 7}) w.form1.PlayMove(col, 15);
    QCOMPARE(w.form1.Label6->text(), QString("3"));
    // Disabled here so that both branches prove something: an accepted sequence must enable the
    // buttons, and a refused one must leave them alone.
    w.form1.SetSearchButtonsEnabled(false);
    // Only the board goes back to the template. TotalHits and the move list keep their 3, which
    // the refused branch relies on.
    w.state.game.ResetBoard();
    const QImage shown_before = w.form1.Image1->picture();
    // The recorder must exist before the fourth pick, because that pick may raise the refusal box.
    MessageBoxRecorder boxes;
    w.form3.show();
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole call.
    PickSequence(w.form3, sequence.toLatin1().constData());
    if (accepted) {
      QVERIFY(boxes.boxes.empty());
      QVERIFY(!w.form3.isVisible());
      QVERIFY(w.state.game.board() == plovix::TemplateWithSequence("dcba"));
      // The slot index stays on the last slot, 3, after an accepted fourth pick. Only a refusal or
      // a new showing puts it back to 0.
      QCOMPARE(w.state.SequenceSlot, 3);
      QCOMPARE(w.form1.ListBox1->count(), 0);
      QVERIFY(w.form1.Button1->isEnabled() && w.form1.Button2->isEnabled());
      QCOMPARE(w.state.game.TotalHits, 0);
      // The new game is drawn; the counters keep the last game's texts until the next move.
      QCOMPARE(PixelOf(w.form1.Image1, 6 * 25 + 12, 4 * 25 + 12), QColor(255, 255, 0));
      QCOMPARE(w.form1.Label6->text(), QString("3"));
      // One move on the new game must give "1". A count carried over from the old game would give
      // "4".
      w.form1.PlayMove(0, 15);
      QCOMPARE(w.form1.Label6->text(), QString("1"));
      // The next showing starts at slot 0 again.
      w.form3.show();
      QCOMPARE(w.state.SequenceSlot, 0);
      QCOMPARE(Shown(w.form3.Image8), QColor(Qt::white));
    } else {
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(boxes.boxes[0].text, QString("Combinaison invalide car elle provoque des clusters"));
      QCOMPARE(boxes.boxes[0].caption, QString("Info"));
      QVERIFY(w.form3.isVisible());
      // The four picks were written into the board while the user chose, so a refusal has to take
      // them out again.
      QVERIFY(w.state.game.board() == plovix::StartTemplate);
      QCOMPARE(w.state.SequenceSlot, 0);
      for (auto* preview : {w.form3.Image5, w.form3.Image6, w.form3.Image7, w.form3.Image8}) {
        QCOMPARE(Shown(preview), QColor(Qt::white));
      }
      // Nothing of the game changed.
      QCOMPARE(w.form1.ListBox1->count(), 3);
      QVERIFY(!w.form1.Button1->isEnabled());
      QCOMPARE(w.state.game.TotalHits, 3);
      // QImage compares pixel content, so a redraw that changed the picture would be caught here.
      QCOMPARE(w.form1.Image1->picture(), shown_before);
      // The next pick is pick 1 again.
      PickSequence(w.form3, "b");
      // Green is the colour of b, and it must appear in the first preview, not in the second.
      QCOMPARE(Shown(w.form3.Image5), QColor(0, 128, 0));
      QCOMPARE(Shown(w.form3.Image6), QColor(Qt::white));
      // Slot n writes to column 6 + n of row 4. After one pick, column 6 holds the colour and
      // column 7 is still empty.
      QCOMPARE(w.state.game.board().at(6, 4), 'b');
      QCOMPARE(w.state.game.board().at(7, 4), '?');
      QCOMPARE(w.state.SequenceSlot, 1);
    }
  }

  // Debug mode draws what the cluster check removes, so a refused sequence leaves marks on the
  // main picture even though the board itself is restored.
  void refusalInDebugModeMarksTheMainBoardView() {
    Windows w;
    w.form1.Debug1Click();
    MessageBoxRecorder boxes;
    QList<QColor> mark_at_refusal;
    // The callback samples the picture at the moment the refusal box is requested, before anything
    // that follows the box can change it. The text test leaves out other boxes that debug mode may
    // raise.
    boxes.on_box = [&](const plovix::ui::MessageBoxRequest& box) {
      if (box.text.startsWith("Combinaison")) mark_at_refusal << PixelOf(w.form1.Image1, 0, 0);
    };
    w.form3.show();
    PickSequence(w.form3, "abcd");
    QCOMPARE(boxes.boxes.back().caption, QString("Info"));
    // The cleared cells carry delete marks on the main window's picture, which started white.
    const QImage shot = w.form1.Image1->grab().toImage();
    int marks = 0;
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 16; ++col) {
        // The sample is the centre of a cell: column 2, row 1 is read at (62, 37). Black there
        // counts as a delete mark.
        if (shot.pixelColor(25 * col + 12, 25 * row + 12) == QColor(Qt::black)) ++marks;
      }
    }
    // A cluster has at least four blocks, so one refused cluster already gives four marks. More
    // are allowed, since the number depends on the template.
    QVERIFY(marks >= 4);
    // Comparing whole lists also proves that exactly one refusal was seen.
    QCOMPARE(mark_at_refusal, QList<QColor>{QColor(Qt::white)});
    QVERIFY(w.state.game.board() == plovix::StartTemplate);
  }

  // At program start (nothing drawn yet), and after "&Reset" in a game of four hits (the
  // board view keeps showing that game).
  void closingEarlyKeepsThePicks_data() {
    // The value serves both as the switch for the setup and as the expected count afterwards.
    QTest::addColumn<int>("hits");
    QTest::newRow("at program start") << 0;
    QTest::newRow("after a reset") << 4;
  }
  void closingEarlyKeepsThePicks() {
    QFETCH(int, hits);
    Windows w;
    if (hits > 0) {
      w.state.game.StartFromSequence("dcba");
      // Four clicks, one hit each. Their number must match the 4 of the data row.
      for (int col : {3, 0, 7, 12}) w.form1.PlayMove(col, 15);
      w.state.game.ResetBoard();  // "&Reset"'s board change: the dialog opens on StartTemplate
    }
    const QImage shown_before = w.form1.Image1->picture();
    // Before the first drawing the picture is a null image. Two null images compare equal, so the
    // later comparison holds for this row too.
    QCOMPARE(shown_before.isNull(), hits == 0);
    w.form3.show();
    PickSequence(w.form3, "ab");
    w.form3.close();
    QVERIFY(!w.form3.isVisible());
    // Picks reach the board at once, not when the sequence is complete: two picks fill columns 6
    // and 7 and leave 8 and 9 empty.
    QCOMPARE(w.state.game.board().at(6, 4), 'a');
    QCOMPARE(w.state.game.board().at(7, 4), 'b');
    QCOMPARE(w.state.game.board().at(8, 4), '?');
    QCOMPARE(w.state.game.board().at(9, 4), '?');
    QCOMPARE(w.form1.ListBox1->count(), hits);
    QCOMPARE(w.state.game.TotalHits, hits);
    QCOMPARE(w.form1.Image1->picture(), shown_before);
    // The first move lets the blocks above the empty cells fall.
    w.form1.PlayMove(8, 15);
    // Row 0 is the top. Once the blocks above the hole at (8, 4) have dropped, the gap shows up
    // here.
    QVERIFY(w.state.game.board().at(8, 0) == '?');
  }
};

// Boxes are numbered 1 to 21: 1 to 5 are the depth triggers and 6 to 21 the line triggers 1 to 16,
// so box k is line trigger k - 5. "&Ok" stores the boxes in that order and stops at the first text
// it can't convert.
class SettingsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogMatchesItsDesign() {
    Windows w;
    TForm4& d = w.form4;
    d.show();
    QCOMPARE(d.windowTitle(), QString("Form4"));
    QCOMPARE(d.frameGeometry(), QRect(200, 108, 639, 204));
    // Both tables list the five depth boxes first, then the sixteen line boxes. Box k is at index
    // k - 1.
    const int lefts[] = {88,  136, 184, 232, 280, 88,  121, 154, 186, 219, 252,
                         285, 318, 350, 383, 416, 449, 482, 514, 547, 580};
    const char* texts[] = {"256", "256", "25", "20", "15", "256", "256", "150", "100", "80", "70",
                           "65",  "60",  "60", "60", "60", "60",  "60",  "60",  "60",  "60"};
    for (int k = 1; k <= 21; ++k) {
      QLineEdit* edit = d.Edit(k);
      QCOMPARE(edit->objectName(), QString("Edit%1").arg(k));
      QCOMPARE(edit->geometry(), QRect(lefts[k - 1], k <= 5 ? 32 : 108, k <= 5 ? 37 : 29, 21));
      QCOMPARE(edit->text(), QString(texts[k - 1]));
      // Tab order follows the box numbers and ends at the button. The cast gives both branches of
      // the conditional a common pointer type.
      QCOMPARE(edit->nextInFocusChain(), k < 21 ? static_cast<QWidget*>(d.Edit(k + 1)) : d.Button1);
    }
    QCOMPARE(d.Button1->geometry(), QRect(436, 28, 75, 25));
    QCOMPARE(d.Button1->text(), QString("&Ok"));
    // A default or auto-default button would be pressed by Enter in a dialog, which
    // enterInABoxDoesNotPressOk rules out.
    QVERIFY(!d.Button1->isDefault() && !d.Button1->autoDefault());
    const std::pair<QLabel*, QString> labels[] = {
        {d.Label6, "Depth Level"},   {d.Label1, "Depth Trigger"}, {d.Label3, "(blocs remaining)"},
        {d.Label7, "Lines Checked"}, {d.Label5, "Lines Trigger"}, {d.Label4, "(blocs remaining)"}};
    for (const auto& [label, text] : labels) QCOMPARE(label->text(), text);
    // simplified() reduces runs of blanks to one, so the spacing that lines the digits up with the
    // boxes is not checked.
    QCOMPARE(d.Label2->text().simplified(), QString("1 2 3 4 5"));
    QCOMPARE(d.Label8->text().simplified(), QString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"));
    QCOMPARE(d.Label2->pos(), QPoint(88, 10));
    QCOMPARE(d.Label8->pos(), QPoint(92, 88));
  }

  // The limits are not preset here: the texts the dialog shows by itself must convert to the same
  // numbers as SetDefaults() gives.
  void okWithTheDefaultsStoresThem() {
    Windows w;
    w.form4.show();
    QTest::mouseClick(w.form4.Button1, Qt::LeftButton);
    QVERIFY(!w.form4.isVisible());
    plovix::SearchLimits defaults;
    defaults.SetDefaults();
    for (int k = 1; k <= 5; ++k)
      QCOMPARE(w.state.limits.depth_trigger(k), defaults.depth_trigger(k));
    for (int k = 1; k <= 16; ++k)
      QCOMPARE(w.state.limits.line_trigger(k), defaults.line_trigger(k));
  }

  void textsFollowTheConversion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("leading blank") << " 42" << true << 42;
    QTest::newRow("plus sign") << "+42" << true << 42;
    // The dollar sign marks hexadecimal: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << "$1F" << true << 31;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(INT32_MIN);
    // Eight hex digits fill 32 bits and are taken as a bit pattern, so all ones give -1. Decimal
    // input is range checked instead, and 2147483648 is refused.
    QTest::newRow("eight hex digits") << "$FFFFFFFF" << true << -1;
    // Blanks are accepted before the number but not after it.
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("blanks around") << "  42  " << false << 0;
    QTest::newRow("letter after digit") << "4x" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("one past the largest") << "2147483648" << false << 0;
    QTest::newRow("one past the smallest") << "-2147483649" << false << 0;
    QTest::newRow("dollar alone") << "$" << false << 0;
    QTest::newRow("nine hex digits") << "$123456789" << false << 0;
    QTest::newRow("sign before dollar") << "-$1F" << false << 0;
    QTest::newRow("plus before dollar") << "+$1F" << false << 0;
    // These are the characters U+FF14 and U+FF12, digits to Unicode but not ASCII digits, and they
    // must be refused.
    QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF14\uFF12") << false << 0;
    QTest::newRow("accented letter") << QString::fromUtf8("\u00E9") << false << 0;
  }
  void textsFollowTheConversion() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    Windows w;
    // This sets depth trigger 2 to 256, the value a refused text must leave in place.
    w.state.limits.SetDefaults();
    MessageBoxRecorder boxes;
    w.form4.show();
    w.form4.Edit(2)->setText(text);
    QTest::mouseClick(w.form4.Button1, Qt::LeftButton);
    if (valid) {
      QVERIFY(boxes.boxes.empty());
      QVERIFY(!w.form4.isVisible());
      QCOMPARE(w.state.limits.depth_trigger(2), value);
    } else {
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
      QVERIFY2(boxes.boxes[0].text.contains(Quoted(text)), qPrintable(boxes.boxes[0].text));
      QVERIFY(w.form4.isVisible());
      // The refused text stays in its box, so the user can correct it.
      QCOMPARE(w.form4.Edit(2)->text(), text);
      QCOMPARE(w.state.limits.depth_trigger(2), 256);
    }
  }

  // A bad text in any one of the 21 boxes: every box before it is stored, it and every box
  // after it keep their values (all of LineTrigger when the bad box is a depth box).
  void badTextInAnyBoxKeepsItAndTheRest() {
    Windows w;
    MessageBoxRecorder boxes;
    w.form4.show();
    for (int bad = 1; bad <= 21; ++bad) {
      // The round before stored negative numbers in the boxes ahead of its bad one, so each round
      // needs fresh limits.
      w.state.limits.SetDefaults();
      plovix::SearchLimits before;
      before.SetDefaults();
      // Negative values differ from the positive defaults, so a stored box can't be mistaken for
      // an untouched one.
      for (int k = 1; k <= 21; ++k) w.form4.Edit(k)->setText(QString::number(-k));
      // The number makes the text differ in each round, so a message from an earlier round would
      // not match.
      const QString text = QString::fromUtf8("\u00E9") + QString::number(bad);
      w.form4.Edit(bad)->setText(text);
      boxes.boxes.clear();
      w.form4.Button1Click();
      QCOMPARE(boxes.boxes.size(), std::size_t{1});
      QVERIFY(boxes.boxes[0].text.contains(Quoted(text)));
      // The box is named as the dialog shows it, and takes the focus with its text selected.
      const QString box =
          QString(bad <= 5 ? "Depth Trigger %1" : "Lines Trigger %1").arg(bad <= 5 ? bad : bad - 5);
      QVERIFY2(boxes.boxes[0].text.contains(Quoted(box)), qPrintable(boxes.boxes[0].text));
      QCOMPARE(w.form4.focusWidget(), w.form4.Edit(bad));
      QCOMPARE(w.form4.Edit(bad)->selectedText(), text);
      QVERIFY(w.form4.isVisible());
      for (int k = 1; k <= 21; ++k) {
        const int stored =
            k <= 5 ? w.state.limits.depth_trigger(k) : w.state.limits.line_trigger(k - 5);
        const int old = k <= 5 ? before.depth_trigger(k) : before.line_trigger(k - 5);
        // With bad = 8, depth triggers 1 to 5 hold -1 to -5, line triggers 1 and 2 hold -6 and -7,
        // and line trigger 3 onwards keep the defaults.
        QCOMPARE(stored, k < bad ? -k : old);
      }
    }
  }

  // A pasted text may hold what a box does not show: the message shows it escaped, as the
  // command line does.
  void aControlCharacterInATextIsShownEscaped() {
    Windows w;
    MessageBoxRecorder boxes;
    w.form4.show();
    // The hex escape ends at the bracket, so the text holds the single character 0x1B followed by
    // "[31m2".
    w.form4.Edit(2)->setText(QString::fromUtf8("4\x1B[31m2"));
    QTest::mouseClick(w.form4.Button1, Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QVERIFY2(boxes.boxes[0].text.contains(Quoted("4\\x1B[31m2")), qPrintable(boxes.boxes[0].text));
    QVERIFY(!boxes.boxes[0].text.contains(QChar(0x1B)));
    QVERIFY(w.form4.isVisible());
  }

  // One case followed to the end: a stop at box 8, then a correction and a second "&Ok" that
  // completes the work.
  void badTextStopsTheReadThere() {
    Windows w;
    w.state.limits.SetDefaults();
    MessageBoxRecorder boxes;
    w.form4.show();
    // Values above 1000 exceed the defaults, which makes it plain which boxes were stored.
    for (int k = 1; k <= 21; ++k) w.form4.Edit(k)->setText(QString::number(1000 + k));
    w.form4.Edit(8)->setText("abc");
    QTest::mouseClick(w.form4.Button1, Qt::LeftButton);
    QCOMPARE(boxes.boxes.size(), std::size_t{1});
    QVERIFY(boxes.boxes[0].text.contains(Quoted("abc")));
    QCOMPARE(boxes.boxes[0].caption, QString::fromUtf8(plovix::ui::kErrorCaption.data()));
    QVERIFY(w.form4.isVisible());
    for (int k = 1; k <= 5; ++k) QCOMPARE(w.state.limits.depth_trigger(k), 1000 + k);
    QCOMPARE(w.state.limits.line_trigger(1), 1006);
    QCOMPARE(w.state.limits.line_trigger(2), 1007);
    // Box 8 is line trigger 3, whose default is 150.
    QCOMPARE(w.state.limits.line_trigger(3), 150);
    for (int k = 4; k <= 16; ++k) QVERIFY(w.state.limits.line_trigger(k) < 1000);
    QCOMPARE(w.form4.Edit(8)->text(), QString("abc"));
    // Corrected, a second "&Ok" stores the rest and closes.
    w.form4.Edit(8)->setText("8");
    QTest::mouseClick(w.form4.Button1, Qt::LeftButton);
    QCOMPARE(w.state.limits.line_trigger(3), 8);
    QCOMPARE(w.state.limits.line_trigger(16), 1021);
    QVERIFY(!w.form4.isVisible());
  }

  // The key goes straight to the box. If it reached the button, the 7 would replace the 256 and
  // the dialog would close.
  void enterInABoxDoesNotPressOk() {
    Windows w;
    w.state.limits.SetDefaults();
    w.form4.show();
    w.form4.Edit(1)->setText("7");
    QTest::keyClick(w.form4.Edit(1), Qt::Key_Return);
    QVERIFY(w.form4.isVisible());
    QCOMPARE(w.state.limits.depth_trigger(1), 256);
  }
};

// The real box behind the recorder: one OK button, modal for the whole program, and the call
// returns only once it has been dismissed.
class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void realBoxWaitsForItsOkButton_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::newRow("information") << int(BoxKind::Information) << int(QMessageBox::Information);
    QTest::newRow("error") << int(BoxKind::Error) << int(QMessageBox::Critical);
  }
  void realBoxWaitsForItsOkButton() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    // The pointer is only compared with null later. Whatever the checks need is copied while the
    // box is open, as it may be gone once the call returns.
    QMessageBox* seen = nullptr;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
    QString text, caption;
    // The driver is set up before ShowMessageBox, which blocks until the box is dismissed. The
    // function returns false until a visible message box is the active modal widget.
    ModalDriver dismiss([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return false;
      seen = box;
      buttons = static_cast<int>(box->buttons().size());
      modality = box->windowModality();
      seen_icon = box->icon();
      text = box->text();
      caption = box->windowTitle();
      // The click comes last, because it ends the box that the lines above read from.
      box->button(QMessageBox::Ok)->click();
      return true;
    });
    plovix::ui::ShowMessageBox("Now fall", "Info", static_cast<BoxKind>(kind));
    QVERIFY(dismiss.done());
    QVERIFY(seen != nullptr);
    QCOMPARE(text, QString("Now fall"));
    QCOMPARE(caption, QString("Info"));
    QCOMPARE(buttons, 1);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(int(seen_icon), icon);
  }
};

// The classes with Q_OBJECT are defined in this source file, so the generated moc code has to be
// included after them.
PLOVIX_QTEST_MAIN(new StartDialogTest, new SettingsDialogTest, new MessageBoxTest)
#include "dialogs_test.moc"
