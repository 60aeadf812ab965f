// SPDX-License-Identifier: GPL-3.0-or-later
// The records commands build their output before it is printed, as every command does; what
// they store goes to the library as they go, so an interrupted sweep keeps what it finished.
#include "cli/records_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
#include "core/version.h"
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

// Turns a parsed Command into a RunOutput (exit code, output text, error text) for analysing a
// game, sweeping many positions with the beam, and listing, checking, exporting or merging a
// records library. StoreSolvedLine and SweepCommand open the library through OpenLibrary and carry
// on without it when that fails, while RecordsCommand treats the same failure as its own.
// BeamOptionsText links runs together: its text is stored with a line, and a later sweep asks the
// library for that same text before searching. Sweep and export both write lines with LineJson;
// import reads its rows with ParseLineJson.
constexpr std::string_view kListHeader =
    "Position\tBest\tFound by\tOptions\tDate\tOwn best\tGames\n";

// RunCli names the program before the first line of a bad input's message: not twice.
RunOutput BadInput(std::string err) {
  constexpr std::string_view kName = "plovix-cli: ";
  if (err.starts_with(kName)) err.erase(0, kName.size());
  return RunOutput{kExitBadInput, "", std::move(err)};
}

// Carries its own line end, so that it can be appended to a growing `err`. Do not pass it to Fail,
// which would add a second.
std::string ErrorLine(const RecordsError& error) {
  return "plovix-cli: " + records::DescribeError(error) + "\n";
}

// The library the command names, or none (--no-records, or no home to put it in).
std::optional<std::string> RecordsPath(const Command& command) {
  // Tested first, so --no-records wins even when a path is set as well.
  if (command.no_records) return std::nullopt;
  if (command.records_path) return *command.records_path;
  std::string path = Library::DefaultPath();
  if (path.empty()) return std::nullopt;
  return path;
}

// Opens the command's library to store in it; `err` gets the one line that says why it is not
// used (a library is never needed for the command itself to succeed).
std::optional<Library> OpenLibrary(const Command& command, std::string& err) {
  const std::optional<std::string> path = RecordsPath(command);
  if (!path) {
    if (!command.no_records) {
      err +=
          "plovix-cli: nothing is kept: neither HOME nor XDG_DATA_HOME is set, so there is "
          "no records library (--records=FILE names one)\n";
    }
    return std::nullopt;
  }
  std::variant<Library, RecordsError> opened = Library::Open(*path);
  if (auto* error = std::get_if<RecordsError>(&opened)) {
    err += ErrorLine(*error);
    return std::nullopt;
  }
  return std::move(std::get<Library>(opened));
}

// The options that decide a beam's line, as the library keeps them: a sweep skips a position
// searched with the same text. Threads are not part of it: they never change the line. Widths
// that the memory fit narrowed are: such a search is not the one asked for, and a search with
// the options asked for does not take it for its own.
std::string BeamOptionsText(const CliOptions& options, const BeamFit* fit = nullptr) {
  std::string text = "beam";
  if (options.width) text += " width=" + std::to_string(*options.width);
  if (options.time_limit_seconds) {
    std::ostringstream seconds;
    seconds << *options.time_limit_seconds;
    text += " time-limit=" + seconds.str();
  }
  if (!options.width && !options.time_limit_seconds) text += " default";
  if (fit && fit->narrowed) {
    text += " narrowed=" + std::to_string(fit->options.width) + "/" +
            std::to_string(fit->options.restart_width);
    if (fit->options.grow_width && fit->options.time_limit_seconds)
      text += " max-width=" + std::to_string(fit->options.max_width);
  }
  return text;
}

// One sweep position: how it starts, and how messages name it.
struct SweepPosition {
  GameStart start;
  std::string name;
};

// A sweep's positions, made one at a time when asked: a random sweep of any count holds one
// board at once.
struct SweepList {
  std::vector<SweepPosition> listed;  // --sequences, --boards
  std::uint64_t first_seed = 0;       // --random: seeds first_seed, first_seed + 1, ...
  std::size_t random_count = 0;

