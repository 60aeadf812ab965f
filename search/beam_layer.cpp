// SPDX-License-Identifier: GPL-3.0-or-later
// The beam solver's layer. A layer is built in rounds: every thread expands parents (best
// scores first) into its own small buffer of entries (hash, score and path only, no board),
// dropping what the cutoff excludes, until the buffer is full, and groups it by shard (the
// hash's top bits); the buffers are merged, shard by shard, into one kept set sorted by hash,
// whose copies of one position are merged; when the kept set holds more than the width, its
// cut is found from the shards' score histograms, which tightens the cutoff.
// Once every parent is expanded, the kept entries are played on their parents' boards. The
// cut is exact (nothing a cutoff drops could have been kept), so the layer is the same however
// the parents were shared among the threads, and it holds one set of about the width's
// entries and one round's buffers, however many threads fill them.
#include "search/beam_layer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>
#include <tuple>
#include <type_traits>

namespace plovix::beam {
namespace {

// Parents a participant takes at a time; small enough to balance, large enough that the
// shared counter and the clock are read rarely.
constexpr int kParentsPerChunk = 64;
// Chunks of a layer's parents per participant that shares it. A narrow layer is shared among
// fewer participants (one, below eight chunks, 512 parents): a participant with less to do
// costs the layer more in waking and waiting than it saves, and on a busy machine every
// participant a job waits for may be one the system has just preempted. Measured with
// scripts/load-ratio: on the alternating rows (restarts 256 wide) two chunks per participant
// took twice the time of eight alone on four busy CPUs.
constexpr std::size_t kChunksPerHelper = 8;
// Two entries of one score and hash are taken for the same position. A 64-bit collision
// between different boards could only drop one of them, never give a wrong result: every
// game found is replayed before it is used.
bool SamePosition(const LayerEntry& a, const LayerEntry& b) {
  return a.hash == b.hash && a.score() == b.score();
}

// The order of entries by key alone: score, then the hash's top bits. A key above a cutoff key
// (the key of the width-th distinct position the kept set has held) can never be kept, so any
// participant may drop it: the drop is exact, whenever the cutoff was found.
std::uint64_t KeyOf(const LayerEntry& c) {
  return std::uint64_t{static_cast<std::uint32_t>(c.score())} << kScoreShift |
         c.hash >> kKeyHashShift;
}
constexpr std::uint64_t kNoCutoff = ~std::uint64_t{0};

// Resizes `v` to `n` elements. Its room grows by doubling, as a vector's does, but never past
// `most` (unless n itself is more), so that the beam's memory stays within BeamMemoryBytes.
template <class T>
void ResizeWithin(std::vector<T>& v, std::size_t n, std::size_t most) {
  if (n > v.capacity()) v.reserve(std::max(n, std::min(2 * v.capacity(), most)));
  v.resize(n);
}

// Entries a participant collects in a round of a layer before they are merged into the kept
// set: in all about a kRoundShare-th of the width, split among the participants, and at least
// kMinRoundBuffer each, so that a narrow beam takes few rounds. A smaller share costs more
// rounds, each of which merges the whole kept set again. A buffer holds more than a parent's
// children (at most kCellCount); the first 64 KiB buffers are the participants' first allocations.
constexpr std::size_t kRoundShare = 2;
constexpr std::size_t kMinRoundBuffer = 4096;
std::size_t RoundBuffer(std::size_t width, std::size_t participants) {
  return std::max(width / (kRoundShare * participants), kMinRoundBuffer);
}

// Kept children a participant plays at a time when the layer is stored.
constexpr std::size_t kChildrenPerChunk = 1024;

// The order within a shard of the kept set: the hash, then the rest (score, then the path), so
// that all copies of one position are neighbours and the first has the path that ranks first.
struct HashThenPath {
  bool operator()(const LayerEntry& a, const LayerEntry& b) const {
    return a.hash != b.hash ? a.hash < b.hash : a.rest < b.rest;
  }
};

std::size_t ShardOf(const LayerEntry& c) {
  return static_cast<std::size_t>(c.hash >> (64 - kShardBits));
}

// Groups `entries` by shard in place (an American flag sort on the shard bits), given in
// counts[s] how many there are of shard s; on return counts[s] is where shard s begins and
// counts[kShards] is the end of the last.
void GroupByShard(std::vector<LayerEntry>& entries, std::size_t* counts) {
  std::array<std::size_t, kShards> next{}, end{};
  std::size_t begin = 0;
  for (std::size_t s = 0; s < kShards; ++s) {
    next[s] = begin;
    begin += counts[s];
    end[s] = begin;
    counts[s] = next[s];
  }
  counts[kShards] = begin;
  for (std::size_t s = 0; s < kShards; ++s) {
    while (next[s] < end[s]) {
      const std::size_t home = ShardOf(entries[next[s]]);
      if (home == s) {
        ++next[s];
      } else {
        std::swap(entries[next[s]], entries[next[home]++]);
      }
    }
  }
}

}  // namespace

// One thread's part of a layer: the parents it is expanding (a chunk, or what is left of one)
// and the entries of the running round. Each has cache lines of its own.
struct alignas(64) Expander {
  std::vector<LayerEntry> buffer;
  std::size_t next = 0;  // the parents not yet expanded: order_[next .. end)
  std::size_t end = 0;
  bool grouped = false;  // the round's buffer is full or final, and grouped by shard
  std::uint64_t moves = 0;
  // The lowest and highest score this participant has buffered in the running layer.
  int lowest = static_cast<int>(kLevels);
  int highest = -1;
};

std::uint64_t LayerMemoryBytes(std::size_t width, unsigned participants, std::size_t layers) {
  const std::uint64_t w = std::max<std::size_t>(width, 1);
  const std::uint64_t threads = std::max(participants, 1u);
  // boards_ and next_, and the order each is expanded in.
  const std::uint64_t boards =
      2 * w * (sizeof(PackedBoard) + sizeof(std::uint32_t) + sizeof(std::uint16_t));
  const std::uint64_t paths = layers * w * (sizeof(std::uint32_t) + sizeof(Cell));
  // A round: every participant's buffer.
  const std::uint64_t round = threads * RoundBuffer(w, threads);
  const std::uint64_t rounds = round * sizeof(LayerEntry) +
                               threads * (sizeof(Expander) + (kShards + 3) * sizeof(std::size_t));
  // The kept set and the merge's output: each the width and one round.
  const std::uint64_t kept = 2 * (w + round) * sizeof(LayerEntry);
  return boards + paths + rounds + kept;
}

BeamLayer::BeamLayer(TaskRunner& runner, const Deadline& deadline)
    : runner_(runner), deadline_(deadline), expanders_(runner.participants()) {
  // A round leaves at most one range per participant (see ExpandRound).
  leftovers_.reserve(expanders_.size());
}

BeamLayer::~BeamLayer() = default;

void BeamLayer::Start(const PackedBoard& root) {
  root_blocks_ = static_cast<std::size_t>(root.CountBlocks());
  boards_.assign(1, root);
  order_.assign(1, 0);
  scores_.assign(1, 0);
}

BeamLayer::End BeamLayer::Run(int width, const BeamRanking& ranking, bool settled,
                              std::size_t depth) {
  if (parents_.size() <= depth) {
    parents_.resize(depth + 1);
    cells_.resize(depth + 1);
  }
  ranking_ = ranking;
  settled_ = settled;
  // The root's own score, which a clear from it is held to.
  if (depth == 0) scores_[0] = static_cast<std::uint16_t>(ScoreOf(boards_[0], ranking));
  const End end = ExpandLayer(width, parents_[depth], cells_[depth]);
  if (!end.out_of_time) {
    boards_.swap(next_);
    order_.swap(next_order_);
    scores_.swap(next_scores_);
  }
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

BeamLayer::End BeamLayer::ExpandLayer(int width, std::vector<std::uint32_t>& parents,
                                      std::vector<Cell>& cells) {
  End end;
  const std::size_t want = static_cast<std::size_t>(width);
  round_buffer_ = RoundBuffer(want, expanders_.size());
  kept_most_ = want + expanders_.size() * round_buffer_;
  cutoff_ = kNoCutoff;
  kept_begin_.fill(0);
  kept_end_.fill(0);
  kept_live_.fill(0);
  shard_counts_.resize(expanders_.size() * (kShards + 1));
  next_chunk_.store(0, std::memory_order_relaxed);
  const std::size_t parent_chunks = (boards_.size() + kParentsPerChunk - 1) / kParentsPerChunk;
  helpers_ = std::clamp<std::size_t>(parent_chunks / kChunksPerHelper, 1, expanders_.size());
  leftovers_.clear();
  for (Expander& e : expanders_) {
    e.next = e.end = 0;
    e.moves = 0;
    e.lowest = static_cast<int>(kLevels);
    e.highest = -1;
  }
  levels_begin_ = levels_end_ = 0;
  for (;;) {
    if (!ExpandRound()) {
      end.out_of_time = true;
      return end;
    }
    WidenLevels();
    MergeRound();
    if (KeptSize() > want) {
      Cut(want);
      end.dropped = true;
    }
    if (leftovers_.empty() &&
        next_chunk_.load(std::memory_order_relaxed) * kParentsPerChunk >= boards_.size()) {
      break;
    }
  }
  for (const Expander& e : expanders_) simulated_ += e.moves;
  expanded_ += boards_.size();
  // The kept set, shard after shard, into one range: the layer's order.
  std::array<std::size_t, kShards> out{};
  std::size_t total = 0;
  for (std::size_t s = 0; s < kShards; ++s) {
    out[s] = total;
    total += kept_live_[s];
  }
  ResizeWithin(merged_, total, kept_most_);
  std::array<std::pair<std::uint64_t, std::size_t>, kShards> shard_best{};
  ForEachShard([&](std::size_t shard) {
    std::uint32_t* histogram = &shard_histograms_[shard * kLevels];
    std::fill(histogram + levels_begin_, histogram + levels_end_, 0u);
    std::uint64_t best_key = kNoCutoff;
    std::size_t best = out[shard];
    std::size_t o = out[shard];
    for (std::size_t i = kept_begin_[shard]; i < kept_end_[shard]; ++i) {
      const std::uint64_t key = KeyOf(kept_[i]);
      if (key > cutoff_) continue;
      if (key < best_key) {
        best_key = key;
        best = o;
      }
      ++histogram[static_cast<std::size_t>(kept_[i].score())];
      merged_[o++] = kept_[i];
    }
    shard_best[shard] = {best_key, best};
  });
  ResizeWithin(next_, total, want);
  ResizeWithin(next_scores_, total, want);
  ResizeWithin(parents, total, want);
  ResizeWithin(cells, total, want);
  ResizeWithin(next_order_, total, want);
  // The next layer's parents are expanded best score first: their children are the likelier
  // to be kept, so the cutoff tightens early and drops more of the rest by score alone. Each
  // shard's histogram becomes where its positions of each score go (a counting sort).
  std::uint32_t start = 0;
  for (std::size_t v = levels_begin_; v < levels_end_; ++v) {
    for (std::size_t s = 0; s < kShards; ++s) {
      const std::uint32_t n = shard_histograms_[s * kLevels + v];
      shard_histograms_[s * kLevels + v] = start;
      start += n;
    }
  }
  const auto order_shard = [&](std::size_t shard) {
    std::uint32_t* starts = &shard_histograms_[shard * kLevels];
    for (std::size_t o = out[shard]; o < out[shard] + kept_live_[shard]; ++o)
      next_order_[starts[static_cast<std::size_t>(merged_[o].score())]++] =
          static_cast<std::uint32_t>(o);
  };
  // The kept children are played on their parents' boards, in chunks of the layer, in the same
  // job as the order: both read only the output copy, and on a busy machine every job may wait
  // for a participant the system has just preempted. A layer of one helper orders every shard
  // in its first chunk, so that a narrow layer stays one task per job.
  const std::size_t chunks =
      std::max<std::size_t>((total + kChildrenPerChunk - 1) / kChildrenPerChunk, 1);
  const std::size_t order_tasks = helpers_ == 1 ? 0 : kShards;
  runner_.ParallelFor(static_cast<int>(chunks + order_tasks), [&](int task, unsigned) {
    const auto index = static_cast<std::size_t>(task);
    if (index >= chunks) {
      order_shard(index - chunks);
      return;
    }
    const std::size_t begin = index * kChildrenPerChunk;
    const std::size_t last = std::min(total, begin + kChildrenPerChunk);
    for (std::size_t i = begin; i < last; ++i) {
      const LayerEntry& c = merged_[i];
      Play(boards_[c.parent()], next_[i], c.cell() % kBoardSize, c.cell() / kBoardSize);
      next_scores_[i] = static_cast<std::uint16_t>(c.score());
      parents[i] = c.parent();
      cells[i] = c.cell();
    }
    if (order_tasks == 0 && index == 0) {
      for (std::size_t s = 0; s < kShards; ++s) order_shard(s);
    }
  });
  simulated_ += total;
  std::uint64_t best_key = kNoCutoff;
  for (const auto& [key, index] : shard_best) {
    if (key < best_key) {
      best_key = key;
      end.best = index;
    }
  }
  end.best_score = static_cast<int>(best_key >> kScoreShift);
  return end;
}

void BeamLayer::ForEachShard(const std::function<void(std::size_t shard)>& body) {
  if (helpers_ == 1) {
    // Still a job of the runner, on whichever participant it gives it.
    runner_.ParallelFor(1, [&](int, unsigned) {
      for (std::size_t s = 0; s < kShards; ++s) body(s);
    });
    return;
  }
  runner_.ParallelFor(static_cast<int>(kShards),
                      [&](int s, unsigned) { body(static_cast<std::size_t>(s)); });
}

void BeamLayer::WidenLevels() {
  // Each participant's range covers the whole layer so far, so theirs together are the layer's.
  int lowest = static_cast<int>(kLevels), highest = -1;
  for (const Expander& e : expanders_) {
    lowest = std::min(lowest, e.lowest);
    highest = std::max(highest, e.highest);
  }
  if (highest < 0) return;
  levels_begin_ = static_cast<std::size_t>(lowest);
  levels_end_ = static_cast<std::size_t>(highest) + 1;
}

std::size_t BeamLayer::KeptSize() const {
  std::size_t n = 0;
  for (std::size_t s = 0; s < kShards; ++s) n += kept_live_[s];
  return n;
}

// How a child is scored: by the counts the engine takes as it plays the click on a settled
// parent (with the near pairs, or the regions alone), or once it is played.
// kCountNearPairs: the near pairs alone; kCountEmpty: and the empty columns; kCountAll: any
// board terms, or clears held.
constexpr int kCountNearPairs = 0, kCountRegions = 1, kScoreAfter = 2, kCountEmpty = 3,
              kCountAll = 4;

// Every thread of the pool expands parents of boards_ into its own buffer until the buffer is
// full or no parent is left, dropping what the cutoff excludes; it takes the parents left over
// from the last round first, then new chunks. The buffers belong to the threads, not to the
// tasks: a thread that runs a second task finds its buffer full, and one that runs none leaves
// its buffer empty, so that no round waits for a thread that was slow to start. What a thread
// had left of its range, and every range left over that no thread took, is left over for the
// next round: however the tasks fell, each parent is expanded once. False when the deadline
// passed.
bool BeamLayer::ExpandRound() {
  const std::size_t count = boards_.size();
  const std::uint64_t cutoff = cutoff_;
  const std::size_t room = round_buffer_;
  for (Expander& e : expanders_) {
    e.buffer.clear();
    e.grouped = false;
  }
  std::fill(shard_counts_.begin(), shard_counts_.end(), 0);
  next_leftover_.store(0, std::memory_order_relaxed);
  runner_.ParallelFor(static_cast<int>(helpers_), [&](int, unsigned participant) {
    Expander& e = expanders_[participant];
    // A second task on this thread: the round's buffer is done.
    if (e.grouped) return;
    std::size_t* counts = &shard_counts_[participant * (kShards + 1)];
    // Allocated here, by the participant, so that memory stays near the thread using it.
    if (e.buffer.capacity() < room) e.buffer.reserve(room);
    // Every child is played into this one board: it is written whole before it is read, and a
    // board made for each would be cleared for each.
    PackedBoard child;
    // Held here, not read through the layer after every move the engine makes behind a
    // pointer: on a settled parent, the engine counts the child as it plays it.
    const BeamRanking ranking = ranking_;
    const FastEngine engine = engine_;
    const bool settled = settled_, beyond_regions = ranking.beyond_regions();
    const bool hold = ranking.clear_holds_parent;
    const Terms terms = BoardTerms(ranking);
    const std::uint64_t score_cutoff = cutoff >> kScoreShift;
    std::uint64_t moves = 0;
    // A parent has no more distinct clicks than the root has blocks.
    while (e.buffer.size() + root_blocks_ <= room) {
      if (e.next == e.end) {
        const std::size_t leftover = next_leftover_.fetch_add(1, std::memory_order_relaxed);
        if (leftover < leftovers_.size()) {
          std::tie(e.next, e.end) = leftovers_[leftover];
        } else {
          // Once a participant has seen the deadline pass, the layer is given up: the others
          // take no more chunks.
          if (out_of_time_.load(std::memory_order_relaxed)) break;
          const std::size_t begin =
              next_chunk_.fetch_add(1, std::memory_order_relaxed) * kParentsPerChunk;
          if (begin >= count) break;
          // Read once per chunk of the layer, whichever thread takes it and in whichever
          // round: a layer that runs to its end reads it as many times on every run, as a
          // test's clock needs.
          if (deadline_.Expired()) {
            out_of_time_.store(true, std::memory_order_relaxed);
            break;
          }
          e.next = begin;
          e.end = std::min(count, begin + kParentsPerChunk);
        }
      }
      const std::size_t p = order_[e.next++];
      const PackedBoard& parent = boards_[p];
      // The parents are read in score order, all over the layer: the next one's board is
      // fetched while this one's children are made.
      if (e.next < e.end) {
        const char* const next = reinterpret_cast<const char*>(&boards_[order_[e.next]]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + sizeof(PackedBoard) - 1);
      }
      const int parent_score = scores_[p];
      const int parent_blocks = hold ? parent.CountBlocks() : 0;
      // The child's score as the parent and the ranking say, chosen once per parent.
      const auto expand = [&](auto how) {
        ForEachDistinctClick(parent, [&](int col, int row) {
          int score;
          if constexpr (how == kCountNearPairs) {
            score = CountedScore<Terms::kNone>(
                child, engine.PlayOnSettledAndCount(parent, child, col, row), ranking);
          } else if constexpr (how == kCountEmpty) {
            score = CountedScore<Terms::kEmptyColumns>(
                child, engine.PlayOnSettledAndCount(parent, child, col, row), ranking);
          } else if constexpr (how == kCountAll) {
            score = NearPairsScore(child, engine.PlayOnSettledAndCount(parent, child, col, row),
                                   ranking);
          } else if constexpr (how == kCountRegions) {
            score = RegionsScore(
                child, engine.PlayOnSettledAndCountRegions(parent, child, col, row), ranking);
          } else {
            Play(parent, child, col, row);
            score = ScoreOf(child, ranking);
          }
          // A click that cleared a region: at most the parent's score.
          if constexpr (how == kCountAll || how == kScoreAfter) {
            if (hold) score = HeldByParent(score, child, parent_blocks, parent_score);
          }
          ++moves;
          if (static_cast<std::uint64_t>(score) > score_cutoff) return;
          const LayerEntry c = LayerEntry::Make(LayerHash(child, ranking.tie_seed), score,
                                                static_cast<std::uint32_t>(p), CellOf(col, row));
          if (KeyOf(c) > cutoff) return;
          e.lowest = std::min(e.lowest, score);
          e.highest = std::max(e.highest, score);
          e.buffer.push_back(c);
          ++counts[ShardOf(c)];
        });
      };
      if (!settled) {
        expand(std::integral_constant<int, kScoreAfter>());
      } else if (!beyond_regions) {
        expand(std::integral_constant<int, kCountRegions>());
      } else if (hold || terms == Terms::kProfile) {
        expand(std::integral_constant<int, kCountAll>());
      } else if (terms == Terms::kEmptyColumns) {
        expand(std::integral_constant<int, kCountEmpty>());
      } else {
        expand(std::integral_constant<int, kCountNearPairs>());
      }
    }
    e.moves += moves;
    GroupByShard(e.buffer, counts);
    e.grouped = true;
  });
  // The ranges no participant took stay for the next round, ahead of what the participants
  // left of theirs: a participant that ran no task (its thread was not scheduled in time) took
  // none, and the others may have filled their buffers first. Dropped, their parents would
  // never be expanded, and the layer would depend on the scheduling. Every participant that
  // runs takes a range before anything else, so no more ranges than participants are left.
  const std::size_t taken =
      std::min(next_leftover_.load(std::memory_order_relaxed), leftovers_.size());
  leftovers_.erase(leftovers_.begin(), leftovers_.begin() + static_cast<std::ptrdiff_t>(taken));
  for (Expander& e : expanders_) {
    if (e.next < e.end) leftovers_.emplace_back(e.next, e.end);
    e.next = e.end = 0;
  }
  assert(leftovers_.size() <= expanders_.size());
  return !out_of_time_.load(std::memory_order_relaxed);
}

// Merges the participants' buffers (each grouped by shard) into the kept set, shard by shard
// (the hash's top bits: every copy of one position lands in one shard), each shard in
// HashThenPath order with its copies merged, and counts each shard's scores. A shard's new
// entries are copied behind the room its kept entries will take in the output, sorted there,
// and merged forward into that room: the output never overtakes the new entries not yet read.
void BeamLayer::MergeRound() {
  const std::size_t participants = expanders_.size();
  const std::size_t row = kShards + 1;
  std::size_t merged = 0;
  for (std::size_t s = 0; s < kShards; ++s) {
    merged_begin_[s] = merged;
    merged += kept_live_[s];
    for (std::size_t t = 0; t < participants; ++t)
      merged += shard_counts_[t * row + s + 1] - shard_counts_[t * row + s];
  }
  ResizeWithin(merged_, merged, kept_most_);
  ForEachShard([&](std::size_t shard) {
    LayerEntry* const out = merged_.data() + merged_begin_[shard];
    LayerEntry* const fresh = out + kept_live_[shard];
    const LayerEntry* const fresh_end = CopySorted(shard, fresh);
    std::uint32_t* histogram = &shard_histograms_[shard * kLevels];
    std::fill(histogram + levels_begin_, histogram + levels_end_, 0u);
    const LayerEntry* a = kept_.data() + kept_begin_[shard];
    const LayerEntry* const a_end = kept_.data() + kept_end_[shard];
    const LayerEntry* b = fresh;
    const LayerEntry* const b_end = fresh_end;
    LayerEntry* o = out;
    const std::uint64_t cutoff = cutoff_;
    const auto emit = [&](const LayerEntry& c) {
      // Only kept entries can be above the cutoff, when a cut has lowered it.
      if (KeyOf(c) > cutoff) return;
      // Of one position's copies the first has the path that ranks first.
      if (o != out && SamePosition(o[-1], c)) return;
      *o++ = c;
      ++histogram[static_cast<std::size_t>(c.score())];
    };
    // Without branches on which side comes first, which no predictor guesses. The entry is
    // read before it is written: the output may reach the new entry it takes.
    while (a != a_end && b != b_end) {
      const bool take_b = HashThenPath()(*b, *a);
      const LayerEntry c = take_b ? *b : *a;
      b += take_b;
      a += !take_b;
      emit(c);
    }
    while (a != a_end) emit(*a++);
    while (b != b_end) emit(*b++);
    merged_end_[shard] = static_cast<std::size_t>(o - merged_.data());
    kept_live_[shard] = static_cast<std::size_t>(o - out);
  });
  kept_.swap(merged_);
  kept_begin_ = merged_begin_;
  kept_end_ = merged_end_;
}

// Copies the round's new entries of `shard` from the participants' buffers into `out`, in
// HashThenPath order. A shard's entries share the hash's top bits and are spread evenly over
// the bits below them, so a counting sort on up to 8 of those (about four entries a bucket)
// leaves buckets small enough to sort by insertion: cheaper than a general sort, which
// guesses a branch wrong at every level. Returns the end of the copy.
LayerEntry* BeamLayer::CopySorted(std::size_t shard, LayerEntry* out) const {
  const std::size_t row = kShards + 1;
  std::size_t n = 0;
  for (std::size_t t = 0; t < expanders_.size(); ++t)
    n += shard_counts_[t * row + shard + 1] - shard_counts_[t * row + shard];
  constexpr int kMaxBucketBits = 8;
  const int bits = std::clamp(static_cast<int>(std::bit_width(n)) - 3, 0, kMaxBucketBits);
  const int shift = 64 - kShardBits - bits;
  const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
  // Only the buckets in use are cleared and summed: most shards of a round need a few.
  std::array<std::size_t, (std::size_t{1} << kMaxBucketBits) + 1> starts;
  const std::size_t buckets = static_cast<std::size_t>(mask) + 1;
  std::fill_n(starts.begin(), buckets + 1, std::size_t{0});
  const auto for_each_new = [&](auto&& visit) {
    for (std::size_t t = 0; t < expanders_.size(); ++t) {
      const LayerEntry* piece = expanders_[t].buffer.data();
      const LayerEntry* const end = piece + shard_counts_[t * row + shard + 1];
      for (const LayerEntry* c = piece + shard_counts_[t * row + shard]; c != end; ++c) visit(*c);
    }
  };
  for_each_new([&](const LayerEntry& c) { ++starts[((c.hash >> shift) & mask) + 1]; });
  std::partial_sum(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(buckets) + 1,
                   starts.begin());
  for_each_new([&](const LayerEntry& c) { out[starts[(c.hash >> shift) & mask]++] = c; });
  // starts[b] is now where bucket b ends, and bucket b + 1 begins.
  std::size_t begin = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    LayerEntry* const first = out + begin;
    LayerEntry* const last = out + starts[b];
    begin = starts[b];
    // Many copies of one position share a bucket: a long one takes the general sort.
    if (last - first > 32) {
      std::sort(first, last, HashThenPath());
      continue;
    }
    for (LayerEntry* i = first; i != last; ++i) {
      const LayerEntry c = *i;
      LayerEntry* j = i;
      for (; j != first && HashThenPath()(c, j[-1]); --j) *j = j[-1];
      *j = c;
    }
  }
  return out + n;
}

// Cuts the kept set, which holds more than `want` positions, to the `want` first by key
// (every position below the cut-off score, and of those at it the lowest hashes, which are
// the first shards' ones, in hash order within each shard): lowers the cutoff to the last
// key kept and counts what each shard keeps under it. The entries above it stay where they
// are until the next merge or the layer's end skips them. Uses MergeRound's histograms.
void BeamLayer::Cut(std::size_t want) {
  std::array<std::size_t, kLevels> histogram{};
  for (std::size_t s = 0; s < kShards; ++s) {
    for (std::size_t v = levels_begin_; v < levels_end_; ++v)
      histogram[v] += shard_histograms_[s * kLevels + v];
  }
  std::size_t level = levels_begin_, below = 0;
  while (below + histogram[level] <= want) below += histogram[level++];
  // The shard holding the last position kept at the cut-off score (when none is kept, the first
  // shard, which then keeps none of that score).
  std::size_t last_shard = 0;
  if (below == want) {
    // The lower scores fill the width exactly: nothing of the cut-off score is kept.
    cutoff_ = (std::uint64_t{level} << kScoreShift) - 1;
  } else {
    // The (want - below)-th position of the cut-off score in key order, which is the shards'
    // order and the hash order within each.
    std::size_t rank = want - below;
    while (rank > shard_histograms_[last_shard * kLevels + level])
      rank -= shard_histograms_[last_shard++ * kLevels + level];
    for (std::size_t i = kept_begin_[last_shard];; ++i) {
      if (static_cast<std::size_t>(kept_[i].score()) == level && --rank == 0) {
        cutoff_ = KeyOf(kept_[i]);
        break;
      }
    }
  }
  for (std::size_t s = 0; s < kShards; ++s) {
    const std::uint32_t* h = &shard_histograms_[s * kLevels];
    std::size_t live = std::accumulate(h + levels_begin_, h + level, std::size_t{0});
    if (s < last_shard) {
      live += h[level];
    } else if (s == last_shard) {
      // Up to the cutoff, and any other position whose key equals it.
      for (std::size_t i = kept_begin_[s]; i < kept_end_[s]; ++i) {
        live += static_cast<std::size_t>(kept_[i].score()) == level && KeyOf(kept_[i]) <= cutoff_;
      }
    }
    kept_live_[s] = live;
  }
}

// The click at the block (col, row) of `parent`, into `child`: on a settled parent the
// engine's move that skips the first fall. Inline: it makes every child of the layer.
inline void BeamLayer::Play(const PackedBoard& parent, PackedBoard& child, int col, int row) const {
  if (settled_) {
    engine_.PlayOnSettled(parent, child, col, row);
  } else {
    child = parent;
    engine_.SimulateMove(child, col, row);
  }
}

}  // namespace plovix::beam
