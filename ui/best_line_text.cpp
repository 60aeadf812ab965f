// SPDX-License-Identifier: GPL-3.0-or-later
// French, as the rest of the dialog is.
#include "ui/best_line_text.h"

#include <algorithm>

namespace plovix::ui {
namespace {

// U+2007 FIGURE SPACE: as wide as a digit in the fonts that have tabular digits.
constexpr char16_t kFigureSpace = u'\u2007';
// U+00A0 NO-BREAK SPACE: a wrapped line never parts a number from its unit.
constexpr char16_t kNoBreakSpace = u'\u00a0';

}  // namespace

QString HitsText(int hits) {
  return hits <= 1 ? QString::fromUtf8("%1 coup").arg(hits)
                   : QString::fromUtf8("%1 coups").arg(hits);
}

QString PlayedText(int clicks) {
  return clicks <= 1 ? QString::fromUtf8("%1 coup jou\u00e9").arg(clicks)
                     : QString::fromUtf8("%1 coups jou\u00e9s").arg(clicks);
}

QString BlocksLeftText(int blocks) {
  return blocks <= 1 ? QString::fromUtf8("%1 bloc reste").arg(blocks)
                     : QString::fromUtf8("%1 blocs restent").arg(blocks);
}

QString SecondsText(double seconds) {
  return QString::number(seconds, 'f', 1).replace('.', ',') + QChar(kNoBreakSpace) + "s";
}

QString RoundText(int round) {
  return round <= 1 ? QString::fromUtf8("premi\u00e8re recherche")
                    : QString::fromUtf8("recherche plus large %1").arg(round);
}

QString ProgressText(const BeamProgress& progress, const QString& limit) {
  QString round = RoundText(progress.round);
  round[0] = round[0].toUpper();
  // A restart begins again partway along the best line: said, so that the click reached going
  // back is no surprise.
  if (progress.start_step > 0)
    round += QString::fromUtf8(", reprise apr\u00e8s le coup %1").arg(progress.start_step);
  const QString best =
      progress.best_hits >= 0 ? HitsText(progress.best_hits) : QString::fromUtf8("aucune encore");
  // The time and its limit are one quantity: kept on one line.
  return QString::fromUtf8("%1 : jusqu'au coup %2 \u00b7 meilleure : %3 \u00b7 %4\u00a0/\u00a0%5")
      .arg(round)
      .arg(progress.layer)
      .arg(best, SecondsText(progress.elapsed_seconds), limit);
}

QString SearchEndText(bool interrupted, bool timed_out, int rounds, double seconds) {
  // A count of 0 or 1 reads as the first search; 3 gives "jusqu'à la recherche plus large 3".
  const QString reached =
      rounds <= 1 ? RoundText(1) : QString::fromUtf8("jusqu'\u00e0 la ") + RoundText(rounds);
  const QString time = SecondsText(seconds);
  QString text;
  // An interruption is tested first, so it wins when both flags are set.
  if (interrupted) {
    text = QString::fromUtf8("Recherche arr\u00eat\u00e9e apr\u00e8s %1").arg(time);
  } else if (timed_out) {
    text = QString::fromUtf8("Limite de temps atteinte : %1").arg(time);
  } else {
    text = QString::fromUtf8("Recherche termin\u00e9e en %1").arg(time);
  }
  return text + " (" + reached + ").";
}

QString LineItemText(std::size_t index, std::size_t count, Click click) {
  const QString number = QString::number(index + 1);
  // The width is that of the count's digits: with 120 clicks, index 6 gives "7" behind two figure
  // spaces. The min keeps the padding at zero, not negative, should a number be wider than the
  // count.
  const qsizetype width = QString::number(count).size();
  return QString(width - std::min(width, number.size()), QChar(kFigureSpace)) + number + ".  " +
         QString::fromStdString(MoveLogLine(click.col, click.row));
}

QString ShorterLineHint(int played, const KnownShortest& known) {
  if (known.hits && *known.hits < played)
    return QString::fromUtf8("une ligne de %1 existe \u2014 Ctrl+M").arg(HitsText(*known.hits));
  // Here a known line, if there is one, is no shorter than the game. After 18 clicks, a proven
  // line of 18 ends the matter, while an unproven one still leaves the "peut-être" below.
  if (known.hits && known.proven) return {};
  return QString::fromUtf8("une ligne plus courte existe peut-\u00eatre \u2014 Ctrl+M");
}

}  // namespace plovix::ui