  std::size_t size() const { return random_count ? random_count : listed.size(); }
  // The blocks of the fullest board. A random board is full: any one is the fullest.
  int MostBlocks() const {
    if (random_count) return CountBlocks(At(0).start.board);
    int most = 0;
    for (const SweepPosition& position : listed)
      most = std::max(most, CountBlocks(position.start.board));
    return most;
  }
  SweepPosition At(std::size_t i) const {
    if (!random_count) return listed[i];
    RandomBoardOptions options;
    options.seed = first_seed + static_cast<std::uint64_t>(i);
    return {GameStart{"", RandomBoard(options)},
            std::string("seed ").append(std::to_string(options.seed))};
  }
};

std::optional<RunOutput> SweepPositions(const Command& command, SweepList& list) {
  std::vector<SweepPosition>& positions = list.listed;
  if (command.sweep_sequences) {
    for (int code = 0; code < 256; ++code) {
      std::string sequence;
      for (int shift = 6; shift >= 0; shift -= 2)
        sequence += static_cast<char>('a' + ((code >> shift) & 3));
      if (StartSequenceAccepted(sequence))
        positions.push_back({GameStart{sequence, TemplateWithSequence(sequence)}, sequence});
    }
  } else if (command.random_count) {
    list.first_seed = command.seed.value_or(0);
    list.random_count = static_cast<std::size_t>(*command.random_count);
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
                            const BeamResult& result, const BeamFit& fit) {
  std::string err;
  std::optional<Library> library = OpenLibrary(command, err);
  if (!library) return err;
  records::KnownLine line;
  line.clicks = result.clicks;
  line.proven_shortest = result.optimal;
  line.source = std::string(records::kSourceBeam);
  line.options = BeamOptionsText(command.options, &fit);
  line.work = result.work;
  // A line that does not clear is simply not a record: nothing to say about it.
  if (auto error = library->OfferLine(start, line);
      error && error->fault != records::RecordsFault::kLineDoesNotClear)
    err += ErrorLine(*error);
  return err;
}

RunOutput AnalyseCommand(const Command& command, const GameFile& game, ProgressOutput progress) {
  AnalysisOptions options;
  options.search.width = command.options.width;
  options.search.time_limit_seconds = command.options.time_limit_seconds;
  options.search.threads =
      command.options.threads > 0 ? static_cast<unsigned>(command.options.threads) : 0;
  std::string err;
  // The library's best lines are read, never written: one that does not exist yet is not made.
  std::optional<Library> library;
  if (const std::optional<std::string> path = RecordsPath(command);
      path && std::filesystem::exists(*path)) {
    records::OpenOptions read_only;
    read_only.read_only = true;
    std::variant<Library, RecordsError> opened = Library::Open(*path, read_only);
    if (auto* error = std::get_if<RecordsError>(&opened))
      err += ErrorLine(*error);
    else
      library.emplace(std::move(std::get<Library>(opened)));
  }
  if (library) {
    options.known = [&](int, const GameStart& position) -> std::optional<std::vector<Click>> {
      if (!library) return std::nullopt;
      auto found = library->Find(records::KeyOf(position));
      if (auto* error = std::get_if<RecordsError>(&found)) {
        // Said once; the analysis goes on without the library.
        err += ErrorLine(*error);
        library.reset();
        return std::nullopt;
      }
      const std::optional<records::PositionRecord>& record = std::get<0>(found);
      if (!record || !record->best) return std::nullopt;
      return record->best->clicks;
    };
  }
  GameAnalysis analysis;
  int stop_signal = 0;
  {
    ProgressLine line(progress);
    const std::string of = " of " + std::to_string(game.clicks.size() + 1);
    // A long search (a time limit) shows it is alive, as solve's does; its clock starts
    // with the position's search.
    options.searching = [&](int index, const BeamProgress& p) {
      if (progress.terminal && p.elapsed_seconds < 1.0) return;
      line.Show("analyse: searching position " + std::to_string(index + 1) + of + ": " +
                    BeamProgressText(p),
                p.elapsed_seconds, false);
    };
    // The pool's threads start and end inside this guard's life: a stop signal that reaches
    // one of them stops the analysis as it would on this thread.
    const StopOnSignals stop;
    analysis = AnalyseGame(
        game.start, game.clicks, options,
        [&](int done, int) {
          // Each position is news, and restarts the clock of the next search.
          line.Show("analyse: position " + std::to_string(done) + of, 0, true);
        },
        stop.flag());
    stop_signal = stop.signal();
  }
  if (analysis.fit) err += MemoryNote(*analysis.fit);
  if (analysis.cut_by_time > 0) {
    err += "plovix-cli: the time limit ended " + std::to_string(analysis.cut_by_time) + " of " +
           std::to_string(analysis.searched) +
           " searches before the default search was done: their values are the best found by "
           "then\n";
  }
  const std::vector<MoveAnalysis>& moves = analysis.positions;
  std::ostringstream out;
  if (command.options.json) {
    out << JsonStart() << "\"search\": " << JsonString(BeamOptionsText(command.options))
        << ", \"searched\": " << analysis.searched << ", \"positions\": [";
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const MoveAnalysis& m = moves[i];
      out << (i ? ", " : "") << "{\"index\": " << m.index << ", \"hits_played\": " << m.hits_played
          << ", \"hits_needed\": " << (m.hits_needed ? std::to_string(*m.hits_needed) : "null")
          << ", \"better_click\": " << (m.better_click ? JsonMove(*m.better_click) : "null")
          << ", \"source\": " << JsonString(AnalysisSourceName(m.source))
          << ", \"lost_hits\": " << m.lost_hits
          << ", \"lost_ground\": " << (m.lost_ground ? "true" : "false") << "}";
    }
    out << "]}\n";
  } else {
    out << "Position  Played  Needed  Total  Best move  From\n";
    for (const MoveAnalysis& m : moves) {
      char row[96];
      const std::string needed = m.hits_needed ? std::to_string(*m.hits_needed) : "-";
      const std::string total =
          m.hits_needed ? std::to_string(m.hits_played + *m.hits_needed) : "-";
      std::snprintf(row, sizeof row, "%8d  %6d  %6s  %5s  %-9s  %s", m.index, m.hits_played,
                    needed.c_str(), total.c_str(),
                    m.better_click ? ClickText(*m.better_click).c_str() : "-",
                    AnalysisSourceName(m.source));
      out << row;
      if (m.lost_ground) out << "  lost ground: +" << m.lost_hits;
      out << "\n";
    }
  }
  RunOutput output{kExitOk, out.str(), std::move(err)};
  if (analysis.refusal) {
    // What was valued before the search failed is still printed. First: RunCli names the
    // program before the refusal's line, which has no name of its own.
    RunOutput refused = BeamRefusalOutput(*analysis.refusal);
    output.exit_code = refused.exit_code;
    output.err = refused.err + output.err;
  }
  if (stop_signal != 0) {
    output.err += "plovix-cli: interrupted: the positions analysed so far are printed\n";
    output.exit_code = StopSignalExit(stop_signal);
  }
  return output;
}

