// SPDX-License-Identifier: GPL-3.0-or-later
// The fast engine against the literal rules: any 256 bytes (read as cell codes) and any cell
// give the same board, and raw bytes outside the codes are never taken as packable.
#include <cstdint>
#include <cstdlib>

#include "core/fast_engine.h"
#include "core/rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < plovix::kCellCount + 1) return 0;
  constexpr char kCodes[] = {'a', 'b', 'c', 'd', '?'};
  plovix::Board raw;
  plovix::Board board;
  bool raw_packable = true;
  for (int i = 0; i < plovix::kCellCount; ++i) {
    const std::uint8_t byte = data[i];
    raw[i] = static_cast<char>(byte);
    raw_packable = raw_packable && (byte == '?' || (byte >= 'a' && byte <= 'd'));
    board[i] = kCodes[byte % 5];
  }
  if (plovix::IsPackable(raw) != raw_packable) std::abort();
  const int cell = data[plovix::kCellCount];
  const int col = cell % 16;
  const int row = cell / 16;

  plovix::Board expected = board;
  plovix::Resolution resolution;
  resolution.SimulateMove(expected, col, row);
  for (plovix::EnginePath path :
       {plovix::EnginePath::kPlain, plovix::EnginePath::kBmi2, plovix::EnginePath::kAvx2,
        plovix::EnginePath::kAvx2Bmi2, plovix::EnginePath::kAvx512}) {
    if (!plovix::EnginePathSupported(path)) continue;
    const plovix::FastEngine engine(path);
    plovix::PackedBoard packed = engine.Load(board);
    engine.SimulateMove(packed, col, row);
    if (engine.Store(packed) != expected) std::abort();
    if (engine.CountBlocks(packed) != plovix::CountBlocks(expected)) std::abort();
  }
  return 0;
}
