// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's schedule: the default search as a plan of stages (the probe, the first
// beam, the restarts along the best game), the rankings and widths of a time-limited search,
// the greedy finish and the result. Every beam is one BeamShape run on a BeamLayer
// (search/beam_layer.h), every layer paid from one WorkBudget.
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
    // The board's own score matters only to a clear held to it.
    const int score = ranking.clear_holds_parent ? ScoreOf(board, ranking) : 0;
    LayerEntry best{};
    bool any = false;
    ForEachDistinctClick(board, [&](int col, int row) {
      PackedBoard child = board;
      engine.SimulateMove(child, col, row);
      const LayerEntry c =
          LayerEntry::Make(LayerHash(child, ranking.tie_seed),
                           ChildScore(board, score, child, ranking), 0, CellOf(col, row));
      if (!any || Before()(c, best)) best = c;
      any = true;
    });
    assert(any);
    engine.SimulateMove(board, best.cell() % kBoardSize, best.cell() / kBoardSize);
    path.push_back(best.cell());
  }
  return path;
}

// One beam: its width, where it starts along the game it restarts from, how many layers it
// may take without a clear, and how it ranks its positions.
struct BeamShape {
  int width = 0;
  int start_step = 0;  // clicks of the game before the beam's root; 0: the start board
  int max_layers = kCellCount;
  BeamRanking ranking;
};

