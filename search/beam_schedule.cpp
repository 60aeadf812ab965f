// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's schedule: the first beam, the restarts along the best game, the rankings
// and widths of a time-limited search, the greedy finish and the result. Each beam runs its
// layers on a BeamLayer (search/beam_layer.h).
#include "search/beam_schedule.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/fast_engine.h"
#include "search/beam_layer.h"

namespace plovix::beam {
namespace {

// The child the greedy finish prefers: the best score, then the hash, then the click.
Path FinishGreedily(const FastEngine& engine, PackedBoard board, const BeamRanking& ranking) {
  Path path;
  while (board.CountBlocks() > 0) {
    LayerEntry best{};
    bool any = false;
    ForEachDistinctClick(board, [&](int col, int row) {
      PackedBoard child = board;
      engine.SimulateMove(child, col, row);
      const LayerEntry c =
          LayerEntry::Make(LayerHash(child, ranking.tie_seed),
                           ScoreOf(child, ranking.scarce_weight), 0, CellOf(col, row));
      if (!any || Before()(c, best)) best = c;
      any = true;
    });
    assert(any);
    engine.SimulateMove(board, best.cell() % kBoardSize, best.cell() / kBoardSize);
    path.push_back(best.cell());
  }
  return path;
}

class Schedule {
 public:
  Schedule(const BeamOptions& options, ThreadPool& pool,
           const std::function<void(const BeamProgress&)>& progress, const SearchClock& clock)
      : options_(options),
        progress_(progress),
        pool_(pool),
        deadline_(clock, options.time_limit_seconds, options.stop),
        layer_(pool, deadline_) {}

  // What ended a beam or a schedule early: the work budget, or the deadline (its time limit or
  // its stop flag).
  enum class Cut { kNone, kWork, kTime };
  enum class BeamEnd { kCleared, kBounded, kCut };
  struct BeamRun {
    BeamEnd end;
    Path path;  // the clear, or on kCut the path to the best position of the last layer
    Cut cut = Cut::kNone;
    // No layer dropped a position: the beam was a breadth-first search of every game, so a
    // clear it found is the shortest there is.
    bool exhaustive = true;
  };

  // One beam from `root`, `start_step` clicks into the best game. Gives up at `max_layers`
  // layers without a clear (no shorter finish possible), when the time is out, or before a
  // layer whose predicted work the budget cannot pay.
  BeamRun RunBeam(const PackedBoard& root, int width, int start_step, int max_layers) {
    if (root.CountBlocks() == 0) return {BeamEnd::kCleared, {}};
    layer_.Start(root);
    std::size_t best = 0;
    bool exhaustive = true;
    for (int layer = 1; layer <= max_layers; ++layer) {
      const std::size_t depth = static_cast<std::size_t>(layer - 1);
      if (layer_.OutOfTime()) return {BeamEnd::kCut, layer_.PathTo(best, depth), Cut::kTime, false};
      if (OverBudget()) return {BeamEnd::kCut, layer_.PathTo(best, depth), Cut::kWork, false};
      // Every board a click has produced is settled; only the start board may not be.
      const bool settled = layer > 1 || start_step > 0;
      const std::uint64_t simulated_before = layer_.simulated();
      const std::size_t parents = layer_.boards().size();
      const BeamLayer::End end = layer_.Run(width, ranking_, settled, depth);
      if (end.out_of_time) return {BeamEnd::kCut, layer_.PathTo(best, depth), Cut::kTime, false};
      ++layers_run_;
      last_layer_moves_ = layer_.simulated() - simulated_before;
      last_layer_parents_ = parents;
      best = end.best;
      exhaustive = exhaustive && !end.dropped;
      if (end.best_score == 0) {
        return {BeamEnd::kCleared, layer_.PathTo(best, depth + 1), Cut::kNone, exhaustive};
      }
      Report(width, start_step, start_step + layer);
    }
    return {BeamEnd::kBounded, {}, Cut::kNone, false};
  }

