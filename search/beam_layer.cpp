// The beam solver's layer. Each layer is built in four steps, none of which sorts the whole
// layer: every participant expands parents into its own hash table of entries (hash, score
// and path only, no board), cut by score histogram whenever it fills, with the tightest
// cutoff any of them has found shared among them; the tables are scattered into shards by the
// hash's top bits; each shard is sorted and its duplicates merged; the layer's cut is found
// from the shards' score histograms, and the kept entries are played on their parents'
// boards, shard by shard. The cut is exact (nothing a cutoff drops could have been kept), so
// the layer is the same however the parents were shared among the threads.
#include "search/beam_layer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <tuple>

namespace plovix::beam {
namespace {

// Parents a participant takes at a time; small enough to balance, large enough that the
// shared counter and the clock are read rarely.
constexpr int kParentsPerChunk = 64;
// Two entries of one score and hash are taken for the same position. A 64-bit collision
// between different boards could only drop one of them, never give a wrong result: every
// game found is replayed before it is used.
bool SamePosition(const LayerEntry& a, const LayerEntry& b) {
  return a.hash == b.hash && a.score() == b.score();
}

// The order of entries by key alone: score, then the hash's top kScoreShift bits. A key above a
// cutoff key (the key of the width-th distinct position some participant holds) can never
// be kept, so any participant may drop it: the drop is exact, whoever found the cutoff.
std::uint64_t KeyOf(const LayerEntry& c) {
  return std::uint64_t{static_cast<std::uint32_t>(c.score())} << kScoreShift |
         c.hash >> kKeyHashShift;
}
constexpr std::uint64_t kNoCutoff = ~std::uint64_t{0};

// The lowest score s such that at least `width` of `items` score s or less, and how many of
// them score less; items.size() must be at least width.
std::pair<int, std::size_t> CutoffLevel(const std::vector<LayerEntry>& items, std::size_t width) {
  std::array<std::size_t, kCellCount + 1> histogram{};
  for (const LayerEntry& c : items) ++histogram[static_cast<std::size_t>(c.score())];
  std::size_t below = 0;
  int level = 0;
  while (below + histogram[static_cast<std::size_t>(level)] < width)
    below += histogram[static_cast<std::size_t>(level++)];
  return {level, below};
}

// Resizes `v` to `n` elements. Its room grows by doubling, as a vector's does, but never past
// `most` (unless n itself is more), so that the beam's memory stays within BeamMemoryBytes.
template <class T>
void ResizeWithin(std::vector<T>& v, std::size_t n, std::size_t most) {
  if (n > v.capacity()) v.reserve(std::max(n, std::min(2 * v.capacity(), most)));
  v.resize(n);
}

// Lowers `shared` to `cutoff` if it is higher.
void LowerCutoff(std::atomic<std::uint64_t>& shared, std::uint64_t cutoff) {
  std::uint64_t seen = shared.load(std::memory_order_relaxed);
  while (cutoff < seen && !shared.compare_exchange_weak(seen, cutoff, std::memory_order_relaxed)) {
  }
}

std::size_t ShardOf(const LayerEntry& c) {
  return static_cast<std::size_t>(c.hash >> (64 - kShardBits));
}

}  // namespace

// Positions a participant's entry table holds before it is cut, for a beam of `width`.
std::size_t TableLimit(std::size_t width) {
  return width + std::max<std::size_t>(width / 2, 1024);
}

// The distinct entries a participant has seen in one layer, in an open-addressing table on
// the hash that keeps, of one position, the entry whose path ranks first. When it fills,
// it is cut to its `width` best by key (a histogram of scores, then a selection within the
// cut-off score, never a sort) and the cutoff tightens. Each table has cache lines of its own.
class alignas(64) EntryTable {
 public:
  // Capacity for a beam of `width`: room for width + width / 2 positions at half load, or
  // for `most` if fewer can come (a layer's first few parents, a small board), which then
  // never fills. Clearing the room is the cost of a layer of few parents.
  void Reset(int width, std::size_t most) {
    width_ = static_cast<std::size_t>(width);
    limit_ = std::min(TableLimit(width_), most + 1);
    used_ = 2 * limit_;
    if (slots_.size() < used_) ResizeWithin(slots_, used_, used_);
    std::fill_n(slots_.begin(), used_, LayerEntry{});
    count_ = 0;
    cutoff_ = kNoCutoff;
  }
  // The cutoff key: entries above it are dropped (Add does not check it).
  std::uint64_t cutoff() const { return cutoff_; }
  void Tighten(std::uint64_t cutoff) { cutoff_ = std::min(cutoff_, cutoff); }

