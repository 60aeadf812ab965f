// Each layer is built in four steps, none of which sorts the whole layer: every participant
// expands parents into its own hash table of candidates (hash, score and path only, no
// board), cut by score histogram whenever it fills, with the tightest cutoff any of them has
// found shared among them; the tables are scattered into shards by the hash's top bits; each
// shard is sorted and its duplicates merged; the layer's cut is found from the shards' score
// histograms, and the kept candidates are played on their parents' boards, shard by shard.
// The cut is exact (nothing a cutoff drops could have been kept), so the layer is the same
// however the parents were shared among the threads.
#include "search/beam_solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <span>
#include <tuple>

#include "core/fast_engine.h"

namespace plovix {
namespace {

using Cell = std::uint8_t;
using Path = std::vector<Cell>;

// Parents a participant takes at a time; small enough to balance, large enough that the
// shared counter and the clock are read rarely.
constexpr int kParentsPerChunk = 64;
// A layer's candidates are merged in shards by the hash's top bits: enough shards for the
// participants to balance.
constexpr int kShardBits = 8;
constexpr std::size_t kShards = std::size_t{1} << kShardBits;
// Scores run 0 .. kCellCount.
constexpr std::size_t kLevels = kCellCount + 1;

// 16 bytes: the hash, then the score, the parent and the click packed in one word whose
// order is theirs, so that two integer comparisons order candidates.
struct Candidate {
  std::uint64_t hash;
  std::uint64_t rest;  // score << 55 | parent << 8 | cell

