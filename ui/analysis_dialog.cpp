// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's texts are French, as the game menu's are; clicks read as the move log's lines.
#include "ui/analysis_dialog.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "game/best_line.h"
#include "ui/best_line_text.h"
#include "ui/dialog_place.h"
#include "ui/platform/fonts.h"
#include "ui/spoken_text.h"

namespace plovix::ui {
namespace {

// Room around the plot: the hit marks and the vertical title on the left, the legend above,
// the position marks and the horizontal title below.
constexpr int kLeftMargin = 44;
constexpr int kTopMargin = 18;
constexpr int kRightMargin = 10;
constexpr int kBottomMargin = 34;
// Marks point outwards from the axes by this much, so they lie in the margins; the numbers start
// beyond them.
constexpr int kTickLength = 3;
// A click this close to a point (in pixels, along x) chooses it.
constexpr int kPickDistance = 12;

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

QString LogText(const Click& click) {
  return QString::fromStdString(MoveLogLine(click.col, click.row));
}

}  // namespace

AnalysisChart::AnalysisChart(QWidget* parent) : QWidget(parent) {
  setObjectName("AnalysisChart");
  setMinimumSize(320, 180);
  setAccessibleName(Utf8("Graphique de l'analyse"));
  // Gives the chart a description before the first SetAnalysis: the axes and the remark that there
  // is no point yet.
  SetAccessiblePoints();
}

void AnalysisChart::SetAnalysis(std::vector<MoveAnalysis> analysis) {
  analysis_ = std::move(analysis);
  // The choice is an index into the replaced analysis, so it can't outlive it.
  chosen_.reset();
  SetAccessiblePoints();
  update();
}

void AnalysisChart::SetAccessiblePoints() {
  // What the picture shows, as a screen reader can read it: the axes, then a line per point.
  QString text = Utf8(
      "Axe horizontal : la position, 0 au d\u00e9but. Axe vertical : les coups jou\u00e9s "
      "(gris) et, en plus, les coups encore n\u00e9cessaires (bleu).");
  if (analysis_.empty()) text += Utf8("\nPas encore de point.");
  for (std::size_t i = 0; i < analysis_.size(); ++i) {
    const MoveAnalysis& entry = analysis_[i];
    text += QChar('\n') + ChartPointText(static_cast<int>(i), entry.hits_played, entry.hits_needed);
  }
  setAccessibleDescription(text);
}

// Stores the index unchecked. An index past the end is ignored when painting, but a negative one
// would make PointOf throw, so callers check first, as ChoosePosition does.
void AnalysisChart::SetChosen(std::optional<int> index) {
  chosen_ = index;
  update();
}

// Tries steps 1, 2, 5, 10, 20... until max / step, the number of marks past 0, is no more than
// most. For max 23 and most 6, step 1 gives 23, step 2 gives 11 and step 5 gives 4, so the marks
// are 0, 5, 10, 15, 20. The break leaves only the inner loop; the outer condition then fails with
// that same step.
std::vector<int> AxisTicks(int max, int most) {
  if (max < 1) return {0};
  // 1, 2, 5, 10, 20, 50 ...: the marks fall on round numbers.
  int step = 1;
  for (int power = 1; max / step > most; power *= 10) {
    for (const int factor : {1, 2, 5}) {
      step = factor * power;
      if (max / step <= most) break;
    }
  }
  std::vector<int> ticks;
  for (int value = 0; value <= max; value += step) ticks.push_back(value);
  return ticks;
}

QRect AnalysisChart::Plot() const {
  return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

// The height of the hit axis: the largest played-plus-needed total, where a missing hits_needed
// counts as 0. Starting from 1 keeps the divisions by it defined for an empty analysis or one of
// zeros only.
int AnalysisChart::MaxHits() const {
  int most = 1;
  for (const MoveAnalysis& entry : analysis_)
    most = std::max(most, entry.hits_played + entry.hits_needed.value_or(0));
  return most;
}

// Scales in whole numbers, multiplying before dividing so that little is lost. In a 420 x 220
// widget the plot is 366 wide from x = 44, so point 5 of 11 lies at 44 + 366 * 5 / 10 = 227. An
// index outside the analysis throws from at().
QPoint AnalysisChart::PointOf(int index) const {
  const QRect plot = Plot();
  // At least 1, since a single point would otherwise divide by zero.
  const int last = std::max<int>(1, static_cast<int>(analysis_.size()) - 1);
  const MoveAnalysis& entry = analysis_.at(static_cast<std::size_t>(index));
  const int hits = entry.hits_played + entry.hits_needed.value_or(0);
  return {plot.left() + plot.width() * index / last,
          plot.bottom() - plot.height() * hits / MaxHits()};
}

void AnalysisChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect plot = Plot();
  painter.setPen(Qt::black);
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  const int line = painter.fontMetrics().height();
  // The hit axis: its marks and their numbers, its title upright along it.
  for (const int hits : AxisTicks(MaxHits(), 6)) {
    // The same formula and rounding as PointOf, so a mark lines up with the points of that hit
    // count.
    const int y = plot.bottom() - plot.height() * hits / MaxHits();
    painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
    // The numbers' box starts one text line from the left edge, leaving that strip to the upright
    // title, and ends 2 pixels short of the mark.
    painter.drawText(QRect(line, y - line / 2, plot.left() - kTickLength - 2 - line, line),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(hits));
  }
  painter.save();
  // After the move and the quarter turn, x runs up the widget and y runs right from its left edge;
  // a box from minus half the plot's height is thus centred along the axis.
  painter.translate(0, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-plot.height() / 2, 0, plot.height(), line), Qt::AlignCenter,
                   Utf8("coups"));
  painter.restore();
  // The position axis: the clicks played from the start, marked by their number.
  const int last = std::max<int>(1, static_cast<int>(analysis_.size()) - 1);
  // Unlike last, which is a divisor and so at least 1, this is the axis's real end: 0 for no point
  // or a single one, which leaves only the mark 0.
  const int positions = analysis_.empty() ? 0 : static_cast<int>(analysis_.size()) - 1;
  for (const int position : AxisTicks(positions, 10)) {
    const int x = plot.left() + plot.width() * position / last;
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + kTickLength);
    painter.drawText(QRect(x - 20, plot.bottom() + kTickLength, 40, line), Qt::AlignHCenter,
                     QString::number(position));
  }
  painter.drawText(QRect(plot.left(), plot.bottom() + kTickLength + line, plot.width(), line),
                   Qt::AlignHCenter, Utf8("position : coups jou\u00e9s depuis le d\u00e9but"));
  // The legend above the plot: which line is which.
  painter.drawText(QRect(plot.left(), 0, plot.width(), kTopMargin),
                   Qt::AlignRight | Qt::AlignVCenter,
                   Utf8("gris : coups jou\u00e9s \u00b7 bleu : + coups encore n\u00e9cessaires"));
  // Without points, the axes, titles and legend are still drawn.
  if (analysis_.empty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath played;
  QPainterPath total;
  // Tells whether the blue line can be continued from the previous point. With values at positions
  // 0, 1 and 3 but none at 2, the line joins 0 and 1 and restarts at 3, which shows only as its
  // dot.
  bool total_open = false;
  for (std::size_t i = 0; i < analysis_.size(); ++i) {
    const MoveAnalysis& entry = analysis_[i];
    const int x = plot.left() + plot.width() * static_cast<int>(i) / last;
    // Not PointOf, which adds the hits still needed: this line is the played hits alone.
    const QPointF at_played(x, plot.bottom() - plot.height() * entry.hits_played / MaxHits());
    if (i == 0)
      played.moveTo(at_played);
    else
      played.lineTo(at_played);
    if (entry.hits_needed) {
      const QPointF at = PointOf(static_cast<int>(i));
      if (total_open)
        total.lineTo(at);
      else
        total.moveTo(at);
      total_open = true;
    } else {
      total_open = false;  // a gap where the beam found nothing
    }
  }
  // Drawn before the two lines and the dots, so that they stay on top of the dashed marker.
  if (chosen_ && *chosen_ < static_cast<int>(analysis_.size())) {
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    const int x = PointOf(*chosen_).x();
    painter.drawLine(x, plot.top(), x, plot.bottom());
  }
  painter.setPen(QPen(Qt::gray, 1.5));
  painter.drawPath(played);
  painter.setPen(QPen(Qt::blue, 2));
  painter.drawPath(total);
  // A pass of its own, after both lines, keeps the dots above them. Pen and brush are set anew for
  // each dot because a red ring changes both. A position without hits_needed gets neither dot nor
  // ring.
  for (std::size_t i = 0; i < analysis_.size(); ++i) {
    if (!analysis_[i].hits_needed) continue;
    const QPoint at = PointOf(static_cast<int>(i));
    painter.setBrush(Qt::blue);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(at, 2, 2);
    if (analysis_[i].lost_ground) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(Qt::red, 2));
      painter.drawEllipse(at, 5, 5);
    }
  }
}

