// SPDX-License-Identifier: GPL-3.0-or-later
// Every command builds its whole output before anything is printed, so a failure found late
// (an unreadable board, a refused sequence) still leaves standard output empty.
#include "cli/commands.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <variant>

#include "cli/beam_report.h"
#include "cli/board_source.h"
#include "cli/records_commands.h"
#include "cli/stop_signals.h"
#include "core/board.h"
#include "core/board_code.h"
#include "core/click_text.h"
#include "core/fast_engine.h"
#include "core/json_text.h"
#include "core/printable_text.h"
#include "core/random_board.h"
#include "game/best_line.h"
#include "game/board_picture.h"
#include "game/bounded_read.h"
#include "game/file_save.h"
#include "game/game_file.h"
#include "game/headless_game.h"
#include "game/parse_error_text.h"
#include "game/solve.h"
#include "search/beam_solver.h"
#include "search/lookahead.h"
#include "search/system_memory.h"
#include "search/thread_pool.h"

namespace plovix::cli {
namespace {

constexpr std::string_view kRefusedText = "Combinaison invalide car elle provoque des clusters";

// The game file of a game played from the command's start: a game begun on the start layout
// with the command's sequence names that sequence, as the window's start sequence would.
GameFile SavedGame(const Command& command, const Game& game) {
  GameFile file = GameFileOf(game);
  if (!command.sequence.empty()) file.start = GameStart{command.sequence, file.start.board};
  return file;
}

// The start layout with an accepted sequence, or the refusal.
LoadedBoard StartBoard(const std::string& sequence) {
  if (!StartSequenceAccepted(sequence)) {
    return {std::nullopt, Fail(kExitRefusedSequence, std::string(kRefusedText))};
  }
  return {TemplateWithSequence(sequence), {}};
}

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
  return out + "]";
}

std::vector<std::string> BoardLines(const Board& board) {
  std::vector<std::string> lines;
  for (int row = 0; row < kBoardSize; ++row) {
    lines.emplace_back(board.cells.begin() + row * kBoardSize,
                       board.cells.begin() + (row + 1) * kBoardSize);
  }
  return lines;
}

std::string EndName(SolveEnd end) {
  switch (end) {
    case SolveEnd::kBoardEmpty:
      return "board_empty";
    case SolveEnd::kNoCandidate:
      return "no_candidate";
    case SolveEnd::kNoBlockAtStep:
      return "no_block_at_step";
  }
  return "";
}

RunOutput Sequences(const Command& command) {
  std::vector<std::string> accepted;
  for (int code = 0; code < 256; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2) {
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    }
    if (StartSequenceAccepted(sequence)) accepted.push_back(sequence);
  }
  RunOutput output;
  if (command.options.json) {
    output.out = JsonStart() + "\"sequences\": " + JsonStrings(accepted) + "}\n";
  } else {
    for (const std::string& sequence : accepted) output.out += sequence + "\n";
  }
  return output;
}

// The pool that a look-ahead command's suggestions share, started once for the whole command:
// without --threads, lowered to what the memory holds (FitLookaheadThreads), said in `note`.
ThreadPool PoolFor(const CliOptions& options, std::string& note) {
  const ThreadFit fit = FitLookaheadThreads(RequestedThreads(options), options.threads > 0,
                                            ReadMemoryReadings(), ThreadReserveBytes());
  if (fit.lowered && fit.measured) {
    note = "plovix-cli: " + Measured(*fit.measured, fit.threads) + ": search threads lowered to " +
           std::to_string(fit.threads) + "\n";
  }
  return ThreadPool(fit.threads);
}