  BeamResult Solve(const Board& start) {
    const PackedBoard root = Pack(start);
    BeamResult result;
    budget_ = options_.work_budget;
    int width = options_.width, restart_width = options_.restart_width;
    // The default schedule first, whatever the time limit: a longer limit only adds to it.
    ranking_ = options_.ranking;
    Path best;
    Cut cut = RunDefault(root, width, restart_width, best, result.optimal);
    result.rounds.push_back({width, restart_width, cut == Cut::kNone});
    if (cut == Cut::kNone) result.completed_width = width;
    result.budget_limited =
        cut == Cut::kWork || width != options_.width || restart_width != options_.restart_width;
    if (options_.repair && cut != Cut::kTime && !result.optimal) {
      result.hits_before_repair = static_cast<int>(best.size());
      const RepairResult repaired =
          RepairLine(layer_.engine(), start, best, *options_.repair, pool_, &deadline_);
      best = repaired.line;
      result.repair_work = repaired.work;
      // The repair is the default search's last stage: cut by the time, the round is too.
      if (deadline_.Expired()) {
        cut = Cut::kTime;
        result.rounds.back().completed = false;
        result.completed_width = 0;
      }
    }
    const bool grow = options_.grow_width && options_.time_limit_seconds;
    if (grow && cut != Cut::kTime && !result.optimal) {
      // The rest of the time, with no budget, from twice the widths that ran.
      budget_.reset();
      cut = Grow(root, std::min(2 * width, options_.max_width),
                 std::min(2 * restart_width, options_.max_width), best, result);
    }
    // Read once the pool is idle: a stop any participant saw, this thread sees too.
    result.interrupted = cut == Cut::kTime && deadline_.Stopped();
    result.timed_out = cut == Cut::kTime && !result.interrupted;
    for (Cell cell : best) result.clicks.push_back({cell % kBoardSize, cell / kBoardSize});
    result.blocks_left = Replay(root, best, best.size()).CountBlocks();
    result.expanded = layer_.expanded();
    result.simulated = layer_.simulated();
    result.work = Work();
    return result;
  }

 private:
  // The work spent so far (see kLayerWork).
  std::uint64_t Work() const { return layer_.simulated() + kLayerWork * layers_run_; }

  // True when the budget cannot pay for the next layer: its parents, each costing as many
  // moves as a parent of the last layer run did (as many as a board has cells before any).
  bool OverBudget() const {
    if (!budget_) return false;
    const std::uint64_t per_parent =
        last_layer_parents_ == 0
            ? kCellCount
            : (last_layer_moves_ + last_layer_parents_ - 1) / last_layer_parents_;
    return Work() + per_parent * layer_.boards().size() + kLayerWork > *budget_;
  }

  // `path` from the root, finished greedily from where it ends.
  Path FinishedLine(const PackedBoard& root, Path path) const {
    const Path rest = FinishGreedily(layer_.engine(), Replay(root, path, path.size()), ranking_);
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
  }