class Schedule {
 public:
  Schedule(const BeamOptions& options, ThreadPool& pool,
           const std::function<void(const BeamProgress&)>& progress, const SearchClock& clock)
      : options_(options),
        progress_(progress),
        pool_(pool),
        deadline_(clock, options.time_limit_seconds, options.stop),
        layer_(pool, deadline_),
        budget_(options.work_budget) {}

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
    // The layers run whole and the moves they simulated.
    std::uint64_t layers = 0;
    std::uint64_t moves = 0;
  };

  // One beam from `root`, `shape.start_step` clicks into the best game. Gives up at
  // `shape.max_layers` layers without a clear (no shorter finish possible), when the time is
  // out, or before a layer whose predicted work the budget cannot pay.
  BeamRun RunBeam(const PackedBoard& root, const BeamShape& shape) {
    BeamRun run{BeamEnd::kBounded, {}, Cut::kNone, false};
    if (root.CountBlocks() == 0) return {BeamEnd::kCleared, {}};
    layer_.Start(root);
    std::size_t best = 0;
    bool exhaustive = true;
    const auto cut = [&](Cut why, std::size_t depth) {
      run.end = BeamEnd::kCut;
      run.path = layer_.PathTo(best, depth);
      run.cut = why;
      return run;
    };
    for (int layer = 1; layer <= shape.max_layers; ++layer) {
      const std::size_t depth = static_cast<std::size_t>(layer - 1);
      if (layer_.OutOfTime()) return cut(Cut::kTime, depth);
      if (!budget_.CanPayFor(layer_.boards().size())) return cut(Cut::kWork, depth);
      // Every board a click has produced is settled; only the start board may not be.
      const bool settled = layer > 1 || shape.start_step > 0;
      const std::uint64_t simulated_before = layer_.simulated();
      const std::size_t parents = layer_.boards().size();
      const BeamLayer::End end = layer_.Run(shape.width, shape.ranking, settled, depth);
      const std::uint64_t moves = layer_.simulated() - simulated_before;
      if (end.out_of_time) {
        budget_.PayMoves(moves);
        return cut(Cut::kTime, depth);
      }
      budget_.PayLayer(moves, parents);
      ++run.layers;
      run.moves += moves;
      best = end.best;
      exhaustive = exhaustive && !end.dropped;
      if (end.best_score == 0) {
        run.end = BeamEnd::kCleared;
        run.path = layer_.PathTo(best, depth + 1);
        run.exhaustive = exhaustive;
        return run;
      }
      Report(shape.width, shape.start_step, shape.start_step + layer);
    }
    return run;
  }

  BeamResult Solve(const Board& start) {
    const PackedBoard root = Pack(start);
    BeamResult result;
    // The default schedule first, whatever the time limit: a longer limit only adds to it.
    DefaultRun run = RunDefault(root);
    Path& best = run.line;
    Cut cut = run.cut;
    result.optimal = run.optimal;
    result.rounds.push_back({run.width, run.restart_width, cut == Cut::kNone});
    if (cut == Cut::kNone) result.completed_width = run.width;
    result.budget_limited = cut == Cut::kWork || run.width != options_.width ||
                            run.restart_width != options_.restart_width;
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
      budget_.Lift();
      cut = Grow(root, PlanGrowth(run.width, run.restart_width, options_.max_width, kGrowTurns),
                 best, result);
    }
    // Read once the pool is idle: a stop any participant saw, this thread sees too.
    result.interrupted = cut == Cut::kTime && deadline_.Stopped();
    result.timed_out = cut == Cut::kTime && !result.interrupted;
    for (Cell cell : best) result.clicks.push_back({cell % kBoardSize, cell / kBoardSize});
    result.blocks_left = Replay(root, best, best.size()).CountBlocks();
    result.expanded = layer_.expanded();
    result.simulated = layer_.simulated();
    result.work = budget_.spent();
    return result;
  }

 private:
  // The default schedule as it ran: the widths it ran at, the shortest clear it found, what
  // cut it short, and what its beams measured for the stages after them.
  struct DefaultRun {
    int width = 0;
    int restart_width = 0;
    Path line;  // the shortest clear found so far
    Cut cut = Cut::kNone;
    bool optimal = false;  // a first beam proved `line` the shortest
    Path probe_line;       // the probe's clear, kept if no later stage finds a shorter one
    // Moves per position and layer, as the last beam from the root measured them.
    double per_position = 0;
  };

  // The default schedule, a plan of stages, each run only while the ones before it ran whole:
  //  1. with a budget, a probe beam of probe_width, whose work per position fits the first
  //     beam's width to kFirstBeamSharePercent of the budget over as many layers as the
  //     probe's game has clicks (when that leaves it no wider than the probe, the probe is
  //     the first beam);
  //  2. the first beam;
  //  3. the restarts along the first beam's game, their width fitted to what the budget
  //     leaves from the first beam's work per position.
  // A stage after these goes last, on `run.line`, keeping only a shorter one (see Keep).
  DefaultRun RunDefault(const PackedBoard& root) {
    DefaultRun run;
    run.width = options_.width;
    run.restart_width = options_.restart_width;
    std::optional<BeamRun> first;
    if (budget_.bounded() && options_.probe_width < run.width) {
      const std::optional<BeamRun> probe = RootBeam(root, options_.probe_width, run);
      if (!probe) return run;
      run.probe_line = probe->path;
      // Nothing can beat a shortest clear: no wider beam runs.
      if (probe->exhaustive) {
        run.optimal = true;
        return run;
      }
      const double share = static_cast<double>(budget_.limit()) * kFirstBeamSharePercent / 100;
      run.width = FitFirstBeamWidth(run.width, static_cast<double>(probe->path.size()),
                                    run.per_position, share);
      // A first beam no wider than the probe finds no more than the probe did.
      if (run.width <= options_.probe_width) {
        run.width = options_.probe_width;
        first = probe;
      }
    }
    if (!first) {
      first = RootBeam(root, run.width, run);
      if (!first) return run;
      // Nothing can beat a shortest clear; without a time limit the restarts still run, so
      // that the default games stay as they were.
      if (first->exhaustive) run.optimal = true;
    }
    if (!options_.restart_along_best) return run;
    // Along the first beam's game (the probe's, if it was the first beam).
    Path along = first->path;
    if (budget_.bounded()) {
      run.restart_width = FitRestartWidth(run.restart_width, static_cast<double>(along.size()),
                                          run.per_position, static_cast<double>(budget_.left()));
    }
    run.cut = RestartAlongBest(root, run.restart_width, options_.ranking, along);
    Keep(run, along);
    return run;
  }

  // A beam of `width` from the root with the request's ranking, the probe or the first beam:
  // its clear kept (Keep) and its work per position measured into `run`. Nothing when it was
  // cut short: `run` then holds the cut and the best clear found, the beam's best position
  // finished greedily if nothing shorter was found before.
  std::optional<BeamRun> RootBeam(const PackedBoard& root, int width, DefaultRun& run) {
    BeamRun beam = RunBeam(root, {width, 0, kCellCount, options_.ranking});
    if (beam.end == BeamEnd::kCut) {
      Keep(run, FinishedLine(root, beam.path, options_.ranking));
      run.cut = beam.cut;
      return std::nullopt;
    }
    Keep(run, beam.path);
    const double layers = static_cast<double>(beam.layers);
    run.per_position = static_cast<double>(beam.moves) / std::max(layers * width, 1.0);
    return beam;
  }

  // `run.line` := `path`, unless the probe's clear is shorter: the probe's game is kept if
  // shortest, though the restarts go along the first beam's game.
  void Keep(DefaultRun& run, const Path& path) {
    run.line =
        run.probe_line.empty() || path.size() <= run.probe_line.size() ? path : run.probe_line;
    NoteBest(run.line);
  }

  // `path` from the root, finished greedily from where it ends.
  Path FinishedLine(const PackedBoard& root, Path path, const BeamRanking& ranking) const {
    const Path rest = FinishGreedily(layer_.engine(), Replay(root, path, path.size()), ranking);
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
  }

  // With a time limit, after the default schedule: the steps of PlanGrowth in order, each
  // ranking restarting along the best game its own beams found, until the time runs out or a
  // first beam proves its clear the shortest. `best` (the default schedule's clear) gives way
  // only to a shorter one.
  Cut Grow(const PackedBoard& root, const std::vector<GrowStep>& plan, Path& best,
           BeamResult& result) {
    // Each ranking restarts along its own best game (the one its own beams found): following
    // the best of all would lead every ranking through the same positions.
    struct Line {
      BeamRanking ranking;
      Path path;
      int first_width = 0;  // the widest first beam already run; 0: none
    };
    std::vector<Line> lines;
    Cut cut = Cut::kNone;
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const GrowStep& step = plan[i];
      round_ = step.round;
      auto found = std::find_if(lines.begin(), lines.end(),
                                [&](const Line& l) { return l.ranking == step.ranking; });
      if (found == lines.end()) found = lines.insert(lines.end(), Line{step.ranking, {}, 0});
      Line& line = *found;
      // A first beam no wider than one already run would find the same game or a longer one,
      // no shorter than the line: only the restarts run.
      if (step.width > line.first_width) {
        const BeamRun first = RunBeam(root, {step.width, 0, kCellCount, step.ranking});
        if (first.end == BeamEnd::kCut) {
          cut = first.cut;
        } else {
          if (line.path.empty() || first.path.size() < line.path.size()) line.path = first.path;
          line.first_width = step.width;
          NoteBest(line.path);
          // Nothing can beat a shortest clear: the rest of the plan is skipped (a small board
          // would otherwise spend the whole time limit proving it).
          if (first.exhaustive) result.optimal = true;
        }
      }
      if (cut == Cut::kNone && options_.restart_along_best && step.restart_width > 0 &&
          !result.optimal && line.first_width > 0) {
        cut = RestartAlongBest(root, step.restart_width, step.ranking, line.path);
      }
      if (line.first_width > 0 && line.path.size() < best.size()) best = line.path;
      const bool round_ends = i + 1 == plan.size() || plan[i + 1].round != step.round;
      if (cut != Cut::kNone || round_ends || result.optimal) {
        result.rounds.push_back({step.width, step.restart_width, cut == Cut::kNone});
        if (cut != Cut::kNone) return cut;
        result.completed_width = step.width;
        if (result.optimal) return cut;
      }
    }
    return cut;
  }

  // Beams from every position of the game `best` in turn, keeping any shorter finish (and,
  // with take_equal_finishes, any as short) and going on along the new game. One pass: a
  // second one was measured to find almost nothing, at twice the cost. Says what cut it short
  // (`best` then holds the best game found before).
  Cut RestartAlongBest(const PackedBoard& root, int width, const BeamRanking& ranking, Path& best) {
    // A finish taken has at most `best.size() - step - 1 + equal` clicks: from the last
    // position but one that is no click at all, or the one click already known.
    const std::size_t equal = options_.take_equal_finishes ? 1 : 0;
    for (std::size_t step = 1; step + 1 < best.size(); ++step) {
      const int bound = static_cast<int>(best.size() - step + equal) - 1;
      const BeamRun run =
          RunBeam(Replay(root, best, step), {width, static_cast<int>(step), bound, ranking});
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
    p.round = round_;
    progress_(p);
  }

  const BeamOptions& options_;
  const std::function<void(const BeamProgress&)>& progress_;
  ThreadPool& pool_;         // the layers' and the repair's
  const Deadline deadline_;  // read by the layer's participants too
  BeamLayer layer_;
  int best_hits_ = -1;
  int round_ = 1;  // of the running beam, for the progress reports
  // The work spent, and what the default schedule may spend (no bound once growing).
  WorkBudget budget_;
};

}  // namespace

