// The beam request's options and memory fit, shared by the command line and the window so that
// both search the same widths and report the same line.
#include "game/best_line.h"

#include "search/system_memory.h"

namespace plovix {

BeamOptions BestLineOptions(std::optional<int> width, std::optional<double> time_limit_seconds) {
  BeamOptions options;
  // One width given is used by the first beam and the restarts alike.
  if (width) options.width = options.restart_width = *width;
  options.time_limit_seconds = time_limit_seconds;
  options.grow_width = !width;
  // Given widths run to their end: the work budget is the default schedule's.
  if (width) options.work_budget.reset();
  return options;
}

MemoryFit FitBeamToMemory(const BeamOptions& options, bool fixed_width, unsigned threads,
                          int blocks, std::uint64_t available_bytes) {
  MemoryFit fit;
  fit.options = fixed_width ? options : FitBeamWidths(options, threads, blocks, available_bytes);
  fit.need_bytes = BeamMemoryBytes(fit.options, threads, blocks);
  fit.fits = fit.need_bytes <= available_bytes;
  fit.narrowed = fit.options.width != options.width ||
                 fit.options.restart_width != options.restart_width ||
                 fit.options.max_width != options.max_width;
  return fit;
}

std::optional<std::uint64_t> BeamMemoryAvailable(unsigned threads) {
  // Read once the pool's threads have started: their stacks are mapped by now, and the
  // allocator's arenas for them are still to come.
  return AvailableBytes(ReadMemoryReadings(),
                        std::uint64_t{threads - 1} * kAllocatorReservePerThread);
}

LineCheck ReplayLine(Game& game, std::span<const Click> line) {
  const std::int32_t hits_before = game.TotalHits;
  for (const Click& click : line) game.PlayMove(click.col, click.row);
  LineCheck check;
  check.hits = game.TotalHits - hits_before;
  check.blocks_left = game.BlocksLeft();
  check.exact = static_cast<std::size_t>(check.hits) == line.size();
  return check;
}

std::vector<Board> LinePositions(const Board& start, std::span<const Click> line) {
  std::vector<Board> positions{start};
  positions.reserve(line.size() + 1);
  Game game;
  game.StartFromBoard(start);
  for (const Click& click : line) {
    game.PlayMove(click.col, click.row);
    positions.push_back(game.board());
  }
  return positions;
}

}  // namespace plovix