  // The default schedule: a first beam, then restarts along its game. With a budget, a probe
  // beam of probe_width runs first, and the widths are fitted to the budget from the work per
  // position it measured: the first beam's halved until its predicted work, as many layers as
  // the probe's game has clicks, fits kFirstBeamSharePercent of the budget; after the first
  // beam, from its own work per position, the restarts' halved until their predicted work
  // fits what is left. Sets `line` to the shortest clear found, and
  // `width` and `restart_width` to the widths that ran.
  Cut RunDefault(const PackedBoard& root, int& width, int& restart_width, Path& line,
                 bool& optimal) {
    // The probe's game, kept if shorter than the schedule's own: the restarts go along the
    // first beam's game, as they would without a probe.
    Path probe_line, first_line;
    const auto keep = [&](const Path& path) {
      line = probe_line.empty() || path.size() <= probe_line.size() ? path : probe_line;
      NoteBest(line);
    };
    // Moves per position and layer, as the last beam measured them.
    double per_position = 0;
    const auto measure = [&](std::uint64_t work_before, std::uint64_t layers_before, int w) {
      const double layers = static_cast<double>(layers_run_ - layers_before);
      const double moves = static_cast<double>(Work() - work_before) - layers * kLayerWork;
      per_position = std::max(moves, 0.0) / std::max(layers * w, 1.0);
    };
    bool first_beam = true;
    if (budget_ && options_.probe_width < width) {
      const std::uint64_t work_before = Work(), layers_before = layers_run_;
      const BeamRun probe = RunBeam(root, options_.probe_width, 0, kCellCount);
      if (probe.end == BeamEnd::kCut) {
        keep(FinishedLine(root, probe.path));
        return probe.cut;
      }
      keep(probe.path);
      probe_line = probe.path;
      // Nothing can beat a shortest clear: no wider beam runs.
      if (probe.exhaustive) {
        optimal = true;
        return Cut::kNone;
      }
      measure(work_before, layers_before, options_.probe_width);
      const double layers = static_cast<double>(probe.path.size());
      const double share = static_cast<double>(*budget_) * kFirstBeamSharePercent / 100;
      while (width > 1 && layers * (per_position * width + kLayerWork) > share) width /= 2;
      // A first beam no wider than the probe finds no more than the probe did: the probe is
      // the first beam.
      first_beam = width > options_.probe_width;
      if (!first_beam) width = options_.probe_width;
    }
    if (first_beam) {
      const std::uint64_t work_before = Work(), layers_before = layers_run_;
      const BeamRun first = RunBeam(root, width, 0, kCellCount);
      if (first.end == BeamEnd::kCut) {
        keep(FinishedLine(root, first.path));
        return first.cut;
      }
      keep(first.path);
      first_line = first.path;
      measure(work_before, layers_before, width);
      // Nothing can beat a shortest clear; without a time limit the restarts still run, so
      // that the default games stay as they were.
      if (first.exhaustive) optimal = true;
    }
    if (!options_.restart_along_best) return Cut::kNone;
    // Along the first beam's game (or the probe's, if no first beam ran).
    Path along = first_beam ? first_line : line;
    if (budget_) {
      // Restarts from every position of a game of n clicks run up to n * n / 2 layers, of which
      // kRestartWorkPercent are paid in full.
      const double layers = static_cast<double>(along.size());
      const double left = static_cast<double>(*budget_ - std::min(Work(), *budget_));
      while (restart_width > 1 && layers * layers / 2 * kRestartWorkPercent / 100 *
                                          (per_position * restart_width + kLayerWork) >
                                      left) {
        restart_width /= 2;
      }
    }
    const Cut cut = RestartAlongBest(root, restart_width, along);
    keep(along);
    return cut;
  }

  // With a time limit, after the default schedule: each width is searched with each ranking
  // of kGrowRankings in turn, each restarting along the best game its own beams found, then
  // both widths doubled up to max_width, until the time runs out or a first beam proves its
  // clear the shortest. `best` (the default schedule's clear) gives way only to a shorter one.
  Cut Grow(const PackedBoard& root, int width, int restart_width, Path& best, BeamResult& result) {
    // Each ranking restarts along its own best game (the one its own beams found): following
    // the best of all would lead every ranking through the same positions.
    struct Line {
      Path path;
      bool found = false;
      int first_width = 0;  // the width of the first beam already run
    };
    const std::span<const BeamRanking> rankings(kGrowRankings);
    std::vector<Line> lines(rankings.size());
    Cut cut = Cut::kNone;
    for (;;) {
      for (std::size_t r = 0; r < rankings.size() && cut == Cut::kNone && !result.optimal; ++r) {
        ranking_ = rankings[r];
        Line& line = lines[r];
        // Once the width stops growing the first beam would find the same game again, no
        // shorter than the line: only the restarts widen.
        if (width != line.first_width) {
          const BeamRun first = RunBeam(root, width, 0, kCellCount);
          if (first.end == BeamEnd::kCut) {
            cut = first.cut;
            break;
          }
          if (!line.found || first.path.size() < line.path.size()) line.path = first.path;
          line.found = true;
          line.first_width = width;
          NoteBest(line.path);
          // Nothing can beat a shortest clear: the rest of the schedule is skipped (a small
          // board would otherwise spend the whole time limit proving it).
          if (first.exhaustive) result.optimal = true;
        }
        if (options_.restart_along_best && !result.optimal) {
          cut = RestartAlongBest(root, restart_width, line.path);
        }
        if (line.found && line.path.size() < best.size()) best = line.path;
      }
      result.rounds.push_back({width, restart_width, cut == Cut::kNone});
      if (cut != Cut::kNone) return cut;
      result.completed_width = width;
      if (result.optimal) return cut;
      if (width >= options_.max_width && restart_width >= options_.max_width) return cut;
      width = std::min(2 * width, options_.max_width);
      restart_width = std::min(2 * restart_width, options_.max_width);
    }
  }

