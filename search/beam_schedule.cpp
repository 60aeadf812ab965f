// The beam solver's schedule: the first beam, the restarts along the best game, the rankings
// and widths of a time-limited search, the greedy finish and the result. Each beam runs its
// layers on a BeamLayer (search/beam_layer.h).
#include "search/beam_schedule.h"

#include <algorithm>
#include <cassert>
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
        deadline_(clock, options.time_limit_seconds, options.stop),
        layer_(pool, deadline_) {}

  enum class BeamEnd { kCleared, kBounded, kOutOfTime };
  struct BeamRun {
    BeamEnd end;
    Path path;  // the clear, or on kOutOfTime the path to the best position of the last layer
    // No layer dropped a position: the beam was a breadth-first search of every game, so a
    // clear it found is the shortest there is.
    bool exhaustive = true;
  };

  // One beam from `root`, `start_step` clicks into the best game. Gives up at `max_layers`
  // layers without a clear (no shorter finish possible), or when the time is out.
  BeamRun RunBeam(const PackedBoard& root, int width, int start_step, int max_layers) {
    if (root.CountBlocks() == 0) return {BeamEnd::kCleared, {}};
    layer_.Start(root);
    std::size_t best = 0;
    bool exhaustive = true;
    for (int layer = 1; layer <= max_layers; ++layer) {
      const std::size_t depth = static_cast<std::size_t>(layer - 1);
      if (layer_.OutOfTime()) return {BeamEnd::kOutOfTime, layer_.PathTo(best, depth), false};
      // Every board a click has produced is settled; only the start board may not be.
      const bool settled = layer > 1 || start_step > 0;
      const BeamLayer::End end = layer_.Run(width, ranking_, settled, depth);
      if (end.out_of_time) return {BeamEnd::kOutOfTime, layer_.PathTo(best, depth), false};
      best = end.best;
      exhaustive = exhaustive && !end.dropped;
      if (end.best_score == 0) {
        return {BeamEnd::kCleared, layer_.PathTo(best, depth + 1), exhaustive};
      }
      Report(width, start_step, start_step + layer);
    }
    return {BeamEnd::kBounded, {}, false};
  }

  BeamResult Solve(const Board& start) {
    const PackedBoard root = Pack(start);
    BeamResult result;
    int width = options_.width, restart_width = options_.restart_width;
    const bool grow = options_.grow_width && options_.time_limit_seconds;
    const std::span<const BeamRanking> rankings =
        grow ? std::span<const BeamRanking>(kGrowRankings)
             : std::span<const BeamRanking>(&options_.ranking, 1);
    // Each ranking restarts along its own best game (the one its own beams found): following
    // the best of all would lead every ranking through the same positions.
    struct Line {
      Path path;
      bool found = false;
      int first_width = 0;  // the width of the first beam already run
    };
    std::vector<Line> lines(rankings.size());
    bool out_of_time = false;
    for (;;) {
      for (std::size_t r = 0; r < rankings.size(); ++r) {
        ranking_ = rankings[r];
        Line& line = lines[r];
        // Once the width stops growing the first beam would find the same game again, no
        // shorter than the line: only the restarts widen.
        if (width != line.first_width) {
          const BeamRun first = RunBeam(root, width, 0, kCellCount);
          if (first.end == BeamEnd::kOutOfTime) {
            if (!std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.found; })) {
              line.path = first.path;
              const Path rest = FinishGreedily(layer_.engine(),
                                               Replay(root, line.path, line.path.size()), ranking_);
              line.path.insert(line.path.end(), rest.begin(), rest.end());
              line.found = true;
            }
            out_of_time = true;
            break;
          }
          if (!line.found || first.path.size() < line.path.size()) line.path = first.path;
          line.found = true;
          line.first_width = width;
          NoteBest(line.path);
          // Nothing can beat a shortest clear: the rest of the schedule is skipped (a small
          // board would otherwise spend the whole time limit proving it). Without a time
          // limit the restarts still run, so that the default games stay as they were.
          if (first.exhaustive) {
            result.optimal = true;
            if (grow) break;
          }
        }
        if (options_.restart_along_best && !RestartAlongBest(root, restart_width, line.path)) {
          out_of_time = true;
          break;
        }
      }
      if (out_of_time) break;
      result.completed_width = width;
      if (!grow || result.optimal) break;
      if (width >= options_.max_width && restart_width >= options_.max_width) break;
      width = std::min(2 * width, options_.max_width);
      restart_width = std::min(2 * restart_width, options_.max_width);
    }
    // The shortest line, the first ranking's of equal ones.
    const Path* best = nullptr;
    for (const Line& line : lines) {
      if (line.found && (!best || line.path.size() < best->size())) best = &line.path;
    }
    assert(best);
    // Read once the pool is idle: a stop any participant saw, this thread sees too.
    result.interrupted = out_of_time && deadline_.Stopped();
    result.timed_out = out_of_time && !result.interrupted;
    for (Cell cell : *best) result.clicks.push_back({cell % kBoardSize, cell / kBoardSize});
    result.blocks_left = Replay(root, *best, best->size()).CountBlocks();
    result.expanded = layer_.expanded();
    result.simulated = layer_.simulated();
    return result;
  }

 private:
  // Beams from every position of the game `best` in turn, keeping any shorter finish (and,
  // with take_equal_finishes, any as short) and going on along the new game. One pass: a second one
  // was measured to find almost nothing, at twice the cost. False when the time ran out
  // (`best` then holds the best game found before).
  bool RestartAlongBest(const PackedBoard& root, int width, Path& best) {
    // A finish taken has at most `best.size() - step - 1 + equal` clicks: from the last
    // position but one that is no click at all, or the one click already known.
    const std::size_t equal = options_.take_equal_finishes ? 1 : 0;
    for (std::size_t step = 1; step + 1 < best.size(); ++step) {
      const int bound = static_cast<int>(best.size() - step + equal) - 1;
      const BeamRun run = RunBeam(Replay(root, best, step), width, static_cast<int>(step), bound);
      if (run.end == BeamEnd::kOutOfTime) return false;
      if (run.end == BeamEnd::kCleared && step + run.path.size() < best.size() + equal) {
        best.resize(step);
        best.insert(best.end(), run.path.begin(), run.path.end());
        NoteBest(best);
      }
    }
    return true;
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
  const Deadline deadline_;  // read by the layer's participants too
  BeamLayer layer_;
  BeamRanking ranking_;  // of the running beam
  int best_hits_ = -1;
};

}  // namespace

BeamResult RunBeamSchedule(const Board& start, const BeamOptions& options, ThreadPool& pool,
                           const std::function<void(const BeamProgress&)>& progress,
                           const SearchClock& clock) {
  Schedule schedule(options, pool, progress, clock);
  return schedule.Solve(start);
}

}  // namespace plovix::beam