  static Candidate Make(std::uint64_t hash, int score, std::uint32_t parent, Cell cell) {
    // 0 marks a free slot of a CandidateTable; the board hashed to 0 shares 1 with another.
    return {hash + (hash == 0),
            static_cast<std::uint64_t>(score) << 55 | std::uint64_t{parent} << 8 | cell};
  }
  int score() const { return static_cast<int>(rest >> 55); }
  std::uint32_t parent() const { return static_cast<std::uint32_t>((rest >> 8) & 0xFFFFFFFF); }
  Cell cell() const { return static_cast<Cell>(rest & 0xFF); }
};

// The layer order: fewest regions first, then the hash, then the path (the parent's rank in
// its own layer, then the click), so that equal positions keep the path that ranks first.
struct Before {
  bool operator()(const Candidate& a, const Candidate& b) const {
    if (a.score() != b.score()) return a.score() < b.score();
    if (a.hash != b.hash) return a.hash < b.hash;
    return a.rest < b.rest;
  }
};

// Two candidates of one score and hash are taken for the same position. A 64-bit collision
// between different boards could only drop one of them, never give a wrong result: every
// game found is replayed before it is used.
bool SamePosition(const Candidate& a, const Candidate& b) {
  return a.hash == b.hash && a.score() == b.score();
}

// A well-mixed 64-bit hash of the board for the layers' merging: twelve independent products
// (one odd constant per word), folded and finished with the splitmix64 mix. Cheaper than a
// chain through all twelve words, which costs a multiply's latency per word. The seed goes in
// before the mix, so that each seed orders the boards differently; any seed keeps the hash a
// one-to-one function of the folded words.
inline std::uint64_t LayerHash(const PackedBoard& b, std::uint32_t seed) {
  static constexpr std::array<std::uint64_t, 12> kOdd = {
      0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL,
      0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL, 0x87C37B91114253D5ULL, 0x4CF5AD432745937FULL,
      0xBF58476D1CE4E5B9ULL, 0x94D049BB133111EBULL, 0x2545F4914F6CDD1DULL, 0xA0761D6478BD642FULL};
  std::uint64_t h = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    const std::uint64_t lane =
        b.occupied[w] * kOdd[w] + b.high[w] * kOdd[4 + w] + b.low[w] * kOdd[8 + w];
    h ^= std::rotl(lane, static_cast<int>(16 * w + 7 * w));
  }
  return Mix64(h + seed * 0x9E3779B97F4A7C15ULL);
}

// Calls visit(col, row) for the lowest block of every vertical run of one colour. Clicking
// any block of a run leaves the same board (the column closes up in the same order), so the
// other blocks of the run need no try. Holds on unsettled boards too: the whole board falls.
template <class Visit>
void ForEachDistinctClick(const PackedBoard& board, Visit&& visit) {
  const PackedBoard::Plane same_below = board.SameColourBelow();
  for (int w = 0; w < 4; ++w) {
    const std::uint64_t o = board.occupied[static_cast<std::size_t>(w)];
    for (std::uint64_t lowest = o & ~same_below[static_cast<std::size_t>(w)]; lowest != 0;
         lowest &= lowest - 1) {
      const int bit = __builtin_ctzll(lowest);
      visit(4 * w + bit / 16, bit % 16);
    }
  }
}

// The beam's score of a settled board (0 only for the empty board): its regions, plus
// `scarce_weight` per block that must be clicked on its own. Capped at kCellCount, a level no
// board of the search comes near.
int ScoreOf(const PackedBoard& board, int scarce_weight) {
  const int regions = board.RegionsLeft();
  if (scarce_weight == 0) return regions;
  return std::min(regions + scarce_weight * board.ScarceBlocks(), kCellCount);
}

Cell CellOf(int col, int row) {
  return static_cast<Cell>(CellIndex(col, row));
}

// The order of candidates by key alone: score, then the hash's top 55 bits. A key above a
// cutoff key (the key of the width-th distinct position some participant holds) can never
// be kept, so any participant may drop it: the drop is exact, whoever found the cutoff.
std::uint64_t KeyOf(const Candidate& c) {
  return std::uint64_t{static_cast<std::uint32_t>(c.score())} << 55 | c.hash >> 9;
}
constexpr std::uint64_t kNoCutoff = ~std::uint64_t{0};

// The lowest score s such that at least `width` of `items` score s or less, and how many of
// them score less; items.size() must be at least width.
std::pair<int, std::size_t> CutoffLevel(const std::vector<Candidate>& items, std::size_t width) {
  std::array<std::size_t, kCellCount + 1> histogram{};
  for (const Candidate& c : items) ++histogram[static_cast<std::size_t>(c.score())];
  std::size_t below = 0;
  int level = 0;
  while (below + histogram[static_cast<std::size_t>(level)] < width)
    below += histogram[static_cast<std::size_t>(level++)];
  return {level, below};
}

// Positions a participant's candidate table holds before it is cut, for a beam of `width`.
std::size_t TableLimit(std::size_t width) {
  return width + std::max<std::size_t>(width / 2, 1024);
}

// Resizes `v` to `n` elements. Its room grows by doubling, as a vector's does, but never past
// `most` (unless n itself is more), so that the beam's memory stays within BeamMemoryBytes.
template <class T>
void ResizeWithin(std::vector<T>& v, std::size_t n, std::size_t most) {
  if (n > v.capacity()) v.reserve(std::max(n, std::min(2 * v.capacity(), most)));
  v.resize(n);
}

// The distinct candidates a participant has seen in one layer, in an open-addressing table on
// the hash that keeps, of one position, the candidate whose path ranks first. When it fills,
// it is cut to its `width` best by key (a histogram of scores, then a selection within the
// cut-off score, never a sort) and the cutoff tightens. Each table has cache lines of its own.
class alignas(64) CandidateTable {
 public:
  // Capacity for a beam of `width`: room for width + width / 2 positions at half load, or
  // for `most` if fewer can come (a layer's first few parents, a small board), which then
  // never fills. Clearing the room is the cost of a layer of few parents.
  void Reset(int width, std::size_t most) {
    width_ = static_cast<std::size_t>(width);
    limit_ = std::min(TableLimit(width_), most + 1);
    used_ = 2 * limit_;
    if (slots_.size() < used_) ResizeWithin(slots_, used_, used_);
    std::fill_n(slots_.begin(), used_, Candidate{});
    count_ = 0;
    cutoff_ = kNoCutoff;
  }
  // The cutoff key: candidates above it are dropped (Add does not check it).
  std::uint64_t cutoff() const { return cutoff_; }
  void Tighten(std::uint64_t cutoff) { cutoff_ = std::min(cutoff_, cutoff); }

