// SPDX-License-Identifier: GPL-3.0-or-later
// The records library: what the workbench learns about positions, kept in one SQLite file that
// the window and several command-line processes may write at once. Plain C++ over SQLite's C
// library; no front end's language: faults are values that each front end renders.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/move_log.h"
#include "game/game.h"

struct sqlite3;

namespace plovix::records {

// The schema version this build writes; older files are migrated on open.
inline constexpr int kSchemaVersion = 3;
// The SQLite header's application_id that marks a file as a Plovix records library ("PLVX").
// Libraries made by older builds lack it: they are known by their tables and stamped on
// their next write.
inline constexpr std::int32_t kApplicationId = 0x504C5658;

// A position: a start sequence ("dcba"), or any other board by its code (core/board_code).
// Exactly one of the two is set.
struct PositionKey {
  std::string sequence;
  std::string board_code;

  friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

// The key of a game's start: the sequence of a sequence start, else the code of its board.
PositionKey KeyOf(const GameStart& start);
// The start a key names; nothing when the board code does not decode or the sequence is not
// four codes a .. d.
std::optional<GameStart> StartOf(const PositionKey& key);

// Clicks as stored and exported: "3,F 4,E", the move log's column and row digits, space
// separated. ParseClicks reads it back; nothing on any other text.
std::string FormatClicks(std::span<const Click> clicks);
std::optional<std::vector<Click>> ParseClicks(std::string_view text);

// Now, as KnownLine::date writes it: "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string UtcNow();

// Where a line came from.
inline constexpr std::string_view kSourceBeam = "beam";
inline constexpr std::string_view kSourceSweep = "sweep";
inline constexpr std::string_view kSourceGame = "game";
inline constexpr std::string_view kSourceImport = "import";

// A line that clears a position, with where it came from.
struct KnownLine {
  std::vector<Click> clicks;
  // The clicks that removed a block, counted by the rules when the line is offered.
  int hits = 0;
  bool proven_shortest = false;
  std::string source;   // kSource*
  std::string options;  // the search's options in a stable text ("width=64"), or ""
  std::uint64_t work = 0;
  std::string version;  // the program version that found it
  std::string date;     // UTC, "YYYY-MM-DDTHH:MM:SSZ"; OfferLine fills it when empty
};

struct PositionRecord {
  PositionKey key;
  std::optional<KnownLine> best;
  std::optional<int> own_best_hits;  // the player's best finished game
  int games_finished = 0;
};

enum class RecordsFault {
  kNone,
  kLocked,            // another connection holds the database past the busy timeout
  kReadOnly,          // the file or its folder cannot be written
  kFull,              // the disk or the quota is full
  kCorrupt,           // a library of ours that is damaged (its check fails)
  kCannotOpen,        // the file or its folder cannot be made or opened
  kForeign,           // a file that is not empty and not a Plovix library: never changed
  kNotFound,          // read only: there is no library at the path (or an empty file)
  kNotAFile,          // the path names a folder, a device, a FIFO: never opened
  kIoError,           // the system failed a read, a write or a sync of the file
  kLineDoesNotClear,  // an offered line leaves blocks, or a click hits nothing
  kBadKey,            // a position key that names no start
  kNewerSchema,       // the file was written by a newer program
};

// One fault: what, on which file, and SQLite's own words (not for the user's eyes alone).
struct RecordsError {
  RecordsFault fault = RecordsFault::kNone;
  std::string path;
  std::string detail;
};

// The stable name of a fault ("locked", "read-only", ...): JSON and tests.
std::string_view FaultName(RecordsFault fault);
// One English line for the command line: "records library FILE: locked by another program".
std::string DescribeError(const RecordsError& error);

struct OpenOptions {
  // How long a write waits for another writer; tests pass 0 to see kLocked at once.
  int busy_timeout_ms = 5000;
  // Opened for reading only: nothing is created, migrated or stamped, and a library that
  // cannot have its -shm file beside it (a read-only folder or mount) is read as immutable.
  bool read_only = false;
  // Whether opening runs SQLite's quick check (a damaged library is refused); `records check`
  // turns it off to run the full check itself.
  bool quick_check = true;
  // The most pages the file may grow to (0: no bound): a full disk, for tests.
  int max_page_count = 0;
  // The SQLite VFS to open the file through ("" for the default one).
  std::string vfs;
};

// One connection to a library file. Move-only; one thread at a time.
//
// What Open never does: change a file that is not empty and not a Plovix library (kForeign),
// open anything but a regular file (kNotAFile), write into a library whose quick check fails
// (kCorrupt), or leave a file behind when it could not make the library it was to create.
class Library {
 public:
  // Opens `path`. For writing, a missing file (and its folder) or an empty one becomes a new
  // library, and an older schema is migrated and stamped; for reading, nothing is created and
  // a missing or empty file is kNotFound.
  static std::variant<Library, RecordsError> Open(const std::string& path,
                                                  const OpenOptions& options = {});
  // $XDG_DATA_HOME/plovix/records.sqlite, else $HOME/.local/share/plovix/records.sqlite;
  // "" when neither variable is set.
  static std::string DefaultPath();

  Library(Library&&) noexcept;
  Library& operator=(Library&&) noexcept;
  ~Library();

  const std::string& path() const { return path_; }

  // Replays `line` from `start` on the rules; a line that does not clear is refused
  // (kLineDoesNotClear) and nothing changes. Otherwise it replaces the stored line only when
  // it has fewer hits (or as many, newly proven shortest). `improved` (may be null) says
  // whether it was stored. line.hits is ignored: the rules count.
  std::optional<RecordsError> OfferLine(const GameStart& start, const KnownLine& line,
                                        bool* improved = nullptr);
  // A game the player finished (the board cleared): counted, kept as the own best when it has
  // fewer hits, and offered as a known line. A game that does not clear is refused.
  std::optional<RecordsError> RecordFinishedGame(const GameStart& start,
                                                 std::span<const Click> clicks,
                                                 bool* own_best = nullptr);
  std::variant<std::optional<PositionRecord>, RecordsError> Find(const PositionKey& key);
  std::variant<std::vector<PositionRecord>, RecordsError> List();

  // A sweep's memory: what a search of `key` with `options` printed (its JSON line, or ""
  // when it found no full clear), so that a sweep run again prints it again. Nothing when it
  // was not searched with these options, or only by a program that kept no line.
  std::variant<std::optional<std::string>, RecordsError> SearchedLine(const PositionKey& key,
                                                                      const std::string& options);
  // Marks `key` searched with `options`: `hits` of the clear found (nothing: none) and the
  // line printed for it, replacing an earlier mark of the same options.
  std::optional<RecordsError> MarkSearched(const PositionKey& key, const std::string& options,
                                           std::optional<int> hits, const std::string& line);

  // PRAGMA integrity_check (the full check): "ok", or SQLite's list of problems.
  std::variant<std::string, RecordsError> Check();

  // The schema version of the open file.
  int SchemaVersion();

 private:
  Library(sqlite3* db, std::string path);
  sqlite3* db_ = nullptr;
  std::string path_;
};

}  // namespace plovix::records
