// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/board_code.h"
#include "core/click_text.h"
#include "core/move_log.h"
#include "core/printable_text.h"
#include "core/version.h"
#include "game/best_line.h"
#include "game/data_folder.h"

namespace plovix::records {
namespace {

// Each step takes the schema from the version before it to its own; a file is brought up to
// kSchemaVersion one step at a time, each step in the same transaction as its version number.
// Version 1: the best known line of each position. Version 2: the player's finished games and
// the sweeps' memory of what was searched with which options. Version 3: what each sweep's
// search printed.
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
    // to version 3: the line a sweep printed, printed again when it is run again; a mark
    // without one (NULL) is searched again
    "ALTER TABLE searched ADD COLUMN line TEXT;",
};
// Entry n leads from version n to n + 1, and Open runs entries up to kSchemaVersion. A new step
// and a raised version number therefore have to come together, or Open would stop early or read
// past the array.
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
    case SQLITE_IOERR:
      return RecordsFault::kIoError;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return RecordsFault::kCorrupt;
    default:
      return RecordsFault::kCannotOpen;
  }
}

// Reads the error of the latest call on `db`, so it must run before anything else uses the
// connection. In a return statement that holds: the result is built before the local statements
// and transactions are destroyed, and a rollback cannot overwrite the message. `db` is null when
// SQLite could not even allocate a connection.
RecordsError ErrorOf(sqlite3* db, const std::string& path) {
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
  return {FaultOf(code), path, db ? sqlite3_errmsg(db) : "cannot open"};
}

}  // namespace

// The fields have a fixed width and run from year to second, so comparing two of these texts
// compares their times. gmtime_r fills the local `tm` instead of a buffer shared between threads.
std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

