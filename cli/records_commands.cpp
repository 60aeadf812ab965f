// SPDX-License-Identifier: GPL-3.0-or-later
// The records commands build their output before it is printed, as every command does; what
// they store goes to the library as they go, so an interrupted sweep keeps what it finished.
#include "cli/records_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <variant>

#include "cli/beam_report.h"
#include "cli/board_source.h"
#include "cli/stop_signals.h"
#include "core/click_text.h"
#include "core/fast_engine.h"
#include "core/json_text.h"
#include "core/plain_text.h"
#include "core/printable_text.h"
#include "core/random_board.h"
#include "game/analysis.h"
#include "game/best_line.h"
#include "game/bounded_read.h"
#include "records/records.h"
#include "records/records_json.h"
#include "search/system_memory.h"
#include "search/thread_pool.h"

namespace plovix::cli {
namespace {

using records::Library;
using records::RecordsError;

constexpr std::string_view kListHeader =
    "Position\tBest\tFound by\tOptions\tDate\tOwn best\tGames\n";

// RunCli names the program before the first line of a bad input's message: not twice.
RunOutput BadInput(std::string err) {
  constexpr std::string_view kName = "plovix-cli: ";
  if (err.starts_with(kName)) err.erase(0, kName.size());
  return RunOutput{kExitBadInput, "", std::move(err)};
}

std::string ErrorLine(const RecordsError& error) {
  return "plovix-cli: " + records::DescribeError(error) + "\n";
}

// The library the command names, or none (--no-records, or no home to put it in).
std::optional<std::string> RecordsPath(const Command& command) {
  if (command.no_records) return std::nullopt;
  if (command.records_path) return *command.records_path;
  std::string path = Library::DefaultPath();
  if (path.empty()) return std::nullopt;
  return path;
}

// Opens the command's library; `err` gets the one line that says why it is not used.
std::optional<Library> OpenLibrary(const Command& command, std::string& err) {
  const std::optional<std::string> path = RecordsPath(command);
  if (!path) return std::nullopt;
  std::variant<Library, RecordsError> opened = Library::Open(*path);
  if (auto* error = std::get_if<RecordsError>(&opened)) {
    err += ErrorLine(*error);
    return std::nullopt;
  }
  return std::move(std::get<Library>(opened));
}

// The options that decide a beam's line, as the library keeps them: a sweep skips a position
// searched with the same text. Threads are not part of it: they never change the line.
std::string BeamOptionsText(const CliOptions& options) {
  std::string text = "beam";
  if (options.width) text += " width=" + std::to_string(*options.width);
  if (options.time_limit_seconds) {
    std::ostringstream seconds;
    seconds << *options.time_limit_seconds;
    text += " time-limit=" + seconds.str();
  }
  if (!options.width && !options.time_limit_seconds) text += " default";
  return text;
}

// One sweep position: how it starts, and how messages name it.
struct SweepPosition {
  GameStart start;
  std::string name;
};

std::optional<RunOutput> SweepPositions(const Command& command,
                                        std::vector<SweepPosition>& positions) {
  if (command.sweep_sequences) {
    for (int code = 0; code < 256; ++code) {
      std::string sequence;
      for (int shift = 6; shift >= 0; shift -= 2)
        sequence += static_cast<char>('a' + ((code >> shift) & 3));
      if (StartSequenceAccepted(sequence))
        positions.push_back({GameStart{sequence, TemplateWithSequence(sequence)}, sequence});
    }
  } else if (command.random_count) {
    const std::uint64_t seed = command.seed.value_or(0);
    for (int i = 0; i < *command.random_count; ++i) {
      RandomBoardOptions options;
      options.seed = seed + static_cast<std::uint64_t>(i);
      positions.push_back({GameStart{"", RandomBoard(options)},
                           std::string("seed ").append(std::to_string(options.seed))});
    }
  } else {
    for (const std::string& source : command.sweep_boards) {
      // Read as every --board is; a sweep has no standard input to give "-".
      LoadedBoard loaded = LoadBoardSource(source, -1);
      if (!loaded.board) return loaded.failure;
      // Appended, not "'" + text: GCC 12's -Wrestrict misreads that form at -O3.
      std::string label = "'";
      label.append(PrintableText(source)).append("'");
      positions.push_back({GameStart{"", *loaded.board}, std::move(label)});
    }
  }
  return std::nullopt;
}

}  // namespace

std::string StoreSolvedLine(const Command& command, const GameStart& start,
                            const BeamResult& result) {
  std::string err;
  std::optional<Library> library = OpenLibrary(command, err);
  if (!library) return err;
  records::KnownLine line;
  line.clicks = result.clicks;
  line.proven_shortest = result.optimal;
  line.source = std::string(records::kSourceBeam);
  line.options = BeamOptionsText(command.options);
  line.work = result.work;
  // A line that does not clear is simply not a record: nothing to say about it.
  if (auto error = library->OfferLine(start, line);
      error && error->fault != records::RecordsFault::kLineDoesNotClear)
    err += ErrorLine(*error);
  return err;
}

RunOutput AnalyseCommand(const Command& command, const GameFile& game, ProgressOutput progress) {
  AnalysisOptions options;
  if (command.options.width) options.width = *command.options.width;
  // One thread unless asked: at a small width more threads cost more than they share.
  if (command.options.threads > 0) options.threads = static_cast<unsigned>(command.options.threads);
  const StopOnSignals stop;
  std::vector<MoveAnalysis> moves;
  {
    ProgressLine line(progress);
    moves = AnalyseGame(
        game.start, game.clicks, options,
        [&](int done, int total) {
          // Each position is news: no clock needed.
          line.Show("analyse: position " + std::to_string(done) + " of " + std::to_string(total), 0,
                    true);
        },
        stop.flag());
  }
  std::ostringstream out;
  if (command.options.json) {
    out << JsonStart() << "\"width\": " << options.width << ", \"positions\": [";
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const MoveAnalysis& m = moves[i];
      out << (i ? ", " : "") << "{\"index\": " << m.index << ", \"hits_played\": " << m.hits_played
          << ", \"hits_needed\": " << (m.hits_needed ? std::to_string(*m.hits_needed) : "null")
          << ", \"better_click\": " << (m.better_click ? JsonMove(*m.better_click) : "null")
          << ", \"lost_ground\": " << (m.lost_ground ? "true" : "false") << "}";
    }
    out << "]}\n";
  } else {
    out << "Position  Played  Needed  Total  Beam's move\n";
    for (const MoveAnalysis& m : moves) {
      char row[96];
      const std::string needed = m.hits_needed ? std::to_string(*m.hits_needed) : "-";
      const std::string total =
          m.hits_needed ? std::to_string(m.hits_played + *m.hits_needed) : "-";
      std::snprintf(row, sizeof row, "%8d  %6d  %6s  %5s  %s", m.index, m.hits_played,
                    needed.c_str(), total.c_str(),
                    m.better_click ? ClickText(*m.better_click).c_str() : "-");
      out << row << (m.lost_ground ? "  lost ground" : "") << "\n";
    }
  }
  RunOutput output{kExitOk, out.str(), ""};
  if (stop.signal() != 0) {
    output.err = "plovix-cli: interrupted: the positions analysed so far are printed\n";
    output.exit_code = stop.signal() == SIGTERM ? kExitTerminated : kExitInterrupted;
  }
  return output;
}