// The solve's report: the move log, the hits and the blocks left of the game as played, and
// with --json the fields of `more_json` (", \"name\": value" each) after them. With --save
// the game is written first; if that fails nothing else is reported. With --save=- the game
// file is standard output, alone, and the report follows `err` on standard error.
RunOutput SolveReport(const Command& command, const Game& game, std::string_view end,
                      std::string err, std::string_view more_json = {}) {
  std::string saved_text;
  if (command.save_path) {
    std::string error;
    const GameFile file = SavedGame(command, game);
    if (*command.save_path == "-") {
      const std::optional<std::string> text = CheckedGameFileText(file, &error);
      if (!text) {
        return Fail(kExitOutputFailed, "cannot save the game to standard output: " + error);
      }
      saved_text = *text;
    } else if (!WriteGameFile(*command.save_path, file, &error)) {
      return Fail(kExitOutputFailed, PrintableText(error));
    }
  }
  const std::int32_t left = CountBlocks(game.board());
  std::ostringstream out;
  if (command.options.json) {
    out << JsonStart() << "\"moves\": " << JsonMoves(game.clicks())
        << ", \"total_hits\": " << game.TotalHits << ", \"blocks_left\": " << left
        << ", \"end\": " << JsonString(end) << more_json << "}\n";
  } else {
    for (const std::string& line : game.move_log()) out << line << "\n";
    out << "Total Hits: " << game.TotalHits << "\nBlocs left: " << left << "\n";
  }
  if (command.save_path == "-") return {kExitOk, std::move(saved_text), std::move(err) + out.str()};
  return {kExitOk, out.str(), std::move(err)};
}

RunOutput Solve(const Command& command, const Board& start) {
  const SearchLimits limits = LimitsFor(command.options);
  std::string note;
  ThreadPool pool = PoolFor(command.options, note);
  HeadlessGame game(start, limits, &pool);
  const SolveEnd end = RunSolve(game);
  return SolveReport(command, game, EndName(end), std::move(note));
}

// The JSON fields a beam solve adds to the solve's: whether the line is proven shortest, the
// widths of each round that ran (the default schedule's first, then a time limit's growing
// ones) and whether it ran to its end, the work spent, and what cut the search short.
std::string BeamJson(const BeamResult& result) {
  std::ostringstream out;
  out << ", \"optimal\": " << (result.optimal ? "true" : "false") << ", \"rounds\": [";
  for (std::size_t i = 0; i < result.rounds.size(); ++i) {
    const BeamRound& round = result.rounds[i];
    out << (i ? ", " : "") << "{\"width\": " << round.width
        << ", \"restart_width\": " << round.restart_width
        << ", \"completed\": " << (round.completed ? "true" : "false") << "}";
  }
  out << "], \"work\": " << result.work
      << ", \"budget_limited\": " << (result.budget_limited ? "true" : "false")
      << ", \"timed_out\": " << (result.timed_out ? "true" : "false")
      << ", \"interrupted\": " << (result.interrupted ? "true" : "false");
  return out.str();
}

