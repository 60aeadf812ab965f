// SPDX-License-Identifier: GPL-3.0-or-later
// Nested rollout policy adaptation: a playout draws each click with a probability that grows
// with exp(policy[code of the click]); each level runs its children from its policy and, after
// each, moves the policy towards the best line it has seen (Rosin's adaptation: the line's
// codes up by alpha, every code on offer at each of its positions down by alpha times its
// probability there).
#include "search/nrpa.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

namespace plovix {

namespace {

constexpr int kCodesCell = kCellCount * 4;
constexpr int kCodesCellBelow = kCellCount * 4 * 5;

int CodeCount(NrpaCode code) {
  return code == NrpaCode::kCell ? kCodesCell : kCodesCellBelow;
}

bool IsEmpty(const PackedBoard& board) {
  return (board.occupied[0] | board.occupied[1] | board.occupied[2] | board.occupied[3]) == 0;
}

// The colour (0 .. 3) of the block at bit `bit` of word `word`.
int ColourAt(const PackedBoard& board, std::size_t word, int bit) {
  return static_cast<int>((((board.high[word] >> bit) & 1u) << 1) |
                          ((board.low[word] >> bit) & 1u));
}

// The clicks a playout chooses among: one per vertical run of one colour (the lowest), since
// every click of a run leaves the same board, each with its code.
struct MoveList {
  int count = 0;
  std::array<std::uint8_t, kCellCount> cell;
  std::array<std::uint16_t, kCellCount> code;
};

int CodeOf(const PackedBoard& board, NrpaCode kind, std::size_t word, int bit) {
  const int col = static_cast<int>(word) * 4 + bit / 16;
  const int row = bit % 16;
  const int colour = ColourAt(board, word, bit);
  const int cell_colour = CellIndex(col, row) * 4 + colour;
  if (kind == NrpaCode::kCell) return cell_colour;
  // Row + 1 is the cell below, in the same 16-bit lane.
  const int below = row + 1 < kBoardSize && ((board.occupied[word] >> (bit + 1)) & 1u) != 0
                        ? ColourAt(board, word, bit + 1)
                        : 4;
  return cell_colour * 5 + below;
}

void ListMoves(const PackedBoard& board, NrpaCode kind, MoveList& moves) {
  const PackedBoard::Plane repeats = board.SameColourBelow();
  int n = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::uint64_t bits = board.occupied[w] & ~repeats[w]; bits != 0; bits &= bits - 1) {
      const int bit = std::countr_zero(bits);
      moves.cell[static_cast<std::size_t>(n)] =
          static_cast<std::uint8_t>(CellIndex(static_cast<int>(w) * 4 + bit / 16, bit % 16));
      moves.code[static_cast<std::size_t>(n)] =
          static_cast<std::uint16_t>(CodeOf(board, kind, w, bit));
      ++n;
    }
  }
  moves.count = n;
}

int CodeOfCell(const PackedBoard& board, NrpaCode kind, std::uint8_t cell) {
  const int col = cell % kBoardSize, row = cell / kBoardSize;
  return CodeOf(board, kind, static_cast<std::size_t>(col >> 2), PackedBoard::Bit(col, row));
}

// The policy's logits and their exponentials, kept in step so that a playout reads weights.
struct Policy {
  std::vector<double> logit;
  std::vector<double> weight;
  explicit Policy(int codes)
      : logit(static_cast<std::size_t>(codes), 0.0), weight(static_cast<std::size_t>(codes), 1.0) {}
};

class Search {
 public:
  Search(const FastEngine& engine, const PackedBoard& root, const NrpaOptions& options,
         const Deadline* deadline)
      : engine_(engine), root_(root), options_(options), deadline_(deadline), rng_(options.seed) {}

  NrpaRun Run(const NrpaLine& seed_line) {
    Policy policy(CodeCount(options_.code));
    NrpaRun run;
    run.line = Level(options_.level, policy, &seed_line);
    run.work = work_;
    return run;
  }