void WorkBudget::PayLayer(std::uint64_t moves, std::uint64_t parents) {
  spent_ += moves + kLayerWork;
  last_moves_ = moves;
  last_parents_ = parents;
}

bool WorkBudget::CanPayFor(std::uint64_t parents) const {
  if (!limit_) return true;
  const std::uint64_t per_parent =
      last_parents_ == 0 ? kCellCount : (last_moves_ + last_parents_ - 1) / last_parents_;
  return spent_ + per_parent * parents + kLayerWork <= *limit_;
}

int FitFirstBeamWidth(int width, double layers, double per_position, double share) {
  while (width > 1 && layers * (per_position * width + kLayerWork) > share) width /= 2;
  return width;
}

int FitRestartWidth(int width, double clicks, double per_position, double left) {
  // Each restart's beam starts from one position and many end early at their bound: only
  // kRestartWorkPercent of the full layers are paid.
  while (width > 1 &&
         clicks * clicks / 2 * kRestartWorkPercent / 100 * (per_position * width + kLayerWork) >
             left) {
    width /= 2;
  }
  return width;
}

std::vector<GrowStep> PlanGrowth(int width, int restart_width, int max_width,
                                 std::span<const GrowTurn> turns) {
  const auto times = [max_width](int w, int doublings) {
    for (int d = 0; d < doublings && w < max_width; ++d) w *= 2;
    return std::min(w, max_width);
  };
  std::vector<GrowStep> plan;
  std::vector<BeamRanking> rankings;
  int widest = 0, widest_restart = 0;
  for (const GrowTurn& turn : turns) {
    GrowStep step{
        turn.ranking, times(width, turn.width_doublings),
        turn.restart_doublings == kNoRestarts ? 0 : times(restart_width, turn.restart_doublings),
        2};
    if (!plan.empty()) {
      const GrowStep& last = plan.back();
      const bool same = last.width == step.width && last.restart_width == step.restart_width;
      step.round = last.round + (same ? 0 : 1);
    }
    plan.push_back(step);
    widest = std::max(widest, step.width);
    widest_restart = std::max(widest_restart, step.restart_width);
    if (std::find(rankings.begin(), rankings.end(), turn.ranking) == rankings.end())
      rankings.push_back(turn.ranking);
  }
  if (plan.empty()) return plan;
  if (widest_restart == 0) widest_restart = std::min(restart_width, max_width);
  int round = plan.back().round;
  while (widest < max_width || widest_restart < max_width) {
    widest = times(widest, 1);
    widest_restart = times(widest_restart, 1);
    ++round;
    for (const BeamRanking& ranking : rankings)
      plan.push_back({ranking, widest, widest_restart, round});
  }
  return plan;
}

BeamResult RunBeamSchedule(const Board& start, const BeamOptions& options, ThreadPool& pool,
                           const std::function<void(const BeamProgress&)>& progress,
                           const SearchClock& clock) {
  Schedule schedule(options, pool, progress, clock);
  return schedule.Solve(start);
}

}  // namespace plovix::beam
