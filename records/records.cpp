// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records.h"

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/board_code.h"
#include "core/click_text.h"
#include "game/best_line.h"
#include "game/data_folder.h"

namespace plovix::records {
namespace {

// Each step takes the schema from the version before it to its own; a file is brought up to
// kSchemaVersion one step at a time, each step in the same transaction as its version number.
// Version 1: the best known line of each position. Version 2: the player's finished games and
// the sweeps' memory of what was searched with which options.
constexpr const char* kMigrations[] = {
    // to version 1
    "CREATE TABLE positions ("
    "  key TEXT PRIMARY KEY, sequence TEXT NOT NULL, board_code TEXT NOT NULL,"
    "  clicks TEXT NOT NULL, hits INTEGER NOT NULL, proven_shortest INTEGER NOT NULL,"
    "  source TEXT NOT NULL, options TEXT NOT NULL, work INTEGER NOT NULL,"
    "  version TEXT NOT NULL, date TEXT NOT NULL);",
    // to version 2
    "CREATE TABLE games ("
    "  id INTEGER PRIMARY KEY, key TEXT NOT NULL, clicks TEXT NOT NULL, hits INTEGER NOT NULL,"
    "  version TEXT NOT NULL, date TEXT NOT NULL);"
    "CREATE INDEX games_by_key ON games (key, hits);"
    "CREATE TABLE searched ("
    "  key TEXT NOT NULL, options TEXT NOT NULL, hits INTEGER, date TEXT NOT NULL,"
    "  PRIMARY KEY (key, options));",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

RecordsFault FaultOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return RecordsFault::kLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return RecordsFault::kReadOnly;
    case SQLITE_FULL:
      return RecordsFault::kFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return RecordsFault::kCorrupt;
    default:
      return RecordsFault::kCannotOpen;
  }
}

RecordsError ErrorOf(sqlite3* db, const std::string& path) {
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
  return {FaultOf(code), path, db ? sqlite3_errmsg(db) : "cannot open"};
}

}  // namespace

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

namespace {

std::string KeyText(const PositionKey& key) {
  return key.sequence.empty() ? key.board_code : key.sequence;
}

// `game` started at `start`, as the line or the game to store was played; false for a
// sequence that is not one or that the start refuses.
bool StartGame(Game& game, const GameStart& start) {
  if (!start.from_sequence()) {
    game.StartFromBoard(start.board);
    return true;
  }
  return IsStartSequenceText(start.sequence) && game.StartFromSequence(start.sequence);
}

// A prepared statement, finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return code_ == SQLITE_OK; }
  Statement& Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, std::int64_t value) {
    sqlite3_bind_int64(stmt_, i, value);
    return *this;
  }
  Statement& BindNull(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or a fault code.
  int Step() { return ok() ? sqlite3_step(stmt_) : code_; }
  std::string Text(int i) {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  std::int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
  bool IsNull(int i) { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = SQLITE_OK;
};

// BEGIN IMMEDIATE .. COMMIT, rolled back unless committed: a writer takes the write lock
// before it reads what it compares, so two processes cannot both replace the same line.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    begun_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (begun_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool begun() const { return begun_; }
  bool Commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    begun_ = false;
    return true;
  }

 private:
  sqlite3* db_;
  bool begun_ = false;
};

// The version of the file, or -1 on a fault (the database's error is then set).
int ReadVersion(sqlite3* db) {
  Statement has(db, "SELECT count(*) FROM sqlite_master WHERE name = 'schema_version'");
  if (has.Step() != SQLITE_ROW) return -1;
  if (has.Int(0) == 0) return 0;
  Statement read(db, "SELECT version FROM schema_version");
  const int code = read.Step();
  if (code == SQLITE_ROW) return static_cast<int>(read.Int(0));
  return code == SQLITE_DONE ? 0 : -1;
}

// Runs `step` until it succeeds, fails otherwise than busy, or `timeout_ms` have passed.
// While another process turns a new file to WAL or recovers its index, SQLite answers busy
// at once without calling the busy handler; opening waits for it as a write would.
template <class Step>
bool WhileBusy(sqlite3* db, int timeout_ms, Step step) {
  constexpr int kPauseMs = 5;
  for (int waited = 0;; waited += kPauseMs) {
    if (step()) return true;
    if (FaultOf(sqlite3_extended_errcode(db)) != RecordsFault::kLocked || waited >= timeout_ms)
      return false;
    sqlite3_sleep(kPauseMs);
  }
}

}  // namespace

