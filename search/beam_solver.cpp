// Each layer is built in three steps: every participant expands parents into its own bounded
// buffer of candidates (hash, score and path only, no board), the buffers are merged into the
// layer's best `width` distinct positions, and only those are played again to get their
// boards. The order of candidates is total, so the layer is the same however the parents
// were shared among the threads.
#include "search/beam_solver.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <queue>
#include <tuple>

#include "core/fast_engine.h"

namespace plovix {
namespace {

using Clock = std::chrono::steady_clock;
using Cell = std::uint8_t;
using Path = std::vector<Cell>;

// Parents a participant takes at a time; small enough to balance, large enough that the
// shared counter and the clock are read rarely.
constexpr int kParentsPerChunk = 64;

// 16 bytes: the hash, then the score, the parent and the click packed in one word whose
// order is theirs, so that two integer comparisons order candidates.
struct Candidate {
  std::uint64_t hash;
  std::uint64_t rest;  // score << 40 | parent << 8 | cell

  static Candidate Make(std::uint64_t hash, int score, std::uint32_t parent, Cell cell) {
    return {hash, static_cast<std::uint64_t>(score) << 40 | std::uint64_t{parent} << 8 | cell};
  }
  int score() const { return static_cast<int>(rest >> 40); }
  std::uint32_t parent() const { return static_cast<std::uint32_t>((rest >> 8) & 0xFFFFFFFF); }
  Cell cell() const { return static_cast<Cell>(rest & 0xFF); }
};

// The layer order: fewest regions first, then the hash, then the path (the parent's rank in
// its own layer, then the click), so that equal positions keep the path that ranks first.
struct Before {
  bool operator()(const Candidate& a, const Candidate& b) const {
    const std::uint64_t score_a = a.rest >> 40, score_b = b.rest >> 40;
    if (score_a != score_b) return score_a < score_b;
    if (a.hash != b.hash) return a.hash < b.hash;
    return a.rest < b.rest;
  }
};

// Two candidates of one score and hash are taken for the same position. A 64-bit collision
// between different boards could only drop one of them, never give a wrong result: every
// game found is replayed before it is used.
bool SamePosition(const Candidate& a, const Candidate& b) {
  return a.hash == b.hash && (a.rest >> 40) == (b.rest >> 40);
}

constexpr std::uint64_t kBottomRow = 0x8000800080008000ULL;

// Blocks, less the pairs of same-colour neighbours below and to the right, with `Count` as
// the bit count: on a board whose regions hold at most three blocks (every board after a
// click) that is the number of regions, how many more clicks it needs at most.
template <class Count>
inline int RegionsLeftWith(const PackedBoard& b, Count count) {
  int n = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    const std::uint64_t o = b.occupied[w], h = b.high[w], l = b.low[w];
    const std::uint64_t differs_below = (h ^ (h >> 1)) | (l ^ (l >> 1));
    const std::uint64_t below = o & (o >> 1) & ~differs_below & ~kBottomRow;
    // The right neighbour of the lanes of word w: the next three lanes, then word w + 1's first.
    const auto right_of = [&](const std::array<std::uint64_t, 4>& p) {
      return (p[w] >> 16) | (w < 3 ? p[w + 1] << 48 : 0);
    };
    const std::uint64_t o_right = right_of(b.occupied);
    const std::uint64_t differs_right = (h ^ right_of(b.high)) | (l ^ right_of(b.low));
    const std::uint64_t right = o & o_right & ~differs_right;
    n += count(o) - count(below) - count(right);
  }
  return n;
}

__attribute__((target("popcnt"))) int RegionsLeftPopcnt(const PackedBoard& b) {
  return RegionsLeftWith(b, [](std::uint64_t x) { return __builtin_popcountll(x); });
}

// For processors without the instruction, where the builtin is a library call.
int RegionsLeftPortable(const PackedBoard& b) {
  return RegionsLeftWith(b, [](std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
  });
}

using RegionsLeftFn = int (*)(const PackedBoard&);
RegionsLeftFn PickRegionsLeft() {
  return __builtin_cpu_supports("popcnt") ? RegionsLeftPopcnt : RegionsLeftPortable;
}

// Calls visit(col, row) for the lowest block of every vertical run of one colour. Clicking
// any block of a run leaves the same board (the column closes up in the same order), so the
// other blocks of the run need no try. Holds on unsettled boards too: the whole board falls.
template <class Visit>
void ForEachDistinctClick(const PackedBoard& board, Visit&& visit) {
  for (int w = 0; w < 4; ++w) {
    const std::uint64_t o = board.occupied[static_cast<std::size_t>(w)];
    const std::uint64_t h = board.high[static_cast<std::size_t>(w)];
    const std::uint64_t l = board.low[static_cast<std::size_t>(w)];
    const std::uint64_t differs_below = (h ^ (h >> 1)) | (l ^ (l >> 1));
    const std::uint64_t same_below = o & (o >> 1) & ~differs_below & ~kBottomRow;
    for (std::uint64_t lowest = o & ~same_below; lowest != 0; lowest &= lowest - 1) {
      const int bit = __builtin_ctzll(lowest);
      visit(4 * w + bit / 16, bit % 16);
    }
  }
}

Cell CellOf(int col, int row) {
  return static_cast<Cell>(CellIndex(col, row));
}

// The `width` best distinct candidates a participant has seen, kept sorted after each prune.
// Anything after the cutoff (the last kept when the buffer is full) can never be kept. Each
// buffer has cache lines of its own: its end pointer moves with every candidate added.
class alignas(64) CandidateBuffer {
 public:
  void Reset(int width) {
    width_ = static_cast<std::size_t>(width);
    limit_ = 2 * std::max<std::size_t>(width_, 1024);
    items_.clear();
    full_ = false;
  }
  void Add(const Candidate& c) {
    if (full_ && Before()(cutoff_, c)) return;
    items_.push_back(c);
    if (items_.size() >= limit_) Prune();
  }
  void Prune() {
    std::sort(items_.begin(), items_.end(), Before());
    items_.erase(std::unique(items_.begin(), items_.end(), SamePosition), items_.end());
    if (items_.size() >= width_) {
      items_.resize(width_);
      cutoff_ = items_.back();
      full_ = true;
    }
  }
  const std::vector<Candidate>& items() const { return items_; }
  // True when no candidate of `score` can be kept any more: the hash need not be computed.
  bool Rejects(int score) const { return full_ && score > cutoff_.score(); }