  void Add(const LayerEntry& c) {
    if (Insert(c) && ++count_ >= limit_) Prune();
  }
  // Cuts the table to its `width` best positions by key, if it holds more.
  void Prune() {
    Collect();
    std::fill_n(slots_.begin(), used_, LayerEntry{});
    count_ = 0;
    for (const LayerEntry& c : items_) {
      if (KeyOf(c) <= cutoff_) count_ += Insert(c) ? 1 : 0;
    }
  }
  // Gathers into items() the positions held at or below the cutoff, after tightening it to
  // the key of the width-th best of them; the table itself is left as it was.
  void Collect() {
    items_.clear();
    items_.reserve(limit_);  // at most every position held; no doubling past it
    for (std::size_t i = 0; i < used_; ++i) {
      const LayerEntry& c = slots_[i];
      if (c.hash != 0 && KeyOf(c) <= cutoff_) items_.push_back(c);
    }
    if (items_.size() <= width_) return;
    const auto [level, below] = CutoffLevel(items_, width_);
    // A copy for the lambdas: not every compiler lets them capture a structured binding.
    const int cut_level = level;
    const auto level_begin = std::partition(
        items_.begin(), items_.end(), [&](const LayerEntry& c) { return c.score() < cut_level; });
    const auto level_end = std::partition(
        level_begin, items_.end(), [&](const LayerEntry& c) { return c.score() == cut_level; });
    const auto nth = level_begin + static_cast<std::ptrdiff_t>(width_ - below - 1);
    std::nth_element(level_begin, nth, level_end,
                     [](const LayerEntry& a, const LayerEntry& b) { return KeyOf(a) < KeyOf(b); });
    Tighten(KeyOf(*nth));
  }
  const std::vector<LayerEntry>& items() const { return items_; }
  // Scratch room for the caller's entries of one parent.
  std::vector<LayerEntry>& batch() { return batch_; }
  void Prefetch(const LayerEntry& c) const { __builtin_prefetch(&slots_[SlotOf(c)], 1); }