// The beam's line as the live rules replayed it from the start board: what is printed is what
// the rules did, so the count is right even if the search were wrong.
RunOutput SolveByBeamCommand(const Command& command, const Board& start, ProgressOutput progress,
                             const RunHooks& hooks) {
  const BestLineRequest request = BeamRequest(command, start, hooks.clock);
  // Before the pool starts, so that its threads hold the stop signals too: one that comes is
  // taken by this thread during the search, and waits for the output after it.
  if (IsPackable(start)) HoldStopSignals();
  BestLineSearch search(request);
  BestLineOutcome outcome;
  int stop_signal = 0;
  {
    ProgressLine line(progress);
    BeamProgress last{.width = -1};
    const auto show = [&](const BeamProgress& p) {
      // Short searches stay silent on a terminal.
      if (progress.terminal && p.elapsed_seconds < 1.0) return;
      // A new width (the restarts, a time limit's next round) or a better line is news.
      const bool news = p.width != last.width || p.best_hits != last.best_hits;
      last = p;
      line.Show(BeamProgressText(p), p.elapsed_seconds, news);
    };
    // Ctrl-C, SIGTERM or SIGHUP ends the search as its time limit would, and its line is
    // still replayed and printed; the handlers are gone before the progress line ends.
    const StopOnSignals stop;
    outcome = search.Find(start, stop.flag(), {.progress = show});
    stop_signal = stop.signal();
  }
  if (const auto* refusal = std::get_if<BestLineRefusal>(&outcome))
    return BeamRefusalOutput(*refusal);
  const BestLineFound& found = std::get<BestLineFound>(outcome);
  if (hooks.after_search) hooks.after_search();
  const BeamResult& result = found.search;
  const LineCheck& check = found.replay.check;
  const Game& game = found.replay.game;
  std::string err = MemoryNote(found.memory);
  const bool cleared = check.cleared();
  const bool exact = check.exact;
  if (!cleared) {
    err += "plovix-cli: no full clear found; the best line found leaves " +
           std::to_string(check.blocks_left) + " blocks\n";
  } else if (!exact) {
    err += "plovix-cli: the beam's line replays in " + std::to_string(game.TotalHits) +
           " hits, not " + std::to_string(result.clicks.size()) + "; printed as replayed\n";
  }
  const BeamRound& first_round = result.rounds.front();
  const std::string widths =
      std::to_string(first_round.width) + " / " + std::to_string(first_round.restart_width);
  // What the search found is kept for the next time; a library that fails says so in one line.
  if (cleared && exact)
    err += StoreSolvedLine(command, GameStart{command.sequence, start}, result, found.memory);
  if (stop_signal != 0) {
    err += "plovix-cli: interrupted: the best line found so far is printed\n";
  } else if (result.timed_out && !first_round.completed) {
    err += "plovix-cli: the time limit ended the search before the default search (beam widths " +
           widths + ") was done: the best line found by then is printed\n";
  } else if (result.budget_limited) {
    err += "plovix-cli: the work budget limited the search (beam widths " + widths +
           "): the best line found within it is printed\n";
  }
  RunOutput output = SolveReport(command, game, cleared ? "board_empty" : "not_cleared",
                                 std::move(err), BeamJson(result));
  if (stop_signal != 0) output.exit_code = StopSignalExit(stop_signal);
  return output;
}

RunOutput Suggest(const Command& command, const Board& board) {
  const SearchLimits limits = LimitsFor(command.options);
  std::string note;
  ThreadPool pool = PoolFor(command.options, note);
  HeadlessGame game(board, limits, &pool);
  const SuggestionResult result = game.Suggest();
  std::ostringstream out;
  if (command.options.json) {
    // No candidate: no count of blocks left, and every step of the plan empty.
    out << JsonStart() << "\"depth\": " << result.depth << ", \"lines\": " << result.lines
        << ", \"blocks_left\": "
        << (result.best == kUnsetScore ? "null" : std::to_string(result.best)) << ", \"plan\": [";
    for (std::size_t i = 0; i < game.MovePlan.size(); ++i) {
      const PlanStep& step = game.MovePlan[i];
      out << (i ? ", " : "");
      if (step == kEmptyStep || step.Col < 0 || step.Row < 0) {
        out << "null";
      } else {
        out << "{\"col\": " << step.Col << ", \"row\": " << step.Row
            << ", \"click\": " << JsonString(ClickText({step.Col, step.Row}))
            << ", \"score\": " << step.Score << "}";
      }
    }
    out << "]}\n";
  } else {
    out << "Depth: " << result.depth << "\nLines: " << result.lines
        << "\nBlocs left: " << result.best << "\n";
    for (std::size_t i = 0; i < game.MovePlan.size(); ++i) {
      const PlanStep& step = game.MovePlan[i];
      out << "Step " << i << ": " << step.Col << " " << step.Row << " " << step.Score << "\n";
    }
  }
  return {kExitOk, out.str(), std::move(note)};
}

