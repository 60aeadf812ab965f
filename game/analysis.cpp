// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/analysis.h"

#include "core/fast_engine.h"
#include "game/best_line.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"

namespace plovix {

// Replays the game into its successive boards, then searches each one with the same beam and
// thread pool for the hits still needed. A second pass compares neighbouring entries to flag the
// moves that lost ground, so it needs the first pass's results. A stop leaves a shorter list,
// whose entries are still compared.
std::vector<MoveAnalysis> AnalyseGame(const GameStart& start, std::span<const Click> clicks,
                                      const AnalysisOptions& options,
                                      const AnalysisProgress& progress,
                                      const std::atomic<bool>* stop) {
  const std::vector<Board> boards = ReplayOnRules(start.board, clicks).positions;
  const int total = static_cast<int>(boards.size());
  // A fixed width with no budget and no time limit: the answer depends on the board alone.
  BeamOptions beam = BestLineOptions(options.width, std::nullopt);
  beam.stop = stop;
  ThreadPool pool(options.threads > 0 ? options.threads : 1);
  std::vector<MoveAnalysis> result;
  int hits_played = 0;
  for (int i = 0; i < total; ++i) {
    if (stop != nullptr && stop->load()) break;
    const Board& board = boards[static_cast<std::size_t>(i)];
    // A click that changes nothing leaves the block count equal, so only real hits are counted.
    if (i > 0 && CountBlocks(board) != CountBlocks(boards[static_cast<std::size_t>(i) - 1]))
      ++hits_played;
    MoveAnalysis entry;
    entry.index = i;
    entry.hits_played = hits_played;
    if (CountBlocks(board) == 0) {
      entry.hits_needed = 0;
    } else if (IsPackable(board)) {
      // An unpackable board, or one the beam fails to clear, still gets its entry, with
      // hits_needed empty.
      const BeamResult found = SolveByBeam(board, beam, pool);
      // A search cut by the stop is not an answer.
      if (found.interrupted) break;
      if (found.blocks_left == 0) {
        entry.hits_needed = static_cast<int>(found.clicks.size());
        if (!found.clicks.empty()) entry.better_click = found.clicks.front();
      }
    }
    result.push_back(entry);
    if (progress) progress(i + 1, total);
  }
  // Written as i + 1 < size so that an empty result does not wrap around; the last entry has no
  // successor and stays false.
  for (std::size_t i = 0; i + 1 < result.size(); ++i) {
    const MoveAnalysis& here = result[i];
    const MoveAnalysis& next = result[i + 1];
    if (here.hits_needed && next.hits_needed) {
      // With 3 played and 5 needed here, a next position at 4 and 5 totals 9 against 8: ground
      // lost. At 4 and 4 the total holds.
      result[i].lost_ground =
          next.hits_played + *next.hits_needed > here.hits_played + *here.hits_needed;
    }
  }
  return result;
}

}  // namespace plovix
