// SPDX-License-Identifier: GPL-3.0-or-later
// The column numbers above the boxes are padded with spaces to stand over their boxes.
#include "ui/settings_dialog.h"

#include <QFontMetrics>

#include "core/printable_text.h"
#include "core/text_to_int.h"
#include "ui/error_text.h"
#include "ui/platform/error_display.h"
#include "ui/platform/fonts.h"
#include "ui/platform/window_place.h"

namespace {

// Shows 21 edit boxes in two rows and, on Ok, turns their texts into the search limits it was
// given by reference. One table fixes the places of the boxes, and its order is shared by edits_,
// the box numbers, the default texts and the tab order. The constructor builds everything once;
// showEvent only places the window again, so typed texts survive a hide. Button1Click collects the
// texts, hands them to the two readers and closes the dialog only when both succeed.
const QSize kOuterSize(639, 204);
const QPoint kScreenPosition(200, 108);
constexpr int kEditHeight = 21;

struct EditPlace {
  int left;
  int top;
  int width;
};
// Entries 0 to 4 are the depth boxes in the upper row, 5 to 20 the line boxes in the lower one.
// Entry i belongs to the box numbered i + 1.
constexpr std::array<EditPlace, 21> kEditPlaces = {{
    {88, 32, 37},   {136, 32, 37},  {184, 32, 37},  {232, 32, 37},  {280, 32, 37},  {88, 108, 29},
    {121, 108, 29}, {154, 108, 29}, {186, 108, 29}, {219, 108, 29}, {252, 108, 29}, {285, 108, 29},
    {318, 108, 29}, {350, 108, 29}, {383, 108, 29}, {416, 108, 29}, {449, 108, 29}, {482, 108, 29},
    {514, 108, 29}, {547, 108, 29}, {580, 108, 29},
}};

// The size comes from the text in the font inherited from the parent, so the parent's font must be
// set before the first call.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(x, y);
  label->resize(label->sizeHint());
  return label;
}

// "1", "2", ... each preceded by as many spaces as bring it closest to the middle of its box.
QString SpacedNumbers(const QFontMetrics& metrics, int label_left, int first, int last) {
  // For the first depth box the middle is 88 + 37 / 2 = 106. With a digit 6 wide and a space 3
  // wide the target is 103, and five spaces from 88 reach it exactly; a sixth would overshoot.
  QString text;
  for (int i = first; i <= last; ++i) {
    const EditPlace& place = kEditPlaces[static_cast<std::size_t>(i)];
    // Numbering restarts at 1 in each row: with first = 5, entry 5 shows "1" and entry 20 shows
    // "16".
    const QString number = QString::number(i - first + 1);
    const int target = place.left + place.width / 2 - metrics.horizontalAdvance(number) / 2;
    while (label_left + metrics.horizontalAdvance(text + " ") <= target) text += ' ';
    text += number;
  }
  return text;
}

}  // namespace

TForm4::TForm4(plovix::SearchLimits& limits, QWidget* parent) : QDialog(parent), limits_(limits) {
  setWindowTitle("Form4");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(plovix::ui::WindowFont());
  resize(kOuterSize);
  move(kScreenPosition);

  const QFontMetrics metrics(font());
  Label6 = MakeLabel(this, "Label6", "Depth Level", 16, 8);
  Label2 = MakeLabel(this, "Label2", SpacedNumbers(metrics, 88, 0, 4), 88, 10);
  Label2->resize(216, Label2->height());
  Label1 = MakeLabel(this, "Label1", "Depth Trigger", 12, 32);
  Label3 = MakeLabel(this, "Label3", "(blocs remaining)", 4, 48);
  Label7 = MakeLabel(this, "Label7", "Lines Checked", 12, 88);
  Label8 = MakeLabel(this, "Label8", SpacedNumbers(metrics, 92, 5, 20), 92, 88);
  Label8->resize(510, Label8->height());
  Label5 = MakeLabel(this, "Label5", "Lines Trigger", 16, 108);
  Label4 = MakeLabel(this, "Label4", "(blocs remaining)", 4, 124);

  for (std::size_t i = 0; i < edits_.size(); ++i) {
    const EditPlace& place = kEditPlaces[i];
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("Edit%1").arg(i + 1));
    edit->setGeometry(place.left, place.top, place.width, kEditHeight);
    // A screen reader names the box as the error about it does; the captions stand apart.
    edit->setAccessibleName(
        QString::fromStdString(plovix::ui::SettingsBoxCaption(static_cast<int>(i) + 1)));
    const std::string_view text = i < plovix::kDepthLevels
                                      ? plovix::kDefaultDepthTexts[i]
                                      : plovix::kDefaultLineTexts[i - plovix::kDepthLevels];
    edit->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    edits_[i] = edit;
  }

  Button1 = new QPushButton("&Ok", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(436, 28, 75, 25);
  // Enter presses it only when it has the focus.
  Button1->setAutoDefault(false);
  Button1->setDefault(false);
  connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);

  for (std::size_t i = 0; i + 1 < edits_.size(); ++i) setTabOrder(edits_[i], edits_[i + 1]);
  setTabOrder(edits_.back(), Button1);
}

// Runs at each showing, so a dialog the user has moved or resized comes back at its fixed place
// and outer size.
void TForm4::showEvent(QShowEvent* event) {
  plovix::ui::PlaceWindow(*this, kScreenPosition, kOuterSize);
  QDialog::showEvent(event);
}

// Both ends are included and count from 1, as Edit does.
std::vector<std::string> TForm4::Texts(int first, int last) const {
  std::vector<std::string> texts;
  for (int number = first; number <= last; ++number) {
    texts.push_back(Edit(number)->text().toStdString());
  }
  return texts;
}

std::vector<std::string> TForm4::DepthTexts() const {
  return Texts(1, plovix::kDepthLevels);
}

std::vector<std::string> TForm4::LineTexts() const {
  return Texts(plovix::kDepthLevels + 1, plovix::kDepthLevels + plovix::kLineLevels);
}

namespace {

// The index in `texts` of the first the conversion refuses: the one a failed read stopped at.
std::size_t FirstRefused(const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!plovix::TextToInt(texts[i]).ok()) return i;
  }
  return 0;
}

}  // namespace

void TForm4::RefuseBox(const std::vector<std::string>& texts, int first_number) {
  const std::size_t refused = FirstRefused(texts);
  const int number = first_number + static_cast<int>(refused);
  // The message quotes the box's text as typed (or pasted): escaped, as every user text is.
  plovix::ui::ShowHandlerError(plovix::ui::SettingsBoxErrorText(texts[refused], number));
  // The box at fault takes the focus, its text selected, ready to be typed over.
  Edit(number)->setFocus(Qt::OtherFocusReason);
  Edit(number)->selectAll();
}

void TForm4::Button1Click() {
  const std::vector<std::string> depth = DepthTexts();
  if (plovix::ReadDepthTriggers(limits_, depth)) {
    RefuseBox(depth, 1);
    return;
  }
  const std::vector<std::string> lines = LineTexts();
  if (plovix::ReadLineTriggers(limits_, lines)) {
    RefuseBox(lines, plovix::kDepthLevels + 1);
    return;
  }
  accept();
}