  // Beams from every position of the game `best` in turn, keeping any shorter finish (and,
  // with take_equal_finishes, any as short) and going on along the new game. One pass: a
  // second one was measured to find almost nothing, at twice the cost. Says what cut it short
  // (`best` then holds the best game found before).
  Cut RestartAlongBest(const PackedBoard& root, int width, Path& best) {
    // A finish taken has at most `best.size() - step - 1 + equal` clicks: from the last
    // position but one that is no click at all, or the one click already known.
    const std::size_t equal = options_.take_equal_finishes ? 1 : 0;
    for (std::size_t step = 1; step + 1 < best.size(); ++step) {
      const int bound = static_cast<int>(best.size() - step + equal) - 1;
      const BeamRun run = RunBeam(Replay(root, best, step), width, static_cast<int>(step), bound);
      if (run.end == BeamEnd::kCut) return run.cut;
      if (run.end == BeamEnd::kCleared && step + run.path.size() < best.size() + equal) {
        best.resize(step);
        best.insert(best.end(), run.path.begin(), run.path.end());
        NoteBest(best);
      }
    }
    return Cut::kNone;
  }

  // Keeps the fewest clicks of any full clear found, for the progress reports.
  void NoteBest(const Path& clear) {
    const int hits = static_cast<int>(clear.size());
    if (best_hits_ < 0 || hits < best_hits_) best_hits_ = hits;
  }

  PackedBoard Replay(PackedBoard board, const Path& path, std::size_t steps) const {
    for (std::size_t i = 0; i < steps; ++i)
      layer_.engine().SimulateMove(board, path[i] % kBoardSize, path[i] / kBoardSize);
    return board;
  }

  void Report(int width, int start_step, int layer) {
    if (!progress_) return;
    BeamProgress p;
    p.width = width;
    p.start_step = start_step;
    p.layer = layer;
    p.best_hits = best_hits_;
    p.elapsed_seconds = deadline_.ElapsedSeconds();
    progress_(p);
  }

  const BeamOptions& options_;
  const std::function<void(const BeamProgress&)>& progress_;
  ThreadPool& pool_;         // the layers' and the repair's
  const Deadline deadline_;  // read by the layer's participants too
  BeamLayer layer_;
  BeamRanking ranking_;  // of the running beam
  int best_hits_ = -1;
  // The work the default schedule may still spend up to (none: no budget, or growing).
  std::optional<std::uint64_t> budget_;
  std::uint64_t layers_run_ = 0;
  // The moves and the parents of the last layer run, which predict the next layer's work.
  std::uint64_t last_layer_moves_ = 0;
  std::uint64_t last_layer_parents_ = 0;
};

}  // namespace

BeamResult RunBeamSchedule(const Board& start, const BeamOptions& options, ThreadPool& pool,
                           const std::function<void(const BeamProgress&)>& progress,
                           const SearchClock& clock) {
  Schedule schedule(options, pool, progress, clock);
  return schedule.Solve(start);
}

}  // namespace plovix::beam
