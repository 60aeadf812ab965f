// SPDX-License-Identifier: GPL-3.0-or-later
// Each position is searched once at most, forward along the game; the values are then taken
// backward, so that no position is said to need more than the game itself went on to take.
#include "game/analysis.h"

#include <memory>
#include <new>
#include <utility>

#include "core/fast_engine.h"

namespace plovix {

std::vector<MoveAnalysis> ValueGame(std::span<const Board> boards, std::span<const Click> clicks,
                                    std::span<const std::optional<FoundLine>> found) {
  const std::size_t count = boards.size();
  std::vector<MoveAnalysis> result(count);
  int played = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && CountBlocks(boards[i]) != CountBlocks(boards[i - 1])) ++played;
    result[i].index = static_cast<int>(i);
    result[i].hits_played = played;
  }
  // The best line from each position, built from the end: the game's continuation is the
  // click played (when it hit) and then the next position's best line.
  std::vector<std::optional<std::vector<Click>>> best(count);
  for (std::size_t i = count; i-- > 0;) {
    MoveAnalysis& entry = result[i];
    const std::optional<FoundLine>& line = i < found.size() ? found[i] : std::nullopt;
    if (CountBlocks(boards[i]) == 0) {
      best[i].emplace();
      entry.source = AnalysisSource::kGame;
    } else {
      std::optional<std::vector<Click>> game;
      if (i + 1 < count && i < clicks.size() && best[i + 1]) {
        game.emplace();
        if (CountBlocks(boards[i + 1]) != CountBlocks(boards[i])) game->push_back(clicks[i]);
        game->insert(game->end(), best[i + 1]->begin(), best[i + 1]->end());
      }
      // The game's continuation wins a tie: then its own click is the better one, and no
      // other move contradicts the line played.
      if (game && (!line || game->size() <= line->clicks.size())) {
        entry.source =
            line && line->clicks.size() == game->size() ? line->source : AnalysisSource::kGame;
        best[i] = std::move(game);
      } else if (line) {
        entry.source = line->source;
        best[i] = line->clicks;
      }
    }
    if (best[i]) {
      entry.hits_needed = static_cast<int>(best[i]->size());
      if (!best[i]->empty()) entry.better_click = best[i]->front();
    }
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const MoveAnalysis& here = result[i];
    const MoveAnalysis& next = result[i + 1];
    if (!here.hits_needed || !next.hits_needed) continue;
    // Never negative: the continuation bounds this position's value.
    result[i].lost_hits =
        next.hits_played + *next.hits_needed - (here.hits_played + *here.hits_needed);
    result[i].lost_ground = result[i].lost_hits > 0;
  }
  return result;
}

GameStart AnalysedPosition(const GameStart& start, int index, const Board& board) {
  if (index == 0) return start;
  return GameStart{"", board};
}

namespace {

// A board on a line already found, and the rest of that line from it.
struct LineRest {
  Board board;
  std::vector<Click> rest;
  AnalysisSource source;
};

// Keeps `candidate` in `into` when it is shorter (the first found wins a tie).
void KeepShorter(std::optional<FoundLine>& into, FoundLine candidate) {
  if (!into || candidate.clicks.size() < into->clicks.size()) into = std::move(candidate);
}

// Every position along a line that clears exactly, with the line's rest from there.
void RememberAlong(std::vector<LineRest>& along, const ReplayedLine& replay,
                   const std::vector<Click>& line, AnalysisSource source) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    along.push_back({replay.positions[i],
                     std::vector<Click>(line.begin() + static_cast<std::ptrdiff_t>(i), line.end()),
                     source});
  }
}

}  // namespace

