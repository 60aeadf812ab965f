// SPDX-License-Identifier: GPL-3.0-or-later
// The about box's layout, its credits and its two handlers.
#include "ui/about_box.h"

#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>

namespace plovix {
namespace {

constexpr int kClientWidth = 356;
constexpr int kClientHeight = 287;
constexpr int kCreditsInterval = 100;  // milliseconds per one-pixel step

// The OK button's glyph: a green check mark, drawn here so that it looks the same whatever
// icon theme the desktop has.
QIcon CheckMarkIcon() {
  constexpr int kSize = 16;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath tick;
  tick.moveTo(2.5, 8.5);
  tick.lineTo(6.0, 12.5);
  tick.lineTo(13.5, 3.5);
  painter.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(tick);
  return QIcon(pixmap);
}

}  // namespace

QStringList TForm2::CreditLines() {
  return {
      "",
      "",
      "",
      "",
      "",
      "",
      "Plovix",
      "",
      "for",
      "",
      "the falling-block puzzle challenge",
      "",
      "Puzzle: its original designers",
      "",
      "Tool written by the Plovix team",
      "",
      "Program and look-ahead algorithm:",
      "The Plovix team",
      "",
      "Thanks to",
      "everyone who played and tested it",
      "",
      "Thank you for playing!",
  };
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      SecretPanel1(new CreditsPanel(this)),
      BitBtn1(new QPushButton(CheckMarkIcon(), "OK", this)) {
  setObjectName("Form2");
  setWindowTitle("About");
  setFixedSize(kClientWidth, kClientHeight);
  // The project maps this family to an installed font; the size is in pixels, not points.
  QFont window_font("MS Sans Serif");
  window_font.setPixelSize(11);
  setFont(window_font);

  SecretPanel1->setObjectName("SecretPanel1");
  SecretPanel1->setGeometry(24, 24, 305, 209);
  SecretPanel1->SetInterval(kCreditsInterval);
  SecretPanel1->SetLines(CreditLines());

  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(140, 248, 75, 25);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);

  setTabOrder(SecretPanel1, BitBtn1);
}

void TForm2::FormShow() {
  SecretPanel1->SetActive(true);
}

void TForm2::BitBtn1Click() {
  accept();
  SecretPanel1->SetActive(false);
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show is the window system restoring a minimized box: not a new showing.
  if (event->spontaneous()) return;
  CentreOnScreen();
  FormShow();
}

void TForm2::CentreOnScreen() {
  const QScreen* target = screen();
  if (target == nullptr) return;
  // The frame is known only once the window system has shown the box; before that the
  // frame is taken as the client area.
  const QRect frame = frameGeometry();
  const QRect available = target->availableGeometry();
  move(available.left() + (available.width() - frame.width()) / 2,
       available.top() + (available.height() - frame.height()) / 2);
}

}  // namespace plovix