// Picks the point nearest along x, whatever the height of the click; a tie goes to the lower
// index. With points at x = 44 and 80, a click at 56 is 12 away and chooses the first, while one
// at 62 is 18 from both and chooses nothing.
void AnalysisChart::mousePressEvent(QMouseEvent* event) {
  if (analysis_.empty()) return;
  const int x = event->position().toPoint().x();
  int best = 0;
  for (int i = 1; i < static_cast<int>(analysis_.size()); ++i) {
    if (std::abs(PointOf(i).x() - x) < std::abs(PointOf(best).x() - x)) best = i;
  }
  if (std::abs(PointOf(best).x() - x) <= kPickDistance) emit PointChosen(best);
}

SmallBoardView::SmallBoardView(QWidget* parent) : QWidget(parent) {
  setObjectName("AnalysisBoard");
  // Until the first SetBoard the view paints an empty board.
  board_.cells.fill(kEmpty);
  // Each cell fills all but the first pixel row and column of its square; the extra pixel closes
  // the grid on the right and at the bottom.
  setFixedSize(kBoardSize * kCellPixels + 1, kBoardSize * kCellPixels + 1);
}

void SmallBoardView::SetBoard(const Board& board, std::optional<Click> marked) {
  board_ = board;
  marked_ = marked;
  update();
}