RunOutput SweepCommand(const Command& command, ProgressOutput progress, const RunHooks& hooks) {
  SweepList positions;
  if (std::optional<RunOutput> failure = SweepPositions(command, positions)) return *failure;
  std::string err;
  std::optional<Library> library = OpenLibrary(command, err);
  // The first fault of the library is said once; the sweep goes on without it.
  auto drop_library = [&](const RecordsError& error) {
    err += ErrorLine(error);
    library.reset();
  };
  // One memory fit and one pool for the whole sweep: for the fullest board.
  const int blocks = positions.MostBlocks();
  BestLineRequest request = BeamRequest(command, Board{}, hooks.clock);
  if (hooks.read_memory) request.read_memory = hooks.read_memory;
  BestLineSearch search(request, blocks);
  if (search.refusal()) {
    if (search.refusal()->reason != BestLineRefusal::Reason::kMemoryTooSmall)
      return BeamRefusalOutput(*search.refusal());
    return Fail(kExitOutOfMemory,
                "the sweep's beam does not fit in memory: try a smaller --width or fewer "
                "--threads");
  }
  // What was asked, and what runs: they differ when the memory narrowed the widths, and then
  // a position searched as asked is still taken from the library, never marked so anew.
  const std::string asked_text = BeamOptionsText(command.options);
  const std::string run_text = BeamOptionsText(command.options, &search.fit());
  err += MemoryNote(search.fit());
  // A line is out before the library marks its position: a sweep killed at any moment has
  // printed every position it marked, and a run again prints them all.
  std::string buffered;
  const OutputWriter write_out =
      hooks.write_out ? hooks.write_out : [&buffered](std::string_view text) {
        buffered.append(text);
        return 0;
      };
  const auto share_of = [&](std::size_t i) {
    return static_cast<int>(i % static_cast<std::size_t>(command.shard_count)) ==
           command.shard_index;
  };
  int share = 0;
  for (std::size_t i = 0; i < positions.size(); ++i) share += share_of(i) ? 1 : 0;
  const StopOnSignals stop;
  int searched = 0;
  int skipped = 0;
  int done = 0;
  int write_error = 0;
  ProgressLine progress_line(progress);
  // Lines and progress on one terminal: the progress line is ended before a line is printed.
  const bool one_terminal = progress.stream && progress.terminal && isatty(STDOUT_FILENO) == 1;
  const OutputWriter print = [&](std::string_view text) {
    if (one_terminal) progress_line.End();
    return write_out(text);
  };
  for (std::size_t i = 0; i < positions.size() && stop.signal() == 0 && write_error == 0; ++i) {
    if (!share_of(i)) continue;
    const SweepPosition position = positions.At(i);
    const records::PositionKey key = records::KeyOf(position.start);
    ++done;
    progress_line.Show("sweep: " + std::to_string(done) + " of " + std::to_string(share) + " (" +
                           std::to_string(skipped) + " skipped) " + position.name,
                       0, true);
    std::optional<std::string> known;
    for (const std::string* text : {&asked_text, &run_text}) {
      if (!library || known || (text == &run_text && run_text == asked_text)) continue;
      std::variant<std::optional<std::string>, RecordsError> seen =
          library->SearchedLine(key, *text);
      if (auto* error = std::get_if<RecordsError>(&seen)) {
        drop_library(*error);
      } else {
        known = std::move(std::get<0>(seen));
      }
    }
    if (known) {
      ++skipped;
      if (known->empty()) {
        err += "plovix-cli: sweep: " + position.name + ": no full clear found\n";
      } else {
        write_error = print(*known + "\n");
      }
      continue;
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
    // A first beam the time limit cut is not the search asked for: a run again searches anew.
    const bool cut = result.timed_out && !result.rounds.empty() && !result.rounds.front().completed;
    line.options = run_text + (cut ? " cut-by-time-limit" : "");
    if (cut) {
      err += "plovix-cli: sweep: " + position.name +
             ": the time limit ended the search before its first beam (width " +
             std::to_string(result.rounds.front().width) + ") was done: kept as '" + line.options +
             "'\n";
    }
    line.work = result.work;
    line.version = PLOVIX_VERSION;
    line.date = records::UtcNow();
    const bool clear = check.cleared() && check.exact;
    const std::string json = clear ? records::LineJson(key, line) : std::string();
    if (clear) {
      // What could not be printed is not marked: a run again searches it.
      if ((write_error = print(json + "\n")) != 0) break;
    } else {
      err += "plovix-cli: sweep: " + position.name + ": no full clear found\n";
    }
    if (library) {
      if (auto error = library->OfferLine(position.start, line);
          error && error->fault != records::RecordsFault::kLineDoesNotClear) {
        drop_library(*error);
      } else if (auto marked = library->MarkSearched(
                     key, line.options,
                     check.cleared() ? std::optional<int>(check.hits) : std::nullopt, json)) {
        drop_library(*marked);
      }
    }
  }
  progress_line.End();
  err += "plovix-cli: sweep: " + std::to_string(searched) + " searched, " +
         std::to_string(skipped) + " already searched with " + asked_text + "\n";
  if (write_error != 0) {
    // RunCli names the program before this first line.
    return {kExitOutputFailed, std::move(buffered),
            std::string("cannot write the output: ") + std::strerror(write_error) + "\n" + err};
  }
  RunOutput output{kExitOk, std::move(buffered), err};
  if (stop.signal() != 0) {
    output.err += "plovix-cli: interrupted: the positions searched so far are printed and kept\n";
    output.exit_code = StopSignalExit(stop.signal());
  }
  return output;
}

RunOutput RecordsCommand(const Command& command, int input_fd) {
  const std::optional<std::string> path = RecordsPath(command);
  if (!path) return Fail(kExitRecordsFailed, "plovix-cli: no records library: HOME is not set");
  const std::string& action = command.records_action;
  records::OpenOptions open_options;
  // Reading needs no write: a library on a read-only disk still lists, checks and exports,
  // and reading never makes a library where there is none.
  open_options.read_only = action != "import";
  // The check runs the full integrity check itself, and reports what it finds.
  open_options.quick_check = action != "check";
  std::variant<Library, RecordsError> opened = Library::Open(*path, open_options);
  if (auto* error = std::get_if<RecordsError>(&opened)) {
    // Nothing to list or export is not a failure, but it is said: a mistyped name shows.
    if (error->fault == records::RecordsFault::kNotFound && action != "check") {
      return {kExitOk,
              action == "export"     ? ""
              : command.options.json ? JsonStart() + "\"records\": []}\n"
                                     : std::string(kListHeader),
              ErrorLine(*error)};
    }
    return Fail(kExitRecordsFailed, "plovix-cli: " + records::DescribeError(*error));
  }
  Library& library = std::get<Library>(opened);
  if (action == "check") {
    std::variant<std::string, RecordsError> report = library.Check();
    if (auto* error = std::get_if<RecordsError>(&report))
      return Fail(kExitRecordsFailed, "plovix-cli: " + records::DescribeError(*error));
    const std::string& text = std::get<std::string>(report);
    if (text == "ok") return {kExitOk, "ok\n", ""};
    // SQLite's list of problems, and the one line that says what it means.
    return {kExitRecordsFailed, text + "\n",
            ErrorLine({records::RecordsFault::kCorrupt, *path, ""})};
  }
  if (action == "import") {
    const bool from_input = command.records_file == "-";
    const BoundedText text = from_input ? ReadBounded(input_fd, kMaxImportBytes)
                                        : ReadBoundedFile(command.records_file, kMaxImportBytes);
    const std::string name = from_input ? std::string("standard input")
                                        : "'" + PrintableText(command.records_file) + "'";
    if (text.error != 0)
      return BadInput("cannot read " + name + ": " + std::strerror(text.error) + "\n");
    if (text.too_long)
      return BadInput("cannot read " + name + ": more than " + std::to_string(kMaxImportBytes) +
                      " bytes\n");
    std::string err;
    // Every line counts as read, blank ones too: the summary adds up to the file's lines.
    int read = 0, improved_count = 0, refused = 0, blank = 0;
    std::string_view rest = text.text;
    // A byte-order mark before the first line, as some editors write one.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      const std::string_view row = rest.substr(0, end);
      rest.remove_prefix(std::min(end + 1, rest.size()));
      ++read;
      const std::string where = name + " line " + std::to_string(read);
      if (TrimBlanks(row).empty()) {
        ++blank;
        continue;
      }
      records::LineJsonError error;
      std::optional<records::ParsedLine> parsed = records::ParseLineJson(row, &error);
      std::optional<GameStart> start = parsed ? records::StartOf(parsed->key) : std::nullopt;
      if (!start) {
        err +=
            "plovix-cli: " + where +
            (parsed             ? std::string(": names no position")
             : error.column > 0 ? ", column " + std::to_string(error.column) + ": " + error.message
                                : ": " + error.message) +
            "\n";
        ++refused;
        continue;
      }
      if (parsed->line.source.empty()) parsed->line.source = std::string(records::kSourceImport);
      bool improved = false;
      if (auto fault = library.OfferLine(*start, parsed->line, &improved)) {
        if (fault->fault != records::RecordsFault::kLineDoesNotClear)
          return {kExitRecordsFailed, "", err + ErrorLine(*fault)};
        err += "plovix-cli: " + where + ": does not clear the board on the rules: not stored\n";
        ++refused;
        continue;
      }
      if (improved) ++improved_count;
      // A sweep's result counts as searched in the library it is merged into, so a sweep run
      // there later skips it too.
      if (parsed->line.source == records::kSourceSweep && !parsed->line.options.empty()) {
        // Offered, the line is exact: one hit a click. A sweep run there prints it again.
        parsed->line.hits = static_cast<int>(parsed->line.clicks.size());
        if (auto fault = library.MarkSearched(parsed->key, parsed->line.options, parsed->line.hits,
                                              records::LineJson(parsed->key, parsed->line)))
          return {kExitRecordsFailed, "", err + ErrorLine(*fault)};
      }
    }
    err += "plovix-cli: import: " + std::to_string(read) + " lines read, " +
           std::to_string(improved_count) + " improved the library, " + std::to_string(refused) +
           " refused, " + std::to_string(blank) + " blank\n";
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