 private:
  std::size_t SlotOf(const LayerEntry& c) const {
    return static_cast<std::size_t>(((c.hash & 0xFFFFFFFFu) * used_) >> 32);
  }
  // False when the position was there already (its best path is kept).
  bool Insert(const LayerEntry& c) {
    // The slot from the hash's low half: the cut orders equal scores by the top bits, so the
    // positions kept at the cut-off score all have low top bits and would crowd together.
    std::size_t i = SlotOf(c);
    for (;;) {
      LayerEntry& slot = slots_[i];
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
  std::size_t used_ = 0;           // the slots in use, the first of slots_
  std::vector<LayerEntry> slots_;  // hash 0 marks a free slot
  std::vector<LayerEntry> items_;
  std::vector<LayerEntry> batch_;
};

std::size_t EntryTableBytes() {
  return sizeof(EntryTable);
}

BeamLayer::BeamLayer(ThreadPool& pool, const Deadline& deadline)
    : pool_(pool), deadline_(deadline), tables_(pool.participants()), shared_cutoff_(kNoCutoff) {}

BeamLayer::~BeamLayer() = default;

void BeamLayer::Start(const PackedBoard& root) {
  root_blocks_ = static_cast<std::size_t>(root.CountBlocks());
  boards_.assign(1, root);
}

BeamLayer::End BeamLayer::Run(int width, const BeamRanking& ranking, bool settled,
                              std::size_t depth) {
  if (parents_.size() <= depth) {
    parents_.resize(depth + 1);
    cells_.resize(depth + 1);
  }
  ranking_ = ranking;
  settled_ = settled;
  const End end = ExpandLayer(width, parents_[depth], cells_[depth]);
  if (!end.out_of_time) boards_.swap(next_);
  return end;
}

Path BeamLayer::PathTo(std::size_t index, std::size_t depth) const {
  Path path(depth);
  for (std::size_t layer = depth; layer-- > 0;) {
    path[layer] = cells_[layer][index];
    index = parents_[layer][index];
  }
  return path;
}

bool BeamLayer::OutOfTime() {
  if (deadline_.Expired()) out_of_time_.store(true);
  return out_of_time_.load();
}

// Builds in next_ the best `width` distinct children of boards_, with their parents' indices
// and their clicks (see Run). Sets out_of_time_ and returns early when the deadline passes.
BeamLayer::End BeamLayer::ExpandLayer(int width, std::vector<std::uint32_t>& parents,
                                      std::vector<Cell>& cells) {
  End end;
  if (!Expand(width)) {
    end.out_of_time = true;
    return end;
  }
  Gather(width);
  // Each shard (a range of hashes) sorted by hash, its duplicates merged, its scores counted.
  pool_.ParallelFor(static_cast<int>(kShards), [&](int s) {
    const auto first =
        gathered_.begin() + static_cast<std::ptrdiff_t>(shard_begin_[static_cast<std::size_t>(s)]);
    const auto last = gathered_.begin() +
                      static_cast<std::ptrdiff_t>(shard_begin_[static_cast<std::size_t>(s) + 1]);
    std::sort(first, last, [](const LayerEntry& a, const LayerEntry& b) {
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
      const LayerEntry& c = gathered_[i];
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
  end.best_score = static_cast<int>(best_key >> kScoreShift);
  return end;
}

// Every participant expands parents of boards_ into its own table, all of them dropping what
// the lowest cutoff any of them has found excludes. False when the deadline passed.
bool BeamLayer::Expand(int width) {
  const int count = static_cast<int>(boards_.size());
  std::atomic<int> next_chunk{0};
  std::atomic<std::uint64_t> simulated{0};
  shared_cutoff_.store(kNoCutoff, std::memory_order_relaxed);
  pool_.ParallelFor(static_cast<int>(tables_.size()), [&](int t) {
    EntryTable& table = tables_[static_cast<std::size_t>(t)];
    // A parent has no more distinct clicks than the root has blocks.
    table.Reset(width, boards_.size() * root_blocks_);
    std::vector<LayerEntry>& batch = table.batch();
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
          if (static_cast<std::uint64_t>(score) > table.cutoff() >> kScoreShift) return;
          const LayerEntry c = LayerEntry::Make(LayerHash(child, ranking_.tie_seed), score,
                                                static_cast<std::uint32_t>(p), CellOf(col, row));
          if (KeyOf(c) > table.cutoff()) return;
          table.Prefetch(c);
          batch.push_back(c);
        });
        for (const LayerEntry& c : batch) {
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

// Copies the participants' entries at or below the final cutoff into gathered_, grouped
// by shard (the hash's top bits): every copy of one position lands in one shard.
void BeamLayer::Gather(int width) {
  const std::uint64_t cutoff = shared_cutoff_.load(std::memory_order_relaxed);
  const std::size_t participants = tables_.size();
  shard_counts_.assign(participants * kShards, 0);
  pool_.ParallelFor(static_cast<int>(participants), [&](int t) {
    std::size_t* counts = &shard_counts_[static_cast<std::size_t>(t) * kShards];
    for (const LayerEntry& c : tables_[static_cast<std::size_t>(t)].items()) {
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
  // Each participant's table gives at most `width` entries under the final cutoff.
  ResizeWithin(gathered_, total, participants * static_cast<std::size_t>(width));
  pool_.ParallelFor(static_cast<int>(participants), [&](int t) {
    std::size_t* out = &shard_counts_[static_cast<std::size_t>(t) * kShards];
    for (const LayerEntry& c : tables_[static_cast<std::size_t>(t)].items()) {
      if (KeyOf(c) <= cutoff) gathered_[out[ShardOf(c)]++] = c;
    }
  });
}

// The click at the block (col, row) of `parent`, into `child`: on a settled parent the
// engine's move that skips the first fall.
void BeamLayer::Play(const PackedBoard& parent, PackedBoard& child, int col, int row) const {
  if (settled_) {
    engine_.PlayOnSettled(parent, child, col, row);
  } else {
    child = parent;
    engine_.SimulateMove(child, col, row);
  }
}

}  // namespace plovix::beam