void SmallBoardView::SetPalette(Palette palette) {
  palette_ = palette;
  update();
}

void SmallBoardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // This background shows through between the cells as the grid lines.
  painter.fillRect(rect(), Qt::lightGray);
  for (int row = 0; row < kBoardSize; ++row) {
    for (int col = 0; col < kBoardSize; ++col) {
      const Rgb fill = PictureColour(board_.at(col, row), palette_);
      painter.fillRect(col * kCellPixels + 1, row * kCellPixels + 1, kCellPixels - 1,
                       kCellPixels - 1, QColor(fill.r, fill.g, fill.b));
    }
  }
  if (marked_) {
    // The better move as the suggestion's first marker is drawn: a black-edged white square.
    const QRect cell(marked_->col * kCellPixels + 2, marked_->row * kCellPixels + 2,
                     kCellPixels - 4, kCellPixels - 4);
    painter.fillRect(cell, Qt::white);
    painter.setPen(Qt::black);
    // The outline reaches one pixel beyond the rectangle's width and height, which still leaves a
    // one-pixel rim of the cell's own colour around the marker.
    painter.drawRect(cell);
  }
}

AnalysisDialog::AnalysisDialog(QWidget* parent, GameAnalyser analyser)
    : QDialog(parent), analyser_(std::move(analyser)) {
  setObjectName("AnalysisDialog");
  setWindowTitle(Utf8("Analyse de la partie"));
  setFont(WindowFont());
  setModal(false);
  // An open analysis window doesn't keep the application running once its other windows are
  // closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  // A given analyser replaces the real search. Either one is called on the worker thread, so it
  // must not touch widgets, and it should heed stop, because Abandon waits for it to return.
  if (!analyser_) {
    analyser_ = [](const GameStart& start, std::span<const Click> clicks,
                   const KnownLineLookup& known, const AnalysisProgress& progress,
                   const std::atomic<bool>* stop) {
      AnalysisOptions options;
      options.known = known;
      return AnalyseGame(start, clicks, options, progress, stop);
    };
  }
  auto* layout = new QVBoxLayout(this);
  StatusLabel = new QLabel(Utf8("Pas encore d'analyse."), this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setWordWrap(true);
  layout->addWidget(StatusLabel);
  auto* run = new QHBoxLayout;
  Progress = new QProgressBar(this);
  Progress->setObjectName("Progress");
  Progress->setAccessibleName(Utf8("Progression de l'analyse"));
  CancelButton = new QPushButton(Utf8("A&nnuler l'analyse"), this);
  CancelButton->setObjectName("CancelButton");
  run->addWidget(Progress, 1);
  run->addWidget(CancelButton);
  layout->addLayout(run);
  Chart = new AnalysisChart(this);
  layout->addWidget(Chart, 1);
  auto* below = new QHBoxLayout;
  BoardView = new SmallBoardView(this);
  BoardView->setAccessibleName(Utf8("Plateau de la position choisie"));
  below->addWidget(BoardView, 0, Qt::AlignTop);
  DetailLabel = new QLabel(Utf8("Cliquez un point du graphique pour voir la position."), this);
  DetailLabel->setObjectName("DetailLabel");
  DetailLabel->setWordWrap(true);
  DetailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  below->addWidget(DetailLabel, 1);
  layout->addLayout(below);
  resize(440, 460);
  // Comes after resize, which would set the width back to 440.
  WidenToTitle(*this);
  CancelButton->setEnabled(false);
  connect(CancelButton, &QPushButton::clicked, this, &AnalysisDialog::Cancel);
  connect(Chart, &AnalysisChart::PointChosen, this, &AnalysisDialog::ChoosePosition);
}

AnalysisDialog::~AnalysisDialog() {
  // The worker uses members of this dialog, and destroying a std::thread that is still joinable
  // ends the program, so it must be joined before the members go.
  Abandon();
}

// Prepares everything the run needs on the user-interface thread, then starts the worker. Returns
// false, with no thread started, while a run is on, after Abandon, or when there is no click to
// analyse.
bool AnalysisDialog::StartAnalysis(const GameStart& start, std::span<const Click> clicks,
                                   const KnownLineSource& known) {
  if (running() || abandoned_) return false;
  if (clicks.empty()) {
    StatusLabel->setText(Utf8("Aucun coup jou\u00e9 : rien \u00e0 analyser."));
    return false;
  }
  // Kept beyond this call, since the span's memory is the caller's: ChoosePosition later reads
  // clicks_[i] as the click played from positions_[i].
  clicks_.assign(clicks.begin(), clicks.end());
  positions_ = ReplayOnRules(start.board, clicks_).positions;
  // A cancelled run leaves the flag set; the next one would be told to stop from its start.
  stop_.store(false);
  // ChoosePosition checks its index against the chart's analysis, so an empty chart keeps old
  // results from being paired with the new positions_.
  Chart->SetAnalysis({});
  BoardView->SetBoard(positions_.front(), std::nullopt);
  Progress->setRange(0, static_cast<int>(positions_.size()));
  Progress->setValue(0);
  StatusLabel->setText(Utf8("Analyse en cours\u2026"));
  CancelButton->setEnabled(true);
  // Asked here, on this thread, which owns the library: the worker reads the answers only.
  std::vector<std::optional<std::vector<Click>>> lines(positions_.size());
  if (known) {
    for (std::size_t i = 0; i < positions_.size(); ++i)
      lines[i] = known(AnalysedPosition(start, static_cast<int>(i), positions_[i]));
  }
  // The thread gets its own copies of the start and the clicks, and takes over the lines, so no
  // container is shared with this thread.
  thread_ = std::thread(&AnalysisDialog::Run, this, start, clicks_, std::move(lines));
  return true;
}

void AnalysisDialog::Run(GameStart start, std::vector<Click> clicks,
                         std::vector<std::optional<std::vector<Click>>> known) {
  // Worker thread: everything it shows goes through the dispatcher; `this` is dereferenced
  // only inside the hand-offs, on the user-interface thread.
  const KnownLineLookup lookup = [&known](int index, const GameStart&) {
    // An index outside the prepared lines counts as having no known line.
    return index >= 0 && static_cast<std::size_t>(index) < known.size()
               ? known[static_cast<std::size_t>(index)]
               : std::nullopt;
  };
  GameAnalysis analysis = analyser_(
      start, clicks, lookup,
      [this](int done, int total) {
        // The numbers are captured by value because the hand-off may run after this callback has
        // returned.
        dispatcher_.Post([this, done, total] {
          Progress->setRange(0, total);
          Progress->setValue(done);
        });
      },
      &stop_);
  // Posted last, even after a stop, so Finished receives partial results too. The lambda is
  // mutable so that it can move the analysis out instead of copying it.
  dispatcher_.Post(
      [this, analysis = std::move(analysis)]() mutable { Finished(std::move(analysis)); });
}

// Ends a run on the user-interface thread, complete or not. The signal goes out last, when the
// texts and the chart already show the result.
void AnalysisDialog::Finished(GameAnalysis result) {
  // The thread has posted its last hand-off: it ends at once.
  thread_.join();
  CancelButton->setEnabled(false);
  std::vector<MoveAnalysis>& analysis = result.positions;
  int lost = 0;
  for (const MoveAnalysis& entry : analysis) lost += entry.lost_ground ? 1 : 0;
  // A result with fewer entries than positions is worded as cancelled as well: 3 entries out of 11
  // read "3 positions sur 11".
  const bool complete = !result.stopped && analysis.size() == positions_.size();
  const QString count =
      analysis.size() == 1 ? Utf8("1 position") : Utf8("%1 positions").arg(analysis.size());
  QString text = complete
                     ? Utf8("Analyse termin\u00e9e : ") + count
                     : Utf8("Analyse annul\u00e9e : %1 sur %2").arg(count).arg(positions_.size());
  text += lost == 0   ? Utf8(", aucun coup n'a perdu de terrain.")
          : lost == 1 ? Utf8(", 1 coup a perdu du terrain (cercle rouge).")
                      : Utf8(", %1 coups ont perdu du terrain (cercles rouges).").arg(lost);
  if (result.refusal)
    text += Utf8(
        "\nRecherche impossible (m\u00e9moire ou threads) : les valeurs viennent "
        "des records et de la partie jou\u00e9e.");
  StatusLabel->setText(text);
  // Read before the move below, which takes the entries away.
  Progress->setValue(static_cast<int>(analysis.size()));
  Chart->SetAnalysis(std::move(analysis));
  emit AnalysisEnded();
}

// Only asks the worker to stop and returns at once, so the window stays responsive; Finished later
// shows what was reached. Without a run it leaves the status text alone, which matters because
// hiding the dialog calls it too.
void AnalysisDialog::Cancel() {
  if (!running()) return;
  stop_.store(true);
  CancelButton->setEnabled(false);
  StatusLabel->setText(Utf8("Arr\u00eat de l'analyse\u2026"));
}

void AnalysisDialog::ChoosePosition(int index) {
  const std::vector<MoveAnalysis>& analysis = Chart->analysis();
  // Checked against the analysis, not positions_: after a cancelled run the analysis can be the
  // shorter of the two.
  if (index < 0 || index >= static_cast<int>(analysis.size())) return;
  const MoveAnalysis& entry = analysis[static_cast<std::size_t>(index)];
  Chart->SetChosen(index);
  BoardView->SetBoard(positions_.at(static_cast<std::size_t>(index)), entry.better_click);
  QString text = Utf8("Position %1 : ").arg(index) + PlayedText(entry.hits_played);
  text += entry.hits_needed ? Utf8(", encore %1 au mieux.").arg(*entry.hits_needed)
                            : Utf8(", le faisceau n'a pas trouv\u00e9 de fin.");
  // Where the value comes from: a number found, not a fact.
  if (entry.hits_needed && index + 1 < static_cast<int>(positions_.size())) {
    // The last position gets no source line: with 11 positions, index 10 fails the test because 10
    // + 1 is not below 11.
    switch (entry.source) {
      case AnalysisSource::kSearch:
        text += Utf8("\nD'apr\u00e8s : la recherche du solveur.");
        break;
      case AnalysisSource::kKnown:
        text += Utf8("\nD'apr\u00e8s : le record.");
        break;
      case AnalysisSource::kGame:
        text += Utf8("\nD'apr\u00e8s : la suite de la partie jou\u00e9e.");
        break;
      case AnalysisSource::kNone:
        break;
    }
  }
  // A position after the last click has no played move to name.
  if (static_cast<std::size_t>(index) < clicks_.size())
    text += Utf8("\nJou\u00e9 : ") + LogText(clicks_[static_cast<std::size_t>(index)]);
  if (entry.better_click) {
    text += Utf8("\nMeilleur coup (marqu\u00e9) : ") + LogText(*entry.better_click);
  }
  if (entry.lost_ground) {
    text += entry.lost_hits == 1
                ? Utf8("\nCe coup a perdu du terrain (1 coup de plus).")
                : Utf8("\nCe coup a perdu du terrain (%1 coups de plus).").arg(entry.lost_hits);
  }
  DetailLabel->setText(text);
}

// Unlike Cancel, this blocks until the worker has ended. The flag comes first so that no new run
// can start, and the stop request precedes the join to shorten the wait. The joinable test lets it
// run without a worker, or a second time from the destructor.
void AnalysisDialog::Abandon() {
  abandoned_ = true;
  stop_.store(true);
  dispatcher_.Shutdown();
  if (thread_.joinable()) thread_.join();
}

void AnalysisDialog::hideEvent(QHideEvent* event) {
  // A spontaneous hide comes from the window system, as when the window is minimized, and lets the
  // analysis go on; closing or hiding the dialog cancels it.
  if (!event->spontaneous()) Cancel();
  QDialog::hideEvent(event);
}

}  // namespace plovix::ui
