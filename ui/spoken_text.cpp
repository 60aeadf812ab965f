// SPDX-License-Identifier: GPL-3.0-or-later
// The words are the window's own French; numbers are decimal, as a voice reads them best.
#include "ui/spoken_text.h"

#include "ui/best_line_text.h"

namespace plovix::ui {

QString ColourName(CellCode code) {
  switch (code) {
    case 'a':
      return QString::fromUtf8("rouge");
    case 'b':
      return QString::fromUtf8("vert");
    case 'c':
      return QString::fromUtf8("bleu");
    case 'd':
      return QString::fromUtf8("jaune");
    // The start dialog names its unpicked preview squares through this case too.
    case kEmpty:
      return QString::fromUtf8("vide");
    default:
      return QString::fromUtf8("inconnue");
  }
}

QString CellName(CellCode code, int col, int row, const SpokenMarks& marks) {
  QString name =
      QString::fromUtf8("%1, colonne %2, rang\u00e9e %3").arg(ColourName(code)).arg(col).arg(row);
  // The best line's mark replaces the step wording, so one marker is never spoken twice; with
  // `marker` at -1 and no line mark, nothing is added.
  if (marks.line_mark) {
    name += QString::fromUtf8(", marque de la meilleure solution");
  } else if (marks.marker == 0) {
    // French writes the first ordinal "1er" and the later ones with "e": step 0 gives "1er", step
    // 1 gives "2e".
    name += QString::fromUtf8(", marque du 1er coup");
  } else if (marks.marker > 0) {
    name += QString::fromUtf8(", marque du %1e coup").arg(marks.marker + 1);
  }
  // Tested apart from the chain above, because a cell can show a marker and a delete mark
  // together.
  if (marks.delete_mark) name += QString::fromUtf8(", marque de suppression");
  return name;
}

QString CounterName(const QString& caption, const QString& value) {
  return caption + QString::fromUtf8(" : ") + value;
}

QString ChartPointText(int position, int hits_played, std::optional<int> hits_needed) {
  QString text = QString::fromUtf8("position %1 : ").arg(position) + PlayedText(hits_played);
  // Zero is a found value, distinct from no value: 0 and 1 take the French singular, 2 and above
  // the plural.
  if (hits_needed) {
    text += *hits_needed <= 1 ? QString::fromUtf8(", %1 encore n\u00e9cessaire").arg(*hits_needed)
                              : QString::fromUtf8(", %1 encore n\u00e9cessaires").arg(*hits_needed);
  } else {
    text += QString::fromUtf8(", rien de trouv\u00e9");
  }
  return text;
}

}  // namespace plovix::ui