RunOutput SweepCommand(const Command& command, ProgressOutput progress) {
  std::vector<SweepPosition> positions;
  if (std::optional<RunOutput> failure = SweepPositions(command, positions)) return *failure;
  std::string err;
  std::optional<Library> library = OpenLibrary(command, err);
  // The first fault of the library is said once; the sweep goes on without it.
  auto drop_library = [&](const RecordsError& error) {
    err += ErrorLine(error);
    library.reset();
  };
  const std::string options_text = BeamOptionsText(command.options);
  // One memory fit and one pool for the whole sweep: for the fullest board.
  BestLineRequest request;
  request.width = command.options.width;
  request.time_limit_seconds = command.options.time_limit_seconds;
  request.threads =
      command.options.threads > 0 ? static_cast<unsigned>(command.options.threads) : 0;
  int blocks = 0;
  for (const SweepPosition& position : positions)
    blocks = std::max(blocks, CountBlocks(position.start.board));
  BestLineSearch search(request, blocks);
  if (search.refusal()) {
    if (search.refusal()->reason != BestLineRefusal::Reason::kMemoryTooSmall)
      return BeamRefusalOutput(*search.refusal());
    return Fail(kExitOutOfMemory,
                "the sweep's beam does not fit in memory: try a smaller --width or fewer "
                "--threads");
  }
  const StopOnSignals stop;
  std::ostringstream out;
  int searched = 0;
  int skipped = 0;
  int share = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (static_cast<int>(i % static_cast<std::size_t>(command.shard_count)) == command.shard_index)
      ++share;
  }
  int done = 0;
  ProgressLine progress_line(progress);
  for (std::size_t i = 0; i < positions.size() && stop.signal() == 0; ++i) {
    if (static_cast<int>(i % static_cast<std::size_t>(command.shard_count)) != command.shard_index)
      continue;
    const SweepPosition& position = positions[i];
    const records::PositionKey key = records::KeyOf(position.start);
    ++done;
    progress_line.Show("sweep: " + std::to_string(done) + " of " + std::to_string(share) + " (" +
                           std::to_string(skipped) + " skipped) " + position.name,
                       0, true);
    if (library) {
      std::variant<bool, RecordsError> seen = library->WasSearched(key, options_text);
      if (auto* error = std::get_if<RecordsError>(&seen)) {
        drop_library(*error);
      } else if (std::get<bool>(seen)) {
        ++skipped;
        continue;
      }
    }
    const Board& board = position.start.board;
    if (!IsPackable(board)) {
      err += "plovix-cli: sweep: " + position.name + ": the beam needs codes a .. d and ?\n";
      continue;
    }
    const BestLineOutcome outcome = search.Find(board, stop.flag(), {});
    if (const auto* refusal = std::get_if<BestLineRefusal>(&outcome))
      return BeamRefusalOutput(*refusal);
    const BeamResult& result = std::get<BestLineFound>(outcome).search;
    if (result.interrupted) break;  // not a finished search: neither printed nor marked
    ++searched;
    // The replay is of the board; a sequence's board is that sequence's start.
    const LineCheck& check = std::get<BestLineFound>(outcome).replay.check;
    records::KnownLine line;
    line.clicks = result.clicks;
    line.hits = check.hits;
    line.proven_shortest = result.optimal;
    line.source = std::string(records::kSourceSweep);
    line.options = options_text;
    line.work = result.work;
    line.version = PLOVIX_VERSION;
    line.date = records::UtcNow();
    if (!check.cleared() || !check.exact) {
      err += "plovix-cli: sweep: " + position.name + ": no full clear found\n";
    } else {
      out << records::LineJson(key, line) << "\n";
    }
    if (library) {
      if (auto error = library->OfferLine(position.start, line);
          error && error->fault != records::RecordsFault::kLineDoesNotClear) {
        drop_library(*error);
      } else if (auto marked = library->MarkSearched(
                     key, options_text,
                     check.cleared() ? std::optional<int>(check.hits) : std::nullopt)) {
        drop_library(*marked);
      }
    }
  }
  progress_line.End();
  err += "plovix-cli: sweep: " + std::to_string(searched) + " searched, " +
         std::to_string(skipped) + " already searched with " + options_text + "\n";
  RunOutput output{kExitOk, out.str(), err};
  if (stop.signal() != 0) {
    output.err += "plovix-cli: interrupted: the positions searched so far are printed and kept\n";
    output.exit_code = stop.signal() == SIGTERM ? kExitTerminated : kExitInterrupted;
  }
  return output;
}