 private:
  std::size_t width_ = 0;
  std::size_t limit_ = 0;
  std::vector<Candidate> items_;
  Candidate cutoff_{};
  bool full_ = false;
};

// The `width` first distinct candidates of several sorted, duplicate-free lists.
std::vector<Candidate> MergeBest(const std::vector<CandidateBuffer>& buffers, int width) {
  using Head = std::pair<std::size_t, std::size_t>;  // buffer, position
  auto later = [&](const Head& a, const Head& b) {
    return Before()(buffers[b.first].items()[b.second], buffers[a.first].items()[a.second]);
  };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    if (!buffers[i].items().empty()) heads.push({i, 0});
  }
  std::vector<Candidate> merged;
  merged.reserve(static_cast<std::size_t>(width));
  while (!heads.empty() && merged.size() < static_cast<std::size_t>(width)) {
    const auto [buffer, position] = heads.top();
    heads.pop();
    const Candidate& c = buffers[buffer].items()[position];
    if (merged.empty() || !SamePosition(merged.back(), c)) merged.push_back(c);
    if (position + 1 < buffers[buffer].items().size()) heads.push({buffer, position + 1});
  }
  return merged;
}

// The child the greedy finish prefers: the fewest regions, then the hash, then the click.
Path FinishGreedily(const FastEngine& engine, RegionsLeftFn regions_left, PackedBoard board) {
  Path path;
  while (board.CountBlocks() > 0) {
    Candidate best{};
    bool any = false;
    ForEachDistinctClick(board, [&](int col, int row) {
      PackedBoard child = board;
      engine.SimulateMove(child, col, row);
      const Candidate c = Candidate::Make(child.Hash(), regions_left(child), 0, CellOf(col, row));
      if (!any || Before()(c, best)) best = c;
      any = true;
    });
    assert(any);
    engine.SimulateMove(board, best.cell() % kBoardSize, best.cell() / kBoardSize);
    path.push_back(best.cell());
  }
  return path;
}