GameAnalysis AnalyseGame(const GameStart& start, std::span<const Click> clicks,
                         const AnalysisOptions& options, const AnalysisProgress& progress,
                         const std::atomic<bool>* stop) {
  GameAnalysis analysis;
  const std::vector<Board> boards = ReplayOnRules(start.board, clicks).positions;
  const int total = static_cast<int>(boards.size());
  std::vector<std::optional<FoundLine>> found(boards.size());
  std::vector<LineRest> along;
  // Started at the first position that needs a search: a game known all along starts no
  // thread. One memory fit and one pool for the whole game, for its fullest board.
  std::unique_ptr<BestLineSearch> search;
  bool search_usable = true;
  int reached = 0;
  for (int i = 0; i < total; ++i) {
    if (stop != nullptr && stop->load()) {
      analysis.stopped = true;
      break;
    }
    const Board& board = boards[static_cast<std::size_t>(i)];
    std::optional<FoundLine>& here = found[static_cast<std::size_t>(i)];
    if (CountBlocks(board) > 0) {
      for (const LineRest& rest : along) {
        if (rest.board == board) KeepShorter(here, {rest.rest, rest.source});
      }
      if (options.known) {
        if (std::optional<std::vector<Click>> line =
                options.known(i, AnalysedPosition(start, i, board))) {
          // Believed only as the rules replay it: a line that does not clear exactly is none.
          const ReplayedLine replay = ReplayOnRules(board, *line);
          if (replay.check.cleared() && replay.check.exact) {
            RememberAlong(along, replay, *line, AnalysisSource::kKnown);
            KeepShorter(here, {std::move(*line), AnalysisSource::kKnown});
          }
        }
      }
      if (!here && search_usable && IsPackable(board)) {
        try {
          if (!search) {
            BestLineRequest request = options.search;
            request.start = start.board;
            search = std::make_unique<BestLineSearch>(request);
            analysis.fit = search->fit();
          }
        } catch (const std::bad_alloc&) {
          search.reset();
          analysis.refusal = BestLineRefusal{BestLineRefusal::Reason::kOutOfMemory,
                                             {},
                                             options.search.width.has_value(),
                                             options.search.threads > 0,
                                             {}};
          search_usable = false;
        }
        if (search && search->refusal()) {
          analysis.refusal = search->refusal();
          search_usable = false;
        } else if (search) {
          BestLineObserver observer;
          if (options.searching)
            observer.progress = [&](const BeamProgress& p) { options.searching(i, p); };
          BestLineOutcome outcome = search->Find(board, stop, observer);
          if (const auto* refusal = std::get_if<BestLineRefusal>(&outcome)) {
            analysis.refusal = *refusal;
            search_usable = false;
          } else {
            BestLineFound& line = std::get<BestLineFound>(outcome);
            // A search cut by the stop is not an answer.
            if (line.search.interrupted) {
              analysis.stopped = true;
              break;
            }
            ++analysis.searched;
            const std::vector<BeamRound>& rounds = line.search.rounds;
            if (line.search.timed_out && !rounds.empty() && !rounds.front().completed)
              ++analysis.cut_by_time;
            if (line.replay.check.cleared() && line.replay.check.exact) {
              RememberAlong(along, line.replay, line.search.clicks, AnalysisSource::kSearch);
              here = FoundLine{std::move(line.search.clicks), AnalysisSource::kSearch};
            }
          }
        }
      }
    }
    reached = i + 1;
    if (progress) progress(reached, total);
  }
  // The positions beyond a stop keep the game's own continuation: the values reached are
  // still never worse than what the game went on to take.
  analysis.positions = ValueGame(boards, clicks, found);
  analysis.positions.resize(static_cast<std::size_t>(reached));
  if (analysis.stopped && !analysis.positions.empty()) {
    analysis.positions.back().lost_hits = 0;
    analysis.positions.back().lost_ground = false;
  }
  return analysis;
}

const char* AnalysisSourceName(AnalysisSource source) {
  switch (source) {
    case AnalysisSource::kNone:
      return "none";
    case AnalysisSource::kSearch:
      return "search";
    case AnalysisSource::kKnown:
      return "known";
    case AnalysisSource::kGame:
      return "game";
  }
  return "none";
}

}  // namespace plovix