// `saved`, when given, is the game to continue (--game): its start and its clicks come first.
RunOutput Play(const Command& command, const Board& start, const GameFile* saved) {
  const SearchLimits limits = LimitsFor(command.options);
  HeadlessGame game(start, limits);
  ParseError error;
  // A parsed game file is valid, so it opens.
  if (saved != nullptr && !OpenGame(game, *saved, &error)) {
    return Fail(kExitBadInput, EnglishText(error));
  }
  for (const Click& move : command.moves) game.PlayMove(move.col, move.row);
  const Board& board = game.board();
  std::ostringstream out;
  if (command.board_only) {
    out << BoardToText(board);  // a board text, ready for --board=-
  } else if (command.options.json) {
    out << JsonStart() << "\"board\": " << JsonStrings(BoardLines(board))
        << ", \"penalty\": " << GridPenalty(board) << ", \"blocks_left\": " << CountBlocks(board)
        << ", \"total_hits\": " << game.TotalHits << ", \"log\": " << JsonMoves(game.clicks())
        << "}\n";
  } else {
    out << BoardToText(board) << "Show Grid Penalty: " << GridPenalty(board)
        << "\nBlocs left: " << CountBlocks(board) << "\nTotal Hits: " << game.TotalHits << "\n";
  }
  return {kExitOk, out.str(), ""};
}

// ---- Positions: board codes in place of files, random boards, codes and pictures ----

// A seed nobody chose: the system's random device mixed with the clock, so that two runs in
// one second differ even where the device is a fixed sequence.
std::uint64_t ChosenSeed() {
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (std::uint64_t{device()} << 32) | device();
  } catch (const std::exception&) {
    // No random device: the clock alone.
  }
  return SplitMix64(seed).Next();
}

RunOutput RandomCommand(const Command& command) {
  const std::uint64_t seed = command.seed ? *command.seed : ChosenSeed();
  const Board board = RandomBoard({seed, command.colours, command.no_regions});
  if (command.options.json) {
    // The seed as a string: JSON readers keep only 53 bits of a number.
    std::string out = JsonStart() + "\"seed\": " + JsonString(std::to_string(seed)) +
                      ", \"colours\": " + std::to_string(command.colours) +
                      ", \"no_regions\": " + (command.no_regions ? "true" : "false") +
                      ", \"board\": " + JsonStrings(BoardLines(board)) +
                      ", \"code\": " + JsonString(BoardCode(board)) + "}\n";
    return {kExitOk, std::move(out), ""};
  }
  // Standard output stays a board text, ready for --board=-; the chosen seed goes to stderr.
  std::string note;
  if (!command.seed) {
    note = "plovix-cli: random board of seed " + std::to_string(seed) +
           " (--seed=" + std::to_string(seed) + " makes it again)\n";
  }
  return {kExitOk, BoardToText(board), std::move(note)};
}

RunOutput CodeCommand(const Command& command, const Board& board) {
  const std::string code = BoardCode(board);
  if (command.options.json) {
    return {kExitOk,
            JsonStart() + "\"code\": " + JsonString(code) +
                ", \"board\": " + JsonStrings(BoardLines(board)) + "}\n",
            ""};
  }
  return {kExitOk, code + "\n", ""};
}

// `saved`, when given (--game), brings the line: its clicks, drawn on its start board.
RunOutput RenderCommand(const Command& command, const Board& board, const GameFile* saved) {
  PictureOptions options;
  options.line = saved != nullptr ? saved->clicks : command.line;
  std::string picture;
  if (command.format == PictureFormat::kPng) {
    PngResult png = BoardPng(board, options);
    if (!png.error.empty()) return Fail(kExitOutputFailed, png.error);
    picture = std::move(png.bytes);
  } else {
    picture = BoardSvg(board, options);
  }
  if (*command.output_path == "-") return {kExitOk, std::move(picture), ""};
  // Replaced whole, as a saved game is: a failed write leaves the old picture, never half one.
  if (const std::optional<std::string> error = ReplaceFileWhole(*command.output_path, picture)) {
    return Fail(kExitOutputFailed,
                "cannot write picture '" + PrintableText(*command.output_path) + "': " + *error);
  }
  return {kExitOk, "", ""};
}

}  // namespace