 private:
  // The best line of `iterations` children, `policy` adapted after each; the seed, if any,
  // is the first best line.
  NrpaLine Level(int level, Policy& policy, const NrpaLine* seed) {
    NrpaLine best;
    bool have = false;
    if (seed != nullptr && !seed->empty()) {
      best = *seed;
      have = true;
      Adapt(policy, best);
    }
    NrpaLine child;
    for (int i = 0; i < options_.iterations && !done_; ++i) {
      if (level == 1) {
        Playout(policy, child);
      } else {
        Policy copy = policy;
        child = Level(level - 1, copy, nullptr);
        if (child.empty()) continue;
      }
      // Equal lines replace the best too: the policy drifts over the plateau.
      if (!have || child.size() <= best.size()) {
        best = child;
        have = true;
      }
      if (done_) break;
      Adapt(policy, best);
    }
    return best;
  }

  void Play(PackedBoard& board, bool& settled, std::uint8_t cell) {
    const int col = cell % kBoardSize, row = cell / kBoardSize;
    if (settled) {
      PackedBoard next;
      engine_.PlayOnSettled(board, next, col, row);
      board = next;
    } else {
      // The root may hold holes or regions: the first click settles it.
      engine_.SimulateMove(board, col, row);
      settled = true;
    }
    ++work_;
  }

  void Playout(const Policy& policy, NrpaLine& line) {
    line.clear();
    PackedBoard board = root_;
    bool settled = false;
    while (!IsEmpty(board)) {
      ListMoves(board, options_.code, moves_);
      int pick = 0;
      if (moves_.count > 1) {
        double total = 0;
        for (int i = 0; i < moves_.count; ++i)
          total += policy.weight[moves_.code[static_cast<std::size_t>(i)]];
        double r = NextUniform() * total;
        for (pick = 0; pick + 1 < moves_.count; ++pick) {
          r -= policy.weight[moves_.code[static_cast<std::size_t>(pick)]];
          if (r < 0) break;
        }
      }
      const std::uint8_t cell = moves_.cell[static_cast<std::size_t>(pick)];
      line.push_back(cell);
      Play(board, settled, cell);
    }
    if (work_ >= options_.work || (deadline_ != nullptr && deadline_->Expired())) done_ = true;
  }

  // Moves `policy` towards `line`: the probabilities are those of the policy before the step.
  void Adapt(Policy& policy, const NrpaLine& line) {
    deltas_.clear();
    PackedBoard board = root_;
    bool settled = false;
    for (const std::uint8_t cell : line) {
      ListMoves(board, options_.code, moves_);
      double total = 0;
      for (int i = 0; i < moves_.count; ++i)
        total += policy.weight[moves_.code[static_cast<std::size_t>(i)]];
      for (int i = 0; i < moves_.count; ++i) {
        const std::uint16_t code = moves_.code[static_cast<std::size_t>(i)];
        deltas_.push_back({code, -options_.alpha * policy.weight[code] / total});
      }
      deltas_.push_back(
          {static_cast<std::uint16_t>(CodeOfCell(board, options_.code, cell)), options_.alpha});
      Play(board, settled, cell);
    }
    for (const auto& [code, delta] : deltas_) policy.logit[code] += delta;
    // Far below exp's overflow: a logit moves by alpha at most per adaptation.
    for (const auto& [code, delta] : deltas_)
      policy.weight[code] = std::exp(std::min(policy.logit[code], 700.0));
  }

  double NextUniform() {
    rng_ += 0x9E3779B97F4A7C15ULL;
    return static_cast<double>(Mix64(rng_) >> 11) * 0x1.0p-53;
  }

  const FastEngine& engine_;
  const PackedBoard root_;
  const NrpaOptions& options_;
  const Deadline* const deadline_;
  std::uint64_t rng_;
  std::uint64_t work_ = 0;
  bool done_ = false;
  MoveList moves_;
  struct Delta {
    std::uint16_t code;
    double value;
  };
  std::vector<Delta> deltas_;
};

[[maybe_unused]] PackedBoard Replay(const FastEngine& engine, PackedBoard board,
                                    const NrpaLine& line, std::size_t steps) {
  for (std::size_t i = 0; i < steps; ++i)
    engine.SimulateMove(board, line[i] % kBoardSize, line[i] / kBoardSize);
  return board;
}

std::uint64_t RunWork(const RepairOptions& options, int suffix, int length) {
  return std::max<std::uint64_t>(options.nrpa.work * static_cast<std::uint64_t>(suffix) /
                                     static_cast<std::uint64_t>(std::max(length, 1)),
                                 1);
}

}  // namespace