  void Add(const Candidate& c) {
    if (Insert(c) && ++count_ >= limit_) Prune();
  }
  // Cuts the table to its `width` best positions by key, if it holds more.
  void Prune() {
    Collect();
    std::fill_n(slots_.begin(), used_, Candidate{});
    count_ = 0;
    for (const Candidate& c : items_) {
      if (KeyOf(c) <= cutoff_) count_ += Insert(c) ? 1 : 0;
    }
  }
  // Gathers into items() the positions held at or below the cutoff, after tightening it to
  // the key of the width-th best of them; the table itself is left as it was.
  void Collect() {
    items_.clear();
    items_.reserve(limit_);  // at most every position held; no doubling past it
    for (std::size_t i = 0; i < used_; ++i) {
      const Candidate& c = slots_[i];
      if (c.hash != 0 && KeyOf(c) <= cutoff_) items_.push_back(c);
    }
    if (items_.size() <= width_) return;
    const auto [level, below] = CutoffLevel(items_, width_);
    // A copy for the lambdas: not every compiler lets them capture a structured binding.
    const int cut_level = level;
    const auto level_begin = std::partition(
        items_.begin(), items_.end(), [&](const Candidate& c) { return c.score() < cut_level; });
    const auto level_end = std::partition(
        level_begin, items_.end(), [&](const Candidate& c) { return c.score() == cut_level; });
    const auto nth = level_begin + static_cast<std::ptrdiff_t>(width_ - below - 1);
    std::nth_element(level_begin, nth, level_end,
                     [](const Candidate& a, const Candidate& b) { return KeyOf(a) < KeyOf(b); });
    Tighten(KeyOf(*nth));
  }
  const std::vector<Candidate>& items() const { return items_; }
  // Scratch room for the caller's candidates of one parent.
  std::vector<Candidate>& batch() { return batch_; }
  void Prefetch(const Candidate& c) const { __builtin_prefetch(&slots_[SlotOf(c)], 1); }

 private:
  std::size_t SlotOf(const Candidate& c) const {
    return static_cast<std::size_t>(((c.hash & 0xFFFFFFFFu) * used_) >> 32);
  }
  // False when the position was there already (its best path is kept).
  bool Insert(const Candidate& c) {
    // The slot from the hash's low half: the cut orders equal scores by the top bits, so the
    // positions kept at the cut-off score all have low top bits and would crowd together.
    std::size_t i = SlotOf(c);
    for (;;) {
      Candidate& slot = slots_[i];
      if (slot.hash == 0) {
        slot = c;
        return true;
      }
      if (SamePosition(slot, c)) {
        if (c.rest < slot.rest) slot = c;
        return false;
      }
      if (++i == used_) i = 0;
    }
  }