class Searcher {
 public:
  Searcher(const BeamOptions& options, ThreadPool& pool,
           const std::function<void(const BeamProgress&)>& progress)
      : options_(options),
        pool_(pool),
        progress_(progress),
        started_(Clock::now()),
        buffers_(pool.participants()) {
    if (options.time_limit_seconds) {
      deadline_ = started_ + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(*options.time_limit_seconds));
    }
  }

  enum class BeamEnd { kCleared, kBounded, kOutOfTime };
  struct BeamRun {
    BeamEnd end;
    Path path;  // the clear, or on kOutOfTime the path to the best position of the last layer
  };

  // One beam from `root`, `start_step` clicks into the best game. Gives up at `max_layers`
  // layers without a clear (no shorter finish possible), or when the time is out.
  BeamRun RunBeam(const PackedBoard& root, int width, int start_step, int max_layers) {
    std::vector<PackedBoard> boards{root};
    std::vector<std::vector<std::uint32_t>> parents;
    std::vector<std::vector<Cell>> cells;
    auto path_to = [&](std::size_t index) {
      Path path(cells.size());
      for (std::size_t layer = cells.size(); layer-- > 0;) {
        path[layer] = cells[layer][index];
        index = parents[layer][index];
      }
      return path;
    };
    if (root.CountBlocks() == 0) return {BeamEnd::kCleared, {}};
    for (int layer = 1; layer <= max_layers; ++layer) {
      if (OutOfTime()) return {BeamEnd::kOutOfTime, path_to(0)};
      const std::vector<Candidate> chosen = ExpandLayer(boards, width);
      if (out_of_time_.load(std::memory_order_relaxed)) return {BeamEnd::kOutOfTime, path_to(0)};
      std::vector<PackedBoard> next(chosen.size());
      std::vector<std::uint32_t> layer_parents(chosen.size());
      std::vector<Cell> layer_cells(chosen.size());
      const int count = static_cast<int>(chosen.size());
      const int chunks = (count + kParentsPerChunk * 16 - 1) / (kParentsPerChunk * 16);
      pool_.ParallelFor(chunks, [&](int chunk) {
        const int end = std::min(count, (chunk + 1) * kParentsPerChunk * 16);
        for (int i = chunk * kParentsPerChunk * 16; i < end; ++i) {
          const Candidate& c = chosen[static_cast<std::size_t>(i)];
          PackedBoard& child = next[static_cast<std::size_t>(i)];
          child = boards[c.parent()];
          engine_.SimulateMove(child, c.cell() % kBoardSize, c.cell() / kBoardSize);
          layer_parents[static_cast<std::size_t>(i)] = c.parent();
          layer_cells[static_cast<std::size_t>(i)] = c.cell();
        }
      });
      simulated_ += chosen.size();
      boards = std::move(next);
      parents.push_back(std::move(layer_parents));
      cells.push_back(std::move(layer_cells));
      if (chosen.front().score() == 0) return {BeamEnd::kCleared, path_to(0)};
      Report(width, start_step, start_step + layer);
    }
    return {BeamEnd::kBounded, {}};
  }

  BeamResult Solve(const Board& start) {
    const PackedBoard root = Pack(start);
    BeamResult result;
    Path best;
    bool have_best = false;
    int width = options_.width;
    for (;;) {
      const BeamRun first = RunBeam(root, width, 0, kCellCount);
      if (first.end == BeamEnd::kOutOfTime) {
        if (!have_best) {
          best = first.path;
          const Path rest = FinishGreedily(engine_, regions_left_, Replay(root, best, best.size()));
          best.insert(best.end(), rest.begin(), rest.end());
        }
        result.timed_out = true;
        break;
      }
      if (!have_best || first.path.size() < best.size()) best = first.path;
      have_best = true;
      if (options_.restart_along_best && !RestartAlongBest(root, width, best)) {
        result.timed_out = true;
        break;
      }
      result.completed_width = width;
      if (!options_.grow_width || !options_.time_limit_seconds || width >= kMaxBeamWidth) break;
      width = std::min(2 * width, kMaxBeamWidth);
    }
    for (Cell cell : best) result.clicks.push_back({cell % kBoardSize, cell / kBoardSize});
    result.blocks_left = Replay(root, best, best.size()).CountBlocks();
    result.expanded = expanded_;
    result.simulated = simulated_;
    return result;
  }

 private:
  // Beams from every position of `best` in turn, keeping any shorter finish and going on along
  // the new game. One pass: a second one was measured to find almost nothing, at twice the
  // cost. False when the time ran out (`best` then holds the best game found before).
  bool RestartAlongBest(const PackedBoard& root, int width, Path& best) {
    // From the last position but one, a shorter finish would be no click at all.
    for (std::size_t step = 1; step + 1 < best.size(); ++step) {
      best_hits_ = static_cast<int>(best.size());
      const int bound = static_cast<int>(best.size() - step) - 1;
      const BeamRun run = RunBeam(Replay(root, best, step), width, static_cast<int>(step), bound);
      if (run.end == BeamEnd::kOutOfTime) return false;
      if (run.end == BeamEnd::kCleared && step + run.path.size() < best.size()) {
        best.resize(step);
        best.insert(best.end(), run.path.begin(), run.path.end());
      }
    }
    best_hits_ = static_cast<int>(best.size());
    return true;
  }

  PackedBoard Replay(PackedBoard board, const Path& path, std::size_t steps) const {
    for (std::size_t i = 0; i < steps; ++i)
      engine_.SimulateMove(board, path[i] % kBoardSize, path[i] / kBoardSize);
    return board;
  }

  // The best `width` distinct children of `boards`, in layer order. Sets out_of_time_ and
  // returns early when the deadline passes.
  std::vector<Candidate> ExpandLayer(const std::vector<PackedBoard>& boards, int width) {
    const int count = static_cast<int>(boards.size());
    std::atomic<int> next_chunk{0};
    std::atomic<std::uint64_t> simulated{0};
    pool_.ParallelFor(static_cast<int>(buffers_.size()), [&](int b) {
      CandidateBuffer& buffer = buffers_[static_cast<std::size_t>(b)];
      buffer.Reset(width);
      std::uint64_t moves = 0;
      for (;;) {
        const int begin = next_chunk.fetch_add(1, std::memory_order_relaxed) * kParentsPerChunk;
        if (begin >= count) break;
        if (deadline_ && Clock::now() > *deadline_) {
          out_of_time_.store(true, std::memory_order_relaxed);
          break;
        }
        const int end = std::min(count, begin + kParentsPerChunk);
        for (int p = begin; p < end; ++p) {
          const PackedBoard& parent = boards[static_cast<std::size_t>(p)];
          ForEachDistinctClick(parent, [&](int col, int row) {
            PackedBoard child = parent;
            engine_.SimulateMove(child, col, row);
            ++moves;
            const int score = regions_left_(child);
            if (buffer.Rejects(score)) return;
            buffer.Add(Candidate::Make(child.Hash(), score, static_cast<std::uint32_t>(p),
                                       CellOf(col, row)));
          });
        }
      }
      buffer.Prune();
      simulated.fetch_add(moves, std::memory_order_relaxed);
    });
    expanded_ += boards.size();
    simulated_ += simulated.load();
    return MergeBest(buffers_, width);
  }

  bool OutOfTime() {
    if (deadline_ && Clock::now() > *deadline_) out_of_time_.store(true);
    return out_of_time_.load();
  }

  void Report(int width, int start_step, int layer) {
    if (!progress_) return;
    BeamProgress p;
    p.width = width;
    p.start_step = start_step;
    p.layer = layer;
    p.best_hits = best_hits_;
    p.elapsed_seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    progress_(p);
  }

  const BeamOptions& options_;
  ThreadPool& pool_;
  const std::function<void(const BeamProgress&)>& progress_;
  const FastEngine engine_;
  const RegionsLeftFn regions_left_ = PickRegionsLeft();
  Clock::time_point started_;
  std::optional<Clock::time_point> deadline_;
  std::atomic<bool> out_of_time_{false};
  std::vector<CandidateBuffer> buffers_;  // one per participant
  int best_hits_ = -1;
  std::uint64_t expanded_ = 0;
  std::uint64_t simulated_ = 0;
};

}  // namespace

std::optional<std::string> CheckBeamOptions(const BeamOptions& options) {
  if (options.width < 1 || options.width > kMaxBeamWidth) {
    return "beam width " + std::to_string(options.width) + " is out of range (1 .. " +
           std::to_string(kMaxBeamWidth) + ")";
  }
  if (options.time_limit_seconds && !(*options.time_limit_seconds > 0)) {
    return "time limit must be more than 0 seconds";
  }
  return std::nullopt;
}

BeamResult SolveByBeam(const Board& start, const BeamOptions& options, ThreadPool& pool,
                       const std::function<void(const BeamProgress&)>& progress) {
  assert(IsPackable(start));
  assert(!CheckBeamOptions(options));
  Searcher searcher(options, pool, progress);
  return searcher.Solve(start);
}

}  // namespace plovix