RunOutput RecordsCommand(const Command& command, int input_fd) {
  const std::optional<std::string> path = RecordsPath(command);
  if (!path) return Fail(kExitRecordsFailed, "plovix-cli: no records library: HOME is not set");
  records::OpenOptions open_options;
  // Reading needs no write: a library on a read-only disk still lists and checks.
  open_options.read_only = command.records_action != "import";
  // No library yet: nothing to list or export (reading must not make one).
  if (open_options.read_only && command.records_action != "check" &&
      !std::filesystem::exists(*path)) {
    return {kExitOk,
            command.records_action == "export" ? ""
            : command.options.json             ? JsonStart() + "\"records\": []}\n"
                                               : std::string(kListHeader),
            ""};
  }
  std::variant<Library, RecordsError> opened = Library::Open(*path, open_options);
  if (auto* error = std::get_if<RecordsError>(&opened))
    return Fail(kExitRecordsFailed, "plovix-cli: " + records::DescribeError(*error));
  Library& library = std::get<Library>(opened);
  const std::string& action = command.records_action;
  if (action == "check") {
    std::variant<std::string, RecordsError> report = library.Check();
    if (auto* error = std::get_if<RecordsError>(&report))
      return Fail(kExitRecordsFailed, "plovix-cli: " + records::DescribeError(*error));
    const std::string& text = std::get<std::string>(report);
    return {text == "ok" ? kExitOk : kExitRecordsFailed, text + "\n", ""};
  }
  if (action == "import") {
    const BoundedText text = command.records_file == "-"
                                 ? ReadBounded(input_fd, kMaxImportBytes)
                                 : ReadBoundedFile(command.records_file, kMaxImportBytes);
    const std::string name = "'" + PrintableText(command.records_file) + "'";
    if (text.error != 0 || text.too_long)
      return Fail(kExitBadInput,
                  "plovix-cli: cannot read " + name + (text.too_long ? ": too long" : ""));
    std::string err;
    int read = 0, improved_count = 0, refused = 0, number = 0;
    std::istringstream lines(text.text);
    std::string row;
    while (std::getline(lines, row)) {
      ++number;
      if (TrimBlanks(row).empty()) continue;
      std::string error;
      std::optional<records::ParsedLine> parsed = records::ParseLineJson(row, &error);
      std::optional<GameStart> start = parsed ? records::StartOf(parsed->key) : std::nullopt;
      if (!start) {
        err += "plovix-cli: " + name + " line " + std::to_string(number) + ": " +
               (parsed ? "names no position" : error) + "\n";
        ++refused;
        continue;
      }
      ++read;
      if (parsed->line.source.empty()) parsed->line.source = std::string(records::kSourceImport);
      bool improved = false;
      if (auto fault = library.OfferLine(*start, parsed->line, &improved)) {
        if (fault->fault != records::RecordsFault::kLineDoesNotClear)
          return {kExitRecordsFailed, "", err + ErrorLine(*fault)};
        err += "plovix-cli: " + name + " line " + std::to_string(number) +
               ": does not clear the board on the rules: not stored\n";
        ++refused;
        continue;
      }
      if (improved) ++improved_count;
      // A sweep's result counts as searched in the library it is merged into, so a sweep run
      // there later skips it too.
      if (parsed->line.source == records::kSourceSweep && !parsed->line.options.empty()) {
        if (auto fault = library.MarkSearched(parsed->key, parsed->line.options,
                                              static_cast<int>(parsed->line.clicks.size())))
          return {kExitRecordsFailed, "", err + ErrorLine(*fault)};
      }
    }
    err += "plovix-cli: import: " + std::to_string(read) + " lines read, " +
           std::to_string(improved_count) + " improved the library, " + std::to_string(refused) +
           " refused\n";
    if (refused > 0) return BadInput(err);
    return {kExitOk, "", err};
  }
  std::variant<std::vector<records::PositionRecord>, RecordsError> listed = library.List();
  if (auto* error = std::get_if<RecordsError>(&listed))
    return Fail(kExitRecordsFailed, "plovix-cli: " + records::DescribeError(*error));
  const std::vector<records::PositionRecord>& all = std::get<0>(listed);
  std::ostringstream out;
  if (action == "export") {
    for (const records::PositionRecord& record : all) {
      if (record.best) out << records::LineJson(record.key, *record.best) << "\n";
    }
  } else if (command.options.json) {
    out << JsonStart() << "\"records\": [";
    for (std::size_t i = 0; i < all.size(); ++i) {
      const records::PositionRecord& r = all[i];
      out << (i ? ", " : "") << "{\"sequence\": " << JsonString(r.key.sequence)
          << ", \"board_code\": " << JsonString(r.key.board_code)
          << ", \"best_hits\": " << (r.best ? std::to_string(r.best->hits) : "null")
          << ", \"proven_shortest\": " << (r.best && r.best->proven_shortest ? "true" : "false")
          << ", \"source\": " << JsonString(r.best ? r.best->source : "")
          << ", \"options\": " << JsonString(r.best ? r.best->options : "")
          << ", \"date\": " << JsonString(r.best ? r.best->date : "") << ", \"own_best_hits\": "
          << (r.own_best_hits ? std::to_string(*r.own_best_hits) : "null")
          << ", \"games_finished\": " << r.games_finished << "}";
    }
    out << "]}\n";
  } else {
    out << kListHeader;
    for (const records::PositionRecord& r : all) {
      // An imported library's texts are anyone's: shown escaped, as every user text is.
      out << (r.key.sequence.empty() ? r.key.board_code : r.key.sequence) << "\t"
          << (r.best ? std::to_string(r.best->hits) + (r.best->proven_shortest ? "*" : "") : "-")
          << "\t" << (r.best ? PrintableText(r.best->source) : "-") << "\t"
          << (r.best && !r.best->options.empty() ? PrintableText(r.best->options) : "-") << "\t"
          << (r.best ? PrintableText(r.best->date) : "-") << "\t"
          << (r.own_best_hits ? std::to_string(*r.own_best_hits) : "-") << "\t" << r.games_finished
          << "\n";
    }
  }
  return {kExitOk, out.str(), ""};
}

}  // namespace plovix::cli