NrpaRun RunNrpa(const FastEngine& engine, const PackedBoard& root, const NrpaLine& seed_line,
                const NrpaOptions& options, const Deadline* deadline) {
  assert(options.level >= 1 && options.level <= 6);
  assert(options.iterations >= 1 && options.work >= 1);
  Search search(engine, root, options, deadline);
  return search.Run(seed_line);
}

std::uint64_t RepairRoundWork(const RepairOptions& options, int line_length) {
  std::uint64_t work = 0;
  for (int k = 0; line_length - k >= options.min_suffix; ++k)
    work += RunWork(options, line_length - k, line_length) *
            static_cast<std::uint64_t>(options.runs_per_cut);
  return work;
}

RepairResult RepairLine(const FastEngine& engine, const Board& start, const NrpaLine& line,
                        const RepairOptions& options, TaskRunner& runner,
                        const Deadline* deadline) {
  assert(IsPackable(start));
  assert(options.runs_per_cut >= 1 && options.min_suffix >= 1 && options.idle_rounds >= 1);
  const PackedBoard root = Pack(start);
  assert(IsEmpty(Replay(engine, root, line, line.size())));
  RepairResult result;
  result.line = line;
  int idle = 0;  // rounds in a row that shortened nothing
  for (;;) {
    const int length = static_cast<int>(result.line.size());
    const int cuts = length - options.min_suffix + 1;
    if (cuts <= 0) break;
    const std::uint64_t planned = RepairRoundWork(options, length);
    if (result.work + planned > options.work_budget) break;
    if (deadline != nullptr && deadline->Expired()) break;
    std::vector<PackedBoard> boards(static_cast<std::size_t>(cuts));
    PackedBoard board = root;
    for (int k = 0; k < cuts; ++k) {
      boards[static_cast<std::size_t>(k)] = board;
      const std::uint8_t cell = result.line[static_cast<std::size_t>(k)];
      engine.SimulateMove(board, cell % kBoardSize, cell / kBoardSize);
    }
    // Task t is run t % runs_per_cut from cut point t / runs_per_cut: the longest suffixes,
    // the slowest runs, are handed out first.
    const int tasks = cuts * options.runs_per_cut;
    std::vector<NrpaRun> runs(static_cast<std::size_t>(tasks));
    const NrpaLine& current = result.line;
    const int round = result.rounds;
    runner.ParallelFor(tasks, [&](int t, unsigned) {
      const int k = t / options.runs_per_cut, r = t % options.runs_per_cut;
      NrpaOptions nrpa = options.nrpa;
      nrpa.seed = Mix64(options.nrpa.seed ^ Mix64((static_cast<std::uint64_t>(round) << 40) ^
                                                  (static_cast<std::uint64_t>(k) << 20) ^
                                                  static_cast<std::uint64_t>(r)));
      nrpa.work = RunWork(options, length - k, length);
      const NrpaLine suffix(current.begin() + k, current.end());
      runs[static_cast<std::size_t>(t)] =
          RunNrpa(engine, boards[static_cast<std::size_t>(k)], suffix, nrpa, deadline);
    });
    ++result.rounds;
    int best_task = -1, equal_task = -1;
    std::size_t best_length = current.size();
    for (int t = 0; t < tasks; ++t) {
      const NrpaRun& run = runs[static_cast<std::size_t>(t)];
      result.work += run.work;
      const std::size_t k = static_cast<std::size_t>(t / options.runs_per_cut);
      const std::size_t total = k + run.line.size();
      if (total < best_length) {
        best_length = total;
        best_task = t;
      } else if (total == current.size() && equal_task < 0 &&
                 !std::equal(run.line.begin(), run.line.end(),
                             current.begin() + static_cast<std::ptrdiff_t>(k))) {
        equal_task = t;
      }
    }
    if (best_task < 0) {
      if (++idle == options.idle_rounds) break;
      // Another line of the same length leads the next round through other positions.
      if (!options.take_equal || equal_task < 0) continue;
      best_task = equal_task;
    } else {
      idle = 0;
      ++result.improvements;
    }
    const std::size_t k = static_cast<std::size_t>(best_task / options.runs_per_cut);
    NrpaLine repaired(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(k));
    const NrpaLine& tail = runs[static_cast<std::size_t>(best_task)].line;
    repaired.insert(repaired.end(), tail.begin(), tail.end());
    assert(IsEmpty(Replay(engine, root, repaired, repaired.size())));
    result.line = std::move(repaired);
  }
  return result;
}

}  // namespace plovix
