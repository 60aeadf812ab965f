// SPDX-License-Identifier: GPL-3.0-or-later
// What the window does with the records library as it opens: open a library of 10,000
// positions and look up the start's targets; and the records table's read of every position.
// The library is made once per run in a temporary folder, from boards that clear one block a
// click, so that every line the library replays is short.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <variant>

#include "core/board.h"
#include "records/records.h"

namespace {

using plovix::Board;
using plovix::Click;
using plovix::GameStart;
using plovix::records::Library;

constexpr int kPositions = 10000;

// A bottom row of single blocks, no two neighbours of one colour, drawn from `seed`: each
// click removes one block and nothing falls.
Board RowBoard(std::uint64_t seed, std::vector<Click>* line) {
  Board board;
  board.cells.fill(plovix::kEmpty);
  line->clear();
  char previous = plovix::kEmpty;
  for (int col = 0; col < plovix::kBoardSize; ++col) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int pick = static_cast<int>((seed >> 33) % 5);
    const char code = pick == 4 ? plovix::kEmpty : plovix::kColours[static_cast<std::size_t>(pick)];
    if (code == plovix::kEmpty || code == previous) {
      previous = plovix::kEmpty;
      continue;
    }
    board.at(col, plovix::kBoardSize - 1) = code;
    line->push_back({col, plovix::kBoardSize - 1});
    previous = code;
  }
  return board;
}

struct BenchLibrary {
  std::filesystem::path folder;
  std::string path;
  GameStart probe;  // a stored position

  BenchLibrary() {
    folder = std::filesystem::temp_directory_path() /
             ("plovix-records-bench-" + std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    path = (folder / "records.sqlite").string();
    auto opened = Library::Open(path);
    Library& library = std::get<Library>(opened);
    std::set<std::string> keys;
    std::vector<Click> line;
    for (std::uint64_t seed = 1; static_cast<int>(keys.size()) < kPositions; ++seed) {
      const Board board = RowBoard(seed, &line);
      if (line.empty()) continue;
      const GameStart start{"", board};
      if (!keys.insert(plovix::records::KeyOf(start).board_code).second) continue;
      plovix::records::KnownLine known;
      known.clicks = line;
      known.source = std::string(plovix::records::kSourceSweep);
      if (library.OfferLine(start, known)) std::abort();
      if (keys.size() == kPositions / 2) probe = start;
    }
  }
  ~BenchLibrary() { std::filesystem::remove_all(folder); }
};

BenchLibrary& Shared() {
  static BenchLibrary library;
  return library;
}

// The window's start: open the library, then the targets of the first start.
void BM_RecordsOpenAndTargets(benchmark::State& state) {
  BenchLibrary& shared = Shared();
  for (auto _ : state) {
    auto opened = Library::Open(shared.path);
    Library& library = std::get<Library>(opened);
    auto found = library.Find(plovix::records::KeyOf(shared.probe));
    if (!std::get<std::optional<plovix::records::PositionRecord>>(found)) std::abort();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RecordsOpenAndTargets)->Unit(benchmark::kMillisecond);

// One more start's targets on an open library.
void BM_RecordsTargets(benchmark::State& state) {
  BenchLibrary& shared = Shared();
  auto opened = Library::Open(shared.path);
  Library& library = std::get<Library>(opened);
  const auto key = plovix::records::KeyOf(shared.probe);
  for (auto _ : state) {
    auto found = library.Find(key);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RecordsTargets)->Unit(benchmark::kMicrosecond);

// The records table: every position read.
void BM_RecordsList(benchmark::State& state) {
  BenchLibrary& shared = Shared();
  auto opened = Library::Open(shared.path);
  Library& library = std::get<Library>(opened);
  for (auto _ : state) {
    auto listed = library.List();
    if (std::get<std::vector<plovix::records::PositionRecord>>(listed).size() != kPositions)
      std::abort();
  }
}
BENCHMARK(BM_RecordsList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