  std::size_t width_ = 0;
  std::size_t limit_ = 0;
  std::size_t count_ = 0;
  std::uint64_t cutoff_ = kNoCutoff;
  std::size_t used_ = 0;          // the slots in use, the first of slots_
  std::vector<Candidate> slots_;  // hash 0 marks a free slot
  std::vector<Candidate> items_;
  std::vector<Candidate> batch_;
};

// Lowers `shared` to `cutoff` if it is higher.
void LowerCutoff(std::atomic<std::uint64_t>& shared, std::uint64_t cutoff) {
  std::uint64_t seen = shared.load(std::memory_order_relaxed);
  while (cutoff < seen && !shared.compare_exchange_weak(seen, cutoff, std::memory_order_relaxed)) {
  }
}

// The child the greedy finish prefers: the best score, then the hash, then the click.
Path FinishGreedily(const FastEngine& engine, PackedBoard board, const BeamRanking& ranking) {
  Path path;
  while (board.CountBlocks() > 0) {
    Candidate best{};
    bool any = false;
    ForEachDistinctClick(board, [&](int col, int row) {
      PackedBoard child = board;
      engine.SimulateMove(child, col, row);
      const Candidate c =
          Candidate::Make(LayerHash(child, ranking.tie_seed), ScoreOf(child, ranking.scarce_weight),
                          0, CellOf(col, row));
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
           const std::function<void(const BeamProgress&)>& progress, const SearchClock& clock)
      : options_(options),
        pool_(pool),
        progress_(progress),
        deadline_(clock, options.time_limit_seconds, options.stop),
        tables_(pool.participants()) {}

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
    root_blocks_ = static_cast<std::size_t>(root.CountBlocks());
    if (root_blocks_ == 0) return {BeamEnd::kCleared, {}};
    boards_.assign(1, root);
    std::size_t best = 0;
    bool exhaustive = true;
    for (int layer = 1; layer <= max_layers; ++layer) {
      const std::size_t depth = static_cast<std::size_t>(layer - 1);
      if (OutOfTime()) return {BeamEnd::kOutOfTime, PathTo(best, depth), false};
      if (parents_.size() <= depth) {
        parents_.resize(depth + 1);
        cells_.resize(depth + 1);
      }
      // Every board a click has produced is settled; only the start board may not be.
      settled_ = layer > 1 || start_step > 0;
      const LayerEnd end = ExpandLayer(width, parents_[depth], cells_[depth]);
      if (end.out_of_time) return {BeamEnd::kOutOfTime, PathTo(best, depth), false};
      boards_.swap(next_);
      best = end.best;
      exhaustive = exhaustive && !end.dropped;
      if (end.best_score == 0) return {BeamEnd::kCleared, PathTo(best, depth + 1), exhaustive};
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
              const Path rest =
                  FinishGreedily(engine_, Replay(root, line.path, line.path.size()), ranking_);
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
    result.expanded = expanded_;
    result.simulated = simulated_;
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
      engine_.SimulateMove(board, path[i] % kBoardSize, path[i] / kBoardSize);
    return board;
  }

  // The path from the beam's root to position `index` of layer `depth`.
  Path PathTo(std::size_t index, std::size_t depth) const {
    Path path(depth);
    for (std::size_t layer = depth; layer-- > 0;) {
      path[layer] = cells_[layer][index];
      index = parents_[layer][index];
    }
    return path;
  }

  struct LayerEnd {
    bool out_of_time = false;
    bool dropped = false;  // some distinct child was not kept
    std::size_t best = 0;  // index of the first position in the layer order
    int best_score = 0;
  };

  // Builds in next_ the best `width` distinct children of boards_ (the layer order: fewest
  // regions, then the hash, then the path), with their parents' indices and their clicks.
  // The new layer is stored by hash, which is the order within each score, and `best` says
  // which of it comes first. Sets out_of_time_ and returns early when the deadline passes.
  LayerEnd ExpandLayer(int width, std::vector<std::uint32_t>& parents, std::vector<Cell>& cells) {
    LayerEnd end;
    if (!Expand(width)) {
      end.out_of_time = true;
      return end;
    }
    Gather(width);
    // Each shard (a range of hashes) sorted by hash, its duplicates merged, its scores counted.
    pool_.ParallelFor(static_cast<int>(kShards), [&](int s) {
      const auto first = gathered_.begin() +
                         static_cast<std::ptrdiff_t>(shard_begin_[static_cast<std::size_t>(s)]);
      const auto last = gathered_.begin() +
                        static_cast<std::ptrdiff_t>(shard_begin_[static_cast<std::size_t>(s) + 1]);
      std::sort(first, last, [](const Candidate& a, const Candidate& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.rest < b.rest;
      });
      const auto unique_end = std::unique(first, last, SamePosition);
      shard_end_[static_cast<std::size_t>(s)] =
          static_cast<std::size_t>(unique_end - gathered_.begin());
      std::uint32_t* histogram = &shard_histograms_[static_cast<std::size_t>(s) * kLevels];
      std::fill(histogram, histogram + kLevels, 0u);
      for (auto it = first; it != unique_end; ++it)
        ++histogram[static_cast<std::size_t>(it->score())];
    });
    // The cut: every position below `level`, and of those at `level` the lowest hashes, which
    // are the first shards' ones.
    std::array<std::size_t, kLevels> histogram{};
    for (std::size_t s = 0; s < kShards; ++s) {
      for (std::size_t v = 0; v < kLevels; ++v) histogram[v] += shard_histograms_[s * kLevels + v];
    }
    std::size_t level = 0, below = 0;
    const std::size_t want = static_cast<std::size_t>(width);
    while (level < kLevels && below + histogram[level] <= want) below += histogram[level++];
    // A participant's table that outgrew the width tightened the shared cutoff.
    end.dropped = level < kLevels || shared_cutoff_.load(std::memory_order_relaxed) != kNoCutoff;
    // At the cut-off score, the keys up to the (want - below)-th lowest of that score.
    std::uint64_t level_cutoff = 0;
    // When the lower scores fill the width exactly, nothing of the cut-off score is kept.
    const bool take_at_level = level < kLevels && below < want;
    if (take_at_level) {
      std::size_t at_level = 0;
      for (std::size_t s = 0; s < kShards; ++s) {
        shard_out_[s] = at_level;
        at_level += shard_histograms_[s * kLevels + level];
      }
      ResizeWithin(level_keys_, at_level, gathered_.size());
      pool_.ParallelFor(static_cast<int>(kShards), [&](int s) {
        const std::size_t shard = static_cast<std::size_t>(s);
        std::size_t out = shard_out_[shard];
        for (std::size_t i = shard_begin_[shard]; i < shard_end_[shard]; ++i) {
          if (static_cast<std::size_t>(gathered_[i].score()) == level)
            level_keys_[out++] = KeyOf(gathered_[i]);
        }
      });
      const auto nth = level_keys_.begin() + static_cast<std::ptrdiff_t>(want - below - 1);
      std::nth_element(level_keys_.begin(), nth, level_keys_.end());
      level_cutoff = *nth;
      pool_.ParallelFor(static_cast<int>(kShards), [&](int s) {
        const std::size_t shard = static_cast<std::size_t>(s);
        std::size_t n = 0;
        for (std::size_t i = shard_begin_[shard]; i < shard_end_[shard]; ++i) {
          n += static_cast<std::size_t>(gathered_[i].score()) == level &&
               KeyOf(gathered_[i]) <= level_cutoff;
        }
        shard_take_at_level_[shard] = n;
      });
    }
    std::size_t total = 0;
    for (std::size_t s = 0; s < kShards; ++s) {
      const std::uint32_t* h = &shard_histograms_[s * kLevels];
      std::size_t take = take_at_level ? shard_take_at_level_[s] : 0;
      for (std::size_t v = 0; v < std::min(level, kLevels); ++v) take += h[v];
      shard_out_[s] = total;
      total += take;
    }
    ResizeWithin(next_, total, want);
    ResizeWithin(parents, total, want);
    ResizeWithin(cells, total, want);
    // The kept children are played on their parents' boards, shard by shard.
    pool_.ParallelFor(static_cast<int>(kShards), [&](int s) {
      const std::size_t shard = static_cast<std::size_t>(s);
      std::size_t out = shard_out_[shard];
      std::size_t best = out;
      std::uint64_t best_key = kNoCutoff;
      for (std::size_t i = shard_begin_[shard]; i < shard_end_[shard]; ++i) {
        const Candidate& c = gathered_[i];
        const std::size_t score = static_cast<std::size_t>(c.score());
        if (score > level || (score == level && (!take_at_level || KeyOf(c) > level_cutoff))) {
          continue;
        }
        if (KeyOf(c) < best_key) {
          best_key = KeyOf(c);
          best = out;
        }
        Play(boards_[c.parent()], next_[out], c.cell() % kBoardSize, c.cell() / kBoardSize);
        parents[out] = c.parent();
        cells[out] = c.cell();
        ++out;
      }
      shard_best_[shard] = {best_key, best};
    });
    simulated_ += total;
    std::uint64_t best_key = kNoCutoff;
    for (const auto& [key, index] : shard_best_) {
      if (key < best_key) {
        best_key = key;
        end.best = index;
      }
    }
    end.best_score = static_cast<int>(best_key >> 55);
    return end;
  }

  // Every participant expands parents of boards_ into its own table, all of them dropping what
  // the lowest cutoff any of them has found excludes. False when the deadline passed.
  bool Expand(int width) {
    const int count = static_cast<int>(boards_.size());
    std::atomic<int> next_chunk{0};
    std::atomic<std::uint64_t> simulated{0};
    shared_cutoff_.store(kNoCutoff, std::memory_order_relaxed);
    pool_.ParallelFor(static_cast<int>(tables_.size()), [&](int t) {
      CandidateTable& table = tables_[static_cast<std::size_t>(t)];
      // A parent has no more distinct clicks than the root has blocks.
      table.Reset(width, boards_.size() * root_blocks_);
      std::vector<Candidate>& batch = table.batch();
      std::uint64_t moves = 0;
      for (;;) {
        const int begin = next_chunk.fetch_add(1, std::memory_order_relaxed) * kParentsPerChunk;
        if (begin >= count) break;
        if (deadline_.Expired()) {
          out_of_time_.store(true, std::memory_order_relaxed);
          break;
        }
        table.Tighten(shared_cutoff_.load(std::memory_order_relaxed));
        const int end = std::min(count, begin + kParentsPerChunk);
        for (int p = begin; p < end; ++p) {
          const PackedBoard& parent = boards_[static_cast<std::size_t>(p)];
          // A parent's children are hashed and their slots fetched first, then inserted: the
          // tables outgrow the caches, and this overlaps their misses with the moves.
          batch.clear();
          ForEachDistinctClick(parent, [&](int col, int row) {
            PackedBoard child;
            Play(parent, child, col, row);
            ++moves;
            const int score = ScoreOf(child, ranking_.scarce_weight);
            if (static_cast<std::uint64_t>(score) > table.cutoff() >> 55) return;
            const Candidate c = Candidate::Make(LayerHash(child, ranking_.tie_seed), score,
                                                static_cast<std::uint32_t>(p), CellOf(col, row));
            if (KeyOf(c) > table.cutoff()) return;
            table.Prefetch(c);
            batch.push_back(c);
          });
          for (const Candidate& c : batch) {
            if (KeyOf(c) <= table.cutoff()) table.Add(c);
          }
        }
        LowerCutoff(shared_cutoff_, table.cutoff());
      }
      table.Tighten(shared_cutoff_.load(std::memory_order_relaxed));
      table.Collect();
      LowerCutoff(shared_cutoff_, table.cutoff());
      simulated.fetch_add(moves, std::memory_order_relaxed);
    });
    expanded_ += boards_.size();
    simulated_ += simulated.load();
    return !out_of_time_.load(std::memory_order_relaxed);
  }

  // Copies the participants' candidates at or below the final cutoff into gathered_, grouped
  // by shard (the hash's top bits): every copy of one position lands in one shard.
  void Gather(int width) {
    const std::uint64_t cutoff = shared_cutoff_.load(std::memory_order_relaxed);
    const std::size_t participants = tables_.size();
    shard_counts_.assign(participants * kShards, 0);
    pool_.ParallelFor(static_cast<int>(participants), [&](int t) {
      std::size_t* counts = &shard_counts_[static_cast<std::size_t>(t) * kShards];
      for (const Candidate& c : tables_[static_cast<std::size_t>(t)].items()) {
        if (KeyOf(c) <= cutoff) ++counts[ShardOf(c)];
      }
    });
    std::size_t total = 0;
    for (std::size_t s = 0; s < kShards; ++s) {
      shard_begin_[s] = total;
      for (std::size_t t = 0; t < participants; ++t) {
        const std::size_t n = shard_counts_[t * kShards + s];
        shard_counts_[t * kShards + s] = total;  // now where participant t writes shard s
        total += n;
      }
    }
    shard_begin_[kShards] = total;
    // Each participant's table gives at most `width` candidates under the final cutoff.
    ResizeWithin(gathered_, total, participants * static_cast<std::size_t>(width));
    pool_.ParallelFor(static_cast<int>(participants), [&](int t) {
      std::size_t* out = &shard_counts_[static_cast<std::size_t>(t) * kShards];
      for (const Candidate& c : tables_[static_cast<std::size_t>(t)].items()) {
        if (KeyOf(c) <= cutoff) gathered_[out[ShardOf(c)]++] = c;
      }
    });
  }

  // The click at the block (col, row) of `parent`, into `child`: on a settled parent the
  // engine's move that skips the first fall.
  void Play(const PackedBoard& parent, PackedBoard& child, int col, int row) const {
    if (settled_) {
      engine_.PlayOnSettled(parent, child, col, row);
    } else {
      child = parent;
      engine_.SimulateMove(child, col, row);
    }
  }

  static std::size_t ShardOf(const Candidate& c) {
    return static_cast<std::size_t>(c.hash >> (64 - kShardBits));
  }

  bool OutOfTime() {
    if (deadline_.Expired()) out_of_time_.store(true);
    return out_of_time_.load();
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
  ThreadPool& pool_;
  const std::function<void(const BeamProgress&)>& progress_;
  const FastEngine engine_;
  const Deadline deadline_;  // read by the participants too
  std::atomic<bool> out_of_time_{false};
  bool settled_ = false;                // the running layer's parents are settled boards
  std::size_t root_blocks_ = 0;         // of the running beam's root
  BeamRanking ranking_;                 // of the running beam
  std::vector<CandidateTable> tables_;  // one per participant
  std::atomic<std::uint64_t> shared_cutoff_{kNoCutoff};
  // The running beam: its boards, the next layer's, and per layer the parents and clicks.
  std::vector<PackedBoard> boards_, next_;
  std::vector<std::vector<std::uint32_t>> parents_;
  std::vector<std::vector<Cell>> cells_;
  // The layer's candidates grouped by shard, and per shard its range, its scores, its share
  // of the cut and where its kept children go.
  std::vector<Candidate> gathered_;
  std::vector<std::size_t> shard_counts_;
  std::array<std::size_t, kShards + 1> shard_begin_{};
  std::array<std::size_t, kShards> shard_end_{};
  std::vector<std::uint32_t> shard_histograms_ = std::vector<std::uint32_t>(kShards * kLevels);
  std::array<std::size_t, kShards> shard_take_at_level_{};
  std::array<std::size_t, kShards> shard_out_{};
  std::array<std::pair<std::uint64_t, std::size_t>, kShards> shard_best_{};
  std::vector<std::uint64_t> level_keys_;
  int best_hits_ = -1;
  std::uint64_t expanded_ = 0;
  std::uint64_t simulated_ = 0;
};

}  // namespace

std::optional<std::string> CheckBeamOptions(const BeamOptions& options) {
  for (const auto& [width, name] : {std::pair{options.width, "beam width "},
                                    std::pair{options.restart_width, "restart width "}}) {
    if (width < 1 || width > kMaxBeamWidth) {
      return name + std::to_string(width) + " is out of range (1 .. " +
             std::to_string(kMaxBeamWidth) + ")";
    }
  }
  if (options.max_width < 1 || options.max_width > kMaxBeamWidth) {
    return "widest beam " + std::to_string(options.max_width) + " is out of range (1 .. " +
           std::to_string(kMaxBeamWidth) + ")";
  }
  if (options.width > options.max_width || options.restart_width > options.max_width) {
    return "beam widths " + std::to_string(options.width) + " and " +
           std::to_string(options.restart_width) + " must not exceed the widest beam " +
           std::to_string(options.max_width);
  }
  if (const int weight = options.ranking.scarce_weight; weight < 0 || weight > kMaxScarceWeight) {
    return "scarce weight " + std::to_string(weight) + " is out of range (0 .. " +
           std::to_string(kMaxScarceWeight) + ")";
  }
  if (options.time_limit_seconds && !(*options.time_limit_seconds > 0)) {
    return "time limit must be more than 0 seconds";
  }
  return std::nullopt;
}

int LargestBeamWidth(const BeamOptions& options) {
  if (options.grow_width && options.time_limit_seconds) return options.max_width;
  return std::max(options.width, options.restart_width);
}

std::uint64_t BeamMemoryBytes(const BeamOptions& options, unsigned participants, int root_blocks) {
  // Every buffer keeps the room of the widest beam run, and none grows past it (see
  // ResizeWithin): what the widest beam needs is what the search needs.
  const std::uint64_t width = static_cast<std::uint64_t>(std::max(LargestBeamWidth(options), 1));
  const std::uint64_t threads = std::max(participants, 1u);
  // Every click removes a block, so a beam has at most as many layers as its root has blocks.
  const std::uint64_t layers = static_cast<std::uint64_t>(std::clamp(root_blocks, 1, kCellCount));
  const std::uint64_t boards = 2 * width * sizeof(PackedBoard);  // boards_ and next_
  const std::uint64_t paths = layers * width * (sizeof(std::uint32_t) + sizeof(Cell));
  // A table: its slots (twice its limit), the items it collects and a parent's children.
  const std::uint64_t limit = TableLimit(width);
  const std::uint64_t table =
      3 * limit * sizeof(Candidate) + 2 * kCellCount * sizeof(Candidate) + sizeof(CandidateTable);
  // The layer's merge: every table's candidates, the keys at the cut-off score, the offsets.
  const std::uint64_t merge = threads * (width * (sizeof(Candidate) + sizeof(std::uint64_t)) +
                                         kShards * sizeof(std::size_t));
  // The searcher itself, its shard histograms and the games it keeps, with room to spare.
  constexpr std::uint64_t kFixed = std::uint64_t{1} << 20;
  return boards + paths + threads * table + merge + kFixed;
}

BeamOptions FitBeamWidths(const BeamOptions& options, unsigned participants, int root_blocks,
                          std::uint64_t available_bytes) {
  const std::uint64_t budget = available_bytes / 100 * kBeamMemorySharePercent;
  BeamOptions fitted = options;
  while (LargestBeamWidth(fitted) > 1 &&
         BeamMemoryBytes(fitted, participants, root_blocks) > budget) {
    fitted.width = std::max(fitted.width / 2, 1);
    fitted.restart_width = std::max(fitted.restart_width / 2, 1);
    fitted.max_width = std::max(fitted.max_width / 2, 1);
  }
  return fitted;
}

BeamResult SolveByBeam(const Board& start, const BeamOptions& options, ThreadPool& pool,
                       const std::function<void(const BeamProgress&)>& progress,
                       const SearchClock& clock) {
  assert(IsPackable(start));
  assert(!CheckBeamOptions(options));
  Searcher searcher(options, pool, progress, clock);
  return searcher.Solve(start);
}

}  // namespace plovix
