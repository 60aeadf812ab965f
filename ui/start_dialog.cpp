// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's squares are 32 x 32 drawing surfaces, each filled whole with one colour.
#include "ui/start_dialog.h"

#include <array>

#include "core/rules.h"
#include "ui/cell_colour.h"
#include "ui/platform/fonts.h"
#include "ui/platform/message_box.h"
#include "ui/platform/window_place.h"
#include "ui/spoken_text.h"

namespace {

// Lets the user pick four colours in turn and tries them as the start of a new game. A click on an
// upper square goes to Pick, which paints the preview of the current slot, passes the code to the
// game and moves state_.SequenceSlot on. The fourth pick applies the sequence with no further
// button: success shows the new game and closes the dialog, refusal starts the picking over.
// FormShow must run before picking, as it sets the slot to 0 and whitens the previews.
constexpr int kSquare = 32;
const QSize kOuterSize(274, 174);
const QPoint kScreenPosition(302, 260);

plovix::ui::Canvas* MakeSquare(QWidget* parent, const char* name, int x, int y) {
  auto* square = new plovix::ui::Canvas(QSize(kSquare, kSquare), parent);
  square->setObjectName(name);
  square->move(x, y);
  return square;
}

void Fill(plovix::ui::Canvas* square, QColor colour) {
  square->FillRect(0, 0, kSquare, kSquare, colour);
}

// A preview square's spoken name: its place in the sequence and the colour picked there.
void NamePreview(plovix::ui::Canvas* square, int slot, plovix::CellCode code) {
  square->setAccessibleName(
      QString::fromUtf8("choix %1 : %2").arg(slot + 1).arg(plovix::ui::ColourName(code)));
}

}  // namespace

TForm3::TForm3(plovix::ui::StartHost& main)
    : QDialog(main.StartDialogParent()), main_(main), state_(main.state()) {
  setWindowTitle("Choose Init Sequence");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setFont(plovix::ui::WindowFont());
  resize(kOuterSize);
  move(kScreenPosition);

  Image1 = MakeSquare(this, "Image1", 40, 24);
  Image2 = MakeSquare(this, "Image2", 88, 24);
  Image3 = MakeSquare(this, "Image3", 136, 24);
  Image4 = MakeSquare(this, "Image4", 188, 24);
  connect(Image1, &plovix::ui::Canvas::Clicked, this, &TForm3::Image1Click);
  connect(Image2, &plovix::ui::Canvas::Clicked, this, &TForm3::Image2Click);
  connect(Image3, &plovix::ui::Canvas::Clicked, this, &TForm3::Image3Click);
  connect(Image4, &plovix::ui::Canvas::Clicked, this, &TForm3::Image4Click);
  // The sources are named by the colour they pick, as a screen reader says them.
  Image1->setAccessibleName(plovix::ui::ColourName('a'));
  Image2->setAccessibleName(plovix::ui::ColourName('b'));
  Image3->setAccessibleName(plovix::ui::ColourName('c'));
  Image4->setAccessibleName(plovix::ui::ColourName('d'));
  // Nothing in the dialog takes the focus: its description tells a screen reader's user the keys.
  setAccessibleDescription(QString::fromUtf8(
      "Quatre couleurs, de gauche \u00e0 droite : touche 1 rouge, 2 vert, 3 bleu, 4 jaune, "
      "ou un clic sur un carr\u00e9."));

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  // Outer bevel lowered, inner raised: a sunken frame with a raised mid line.
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);
  Panel1->setGeometry(20, 72, 221, 49);
  Image5 = MakeSquare(Panel1, "Image5", 20, 8);
  Image6 = MakeSquare(Panel1, "Image6", 68, 8);
  Image7 = MakeSquare(Panel1, "Image7", 116, 8);
  Image8 = MakeSquare(Panel1, "Image8", 168, 8);
}

void TForm3::showEvent(QShowEvent* event) {
  plovix::ui::PlaceWindow(*this, kScreenPosition, kOuterSize);
  FormShow();
  QDialog::showEvent(event);
}

void TForm3::FormShow() {
  state_.SequenceSlot = 0;
  Fill(Image1, CellColour('a'));
  Fill(Image2, CellColour('b'));
  Fill(Image3, CellColour('c'));
  Fill(Image4, CellColour('d'));
  for (int slot = 0; slot < 4; ++slot) {
    Fill(Preview(slot), Qt::white);
    NamePreview(Preview(slot), slot, plovix::kEmpty);
  }
}

// `slot` must be 0 to 3, as nothing is checked here; Pick tests its slot before calling.
plovix::ui::Canvas* TForm3::Preview(int slot) const {
  const std::array<plovix::ui::Canvas*, 4> previews = {Image5, Image6, Image7, Image8};
  return previews[static_cast<std::size_t>(slot)];
}

void TForm3::Image1Click() {
  Pick('a');
}
void TForm3::Image2Click() {
  Pick('b');
}
void TForm3::Image3Click() {
  Pick('c');
}
void TForm3::Image4Click() {
  Pick('d');
}

void TForm3::Pick(plovix::CellCode code) {
  const int k = state_.SequenceSlot;
  if (k < 0 || k > 3) {
    ++state_.SequenceSlot;
    return;
  }
  Fill(Preview(k), CellColour(code));
  NamePreview(Preview(k), k, code);
  state_.game.PlaceStartPick(k, code);
  if (k < 3) {
    ++state_.SequenceSlot;
  } else {
    ApplyStartSequence();
  }
}

void TForm3::ApplyStartSequence() {
  // The game's check: one cluster pass through the window's resolution (its delete marks and
  // boxes in debug mode), then the marks cleared; a refusal puts StartTemplate back.
  if (!state_.game.ApplyStartSequence(state_.resolution)) {
    const std::string_view refused = plovix::kRefusedSequenceText;
    plovix::ui::ShowMessageBox(
        QString::fromUtf8(refused.data(), static_cast<qsizetype>(refused.size())), "Info");
    // Runs once the message box has returned; without accept the dialog stays open for another
    // try.
    FormShow();
    return;
  }
  main_.ShowNewGame();
  accept();
}
