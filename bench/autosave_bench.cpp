// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's autosave costs after a change of the game, on the user-interface thread:
// a change that writes (the text formatted, compared, written beside the file, flushed and
// renamed in place) and a call that finds nothing changed, for games of a few lengths. The
// folder is a new one under $TMPDIR (or /tmp): put TMPDIR on the disk that holds the data
// folder to measure that disk's flush.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/autosave.h"
#include "game/game.h"

namespace {

// A game on "dcba" with `clicks` clicks, every one after the first few on an empty cell.
plovix::Game PlayedGame(int clicks) {
  plovix::Game game;
  if (!game.StartFromSequence("dcba")) std::abort();
  for (int i = 0; i < clicks; ++i) game.PlayMove(i % plovix::kBoardSize, 0);
  return game;
}

std::string NewFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                        "/plovix-autosave-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// One change per iteration: an undo or a redo, so that each Keep writes a new text. The
// slowest write is reported too (max_ms): a flush waits for the disk, whose other users decide
// the tail, and the tail is what a player would notice.
void BM_AutosaveKeepAfterChange(benchmark::State& state) {
  const std::string folder = NewFolder();
  plovix::Game game = PlayedGame(static_cast<int>(state.range(0)));
  plovix::Autosave autosave(folder);
  bool undo = true;
  double slowest = 0;
  for (auto _ : state) {
    if (undo ? !game.Undo() : !game.Redo()) std::abort();
    undo = !undo;
    const auto begin = std::chrono::steady_clock::now();
    if (autosave.Keep(game)) std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    slowest = std::max(slowest, took.count());
  }
  state.counters["max_ms"] = slowest;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AutosaveKeepAfterChange)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A call after a command that changed nothing: formatted and compared, not written.
void BM_AutosaveKeepUnchanged(benchmark::State& state) {
  const std::string folder = NewFolder();
  plovix::Game game = PlayedGame(static_cast<int>(state.range(0)));
  plovix::Autosave autosave(folder);
  if (autosave.Keep(game)) std::abort();
  double slowest = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (autosave.Keep(game)) std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    slowest = std::max(slowest, took.count());
  }
  // The same measure with no write: how far the machine's own load stretches a call.
  state.counters["max_ms"] = slowest;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AutosaveKeepUnchanged)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