PositionKey KeyOf(const GameStart& start) {
  if (start.from_sequence()) return {start.sequence, {}};
  return {{}, BoardCode(start.board)};
}

std::optional<GameStart> StartOf(const PositionKey& key) {
  if (!key.sequence.empty()) {
    if (!key.board_code.empty() || !IsStartSequenceText(key.sequence) ||
        !StartSequenceAccepted(key.sequence))
      return std::nullopt;
    return GameStart{key.sequence, TemplateWithSequence(key.sequence)};
  }
  const DecodedBoard decoded = BoardFromCode(key.board_code);
  if (!decoded.board) return std::nullopt;
  return GameStart{{}, *decoded.board};
}

std::optional<std::vector<Click>> ParseClicks(std::string_view text) {
  return ParseClicksText(text);
}

std::string FormatClicks(std::span<const Click> clicks) {
  return ClicksText(clicks);
}

std::string_view FaultName(RecordsFault fault) {
  switch (fault) {
    case RecordsFault::kNone:
      return "none";
    case RecordsFault::kLocked:
      return "locked";
    case RecordsFault::kReadOnly:
      return "read-only";
    case RecordsFault::kFull:
      return "full";
    case RecordsFault::kCorrupt:
      return "corrupt";
    case RecordsFault::kCannotOpen:
      return "cannot-open";
    case RecordsFault::kLineDoesNotClear:
      return "line-does-not-clear";
    case RecordsFault::kBadKey:
      return "bad-key";
    case RecordsFault::kNewerSchema:
      return "newer-schema";
  }
  return "unknown";
}

std::string DescribeError(const RecordsError& error) {
  std::string what;
  switch (error.fault) {
    case RecordsFault::kNone:
      what = "no fault";
      break;
    case RecordsFault::kLocked:
      what = "locked by another program";
      break;
    case RecordsFault::kReadOnly:
      what = "cannot be written (read-only)";
      break;
    case RecordsFault::kFull:
      what = "the disk is full";
      break;
    case RecordsFault::kCorrupt:
      what = "not a records library, or a damaged one";
      break;
    case RecordsFault::kCannotOpen:
      what = "cannot be opened";
      break;
    case RecordsFault::kLineDoesNotClear:
      what = "a line that does not clear the board was not stored";
      break;
    case RecordsFault::kBadKey:
      what = "a position that names no start was not stored";
      break;
    case RecordsFault::kNewerSchema:
      what = "written by a newer Plovix; left unchanged";
      break;
  }
  std::string line = "records library '" + error.path + "': " + what;
  if (!error.detail.empty()) line += " (" + error.detail + ")";
  return line;
}