namespace {

// The one text under which all three tables file a position. RecordOfRow later tells the two forms
// apart with LooksLikeBoardCode, so a board code and a sequence must stay distinguishable.
std::string KeyText(const PositionKey& key) {
  return key.sequence.empty() ? key.board_code : key.sequence;
}

// `game` started at `start`, as the line or the game to store was played; false for a
// sequence that is not one or that the start refuses.
bool StartGame(Game& game, const GameStart& start) {
  // A start from a board is taken as it is and cannot fail here. For a sequence the form is tested
  // first, so that StartFromSequence gets only well-formed text.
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
  // By its length: a text may hold a NUL, as a JSON string may.
  std::string Text(int i) {
    const unsigned char* text = sqlite3_column_text(stmt_, i);
    if (!text) return "";
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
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
  // A failure to begin does not throw: the owner must test begun() before it reads or writes.
  // Declare the transaction before the statements that use it, so that they are finalized before a
  // rollback.
  explicit Transaction(sqlite3* db) : db_(db) {
    begun_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (begun_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool begun() const { return begun_; }
  bool Commit() {
    // When COMMIT fails `begun_` stays true, and the destructor still rolls back.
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
  // The table is looked up first because selecting from a missing one would fail to prepare and
  // look like a fault. A new, empty file is thus version 0, not -1.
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
  // `step` has to leave its failure as the connection's latest error, which is what decides on
  // another try. Only the pauses are counted, not the time spent in `step`: with a timeout of 12
  // ms it runs at 0, 5, 10 and 15, four tries and three pauses. A timeout of 0 means a single try.
  constexpr int kPauseMs = 5;
  for (int waited = 0;; waited += kPauseMs) {
    if (step()) return true;
    if (FaultOf(sqlite3_extended_errcode(db)) != RecordsFault::kLocked || waited >= timeout_ms)
      return false;
    sqlite3_sleep(kPauseMs);
  }
}

}  // namespace

// Fills exactly one of the two fields. The board of a sequence start is left out because StartOf
// can rebuild it from the template.
PositionKey KeyOf(const GameStart& start) {
  if (start.from_sequence()) return {start.sequence, {}};
  return {{}, BoardCode(start.board)};
}

// The way back from KeyOf. A key with both fields filled is ambiguous and is refused, as is a
// sequence that is malformed or that the game would not accept.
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
    case RecordsFault::kForeign:
      return "foreign";
    case RecordsFault::kNotFound:
      return "not-found";
    case RecordsFault::kNotAFile:
      return "not-a-file";
    case RecordsFault::kIoError:
      return "io-error";
  }
  return "unknown";
}

// Whole literals returned, not assigned: an optimiser builds an assigned literal from
// overlapping pieces, which leaves fragments such as "locked by anothe" in the binary.
namespace {

const char* FaultText(RecordsFault fault) {
  switch (fault) {
    case RecordsFault::kNone:
      return "no fault";
    case RecordsFault::kLocked:
      return "locked by another program";
    case RecordsFault::kReadOnly:
      return "cannot be written (read-only)";
    case RecordsFault::kFull:
      return "the disk is full";
    case RecordsFault::kCorrupt:
      return "damaged: it fails its integrity check; left unchanged";
    case RecordsFault::kCannotOpen:
      return "cannot be opened";
    case RecordsFault::kLineDoesNotClear:
      return "a line that does not clear the board was not stored";
    case RecordsFault::kBadKey:
      return "a position that names no start was not stored";
    case RecordsFault::kNewerSchema:
      return "written by a newer Plovix; left unchanged";
    case RecordsFault::kForeign:
      return "not a Plovix library; left unchanged";
    case RecordsFault::kNotFound:
      return "no records library there";
    case RecordsFault::kNotAFile:
      return "not a Plovix library: not a regular file";
    case RecordsFault::kIoError:
      return "the disk failed to write or read it; what was stored before is kept";
  }
  return "unknown fault";
}

}  // namespace

std::string DescribeError(const RecordsError& error) {
  const char* what = FaultText(error.fault);
  std::string line = "records library '" + PrintableText(error.path) + "': " + what;
  if (!error.detail.empty()) line += " (" + error.detail + ")";
  return line;
}

namespace {

// A connection that closes unless it is handed on.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close(db); }
  sqlite3* release() { return std::exchange(db, nullptr); }
};

RecordsError Fault(RecordsFault fault, const std::string& path, std::string detail) {
  return {fault, path, std::move(detail)};
}

// A system error as a fault: what cannot be written is read-only, the rest cannot be opened.
RecordsError SystemFault(int error, const std::string& path) {
  const bool read_only = error == EACCES || error == EPERM || error == EROFS;
  return Fault(read_only ? RecordsFault::kReadOnly : RecordsFault::kCannotOpen, path,
               std::strerror(error));
}

// What the first bytes of a file say about it.
enum class Kind { kMissing, kEmpty, kOurs, kNoMark, kForeign, kDamaged };

struct Looked {
  Kind kind = Kind::kMissing;
  std::optional<RecordsError> error;  // a file that cannot be looked at
};

std::uint32_t BigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// Looks at `path` without SQLite: whether it is there, a regular file, empty, an SQLite
// database, marked as ours or as another program's. Opened without blocking, so a FIFO put in
// its place is refused rather than waited on.
Looked LookAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {Kind::kMissing, std::nullopt};
    return {Kind::kMissing, Fault(RecordsFault::kCannotOpen, path, std::strerror(errno))};
  }
  struct stat status {};
  Looked looked;
  unsigned char header[100];
  ssize_t got = 0;
  if (::fstat(fd, &status) != 0) {
    looked.error = Fault(RecordsFault::kCannotOpen, path, std::strerror(errno));
  } else if (!S_ISREG(status.st_mode)) {
    looked.error = Fault(RecordsFault::kNotAFile, path, "");
  } else if (status.st_size == 0) {
    looked.kind = Kind::kEmpty;
  } else {
    while (got < static_cast<ssize_t>(sizeof header)) {
      const ssize_t n = ::read(fd, header + got, sizeof header - static_cast<std::size_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    // "SQLite format 3" and its NUL: a file that starts otherwise is no database at all.
    constexpr char kMagic[] = "SQLite format 3";
    const std::size_t compared = std::min(static_cast<std::size_t>(got), sizeof kMagic);
    if (compared == 0 || std::memcmp(header, kMagic, compared) != 0) {
      looked.kind = Kind::kForeign;
    } else if (got < static_cast<ssize_t>(sizeof header)) {
      looked.kind = Kind::kDamaged;  // the start of a database, cut short
    } else {
      const std::uint32_t id = BigEndian(header + 68);
      looked.kind = id == static_cast<std::uint32_t>(kApplicationId) ? Kind::kOurs
                    : id == 0                                        ? Kind::kNoMark
                                                                     : Kind::kForeign;
    }
  }
  ::close(fd);
  return looked;
}

// A file: URI of `path`, so that SQLite takes query parameters.
std::string UriOf(const std::string& path, bool immutable) {
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  uri += "?mode=ro";
  if (immutable) uri += "&immutable=1";
  return uri;
}

const char* VfsName(const OpenOptions& options) {
  return options.vfs.empty() ? nullptr : options.vfs.c_str();
}

// Opens `path` for reading only and reads its schema version, as immutable when `immutable`
// or when a normal reader cannot work (no -shm file can be made beside a WAL library: a
// read-only folder or mount). Nothing is written, created or locked for writing.
std::optional<RecordsError> OpenReading(const std::string& path, const OpenOptions& options,
                                        bool immutable, Connection& connection, int& version) {
  for (;; immutable = true) {
    sqlite3_close(connection.release());
    const std::string uri = UriOf(path, immutable);
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(uri.c_str(), &connection.db, flags, VfsName(options));
    if (connection.db) {
      sqlite3_extended_result_codes(connection.db, 1);
      sqlite3_busy_timeout(connection.db, options.busy_timeout_ms);
    }
    if (opened == SQLITE_OK && WhileBusy(connection.db, options.busy_timeout_ms, [&] {
          version = ReadVersion(connection.db);
          return version >= 0;
        }))
      return std::nullopt;
    const int code = connection.db ? sqlite3_extended_errcode(connection.db) : opened;
    const bool no_shm = (code & 0xFF) == SQLITE_CANTOPEN || (code & 0xFF) == SQLITE_READONLY;
    if (immutable || !no_shm) return ErrorOf(connection.db, path);
  }
}

// A file with no mark of ours: a library of an older build when it has our tables (it is
// stamped on its next write), else another program's database.
std::optional<RecordsError> CheckUnmarked(const std::string& path, const OpenOptions& options) {
  // With no -wal beside it, the file is the whole database: read as immutable, so that no
  // -shm or -wal file is made beside another program's database.
  std::error_code ec;
  const bool immutable = !std::filesystem::exists(path + "-wal", ec);
  Connection probe;
  int version = 0;
  if (auto error = OpenReading(path, options, immutable, probe, version)) {
    if (error->fault != RecordsFault::kCorrupt) return error;
    return Fault(RecordsFault::kForeign, path, error->detail);
  }
  Statement tables(probe.db,
                   "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                   " AND name IN ('schema_version', 'positions')");
  if (tables.Step() != SQLITE_ROW) return ErrorOf(probe.db, path);
  if (tables.Int(0) != 2 || version < 1) return Fault(RecordsFault::kForeign, path, "");
  return std::nullopt;
}

// PRAGMA quick_check: a damaged library is never written into, nor read as if whole.
std::optional<RecordsError> QuickCheck(sqlite3* db, const std::string& path, int timeout_ms) {
  std::string first;
  if (!WhileBusy(db, timeout_ms, [&] {
        Statement check(db, "PRAGMA quick_check(1)");
        if (check.Step() != SQLITE_ROW) return false;
        // SQLite's report names the schema on a line of its own: one line is kept, the fault.
        first = check.Text(0);
        if (const std::size_t end = first.rfind('\n'); end != std::string::npos)
          first.erase(0, end + 1);
        return true;
      })) {
    RecordsError error = ErrorOf(db, path);
    if (error.fault == RecordsFault::kCannotOpen) error.fault = RecordsFault::kCorrupt;
    return error;
  }
  if (first != "ok") return Fault(RecordsFault::kCorrupt, path, first);
  return std::nullopt;
}

// Whether the system lets this process write `path` and make files beside it (-wal, -shm).
std::optional<RecordsError> CheckWritable(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (::access(path.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0)
    return SystemFault(errno, path);
  return std::nullopt;
}

// SQLite makes NAME-journal beside a database it creates: a name with no room for that
// suffix would leave an empty file and no library.
std::optional<RecordsError> CheckNameRoom(const std::string& path) {
  const std::filesystem::path name = std::filesystem::path(path).filename();
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (most <= 0) most = NAME_MAX;
  constexpr std::size_t kSuffix = std::char_traits<char>::length("-journal");
  if (name.empty() || name.string().size() + kSuffix > static_cast<std::size_t>(most)) {
    return Fault(RecordsFault::kCannotOpen, path,
                 "a name too long for SQLite's -journal file beside it (at most " +
                     std::to_string(most - static_cast<long>(kSuffix)) + " bytes)");
  }
  return std::nullopt;
}

// The folders above `path` that are missing, the deepest first.
std::vector<std::filesystem::path> MissingFolders(const std::string& path) {
  std::vector<std::filesystem::path> missing;
  std::error_code ec;
  for (std::filesystem::path folder = std::filesystem::path(path).parent_path();
       !folder.empty() && !std::filesystem::exists(folder, ec) && folder != folder.parent_path();
       folder = folder.parent_path())
    missing.push_back(folder);
  return missing;
}

// Brings an open library of ours to this build's schema and mark, in one transaction; a file
// already there is not written.
std::optional<RecordsError> Migrate(sqlite3* raw, const std::string& path, int version,
                                    int timeout_ms) {
  std::int64_t mark = 0;
  if (!WhileBusy(raw, timeout_ms, [&] {
        Statement read(raw, "PRAGMA application_id");
        if (read.Step() != SQLITE_ROW) return false;
        mark = read.Int(0);
        return true;
      }))
    return ErrorOf(raw, path);
  if (version == kSchemaVersion && mark == kApplicationId) return std::nullopt;
  std::optional<Transaction> transaction;
  if (!WhileBusy(raw, timeout_ms, [&] {
        transaction.emplace(raw);
        return transaction->begun();
      }))
    return ErrorOf(raw, path);
  // Another process may have migrated it meanwhile.
  int now = ReadVersion(raw);
  if (now < 0) return ErrorOf(raw, path);
  if (now > kSchemaVersion) {
    return Fault(RecordsFault::kNewerSchema, path, "schema version " + std::to_string(now));
  }
  if (now == 0 && sqlite3_exec(raw,
                               "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                               "INSERT INTO schema_version VALUES (0);",
                               nullptr, nullptr, nullptr) != SQLITE_OK)
    return ErrorOf(raw, path);
  for (; now < kSchemaVersion; ++now) {
    if (sqlite3_exec(raw, kMigrations[now], nullptr, nullptr, nullptr) != SQLITE_OK)
      return ErrorOf(raw, path);
  }
  const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if (sqlite3_exec(raw, stamp.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return ErrorOf(raw, path);
  Statement set(raw, "UPDATE schema_version SET version = ?");
  set.Bind(1, std::int64_t{kSchemaVersion});
  if (set.Step() != SQLITE_DONE || !transaction->Commit()) return ErrorOf(raw, path);
  return std::nullopt;
}

}  // namespace

std::variant<Library, RecordsError> Library::Open(const std::string& path,
                                                  const OpenOptions& options) {
  if (path.empty()) return RecordsError{RecordsFault::kCannotOpen, path, "no path"};
  // What names standard input or output on a command line is never taken for a file's name.
  if (path == "-")
    return Fault(RecordsFault::kCannotOpen, path, "a library is a file, not a stream");
  const Looked looked = LookAt(path);
  if (looked.error) return *looked.error;
  switch (looked.kind) {
    case Kind::kForeign:
      return Fault(RecordsFault::kForeign, path, "");
    case Kind::kDamaged:
      return Fault(RecordsFault::kCorrupt, path, "the file is cut short");
    case Kind::kNoMark:
      if (auto error = CheckUnmarked(path, options)) return *error;
      break;
    case Kind::kMissing:
    case Kind::kEmpty:
      if (options.read_only) {
        return Fault(RecordsFault::kNotFound, path,
                     looked.kind == Kind::kEmpty ? "an empty file" : "");
      }
      break;
    case Kind::kOurs:
      break;
  }
  Connection connection;
  int version = 0;
  auto bounded = [&]() -> std::variant<Library, RecordsError> {
    // The bound applies to what is written after opening; the schema itself is never refused.
    if (options.max_page_count > 0) {
      const std::string pragma =
          "PRAGMA max_page_count = " + std::to_string(options.max_page_count);
      sqlite3_exec(connection.db, pragma.c_str(), nullptr, nullptr, nullptr);
    }
    return Library(connection.release(), path);
  };
  if (options.read_only) {
    if (auto error = OpenReading(path, options, false, connection, version)) return *error;
    if (version > kSchemaVersion) {
      return Fault(RecordsFault::kNewerSchema, path, "schema version " + std::to_string(version));
    }
    if (options.quick_check) {
      if (auto error = QuickCheck(connection.db, path, options.busy_timeout_ms)) return *error;
    }
    // An older schema is read as it is: the tables it lacks are empty ones of this
    // connection's own, in memory.
    for (int step = version; step < kSchemaVersion; ++step) {
      std::string sql = kMigrations[step];
      // A column added to a table is read by writers alone (the sweep's printed line), and a
      // file opened to read cannot take it.
      if (sql.starts_with("ALTER TABLE ")) continue;
      for (std::size_t at = 0; (at = sql.find("CREATE TABLE ", at)) != std::string::npos;
           at += std::strlen("CREATE TEMP TABLE "))
        sql.replace(at, std::strlen("CREATE TABLE "), "CREATE TEMP TABLE ");
      if (sqlite3_exec(connection.db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) !=
              SQLITE_OK ||
          sqlite3_exec(connection.db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return ErrorOf(connection.db, path);
    }
    return bounded();
  }

  // A new library: made with O_EXCL, so that only the process that made the file removes it
  // when the library cannot be made in it.
  const bool missing = looked.kind == Kind::kMissing;
  bool made = false;
  std::vector<std::filesystem::path> made_folders;
  if (missing) {
    if (auto error = CheckNameRoom(path)) return *error;
    made_folders = MissingFolders(path);
    std::error_code ec;
    if (!made_folders.empty()) std::filesystem::create_directories(made_folders.front(), ec);
    if (ec) {
      for (const std::filesystem::path& folder : made_folders) std::filesystem::remove(folder, ec);
      return SystemFault(ec.value(), path);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      made = true;
      ::close(fd);
    } else if (errno != EEXIST) {
      const RecordsError error = SystemFault(errno, path);
      for (const std::filesystem::path& folder : made_folders) std::filesystem::remove(folder, ec);
      return error;
    }
  }
  // Undoes what this call made when it fails: the file, unless a library was made in it (by
  // another process meanwhile), its journals, and the folders made for it.
  auto failed = [&](RecordsError error) -> std::variant<Library, RecordsError> {
    // A file with no schema in it holds no library, this process's or another's.
    const int schema = made && connection.db ? ReadVersion(connection.db) : -1;
    const bool no_library = made && (schema == 0 || LookAt(path).kind == Kind::kEmpty);
    sqlite3_close(connection.release());
    std::error_code ec;
    if (no_library) {
      for (const char* suffix : {"-journal", "-wal", "-shm", ""})
        std::filesystem::remove(path + suffix, ec);
    }
    for (const std::filesystem::path& folder : made_folders) std::filesystem::remove(folder, ec);
    return error;
  };
  if (auto error = CheckWritable(path)) return failed(*error);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &connection.db, flags, VfsName(options)) != SQLITE_OK)
    return failed(ErrorOf(connection.db, path));
  sqlite3* raw = connection.db;
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, options.busy_timeout_ms);
  if (sqlite3_db_readonly(raw, "main") == 1)
    return failed(Fault(RecordsFault::kReadOnly, path, "opened for reading only"));
  // Reading the schema is the first read of the file.
  if (!WhileBusy(raw, options.busy_timeout_ms, [&] {
        version = ReadVersion(raw);
        return version >= 0;
      }))
    return failed(ErrorOf(raw, path));
  if (version > kSchemaVersion) {
    return failed(
        Fault(RecordsFault::kNewerSchema, path, "schema version " + std::to_string(version)));
  }
  if (looked.kind == Kind::kOurs || looked.kind == Kind::kNoMark || version > 0) {
    if (auto error = QuickCheck(raw, path, options.busy_timeout_ms)) return failed(*error);
  } else {
    // An empty file: marked ours before anything else is written, so that no other process
    // ever sees it non-empty and unmarked, and takes it for another program's.
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if (!WhileBusy(raw, options.busy_timeout_ms, [&] {
          return sqlite3_exec(raw, stamp.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }))
      return failed(ErrorOf(raw, path));
  }
  // WAL: readers never wait for the writer, and writers wait for each other up to the busy
  // timeout rather than failing at once.
  if (!WhileBusy(raw, options.busy_timeout_ms, [&] {
        return sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) ==
               SQLITE_OK;
      }))
    return failed(ErrorOf(raw, path));
  if (auto error = Migrate(raw, path, version, options.busy_timeout_ms)) return failed(*error);
  made = false;  // a library now: kept whatever follows
  return bounded();
}

// An unknown data folder gives an empty path, which Open refuses, rather than "/records.sqlite" in
// the root folder.
std::string Library::DefaultPath() {
  const std::string folder = DataFolder();
  return folder.empty() ? std::string() : folder + "/records.sqlite";
}

Library::Library(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
// The source is left with a null connection, which its destructor may close without effect.
Library::Library(Library&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}
// By swapping, the old connection goes to `other` and is closed when that is destroyed. Assigning
// a library to itself changes nothing.
Library& Library::operator=(Library&& other) noexcept {
  std::swap(db_, other.db_);
  std::swap(path_, other.path_);
  return *this;
}
Library::~Library() {
  // sqlite3_close refuses while a statement is unfinalized; the methods keep theirs as locals, so
  // none outlives its call.
  sqlite3_close(db_);
}

namespace {

// Stores `line` (`hits` by the rules) as `key`'s best unless the stored one is as good, in the
// caller's write transaction.
std::optional<RecordsError> StoreIfBetter(sqlite3* db, const std::string& path,
                                          const PositionKey& key, const KnownLine& line, int hits,
                                          bool& improved) {
  improved = false;
  Statement read(db, "SELECT hits, proven_shortest FROM positions WHERE key = ?");
  read.Bind(1, KeyText(key));
  const int code = read.Step();
  if (code == SQLITE_ROW) {
    const std::int64_t stored = read.Int(0);
    const bool proven = read.Int(1) != 0;
    const bool better = hits < stored || (hits == stored && line.proven_shortest && !proven);
    if (!better) return std::nullopt;
  } else if (code != SQLITE_DONE) {
    return ErrorOf(db, path);
  }
  Statement write(db,
                  "INSERT OR REPLACE INTO positions (key, sequence, board_code, clicks, hits,"
                  " proven_shortest, source, options, work, version, date)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  write.Bind(1, KeyText(key))
      .Bind(2, key.sequence)
      .Bind(3, key.board_code)
      .Bind(4, ClicksText(line.clicks))
      .Bind(5, std::int64_t{hits})
      .Bind(6, std::int64_t{line.proven_shortest ? 1 : 0})
      .Bind(7, line.source)
      .Bind(8, line.options)
      .Bind(9, static_cast<std::int64_t>(line.work))
      .Bind(10, line.version.empty() ? std::string(PLOVIX_VERSION) : line.version)
      .Bind(11, line.date.empty() ? UtcNow() : line.date);
  if (write.Step() != SQLITE_DONE) return ErrorOf(db, path);
  improved = true;
  return std::nullopt;
}

}  // namespace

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
  Transaction transaction(db_);
  if (!transaction.begun()) return ErrorOf(db_, path_);
  bool stored = false;
  if (auto error = StoreIfBetter(db_, path_, KeyOf(start), line, check.hits, stored)) return error;
  if (!stored) return std::nullopt;
  if (!transaction.Commit()) return ErrorOf(db_, path_);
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
  KnownLine line;
  line.source = std::string(kSourceGame);
  for (const Click& click : clicks) {
    if (game.PlayMove(click.col, click.row)) line.clicks.push_back(click);
  }
  if (CountBlocks(game.board()) != 0) {
    return RecordsError{RecordsFault::kLineDoesNotClear, path_,
                        std::to_string(CountBlocks(game.board())) + " blocks left"};
  }
  const PositionKey key = KeyOf(start);
  // The game and its line in one transaction: a fault keeps neither, so a game tried again
  // is never counted twice.
  Transaction transaction(db_);
  if (!transaction.begun()) return ErrorOf(db_, path_);
  Statement best(db_, "SELECT min(hits) FROM games WHERE key = ?");
  best.Bind(1, KeyText(key));
  if (best.Step() != SQLITE_ROW) return ErrorOf(db_, path_);
  const bool better = best.IsNull(0) || game.TotalHits < best.Int(0);
  Statement write(db_,
                  "INSERT INTO games (key, clicks, hits, version, date) VALUES (?, ?, ?, ?, ?)");
  write.Bind(1, KeyText(key))
      .Bind(2, ClicksText(clicks))
      .Bind(3, std::int64_t{game.TotalHits})
      .Bind(4, std::string(PLOVIX_VERSION))
      .Bind(5, UtcNow());
  if (write.Step() != SQLITE_DONE) return ErrorOf(db_, path_);
  bool stored = false;
  if (auto error = StoreIfBetter(db_, path_, key, line, game.TotalHits, stored)) return error;
  if (!transaction.Commit()) return ErrorOf(db_, path_);
  if (own_best) *own_best = better;
  return std::nullopt;
}

namespace {

// The union gives one row to each position that has a line, a finished game or both; one that was
// only searched does not appear. The left joins leave NULL for the missing half. RecordOfRow reads
// the columns by number, 0 for p.sequence to 12 for k.key, so their order must change in both
// places. Callers append their WHERE or ORDER BY.
constexpr const char* kSelectRecords =
    "SELECT p.sequence, p.board_code, p.clicks, p.hits, p.proven_shortest, p.source, p.options,"
    " p.work, p.version, p.date, g.best, coalesce(g.finished, 0), k.key"
    " FROM (SELECT key FROM positions UNION SELECT key FROM games) k"
    " LEFT JOIN positions p ON p.key = k.key"
    " LEFT JOIN (SELECT key, min(hits) best, count(*) finished FROM games GROUP BY key) g"
    " ON g.key = k.key";

PositionRecord RecordOfRow(Statement& row) {
  PositionRecord record;
  // Taken from the union, because the columns of `positions` are NULL for a position that has only
  // games.
  const std::string key = row.Text(12);
  if (LooksLikeBoardCode(key)) {
    record.key.board_code = key;
  } else {
    record.key.sequence = key;
  }
  // `hits` is NOT NULL in `positions`, so NULL here means that the join found no line.
  if (!row.IsNull(3)) {
    KnownLine line;
    // Clicks that cannot be parsed become an empty list while the other fields are kept, so one
    // such row does not fail a whole List.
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
  // Left unset without finished games, which keeps "none yet" apart from a number of hits.
  if (!row.IsNull(10)) record.own_best_hits = static_cast<int>(row.Int(10));
  record.games_finished = static_cast<int>(row.Int(11));
  return record;
}

}  // namespace

// A position that is not in the library is an empty optional, not an error. One step is enough, as
// the union gives each key once.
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
  // The loop ends on anything but a row. After a fault the records read so far are dropped rather
  // than returned as if complete.
  if (code != SQLITE_DONE) return ErrorOf(db_, path_);
  return records;
}

std::variant<std::optional<std::string>, RecordsError> Library::SearchedLine(
    const PositionKey& key, const std::string& options) {
  Statement row(db_, "SELECT line FROM searched WHERE key = ? AND options = ?");
  row.Bind(1, KeyText(key)).Bind(2, options);
  const int code = row.Step();
  if (code == SQLITE_ROW) {
    if (row.IsNull(0)) return std::optional<std::string>{};
    return std::optional<std::string>{row.Text(0)};
  }
  if (code == SQLITE_DONE) return std::optional<std::string>{};
  return ErrorOf(db_, path_);
}

std::optional<RecordsError> Library::MarkSearched(const PositionKey& key,
                                                  const std::string& options,
                                                  std::optional<int> hits,
                                                  const std::string& line) {
  Statement write(db_,
                  "INSERT OR REPLACE INTO searched (key, options, hits, date, line)"
                  " VALUES (?, ?, ?, ?, ?)");
  write.Bind(1, KeyText(key)).Bind(2, options).Bind(4, UtcNow()).Bind(5, line);
  if (hits) {
    write.Bind(3, std::int64_t{*hits});
  } else {
    write.BindNull(3);
  }
  if (write.Step() != SQLITE_DONE) return ErrorOf(db_, path_);
  return std::nullopt;
}

// Damage that SQLite finds is part of the report, one finding per line, and not an error; a sound
// file gives the single line "ok". An error means that the check could not be carried out to its
// end.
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

// Reads the file anew on each call; 0 is a file without a schema, -1 a failed read.
int Library::SchemaVersion() {
  return ReadVersion(db_);
}

}  // namespace plovix::records