RunOutput RunCommand(const Command& command, int input_fd, ProgressOutput progress,
                     const RunHooks& hooks) {
  // Into a pipe or a file, progress only when asked for.
  if (!progress.terminal && !command.options.progress) progress.stream = nullptr;
  if (command.kind == CommandKind::kHelp) {
    return {kExitOk, command.help_topic ? CommandUsageText(*command.help_topic) : UsageText(), ""};
  }
  if (command.kind == CommandKind::kVersion) return {kExitOk, VersionText(), ""};
  if (command.kind == CommandKind::kSequences) return Sequences(command);
  if (command.kind == CommandKind::kRandom) return RandomCommand(command);
  if (command.kind == CommandKind::kSweep) return SweepCommand(command, progress, hooks);
  if (command.kind == CommandKind::kRecords) return RecordsCommand(command, input_fd);

  LoadedGame saved;
  LoadedBoard loaded;
  if (command.game_path) {
    saved = LoadGameSource(*command.game_path, input_fd);
    if (!saved.file) return saved.failure;
    loaded.board = saved.file->start.board;
  } else {
    loaded = command.board_path ? LoadBoardSource(*command.board_path, input_fd)
                                : StartBoard(command.sequence);
  }
  if (!loaded.board) return loaded.failure;
  const bool beam =
      command.kind == CommandKind::kSolve && command.options.strategy == SolveStrategy::kBeam;
  // A failed allocation anywhere in a search, on the caller or in a pool's task (the pool
  // hands it on), unwinds to here: its memory is freed by then, so the message can be built.
  try {
    switch (command.kind) {
      case CommandKind::kSolve:
        if (beam) return SolveByBeamCommand(command, *loaded.board, progress, hooks);
        return Solve(command, *loaded.board);
      case CommandKind::kSuggest:
        return Suggest(command, *loaded.board);
      case CommandKind::kPlay:
        return Play(command, *loaded.board, saved.file ? &*saved.file : nullptr);
      case CommandKind::kCode:
        return CodeCommand(command, *loaded.board);
      case CommandKind::kRender:
        return RenderCommand(command, *loaded.board, saved.file ? &*saved.file : nullptr);
      case CommandKind::kAnalyse:
        return AnalyseCommand(command, *saved.file, progress);
      case CommandKind::kHelp:
      case CommandKind::kVersion:
      case CommandKind::kSequences:
      case CommandKind::kRandom:
      case CommandKind::kSweep:
      case CommandKind::kRecords:
        break;
    }
  } catch (const std::bad_alloc&) {
    return Fail(kExitOutOfMemory, std::string("not enough memory for the search: try ") +
                                      (beam ? "a smaller --width or " : "") + "fewer --threads");
  } catch (const std::system_error& e) {
    // What std::thread throws when the system cannot start one more (its stack is memory too).
    if (e.code() != std::errc::resource_unavailable_try_again) throw;
    return Fail(kExitOutOfMemory, std::string("cannot start the search threads (") +
                                      e.code().message() + "): try fewer --threads");
  }
  return {kExitOk, "", ""};
}

RunOutput RunCli(std::span<const std::string> args, int input_fd, ProgressOutput progress,
                 const RunHooks& hooks) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.command) return Fail(kExitBadInput, "plovix-cli: " + parsed.error);
  RunOutput output = RunCommand(*parsed.command, input_fd, progress, hooks);
  if (output.exit_code == kExitBadInput || output.exit_code == kExitOutOfMemory ||
      output.exit_code == kExitOutputFailed)
    output.err = "plovix-cli: " + output.err;
  return output;
}

}  // namespace plovix::cli