std::variant<Library, RecordsError> Library::Open(const std::string& path,
                                                  const OpenOptions& options) {
  if (path.empty()) return RecordsError{RecordsFault::kCannotOpen, path, "no path"};
  if (!options.read_only) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) return RecordsError{RecordsFault::kCannotOpen, path, ec.message()};
  }
  sqlite3* raw = nullptr;
  const int flags =
      options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    RecordsError error = ErrorOf(raw, path);
    sqlite3_close(raw);
    return error;
  }
  Library library(raw, path);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, options.busy_timeout_ms);
  // Reading the schema is the first read of the file: a file of garbage fails here.
  int version = -1;
  if (!WhileBusy(raw, options.busy_timeout_ms, [&] {
        version = ReadVersion(raw);
        return version >= 0;
      }))
    return ErrorOf(raw, path);
  if (version > kSchemaVersion) {
    return RecordsError{RecordsFault::kNewerSchema, path,
                        "schema version " + std::to_string(version)};
  }
  // The bound applies to what is written after opening; the schema itself is never refused.
  auto bounded = [&]() -> std::variant<Library, RecordsError> {
    if (options.max_page_count > 0) {
      const std::string pragma =
          "PRAGMA max_page_count = " + std::to_string(options.max_page_count);
      sqlite3_exec(raw, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    return std::move(library);
  };
  if (options.read_only) return bounded();
  // WAL: readers never wait for the writer, and writers wait for each other up to the busy
  // timeout rather than failing at once.
  if (!WhileBusy(raw, options.busy_timeout_ms, [&] {
        return sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
      }))
    return ErrorOf(raw, path);
  if (version == kSchemaVersion) return bounded();
  Transaction transaction(raw);
  if (!transaction.begun()) return ErrorOf(raw, path);
  // Another process may have migrated it meanwhile.
  int now = ReadVersion(raw);
  if (now < 0) return ErrorOf(raw, path);
  if (now == 0 && sqlite3_exec(raw,
                               "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                               "INSERT INTO schema_version VALUES (0);",
                               nullptr, nullptr, nullptr) != SQLITE_OK)
    return ErrorOf(raw, path);
  for (; now < kSchemaVersion; ++now) {
    if (sqlite3_exec(raw, kMigrations[now], nullptr, nullptr, nullptr) != SQLITE_OK)
      return ErrorOf(raw, path);
  }
  Statement set(raw, "UPDATE schema_version SET version = ?");
  set.Bind(1, std::int64_t{kSchemaVersion});
  if (set.Step() != SQLITE_DONE || !transaction.Commit()) return ErrorOf(raw, path);
  return bounded();
}

std::string Library::DefaultPath() {
  const std::string folder = DataFolder();
  return folder.empty() ? std::string() : folder + "/records.sqlite";
}

Library::Library(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
Library::Library(Library&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}
Library& Library::operator=(Library&& other) noexcept {
  std::swap(db_, other.db_);
  std::swap(path_, other.path_);
  return *this;
}
Library::~Library() {
  sqlite3_close(db_);
}

std::optional<RecordsError> Library::OfferLine(const GameStart& start, const KnownLine& line,
                                               bool* improved) {
  if (improved) *improved = false;
  Game game;
  if (!StartGame(game, start)) return RecordsError{RecordsFault::kBadKey, path_, start.sequence};
  const LineCheck check = ReplayOnRules(std::move(game), line.clicks).check;
  if (!check.cleared() || !check.exact) {
    return RecordsError{RecordsFault::kLineDoesNotClear, path_,
                        std::to_string(check.blocks_left) + " blocks left"};
  }
  const PositionKey key = KeyOf(start);
  Transaction transaction(db_);
  if (!transaction.begun()) return ErrorOf(db_, path_);
  Statement read(db_, "SELECT hits, proven_shortest FROM positions WHERE key = ?");
  read.Bind(1, KeyText(key));
  const int code = read.Step();
  if (code == SQLITE_ROW) {
    const std::int64_t hits = read.Int(0);
    const bool proven = read.Int(1) != 0;
    const bool better =
        check.hits < hits || (check.hits == hits && line.proven_shortest && !proven);
    if (!better) return std::nullopt;
  } else if (code != SQLITE_DONE) {
    return ErrorOf(db_, path_);
  }
  Statement write(db_,
                  "INSERT OR REPLACE INTO positions (key, sequence, board_code, clicks, hits,"
                  " proven_shortest, source, options, work, version, date)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  write.Bind(1, KeyText(key))
      .Bind(2, key.sequence)
      .Bind(3, key.board_code)
      .Bind(4, ClicksText(line.clicks))
      .Bind(5, std::int64_t{check.hits})
      .Bind(6, std::int64_t{line.proven_shortest ? 1 : 0})
      .Bind(7, line.source)
      .Bind(8, line.options)
      .Bind(9, static_cast<std::int64_t>(line.work))
      .Bind(10, line.version.empty() ? std::string(PLOVIX_VERSION) : line.version)
      .Bind(11, line.date.empty() ? UtcNow() : line.date);
  if (write.Step() != SQLITE_DONE || !transaction.Commit()) return ErrorOf(db_, path_);
  if (improved) *improved = true;
  return std::nullopt;
}

std::optional<RecordsError> Library::RecordFinishedGame(const GameStart& start,
                                                        std::span<const Click> clicks,
                                                        bool* own_best) {
  if (own_best) *own_best = false;
  Game game;
  if (!StartGame(game, start)) return RecordsError{RecordsFault::kBadKey, path_, start.sequence};
  // A player's clicks on empty cells are part of the game but not of its line.
  std::vector<Click> hits;
  for (const Click& click : clicks) {
    if (game.PlayMove(click.col, click.row)) hits.push_back(click);
  }
  if (CountBlocks(game.board()) != 0) {
    return RecordsError{RecordsFault::kLineDoesNotClear, path_,
                        std::to_string(CountBlocks(game.board())) + " blocks left"};
  }
  const std::string key = KeyText(KeyOf(start));
  {
    Transaction transaction(db_);
    if (!transaction.begun()) return ErrorOf(db_, path_);
    Statement best(db_, "SELECT min(hits) FROM games WHERE key = ?");
    best.Bind(1, key);
    if (best.Step() != SQLITE_ROW) return ErrorOf(db_, path_);
    const bool first = best.IsNull(0);
    const bool better = first || game.TotalHits < best.Int(0);
    Statement write(db_,
                    "INSERT INTO games (key, clicks, hits, version, date) VALUES (?, ?, ?, ?, ?)");
    write.Bind(1, key)
        .Bind(2, ClicksText(clicks))
        .Bind(3, std::int64_t{game.TotalHits})
        .Bind(4, std::string(PLOVIX_VERSION))
        .Bind(5, UtcNow());
    if (write.Step() != SQLITE_DONE || !transaction.Commit()) return ErrorOf(db_, path_);
    if (own_best) *own_best = better;
  }
  KnownLine line;
  line.clicks = std::move(hits);
  line.source = std::string(kSourceGame);
  return OfferLine(start, line);
}

namespace {

constexpr const char* kSelectRecords =
    "SELECT p.sequence, p.board_code, p.clicks, p.hits, p.proven_shortest, p.source, p.options,"
    " p.work, p.version, p.date, g.best, coalesce(g.finished, 0), k.key"
    " FROM (SELECT key FROM positions UNION SELECT key FROM games) k"
    " LEFT JOIN positions p ON p.key = k.key"
    " LEFT JOIN (SELECT key, min(hits) best, count(*) finished FROM games GROUP BY key) g"
    " ON g.key = k.key";

PositionRecord RecordOfRow(Statement& row) {
  PositionRecord record;
  const std::string key = row.Text(12);
  if (LooksLikeBoardCode(key)) {
    record.key.board_code = key;
  } else {
    record.key.sequence = key;
  }
  if (!row.IsNull(3)) {
    KnownLine line;
    line.clicks = ParseClicks(row.Text(2)).value_or(std::vector<Click>{});
    line.hits = static_cast<int>(row.Int(3));
    line.proven_shortest = row.Int(4) != 0;
    line.source = row.Text(5);
    line.options = row.Text(6);
    line.work = static_cast<std::uint64_t>(row.Int(7));
    line.version = row.Text(8);
    line.date = row.Text(9);
    record.best = std::move(line);
  }
  if (!row.IsNull(10)) record.own_best_hits = static_cast<int>(row.Int(10));
  record.games_finished = static_cast<int>(row.Int(11));
  return record;
}

}  // namespace

std::variant<std::optional<PositionRecord>, RecordsError> Library::Find(const PositionKey& key) {
  Statement row(db_, (std::string(kSelectRecords) + " WHERE k.key = ?").c_str());
  row.Bind(1, KeyText(key));
  const int code = row.Step();
  if (code == SQLITE_DONE) return std::optional<PositionRecord>{};
  if (code != SQLITE_ROW) return ErrorOf(db_, path_);
  return std::optional<PositionRecord>{RecordOfRow(row)};
}

std::variant<std::vector<PositionRecord>, RecordsError> Library::List() {
  Statement row(db_, (std::string(kSelectRecords) + " ORDER BY k.key").c_str());
  std::vector<PositionRecord> records;
  int code;
  while ((code = row.Step()) == SQLITE_ROW) records.push_back(RecordOfRow(row));
  if (code != SQLITE_DONE) return ErrorOf(db_, path_);
  return records;
}

std::variant<bool, RecordsError> Library::WasSearched(const PositionKey& key,
                                                      const std::string& options) {
  Statement row(db_, "SELECT 1 FROM searched WHERE key = ? AND options = ?");
  row.Bind(1, KeyText(key)).Bind(2, options);
  const int code = row.Step();
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return ErrorOf(db_, path_);
}

std::optional<RecordsError> Library::MarkSearched(const PositionKey& key,
                                                  const std::string& options,
                                                  std::optional<int> hits) {
  Statement write(db_,
                  "INSERT OR REPLACE INTO searched (key, options, hits, date) VALUES (?, ?, ?, ?)");
  write.Bind(1, KeyText(key)).Bind(2, options).Bind(4, UtcNow());
  if (hits) {
    write.Bind(3, std::int64_t{*hits});
  } else {
    write.BindNull(3);
  }
  if (write.Step() != SQLITE_DONE) return ErrorOf(db_, path_);
  return std::nullopt;
}

std::variant<std::string, RecordsError> Library::Check() {
  Statement row(db_, "PRAGMA integrity_check");
  std::string report;
  int code;
  while ((code = row.Step()) == SQLITE_ROW) {
    if (!report.empty()) report += '\n';
    report += row.Text(0);
  }
  if (code != SQLITE_DONE) return ErrorOf(db_, path_);
  return report;
}

int Library::SchemaVersion() {
  return ReadVersion(db_);
}

}  // namespace plovix::records
