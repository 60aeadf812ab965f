// SPDX-License-Identifier: GPL-3.0-or-later
// The records library against temporary databases: what it keeps, what it refuses, the
// faults it turns into one value, several processes writing at once; the game analysis; the
// sweep's resume and shards through the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands.h"
#include "core/board_code.h"
#include "core/printable_text.h"
#include "game/analysis.h"
#include "game/best_line.h"
#include "records/records.h"
#include "records/records_json.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"
#include "tests/support/board_builder.h"
#include "tests/support/library_files.h"
#include "tests/support/small_boards.h"

namespace plovix {
namespace {

using records::KnownLine;
using records::Library;
using records::OpenOptions;
using records::PositionKey;
using records::PositionRecord;
using records::RecordsError;
using records::RecordsFault;
using testing::BottomRows;
using testing::DamageAPage;
using testing::MakeForeignDatabase;
using testing::Mount;

namespace fs = std::filesystem;

// A literal's bytes, a NUL among them included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the terminating NUL of the literal, so N - 1 drops just that one. "a\0b" has N = 4
  // and gives three bytes, where a string built from the bare pointer would stop at the first NUL
  // and hold only "a".
  return std::string(text, N - 1);
}

// A folder of its own per test, removed after it.
class TempFolder {
 public:
  // mkdtemp replaces the six X in place, so it needs a writable buffer of the pattern and not a
  // const pointer. What it returns points into that buffer, and path_ copies it before the buffer
  // goes away.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "plovix-records-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The overload with an error code does not throw, which a destructor must not do. In the tests
  // the folder is declared before the Library objects that use it, so by reverse destruction these
  // have closed their files when the folder is removed.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // An empty name gives the folder itself with a trailing slash, since joining a path with ""
  // appends one. The fault table and the permission changes below rely on that form.
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// The caller gets a Library by value, and a refused opening leaves none to give. The failure is
// therefore reported with its description first, and the process aborts instead of going on
// without a library.
Library OpenOrFail(const std::string& path, const OpenOptions& options = {}) {
  std::variant<Library, RecordsError> opened = Library::Open(path, options);
  if (auto* error = std::get_if<RecordsError>(&opened)) {
    ADD_FAILURE() << records::DescribeError(*error);
    std::abort();
  }
  return std::move(std::get<Library>(opened));
}

// The first `count` accepted start sequences, in aaaa .. dddd order.
std::vector<std::string> AcceptedSequences(std::size_t count) {
  std::vector<std::string> accepted;
  // A code is four base-4 digits, the highest first, read at shifts 6, 4, 2 and 0. Code 27 is 00
  // 01 10 11 in binary and gives "abcd"; code 228 is 11 10 01 00 and gives "dcba".
  for (int code = 0; code < 256 && accepted.size() < count; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2)
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    // Fewer than `count` sequences come back when the 256 codes hold fewer accepted ones, so a
    // caller that needs an exact number has to ask for one that is within reach.
    if (StartSequenceAccepted(sequence)) accepted.push_back(sequence);
  }
  return accepted;
}

// Both halves are filled: GreedyClear plays from the sequence, while BeamClear hands the board
// straight to the solver. A start with a sequence but a board that does not belong to it would
// make the two disagree.
GameStart SequenceStart(const std::string& sequence) {
  return GameStart{sequence, TemplateWithSequence(sequence)};
}

// A clear that is easy to make and long: always the lowest, leftmost block.
std::vector<Click> GreedyClear(const GameStart& start) {
  Game game;
  // A start given by sequence is replayed through the game's own sequence start; one with an empty
  // sequence, as the board tests build it, is set from its board.
  if (start.from_sequence()) {
    game.StartFromSequence(start.sequence);
  } else {
    game.StartFromBoard(start.board);
  }
  std::vector<Click> clicks;
  while (CountBlocks(game.board()) > 0) {
    // The index runs backwards, so the scan begins in the bottom row at its left end. On the 16 by
    // 16 board i = 255 is column 0, row 15; i = 254 is column 1, row 15; i = 239 is column 0, row
    // 14.
    for (int i = kCellCount - 1; i >= 0; --i) {
      const int col = kBoardSize - 1 - i % kBoardSize;
      const int row = i / kBoardSize;
      if (game.board().at(col, row) != kEmpty) {
        // A move changes where the other blocks lie, so the scan stops here and starts again from
        // the bottom on the new board. The outer loop ends when no block is left, which makes the
        // clicks a complete clear.
        game.PlayMove(col, row);
        clicks.push_back({col, row});
        break;
      }
    }
  }
  return clicks;
}

// The search runs on start.board and does not look at the sequence. The clicks come back
// unchecked; whether they clear the board is settled by the library when they are offered.
std::vector<Click> BeamClear(const GameStart& start, int width) {
  ThreadPool pool(1);
  return SolveByBeam(start.board, BestLineOptions(width, std::nullopt), pool).clicks;
}

// Only the clicks, the proof claim, the source and the options are set. Hits, work, version and
// date stay at their defaults, so a test that compares those either fills them in itself or checks
// what the library put there. The options text says width 8 whatever search made the clicks.
KnownLine LineOf(std::vector<Click> clicks, bool proven = false) {
  KnownLine line;
  line.clicks = std::move(clicks);
  line.proven_shortest = proven;
  line.source = std::string(records::kSourceBeam);
  line.options = "beam width=8";
  return line;
}

// An empty result has two causes: the key is not in the library, or the lookup failed. The second
// also records a test failure, so callers need to assert only that a record is there. Alternative
// 0 of the variant is the optional record.
std::optional<PositionRecord> FindOrFail(Library& library, const PositionKey& key) {
  auto found = library.Find(key);
  if (auto* error = std::get_if<RecordsError>(&found)) {
    ADD_FAILURE() << records::DescribeError(*error);
    return std::nullopt;
  }
  return std::get<0>(found);
}

// A file that is missing or empty gives an empty string without complaint. Comparisons of bytes
// before and after are therefore meaningful only where the file is known to exist.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A number of the database header ("application_id", "user_version"), read by a connection of
// its own.
std::int64_t HeaderNumber(const std::string& path, const std::string& pragma) {
  sqlite3* db = nullptr;
  std::int64_t value = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + pragma).c_str(), -1, &row, nullptr);
    if (sqlite3_step(row) == SQLITE_ROW) value = sqlite3_column_int64(row, 0);
    sqlite3_finalize(row);
  }
  // SQLite hands out a connection even when opening fails, and that one has to be closed too, so
  // the call stands outside the condition. Closing a null handle does nothing.
  sqlite3_close(db);
  return value;
}

// Points XDG_DATA_HOME at a folder that does not exist yet and opens the default path there, so
// the library has to make both its data folder and the plovix folder in it. The environment
// belongs to the whole process, which is why it is put back at the end.
TEST(RecordsLibrary, CreatesItsFolderAtTheDefaultPathUnderXdgDataHome) {
  TempFolder folder;
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied at once, because the pointer from getenv need not survive the setenv calls
  // below. `saved` itself is used later only to tell a set variable from an unset one.
  const std::string before = saved ? saved : "";
  setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
  EXPECT_EQ(Library::DefaultPath(), folder.File("data") + "/plovix/records.sqlite");
  {
    Library library = OpenOrFail(Library::DefaultPath());
    EXPECT_EQ(library.SchemaVersion(), records::kSchemaVersion);
  }
  EXPECT_TRUE(fs::exists(folder.File("data/plovix/records.sqlite")));
  // A relative value is not a base directory: the home's is used.
  setenv("XDG_DATA_HOME", "relative/dir", 1);
  // The expected path is built from HOME, so this check needs HOME to be set where the tests run.
  EXPECT_EQ(Library::DefaultPath(),
            std::string(std::getenv("HOME")) + "/.local/share/plovix/records.sqlite");
  // An unset variable is unset again and not set to an empty text. The checks above are EXPECT and
  // not ASSERT, so a failed one still reaches this point and later tests see the old environment.
  if (saved) {
    setenv("XDG_DATA_HOME", before.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

// Offers one position lines of different worth in turn and reads the `improved` flag after each.
// OfferLine returns an error or nothing, and a line that is merely no better is no error: it
// returns nothing and sets the flag to false.
TEST(RecordsLibrary, KeepsTheBetterLineAndNeverTheWorse) {
  TempFolder folder;
  Library library = OpenOrFail(folder.File("r.sqlite"));
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> good = BeamClear(start, 8);
  const std::vector<Click> poor = GreedyClear(start);
  // The whole test rests on the greedy line being longer than the beam's. If a change to the
  // solver or the rules made them equal, the steps below would prove nothing, so it stops here.
  ASSERT_LT(good.size(), poor.size());

  bool improved = false;
  EXPECT_FALSE(library.OfferLine(start, LineOf(poor), &improved));
  EXPECT_TRUE(improved);
  EXPECT_FALSE(library.OfferLine(start, LineOf(good), &improved));
  EXPECT_TRUE(improved);
  EXPECT_FALSE(library.OfferLine(start, LineOf(poor), &improved));
  EXPECT_FALSE(improved) << "a worse line replaced a better one";
  // As many hits, proven shortest now: that is better; the same again is not.
  EXPECT_FALSE(library.OfferLine(start, LineOf(good, true), &improved));
  EXPECT_TRUE(improved);
  // The same clicks without the proof come last. They must neither count as an improvement nor
  // take the proof away, which the stored record shows below.
  EXPECT_FALSE(library.OfferLine(start, LineOf(good, false), &improved));
  EXPECT_FALSE(improved);

  const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->clicks, good);
  // LineOf gave no hits, so this number was counted by the library while it replayed the clicks.
  // The date checked below is likewise one that LineOf did not set.
  EXPECT_EQ(record->best->hits, static_cast<int>(good.size()));
  EXPECT_TRUE(record->best->proven_shortest);
  EXPECT_EQ(record->best->options, "beam width=8");
  EXPECT_FALSE(record->best->date.empty());
}

// Offers one good line with a false hit count, then three that must be refused: one click short,
// one click too many, and no clicks. After the refusals the good line must still be the stored
// one, with its counted hits.
TEST(RecordsLibrary, RefusesALineThatDoesNotClearAndStoresNothing) {
  TempFolder folder;
  Library library = OpenOrFail(folder.File("r.sqlite"));
  const GameStart start = SequenceStart("dcba");
  std::vector<Click> good = BeamClear(start, 8);
  std::vector<Click> short_of_clear(good.begin(), good.end() - 1);
  // A click on a cell already empty: the line's count would be wrong.
  std::vector<Click> with_empty_click = good;
  // After the good line the board is empty, so any further click meets an empty cell, whichever
  // one is named here. An offered line must not hold such a click, while a finished game may, as
  // the next test shows.
  with_empty_click.push_back(Click{6, 4});
  // A line claimed as 1 hit: the rules count, not the claim.
  KnownLine claimed = LineOf(good);
  claimed.hits = 1;
  EXPECT_FALSE(library.OfferLine(start, claimed));
  for (const std::vector<Click>& bad : {short_of_clear, with_empty_click, std::vector<Click>{}}) {
    // Starts as true so that a refusal has to write false into it. Starting from false, a library
    // that left the flag alone would pass.
    bool improved = true;
    const std::optional<RecordsError> error = library.OfferLine(start, LineOf(bad), &improved);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->fault, RecordsFault::kLineDoesNotClear);
    EXPECT_FALSE(improved);
  }
  const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->hits, static_cast<int>(good.size()));
  // A player's unfinished game is not a finished game.
  const std::optional<RecordsError> unfinished = library.RecordFinishedGame(start, short_of_clear);
  ASSERT_TRUE(unfinished);
  EXPECT_EQ(unfinished->fault, RecordsFault::kLineDoesNotClear);
}

TEST(RecordsLibrary, KeysABoardByItsCodeAndKeepsThePlayersOwnBest) {
  TempFolder folder;
  Library library = OpenOrFail(folder.File("r.sqlite"));
  // The empty sequence makes this a start by board, so its key carries the board code. StartOf has
  // to lead back from that key to an equal start, or a stored position could not be played again.
  const GameStart start{"", BottomRows({"abab", "baba"})};
  const PositionKey key = records::KeyOf(start);
  EXPECT_EQ(key.board_code, BoardCode(start.board));
  ASSERT_TRUE(records::StartOf(key));
  EXPECT_EQ(*records::StartOf(key), start);

  std::vector<Click> long_game = GreedyClear(start);
  long_game.insert(long_game.begin(), Click{9, 0});  // a click on an empty cell: no hit
  const std::vector<Click> short_game = BeamClear(start, 16);
  bool own_best = false;
  // Three games are recorded: long, short, long. The first is the best because there was none
  // before, the second beats it, and the third does not, yet it is still counted among the
  // finished games.
  EXPECT_FALSE(library.RecordFinishedGame(start, long_game, &own_best));
  EXPECT_TRUE(own_best);
  EXPECT_FALSE(library.RecordFinishedGame(start, short_game, &own_best));
  EXPECT_TRUE(own_best);
  EXPECT_FALSE(library.RecordFinishedGame(start, long_game, &own_best));
  EXPECT_FALSE(own_best);
  const std::optional<PositionRecord> record = FindOrFail(library, key);
  ASSERT_TRUE(record && record->own_best_hits && record->best);
  // The size of the short game can serve as its number of hits because its clicks come from the
  // solver and none falls on an empty cell. The long game's extra click is the one that a count of
  // clicks would get wrong.
  EXPECT_EQ(*record->own_best_hits, static_cast<int>(short_game.size()));
  EXPECT_EQ(record->games_finished, 3);
  // No line was offered here, so the best line of the position came from a recorded game:
  // finishing a game also stores its clicks as a known line, with the game as its source.
  EXPECT_EQ(record->best->source, records::kSourceGame);
}

// Builds a version 1 file by hand, reads it without changing it, then opens it for writing and
// checks the stamp, the old line and the tables added since. The old line must come through with
// its own version and work, not with those of the program that migrates it.
TEST(RecordsLibrary, MigratesAVersionOneFileAndKeepsItsLines) {
  TempFolder folder;
  const std::string path = folder.File("old.sqlite");
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> line = BeamClear(start, 8);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The file has only the two tables of version 1 and sets no application_id, so the header
    // reads 0 there. The clicks are written by FormatClicks and the hits are their true number,
    // which makes the row one that the library can read back.
    const std::string sql =
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version VALUES (1);"
        "CREATE TABLE positions (key TEXT PRIMARY KEY, sequence TEXT NOT NULL,"
        " board_code TEXT NOT NULL, clicks TEXT NOT NULL, hits INTEGER NOT NULL,"
        " proven_shortest INTEGER NOT NULL, source TEXT NOT NULL, options TEXT NOT NULL,"
        " work INTEGER NOT NULL, version TEXT NOT NULL, date TEXT NOT NULL);"
        "INSERT INTO positions VALUES ('dcba', 'dcba', '', '" +
        records::FormatClicks(line) + "', " + std::to_string(line.size()) +
        ", 0, 'beam', 'beam width=8', 7, '0.0.9', '2026-01-01T00:00:00Z');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // An older build's library has no mark of ours: it is known by its tables. Reading it
  // changes nothing; the first write stamps it.
  const std::string unmarked = FileBytes(path);
  {
    // Reading must work on the old layout as it stands, since a read-only opening may not migrate.
    // The library is closed at the end of this block, before the bytes are compared.
    OpenOptions reading;
    reading.read_only = true;
    Library read_only = OpenOrFail(path, reading);
    const std::optional<PositionRecord> found = FindOrFail(read_only, records::KeyOf(start));
    EXPECT_TRUE(found && found->best);
  }
  // The comparison stands inside EXPECT_TRUE, so a failure does not print two whole database
  // files. Equal bytes mean that not even the header was touched.
  EXPECT_TRUE(FileBytes(path) == unmarked);
  EXPECT_EQ(HeaderNumber(path, "application_id"), 0);
  // Opening for writing is enough to migrate: no line has been offered yet when the schema version
  // and the two header numbers are checked.
  Library library = OpenOrFail(path);
  EXPECT_EQ(library.SchemaVersion(), records::kSchemaVersion);
  EXPECT_EQ(HeaderNumber(path, "application_id"), records::kApplicationId);
  EXPECT_EQ(HeaderNumber(path, "user_version"), records::kSchemaVersion);
  const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->clicks, line);
  EXPECT_EQ(record->best->version, "0.0.9");
  EXPECT_EQ(record->best->work, 7u);
  // The tables of version 2 are there.
  EXPECT_FALSE(library.RecordFinishedGame(start, line));
  // The sweeps' marks keep the line they printed, and a mark of no clear is kept as such.
  const PositionKey key = records::KeyOf(start);
  // Two marks for one position under different options live side by side: the options text is part
  // of what a mark is looked up by. Hits of nullopt with an empty line stand for a search that
  // found no clear.
  EXPECT_FALSE(library.MarkSearched(key, "beam width=8", 3, "{\"line\": 1}"));
  EXPECT_FALSE(library.MarkSearched(key, "beam width=2", std::nullopt, ""));
  using Printed = std::optional<std::string>;
  EXPECT_EQ(std::get<Printed>(library.SearchedLine(key, "beam width=8")), "{\"line\": 1}");
  // An empty text and no text are different answers. "" says that the position was searched and
  // nothing was printed; nullopt, as for width 9 below, says that it was not searched with these
  // options.
  EXPECT_EQ(std::get<Printed>(library.SearchedLine(key, "beam width=2")), "");
  EXPECT_EQ(std::get<Printed>(library.SearchedLine(key, "beam width=9")), std::nullopt);
}

// A mark from before marks kept their line cannot be printed again: the position is searched
// again, and its new mark replaces it.
TEST(RecordsLibrary, AMarkWithoutItsLineIsNotTakenForSearched) {
  TempFolder folder;
  const std::string path = folder.File("v2.sqlite");
  {
    Library library = OpenOrFail(path);
    // The library lives in a block of its own, so its connection is closed before a plain SQLite
    // connection edits the same file.
    ASSERT_FALSE(library.MarkSearched({"dcba", ""}, "beam width=8", 3, "{}"));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Puts the row into the state of an older mark: the position, options and hits remain, and only
  // the line is missing. The lookup below must then answer as if there were no mark, although the
  // row exists.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE searched SET line = NULL", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Library library = OpenOrFail(path);
  using Printed = std::optional<std::string>;
  EXPECT_EQ(std::get<Printed>(library.SearchedLine({"dcba", ""}, "beam width=8")), std::nullopt);
  // The row with the NULL line is still there, so the new mark has to replace it. A plain insert
  // under the same position and options would not give the new line below.
  ASSERT_FALSE(library.MarkSearched({"dcba", ""}, "beam width=8", 3, "{\"again\": 1}"));
  EXPECT_EQ(std::get<Printed>(library.SearchedLine({"dcba", ""}, "beam width=8")),
            "{\"again\": 1}");
}

// Four child processes open one new file at the same time. Each offers a line for a position of
// its own and records the same game ten times for a position they share, so both the creation of
// the library and the counter of one row are contended.
TEST(RecordsLibrary, SeveralProcessesWriteAtOnceAndNothingIsLost) {
  TempFolder folder;
  const std::string path = folder.File("shared.sqlite");
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> game = GreedyClear(start);
  const std::vector<std::string> own = AcceptedSequences(4);
  std::vector<std::vector<Click>> own_lines;
  // The lines are worked out before the first fork, so the children do little but write, and their
  // writes are more likely to meet.
  for (const std::string& sequence : own) own_lines.push_back(GreedyClear(SequenceStart(sequence)));
  constexpr int kGamesEach = 10;
  // No connection is open when the children are made: each opens its own.
  std::vector<pid_t> children;
  for (std::size_t child = 0; child < own.size(); ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child opens the library directly and not through OpenOrFail: a failure recorded in its
      // copy of the test framework would be lost with the process. The exit codes carry the news
      // to the parent instead: 10 for opening, 11 for the offered line, 12 for a game.
      std::variant<Library, RecordsError> opened = Library::Open(path);
      if (!std::holds_alternative<Library>(opened)) {
        std::fprintf(stderr, "%s\n",
                     records::DescribeError(std::get<RecordsError>(opened)).c_str());
        _exit(10);
      }
      Library& library = std::get<Library>(opened);
      if (library.OfferLine(SequenceStart(own[child]), LineOf(own_lines[child]))) _exit(11);
      for (int i = 0; i < kGamesEach; ++i) {
        if (library.RecordFinishedGame(start, game)) _exit(12);
      }
      // _exit runs no destructors. Leaving by return would run the one of TempFolder in the child
      // and remove the folder while its siblings are still writing, and it would go on with the
      // rest of the test run in a second process.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // Every child is waited for before the library is opened, so the counts below are final. A
    // child killed by a signal fails the check as well as one with a code other than 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  Library library = OpenOrFail(path);
  const std::optional<PositionRecord> shared = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(shared);
  // Four children with ten games each make 40. If two of them could read the same count and each
  // write back one more, the sum would come out lower.
  EXPECT_EQ(shared->games_finished, static_cast<int>(own.size()) * kGamesEach);
  for (const std::string& sequence : own) {
    const std::optional<PositionRecord> record =
        FindOrFail(library, records::KeyOf(SequenceStart(sequence)));
    EXPECT_TRUE(record && record->best) << sequence;
  }
  EXPECT_EQ(std::get<std::string>(library.Check()), "ok");
}

// A library with one stored line, closed.
std::vector<Click> MakeLibraryWithOneLine(const std::string& path) {
  // The library is a local object, so it is closed when the line is returned. Callers may then
  // copy, cut or damage the file, or take a lock on it, without a connection of this process in
  // the way.
  Library library = OpenOrFail(path);
  const std::vector<Click> line = BeamClear(SequenceStart("dcba"), 8);
  EXPECT_FALSE(library.OfferLine(SequenceStart("dcba"), LineOf(line)));
  return line;
}

// What one row of the fault table saw, in a child process: the first fault of opening for
// writing and writing (kNone: both worked), the fault of opening for reading and listing, how
// many lines the writes stored and how many the listing found.
struct Seen {
  // The defaults mean that nothing went wrong and nothing was counted. The child fills these
  // fields step by step, and the parent rebuilds them from the text in the pipe.
  RecordsFault write = RecordsFault::kNone;
  RecordsFault read = RecordsFault::kNone;
  int stored = 0;
  int listed = 0;
};

// The faults by their names, to come back through a pipe.
RecordsFault FaultNamed(const std::string& name) {
  // The search goes by number up to kIoError, so that must remain the last fault declared: a later
  // one would not be found and would come back as kNone. An unknown or empty name gives kNone too.
  for (int i = 0; i <= static_cast<int>(RecordsFault::kIoError); ++i) {
    const auto fault = static_cast<RecordsFault>(i);
    if (records::FaultName(fault) == name) return fault;
  }
  return RecordsFault::kNone;
}

// Offers one line per accepted sequence, up to `most` lines or the first fault.
std::optional<RecordsError> OfferLines(Library& library, std::size_t most, int& stored) {
  // The sequences come in a fixed order, so two runs offer the same lines. `stored` rises only
  // after a line was taken; at a fault it holds the number of lines that must still be in the
  // library.
  for (const std::string& sequence : AcceptedSequences(most)) {
    if (auto error = library.OfferLine(SequenceStart(sequence),
                                       LineOf(GreedyClear(SequenceStart(sequence)))))
      return error;
    ++stored;
  }
  return std::nullopt;
}

// Opens `path` for writing and offers `lines` lines, then opens it for reading and lists it;
// in a child process, as `uid` when it is not -1 (root writes wherever it likes: a read-only
// file is only read-only to someone else), from `folder` as its working folder.
Seen WriteThenRead(const std::string& folder, const std::string& path, const OpenOptions& options,
                   std::size_t lines, uid_t uid) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // The child drops the reading end, and the parent drops the writing end below. While any copy
    // of the writing end is open, the parent's reading loop sees no end of the text.
    close(ends[0]);
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group. The exit codes from 20 on tell a broken setup from a fault of the library.
    if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(20);
    if (chdir(folder.c_str()) != 0) _exit(21);
    Seen seen;
    {
      // The block closes the writing library before the reading one is opened, so the second
      // opening starts from the file as the first left it. A refusal may come at the opening or
      // only at the first line offered; both are reported as the fault of writing.
      std::variant<Library, RecordsError> opened = Library::Open(path, options);
      if (auto* refused = std::get_if<RecordsError>(&opened)) {
        seen.write = refused->fault;
      } else if (auto error = OfferLines(std::get<Library>(opened), lines, seen.stored)) {
        seen.write = error->fault;
      }
    }
    // Reading keeps the other options of the row, such as the busy timeout of 0 or the bound on
    // the pages. Only the access changes.
    OpenOptions reading = options;
    reading.read_only = true;
    std::variant<Library, RecordsError> opened = Library::Open(path, reading);
    if (auto* error = std::get_if<RecordsError>(&opened)) {
      seen.read = error->fault;
    } else {
      auto listed = std::get<Library>(opened).List();
      if (auto* failed = std::get_if<RecordsError>(&listed)) {
        seen.read = failed->fault;
      } else {
        seen.listed = static_cast<int>(std::get<0>(listed).size());
      }
    }
    // The report is four fields parted by blanks, for example two fault names and then "3 4" for
    // three lines stored and four listed. The parent splits it at blanks, so the name of a fault
    // must not contain one.
    const std::string report = std::string(records::FaultName(seen.write)) + " " +
                               std::string(records::FaultName(seen.read)) + " " +
                               std::to_string(seen.stored) + " " + std::to_string(seen.listed);
    if (write(ends[1], report.data(), report.size()) < 0) _exit(22);
    _exit(0);
  }
  close(ends[1]);
  std::string report;
  char buffer[256];
  // Reads until the child has closed its end, which happens at its exit. The text may arrive in
  // pieces, so they are joined before any field is taken out, and the child is waited for only
  // after the pipe is drained.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::istringstream fields(report);
  std::string write_name, read_name;
  Seen seen;
  // If the child left early there is no text, and the fields stay at their empty values, which
  // look like a success. The check of the exit status above is what reports that case.
  fields >> write_name >> read_name >> seen.stored >> seen.listed;
  seen.write = FaultNamed(write_name);
  seen.read = FaultNamed(read_name);
  return seen;
}

// The names a folder holds.
std::set<std::string> NamesIn(const fs::path& folder) {
  // With the error code a folder that does not exist gives an empty set instead of an exception.
  // That is the state before a row whose library lies in a folder still to be made.
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.insert(entry.path().filename().string());
  return names;
}

// A second connection that holds the write lock of `path` with BEGIN EXCLUSIVE until it is
// destroyed: by SQLite's C library in this process, or by the sqlite3 program, whose answer to
// a query after the BEGIN says the lock is held (no wait on a clock).
class Holder {
 public:
  // `first` runs before the BEGIN, on the connection of this process.
  Holder(const std::string& path, bool by_program, const char* first = "") {
    if (!by_program) {
      // The chain stops at the first step that fails, and held_ then stays false, which makes the
      // row skip itself. An empty `first` is valid: SQLite runs no statement and answers
      // SQLITE_OK.
      held_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
              sqlite3_exec(db_, first, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      return;
    }
    int to_child[2], from_child[2];
    // Close-on-exec keeps the original pipe ends out of the sqlite3 program; the copies that dup2
    // makes as its input and output do not carry the flag. Otherwise the program would hold the
    // writing end of its own input and could not see it end.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      execlp("sqlite3", "sqlite3", path.c_str(), static_cast<char*>(nullptr));
      // Reached only when the program could not be started. The reading loop of the parent then
      // meets the end of the pipe without the answer, and held_ stays false.
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    // The query follows the BEGIN in the same input, so its answer comes after the program has
    // dealt with the BEGIN. Waiting for the word takes the place of a sleep that might be too
    // short.
    constexpr std::string_view kBegin = "BEGIN EXCLUSIVE;\nSELECT 'held';\n";
    if (write(input_, kBegin.data(), kBegin.size()) < 0) return;
    std::string answer;
    char buffer[64];
    // One read may bring only part of the word, so the pieces are gathered and the whole answer is
    // searched each time. The loop also ends when the program closes its output or a read fails.
    for (ssize_t n; answer.find("held") == std::string::npos &&
                    (n = read(from_child[0], buffer, sizeof buffer)) > 0;)
      answer.append(buffer, n);
    close(from_child[0]);
    held_ = answer.find("held") != std::string::npos;
  }
  ~Holder() {
    if (db_) {
      // The transaction is ended before the connection is closed. For the row with a statement
      // before the BEGIN, that statement was already committed on its own, so nothing is left open
      // here but the lock.
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
    }
    if (pid_ > 0) {
      constexpr std::string_view kEnd = "COMMIT;\n.quit\n";
      // If the program cannot be told to quit it is killed, so that the waitpid below does not
      // wait for a process that has no reason to end.
      if (write(input_, kEnd.data(), kEnd.size()) < 0) kill(pid_, SIGKILL);
      close(input_);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  // Which of db_ and pid_ is set tells the destructor how to let go: the connection of this
  // process, or the program behind input_. The rows build the object in place inside an optional,
  // since a copy would close the same connection twice.
  sqlite3* db_ = nullptr;
  pid_t pid_ = -1;
  int input_ = -1;
  bool held_ = false;
};

// A library made with one line: one line before.
int OneLine(const std::vector<Click>& line) {
  // Turns the line that MakeLibraryWithOneLine returned into the number of lines the library
  // holds, for the `before` field of a row. An empty line counts as nothing stored.
  return line.empty() ? 0 : 1;
}

// What a row may change: anything, not the file's bytes (a library of ours that is read may
// have its -wal and -shm files made beside it), or nothing at all.
enum class Touch { kAnything, kNotItsBytes, kNothing };
// A negative number cannot be a count of lines, so it can stand in the `listed` column for a
// number known only once the row has run.
constexpr int kAll = -1;

// How a row of the fault table is set up.
struct RowSetup {
  // Taken relative to the row's folder, because the child makes that its working folder. A row may
  // also give an absolute path, such as that of a device, and then the folder plays no part.
  std::string path;                    // the library's path, from the row's folder
  OpenOptions options;                 // busy timeout 0: a lock is seen at once
  std::size_t lines = 1;               // lines offered
  int before = 0;                      // lines the library held before
  uid_t uid = static_cast<uid_t>(-1);  // the child's user, -1 for this process's
  std::optional<Mount> mount;
  std::optional<Holder> holder;
  std::string skip;  // why the row cannot run here
};
// Root passes any permission: a read-only file or folder is tried as nobody, who owns them.
void AsNobody(const std::string& folder, RowSetup& setup) {
  // Without root the permissions already bind this process, so the child keeps its user and
  // nothing changes hands. With root the row is run as another user.
  if (geteuid() != 0) return;
  setup.uid = 65534;
  // Only what exists at this moment changes its owner, so a row calls this after it has made its
  // library. The iterator yields what is in the folder and not the folder itself, which is why
  // that follows separately.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    EXPECT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
  EXPECT_EQ(chown(folder.c_str(), 65534, 65534), 0);
}

// Every fault the library can meet, as one value, opening for writing and for reading; a file
// that is not ours or is damaged keeps its bytes, and what cannot be made leaves nothing.
TEST(RecordsFaults, EachFaultIsOneValueAndNothingItMustNotTouchChanges) {
  struct Row {
    const char* name;
    // The setups are lambdas without captures, so they fit a plain function pointer. Whatever a
    // row needs later has to go into `setup`, which also keeps a lock or a mount alive while the
    // child runs.
    void (*prepare)(const std::string& folder, RowSetup& setup);
    RecordsFault write;
    RecordsFault read;
    int listed;  // kAll: the lines made before and every line stored
    Touch touch;
  };
  const Row rows[] = {
      {"a missing folder is made to write, and not to read",
       [](const std::string&, RowSetup& s) { s.path = "new/folder/r.sqlite"; }, RecordsFault::kNone,
       RecordsFault::kNone, kAll, Touch::kAnything},
      {"a read-only file",
       [](const std::string& folder, RowSetup& s) {
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/r.sqlite"));
         fs::permissions(folder + "/r.sqlite", fs::perms::owner_read);
         AsNobody(folder, s);
       },
       RecordsFault::kReadOnly, RecordsFault::kNone, kAll, Touch::kNotItsBytes},
      {"a read-only folder: no -shm can be made, the library is read as immutable",
       [](const std::string& folder, RowSetup& s) {
         s.path = "ro/r.sqlite";
         fs::create_directory(folder + "/ro");
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/ro/r.sqlite"));
         AsNobody(folder, s);
         // Taken away last, since nothing could be made in the folder afterwards. Read and search
         // permission remain: the file can be found and opened, but no -wal, -shm or journal can
         // be created beside it.
         fs::permissions(folder + "/ro", fs::perms::owner_read | fs::perms::owner_exec);
       },
       RecordsFault::kReadOnly, RecordsFault::kNone, kAll, Touch::kNothing},
      {"a read-only mount",
       [](const std::string& folder, RowSetup& s) {
         s.path = "mount/r.sqlite";
         fs::create_directory(folder + "/mount");
         s.mount.emplace(folder + "/mount", "1m");
         if (!s.mount->mounted()) {
           s.skip = "cannot mount a tmpfs here";
           return;
         }
         // The library has to be written while the mount still allows it, and the mount becomes
         // read-only afterwards. A machine that permits neither step skips the row instead of
         // failing it.
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/mount/r.sqlite"));
         if (!s.mount->MakeReadOnly()) s.skip = "cannot make the mount read-only";
       },
       RecordsFault::kReadOnly, RecordsFault::kNone, kAll, Touch::kNothing},
      {"locked by a second connection",
       [](const std::string& folder, RowSetup& s) {
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/r.sqlite"));
         s.holder.emplace(folder + "/r.sqlite", false);
         if (!s.holder->held()) s.skip = "the second connection has no lock";
       },
       RecordsFault::kLocked, RecordsFault::kNone, kAll, Touch::kNotItsBytes},
      {"locked by the sqlite3 program",
       [](const std::string& folder, RowSetup& s) {
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/r.sqlite"));
         s.holder.emplace(folder + "/r.sqlite", true);
         if (!s.holder->held()) s.skip = "no sqlite3 program holds the lock";
       },
       RecordsFault::kLocked, RecordsFault::kNone, kAll, Touch::kNotItsBytes},
      {"full: a bound on the pages",
       [](const std::string&, RowSetup& s) {
         // The bound on the pages is reached before the offered lines run out. How many lines fit
         // is not fixed in the table: the listing is compared with the number that the writes
         // reported as stored.
         s.options.max_page_count = 6;
         s.lines = 91;
       },
       RecordsFault::kFull, RecordsFault::kNone, kAll, Touch::kAnything},
      {"full: a 64 KiB disk, a library on it",
       [](const std::string& folder, RowSetup& s) {
         s.path = "small/r.sqlite";
         fs::create_directory(folder + "/small");
         // The library is made outside the small mount and copied in after it is closed, so only
         // the finished file takes room from the 64 KiB. The lines offered afterwards use up the
         // rest.
         s.before = OneLine(MakeLibraryWithOneLine(folder + "/r.sqlite"));
         s.mount.emplace(folder + "/small", "64k");
         if (!s.mount->mounted()) {
           s.skip = "cannot mount a tmpfs here";
           return;
         }
         fs::copy_file(folder + "/r.sqlite", folder + "/small/r.sqlite");
         fs::remove(folder + "/r.sqlite");
         s.lines = 91;
       },
       RecordsFault::kFull, RecordsFault::kNone, kAll, Touch::kAnything},
      {"full: a 64 KiB disk, no room for a new library",
       [](const std::string& folder, RowSetup& s) {
         s.path = "small/r.sqlite";
         fs::create_directory(folder + "/small");
         // Here the disk is too small even for an empty library. Writing reports it as full, and
         // since nothing may be left behind, the reading that follows finds no file at all.
         s.mount.emplace(folder + "/small", "64k");
         if (!s.mount->mounted()) s.skip = "cannot mount a tmpfs here";
       },
       RecordsFault::kFull, RecordsFault::kNotFound, 0, Touch::kNothing},
      {"a damaged page",
       [](const std::string& folder, RowSetup&) {
         MakeLibraryWithOneLine(folder + "/r.sqlite");
         EXPECT_TRUE(DamageAPage(folder + "/r.sqlite"));
       },
       RecordsFault::kCorrupt, RecordsFault::kCorrupt, 0, Touch::kNotItsBytes},
      {"a truncated file",
       [](const std::string& folder, RowSetup&) {
         const std::string path = folder + "/r.sqlite";
         MakeLibraryWithOneLine(path);
         // Half of a whole number of pages plus 100 bytes is not a whole number of pages, so the
         // file ends inside one. The header at its start is intact and still promises the full
         // length.
         fs::resize_file(path, fs::file_size(path) / 2 + 100);
       },
       RecordsFault::kCorrupt, RecordsFault::kCorrupt, 0, Touch::kNotItsBytes},
      {"a truncated header",
       [](const std::string& folder, RowSetup&) {
         const std::string path = folder + "/r.sqlite";
         MakeLibraryWithOneLine(path);
         // An SQLite header is 100 bytes long. The first 60 still hold the text that marks a
         // database, but the user version at byte 60 and the application id at byte 68 are gone,
         // so the file counts as damaged and not as foreign.
         fs::resize_file(path, 60);
       },
       RecordsFault::kCorrupt, RecordsFault::kCorrupt, 0, Touch::kNothing},
      {"another program's database, unmarked",
       [](const std::string& folder, RowSetup&) {
         EXPECT_TRUE(MakeForeignDatabase(folder + "/r.sqlite", 0));
       },
       RecordsFault::kForeign, RecordsFault::kForeign, 0, Touch::kNothing},
      {"another program's database, marked as its own",
       [](const std::string& folder, RowSetup&) {
         EXPECT_TRUE(MakeForeignDatabase(folder + "/r.sqlite", 0x12345678));
       },
       RecordsFault::kForeign, RecordsFault::kForeign, 0, Touch::kNothing},
      {"another program's database, open in that program with its last write in the -wal",
       [](const std::string& folder, RowSetup& s) {
         EXPECT_TRUE(MakeForeignDatabase(folder + "/r.sqlite", 0));
         // The insert is committed before the lock is taken, and the connection stays open, so the
         // row remains in the -wal file. The library has to recognise the file as foreign without
         // folding that -wal in or removing it.
         s.holder.emplace(folder + "/r.sqlite", false, "INSERT INTO notes VALUES ('later')");
         if (!s.holder->held()) s.skip = "the other program's connection has no lock";
       },
       RecordsFault::kForeign, RecordsFault::kForeign, 0, Touch::kNothing},
      {"a file that is no database",
       [](const std::string& folder, RowSetup&) {
         std::ofstream out(folder + "/r.sqlite", std::ios::binary);
         // The 200 lines come to 6690 bytes, far more than a database header, so the refusal has
         // to come from what the bytes say and not from a file that is too short.
         for (int i = 0; i < 200; ++i) out << "this is not a records library " << i << "\n";
       },
       RecordsFault::kForeign, RecordsFault::kForeign, 0, Touch::kNothing},
      {"a device", [](const std::string&, RowSetup& s) { s.path = "/dev/null"; },
       RecordsFault::kNotAFile, RecordsFault::kNotAFile, 0, Touch::kNothing},
      {"an empty file becomes a library",
       [](const std::string& folder, RowSetup&) { std::ofstream(folder + "/r.sqlite"); },
       RecordsFault::kNone, RecordsFault::kNone, kAll, Touch::kAnything},
      {"a name of 255 bytes: no room for its -journal",
       [](const std::string&, RowSetup& s) { s.path = std::string(255, 'n'); },
       RecordsFault::kCannotOpen, RecordsFault::kNotFound, 0, Touch::kNothing},
      {"a name of 256 bytes",
       [](const std::string&, RowSetup& s) { s.path = std::string(256, 'n'); },
       RecordsFault::kCannotOpen, RecordsFault::kCannotOpen, 0, Touch::kNothing},
      {"-: standard input is no library", [](const std::string&, RowSetup& s) { s.path = "-"; },
       RecordsFault::kCannotOpen, RecordsFault::kCannotOpen, 0, Touch::kNothing},
      {"HOME unset: no default path",
       [](const std::string&, RowSetup& s) {
         // The two variables are unset only while DefaultPath is asked, and put back at once,
         // because the child and the later rows inherit the environment. Their values are copied
         // first, since the pointers from getenv need not outlive the changes.
         const char* home = std::getenv("HOME");
         const char* data = std::getenv("XDG_DATA_HOME");
         const std::string saved_home = home ? home : "", saved_data = data ? data : "";
         unsetenv("HOME");
         unsetenv("XDG_DATA_HOME");
         s.path = Library::DefaultPath();
         if (home) setenv("HOME", saved_home.c_str(), 1);
         if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
       },
       RecordsFault::kCannotOpen, RecordsFault::kCannotOpen, 0, Touch::kNothing},
  };
  for (const Row& row : rows) {
    // Names the row in every failure message below it, since all rows run through the same checks.
    SCOPED_TRACE(row.name);
    TempFolder temp;
    const std::string folder = temp.File("");
    // Declared after the folder and so destroyed before it: the holder gives up its lock, and the
    // mount object goes, before TempFolder removes the files.
    RowSetup setup;
    setup.path = "r.sqlite";
    setup.options.busy_timeout_ms = 0;
    row.prepare(folder, setup);
    // The row is skipped by hand with a printed line. The framework's own skip would leave the
    // whole test and drop the rows that follow.
    if (!setup.skip.empty()) {
      std::printf("[  SKIPPED ] %s: %s\n", row.name, setup.skip.c_str());
      continue;
    }
    const fs::path file = fs::path(folder) / setup.path;  // an absolute path stays itself
    std::error_code ec;
    // The error code matters for the name of 256 bytes: the system refuses even to look it up, and
    // the overload without a code would throw. Such a path, like a missing file or a device,
    // counts here as no regular file.
    const bool is_file = fs::is_regular_file(file, ec);
    const std::string bytes = is_file ? FileBytes(file) : "";
    const fs::path beside = file.parent_path();
    // Taken after the row's setup, so files that were there already, such as the -wal of an open
    // connection, are part of the expected names. Only what the child adds or removes makes a
    // difference.
    const std::set<std::string> names = NamesIn(beside);
    const Seen seen = WriteThenRead(folder, setup.path, setup.options, setup.lines, setup.uid);
    // The faults are compared by name so that a failed check prints words and not the bare numbers
    // of an enum.
    EXPECT_EQ(records::FaultName(seen.write), records::FaultName(row.write));
    EXPECT_EQ(records::FaultName(seen.read), records::FaultName(row.read));
    // For the rows that run full, the comparison of the listing would also hold with 0 lines on
    // both sides. This asks that at least one line was there to be kept.
    if (row.write == RecordsFault::kFull && row.listed == kAll) {
      EXPECT_GT(seen.stored + setup.before, 0) << "nothing was ever stored";
    }
    // What was stored before a fault stays: the listing finds every line there was.
    EXPECT_EQ(seen.listed, row.listed == kAll ? setup.before + seen.stored : row.listed);
    // The bytes are compared only for a file that existed before the child ran; for the others
    // there is nothing to compare, and the names beside them tell whether one was made.
    if (row.touch != Touch::kAnything && is_file) {
      EXPECT_TRUE(FileBytes(file) == bytes) << "the file was written to";
    }
    if (row.touch == Touch::kNothing) {
      EXPECT_EQ(NamesIn(beside), names) << "a file was made or left beside it";
    }
    // Writable again, so that the folder can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
      if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, ec);
    }
  }
}

// A VFS over the default one whose files fail a write or a sync on demand: the disk's faults,
// injected where SQLite lets a test inject them.
namespace faulty {

enum class Failing { kNothing, kWrite, kSync };

// The state shared by the test and the file methods below. The test sets a plan just before the
// operation under test, and Fails counts it down and notes in `failed` whether a fault was really
// given.
struct Plan {
  Failing failing = Failing::kNothing;
  int pass = 0;             // calls that still work before the first fault
  bool persistent = false;  // whether every call after the first fault fails too
  bool failed = false;      // whether a fault was injected
};
Plan plan;  // one thread: the test's

// Whether this call fails, and counts it.
bool Fails(Failing what) {
  // Only calls of the planned kind are counted, so with kSync the writes in between do not use up
  // `pass`.
  if (plan.failing != what) return false;
  if (plan.failed && plan.persistent) return true;
  // With pass = 2 the first two calls work and bring it to 0; the third finds 0, so it falls
  // through and fails. A fault that is not persistent is given once: after it `failed` makes this
  // line let each later call through.
  if (plan.failed || plan.pass-- > 0) return false;
  plan.failed = true;
  return true;
}

// What SQLite allocates for one open file: this struct, and right behind it the file object of the
// default VFS, to which `real` points. Both are one block that belongs to SQLite, so nothing here
// frees it.
struct File {
  sqlite3_file base;  // first: SQLite sees this
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
  // The cast holds because `base` is the first member, so SQLite's pointer to it is also the
  // address of the whole File. It must be given only files that Open below has set up.
  return reinterpret_cast<File*>(file)->real;
}

int Close(sqlite3_file* f) {
  return Real(f)->pMethods->xClose(Real(f));
}
// Reads pass straight through, as do the other methods apart from Write and Sync. The plan can
// therefore break storing but not looking things up.
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  // The fault is given before the real call, so none of the data reaches the disk. This applies to
  // any file opened through this VFS, the -wal or journal as well as the database.
  if (Fails(Failing::kWrite)) return SQLITE_IOERR_WRITE;
  return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  // A sync refused here comes after writes that did go through, so the data may be in the file
  // although SQLite must treat it as not yet durable.
  if (Fails(Failing::kSync)) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// The four shared-memory methods serve SQLite's write-ahead log. Without them a database in that
// mode could not be used normally through this VFS, and the faults would be tried on a different
// way of storing.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int remove) {
  return Real(f)->pMethods->xShmUnmap(Real(f), remove);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return Real(f)->pMethods->xUnfetch(Real(f), offset, page);
}

// Version 3 tells SQLite that the shared-memory and the fetch methods are present. The files of
// the default VFS must have them as well, because the calls are passed on without a check. The
// order of the entries is fixed by SQLite's struct.
const sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

// Looked up once and kept. The faulty VFS is registered without becoming the default, and the
// methods here pass their calls to this one, so a call cannot come back round to them.
sqlite3_vfs* Default() {
  static sqlite3_vfs* const real = sqlite3_vfs_find(nullptr);
  return real;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = reinterpret_cast<File*>(f);
  // The real file object begins directly after this struct, in the room that Register asked for
  // through szOsFile.
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int code = Default()->xOpen(Default(), name, file->real, flags, out_flags);
  // SQLite calls xClose on a file whose method table is set, even if the opening failed. The table
  // is therefore set just when the real file has one; otherwise Close would pass on to a file that
  // was not opened.
  file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
  return code;
}
int Delete(sqlite3_vfs*, const char* name, int sync) {
  // The default VFS is passed as the first argument, not the one that SQLite called with, so its
  // method works on its own object. Access and FullPathname do the same.
  return Default()->xDelete(Default(), name, sync);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return Default()->xAccess(Default(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Default()->xFullPathname(Default(), name, size, out);
}

// Registered once, by name, beside the default (which stays the default).
const char* Register() {
  // SQLite keeps the pointer after registration, so the object must live as long as the process.
  // The static flag beside it makes the setup run once, however often a test asks for the name.
  static sqlite3_vfs vfs;
  static const bool registered = [] {
    // Starting from a copy of the default keeps the methods that are not replaced below, such as
    // those for time, sleep and randomness. The link to the next VFS is cleared, as that belongs
    // to SQLite's own list.
    vfs = *Default();
    // SQLite allocates this many bytes for each file it opens. It has to cover both the wrapper
    // and the real file object behind it, or the default VFS would write past the block.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + Default()->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = "plovix-faulty";
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  }();
  return registered ? vfs.zName : nullptr;
}

}  // namespace faulty

// A write or a sync that fails, once or from then on, at each call in turn of storing a line,
// marking a search and recording a game: the call says so, and what was stored before is all
// there when the file is opened again through the real VFS, whole.
TEST(RecordsFaults, AFailedWriteOrSyncLosesNothingStoredBefore) {
  const char* vfs = faulty::Register();
  ASSERT_NE(vfs, nullptr);
  // Two positions with different parts: the old one is stored in full before the fault and must
  // come through unharmed, and the new one is what the failing operation writes.
  const GameStart old_start = SequenceStart("dcba");
  const std::vector<Click> old_line = BeamClear(old_start, 8);
  const GameStart new_start = SequenceStart(AcceptedSequences(1)[0]);
  const std::vector<Click> new_line = GreedyClear(new_start);
  struct Operation {
    const char* name;
    std::optional<RecordsError> (*run)(Library&, const GameStart&, const std::vector<Click>&);
    // Whether `library` holds what the operation stores.
    bool (*stored)(Library&, const GameStart&);
  };
  const Operation operations[] = {
      {"OfferLine",
       [](Library& library, const GameStart& start, const std::vector<Click>& line) {
         return library.OfferLine(start, LineOf(line));
       },
       [](Library& library, const GameStart& start) {
         const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
         return record && record->best;
       }},
      {"MarkSearched",
       [](Library& library, const GameStart& start, const std::vector<Click>& line) {
         return library.MarkSearched(records::KeyOf(start), "beam width=8",
                                     static_cast<int>(line.size()), "{\"new\": 1}");
       },
       [](Library& library, const GameStart& start) {
         auto seen = library.SearchedLine(records::KeyOf(start), "beam width=8");
         using Printed = std::optional<std::string>;
         return std::holds_alternative<Printed>(seen) && std::get<Printed>(seen) == "{\"new\": 1}";
       }},
      {"RecordFinishedGame",
       [](Library& library, const GameStart& start, const std::vector<Click>& line) {
         return library.RecordFinishedGame(start, line);
       },
       [](Library& library, const GameStart& start) {
         const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
         // Exactly one game, even in the rounds where the first attempt failed and was repeated. A
         // failed call that had left its count behind would show here as 2.
         return record && record->games_finished == 1 && record->best;
       }},
  };
  int injected = 0;
  for (const Operation& operation : operations) {
    for (const faulty::Failing failing : {faulty::Failing::kWrite, faulty::Failing::kSync}) {
      for (const bool persistent : {false, true}) {
        // There is no upper bound because the number of writes or syncs in an operation is not
        // known here. If it makes three, passes 0, 1 and 2 hit one each; pass 3 hits none, which
        // ends the loop after one undisturbed run.
        for (int pass = 0;; ++pass) {
          SCOPED_TRACE(std::string(operation.name) +
                       (failing == faulty::Failing::kWrite ? ", write " : ", sync ") +
                       std::to_string(pass + 1) + (persistent ? " and after" : " only"));
          // Stops a loop that would not end by itself, for example if an operation kept repeating
          // its writes with each round.
          ASSERT_LT(pass, 100) << "the faults never ran out";
          // Every round starts from a fresh folder with the same content, so the same `pass` leads
          // to the same call, and damage from one round cannot reach the next.
          TempFolder folder;
          const std::string path = folder.File("r.sqlite");
          {
            Library before = OpenOrFail(path);
            ASSERT_FALSE(before.OfferLine(old_start, LineOf(old_line)));
            ASSERT_FALSE(
                before.MarkSearched(records::KeyOf(old_start), "beam width=8", 3, "{\"old\": 1}"));
            ASSERT_FALSE(before.RecordFinishedGame(old_start, old_line));
          }
          bool failed = false;
          {
            // The library is opened through the faulty VFS before the plan is set, so the writes
            // of opening are not counted and cannot fail. Pass 0 is the first call of the
            // operation itself.
            OpenOptions through;
            through.vfs = vfs;
            Library library = OpenOrFail(path, through);
            faulty::plan = {failing, pass, persistent, false};
            const std::optional<RecordsError> error = operation.run(library, new_start, new_line);
            // The outcome is noted before the plan is cleared. From then on the disk works again,
            // for the second attempt below and for whatever SQLite writes while it closes the
            // connection.
            failed = faulty::plan.failed;
            faulty::plan = {};
            if (failed) {
              ++injected;
              // An injected fault that the operation does not report is the worst case here: the
              // caller would believe that the line is stored. This is asserted, since the checks
              // that follow read the error.
              ASSERT_TRUE(error) << "a failed "
                                 << (failing == faulty::Failing::kWrite ? "write" : "sync")
                                 << " was taken for success";
              EXPECT_EQ(error->fault, RecordsFault::kIoError) << records::DescribeError(*error);
              // The connection goes on once the disk does.
              EXPECT_FALSE(operation.run(library, new_start, new_line));
            } else {
              EXPECT_FALSE(error) << records::DescribeError(*error);
            }
          }
          // The first connection was closed with the block above, and this one goes through the
          // default VFS. What it sees is what the file holds, not what a connection had in memory.
          Library reopened = OpenOrFail(path);
          EXPECT_EQ(std::get<std::string>(reopened.Check()), "ok");
          const std::optional<PositionRecord> old_record =
              FindOrFail(reopened, records::KeyOf(old_start));
          ASSERT_TRUE(old_record && old_record->best);
          EXPECT_EQ(old_record->best->clicks, old_line);
          EXPECT_EQ(old_record->games_finished, 1);
          auto searched = reopened.SearchedLine(records::KeyOf(old_start), "beam width=8");
          using Printed = std::optional<std::string>;
          EXPECT_TRUE(std::holds_alternative<Printed>(searched) &&
                      std::get<Printed>(searched) == "{\"old\": 1}");
          // Stored whole, after the retry or at once.
          EXPECT_TRUE(operation.stored(reopened, new_start));
          // No fault was met, so `pass` has gone beyond the last call of this kind, and larger
          // values would only repeat the same run.
          if (!failed) break;
        }
      }
    }
  }
  // If SQLite went round the wrapper, each inner loop would end at pass 0 with all checks met. At
  // least one fault must have been given for the test to mean anything.
  EXPECT_GT(injected, 0);
}

TEST(RecordsFaults, AReadOnlyLibraryStillReadsAndRefusesWrites) {
  TempFolder folder;
  const std::string path = folder.File("r.sqlite");
  const std::vector<Click> line = MakeLibraryWithOneLine(path);
  OpenOptions read_only;
  read_only.read_only = true;
  Library library = OpenOrFail(path, read_only);
  const std::optional<PositionRecord> record =
      FindOrFail(library, records::KeyOf(SequenceStart("dcba")));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->clicks, line);
  // Here the file itself could be written; it is the option at opening that forbids it. The fault
  // is the same kReadOnly that the permissions below lead to.
  const std::optional<RecordsError> error =
      library.OfferLine(SequenceStart(AcceptedSequences(1)[0]),
                        LineOf(GreedyClear(SequenceStart(AcceptedSequences(1)[0]))));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->fault, RecordsFault::kReadOnly);
  // A file whose permissions forbid writing (root writes anyway: nothing to see there).
  if (geteuid() != 0) {
    fs::permissions(path, fs::perms::owner_read);
    // The folder is closed to new files as well, so neither the database nor anything beside it
    // can be written. It has to come after the file's own permission, which could still be
    // changed, but keeps both steps together.
    fs::permissions(folder.File(""), fs::perms::owner_read | fs::perms::owner_exec);
    std::variant<Library, RecordsError> opened = Library::Open(path);
    std::optional<RecordsError> fault;
    // The refusal may come from the opening or from the first write. Both are accepted, so the
    // test does not fix at which of the two the library notices.
    if (auto* e = std::get_if<RecordsError>(&opened)) {
      fault = *e;
    } else {
      fault = std::get<Library>(opened).OfferLine(
          SequenceStart(AcceptedSequences(1)[0]),
          LineOf(GreedyClear(SequenceStart(AcceptedSequences(1)[0]))));
    }
    // Put back before the assertions, because a failed ASSERT leaves the test at once and
    // TempFolder could not remove a folder that forbids writing.
    fs::permissions(folder.File(""), fs::perms::owner_all);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->fault, RecordsFault::kReadOnly) << records::DescribeError(*fault);
  }
}

// Another connection holds the file exclusively, and the library must say kLocked. Once that lock
// is released, the same offer with the same options must go through, and the line stored before
// must still be there.
TEST(RecordsFaults, ALibraryLockedByAnotherConnectionIsLockedUntilItIsReleased) {
  TempFolder folder;
  const std::string path = folder.File("r.sqlite");
  const std::vector<Click> line = MakeLibraryWithOneLine(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  OpenOptions no_wait;
  // With no waiting time the library answers at once. The lock is held by this very thread, so a
  // longer timeout could only pass and end in the same fault.
  no_wait.busy_timeout_ms = 0;
  std::variant<Library, RecordsError> opened = Library::Open(path, no_wait);
  const GameStart abcd = SequenceStart(AcceptedSequences(1)[0]);
  const std::vector<Click> abcd_line = GreedyClear(abcd);
  std::optional<RecordsError> error;
  if (auto* e = std::get_if<RecordsError>(&opened)) {
    error = *e;
  } else {
    error = std::get<Library>(opened).OfferLine(abcd, LineOf(abcd_line));
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->fault, RecordsFault::kLocked) << records::DescribeError(*error);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  // Opened again with a timeout of 0, so success shows that the lock is really gone and was not
  // merely waited out.
  Library library = OpenOrFail(path, no_wait);
  EXPECT_FALSE(library.OfferLine(abcd, LineOf(abcd_line)));
  const std::optional<PositionRecord> kept =
      FindOrFail(library, records::KeyOf(SequenceStart("dcba")));
  ASSERT_TRUE(kept && kept->best);
  EXPECT_EQ(kept->best->clicks, line);
}

TEST(RecordsJson, ALineReadsBackAsItWasWritten) {
  KnownLine line = LineOf({{3, 15}, {0, 0}, {15, 10}}, true);
  // Larger than 32 bits can hold, so a number cut down on its way through the text would not
  // compare equal.
  line.work = 12345678901234ULL;
  line.version = "0.1.0";
  line.date = "2026-12-21T22:00:00Z";
  line.hits = 3;
  // Every kind of character a text may hold: quotes, controls, a NUL, UTF-8 of every length.
  line.source = Bytes("a\"quoted\\ \x01 \n\t source \0 caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80");
  line.options = "beam width=16";
  // A key names its position by a sequence or by a board code, the other part being empty; both
  // forms are written and read back.
  for (const PositionKey& key : {PositionKey{"dcba", ""}, PositionKey{"", "P1abc"}}) {
    records::LineJsonError error;
    const std::string written = records::LineJson(key, line);
    // The cell is row times 16 plus column: 15 * 16 + 3 = 243. The click names column and row as
    // hexadecimal digits, "3,F", and the text adds the same pair with the row first, "F3".
    EXPECT_NE(
        written.find("\"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, \"click\": "
                     "\"3,F\", \"text\": \"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, "),
        std::string::npos)
        << written;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(written, &error);
    ASSERT_TRUE(parsed) << error.message;
    EXPECT_EQ(parsed->key, key);
    EXPECT_EQ(parsed->line.clicks, line.clicks);
    EXPECT_EQ(parsed->line.hits, line.hits);
    EXPECT_EQ(parsed->line.work, line.work);
    EXPECT_EQ(parsed->line.source, line.source);
    EXPECT_EQ(parsed->line.options, line.options);
    EXPECT_EQ(parsed->line.version, line.version);
    EXPECT_EQ(parsed->line.date, line.date);
    // Written as it is, never read back: only a proof this program runs says so.
    EXPECT_NE(written.find("\"proven_shortest\": true"), std::string::npos) << written;
    EXPECT_FALSE(parsed->line.proven_shortest);
  }
}

// Any JSON object of a line's shape, as another writer (Python, jq, a hand) may give it.
TEST(RecordsJson, TakesEveryLineOfTheShape) {
  const std::vector<Click> move = {{3, 15}};
  const std::vector<Click> two = {{3, 15}, {0, 0}};
  struct Case {
    const char* what;
    std::string line;
    PositionKey key;
    std::string source;
    std::vector<Click> clicks;
    // Rows that leave this out expect 0, which covers a line without a work field and one where it
    // is null.
    std::uint64_t work = 0;
  };
  // Shared by the rows that are about another field. It is one move in the smallest form: a column
  // and a row, without the derived cell, click and text.
  const std::string clicks = "\"clicks\": [{\"col\": 3, \"row\": 15}]";
  const Case cases[] = {
      {"escapes",
       "{\"sequence\": \"dcba\", " + clicks + R"(, "source": "caf\u00e9\n\t\u2603\/\"\\"})",
       {"dcba", ""},
       "caf\xC3\xA9\n\t\xE2\x98\x83/\"\\",
       move},
      {"upper-case escapes and a surrogate pair",
       "{\"sequence\": \"dcba\", " + clicks + R"(, "source": "\u00C9\uD83D\uDE00"})",
       {"dcba", ""},
       "\xC3\x89\xF0\x9F\x98\x80",
       move},
      {"a NUL by its escape",
       "{\"sequence\": \"dcba\", " + clicks + R"(, "source": "a\u0000b"})",
       {"dcba", ""},
       Bytes("a\0b"),
       move},
      {"raw UTF-8",
       "{\"sequence\": \"dcba\", " + clicks + ", \"source\": \"caf\xC3\xA9 \xE2\x98\x83\"}",
       {"dcba", ""},
       "caf\xC3\xA9 \xE2\x98\x83",
       move},
      {"null for every optional field",
       "{\"version\": null, \"sequence\": \"dcba\", \"board_code\": null, \"hits\": null, " +
           clicks +
           ", \"proven_shortest\": null, \"source\": null, \"options\": null, \"work\": null, "
           "\"program_version\": null, \"date\": null}",
       {"dcba", ""},
       "",
       move},
      {"fields in any order, no blanks",
       "{\"work\":7,\"clicks\":[{\"row\":15,\"col\":3}],\"board_code\":\"P1abc\",\"sequence\":\"\","
       "\"version\":2}",
       {"", "P1abc"},
       "",
       move,
       7},
      {"unknown fields, nested, at every level",
       "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"click\": \"3,F\", "
       "\"score\": {\"a\": [1, null]}}], \"extra\": {\"deep\": [[{}], \"x\", 1.5e300, false]}, "
       "\"version\": 3}",
       {"dcba", ""},
       "",
       move},
      {"a byte-order mark and blanks around",
       "\xEF\xBB\xBF \t{\"sequence\": \"dcba\", " + clicks + "} \r",
       {"dcba", ""},
       "",
       move},
      {"whole numbers written as decimals",
       "{\"sequence\": \"dcba\", \"hits\": 1.0, \"work\": 1.2e3, \"clicks\": [{\"col\": 3.0, "
       "\"row\": 1.5e1, \"cell\": 243}]}",
       {"dcba", ""},
       "",
       move,
       1200},
      {"the largest work",
       "{\"sequence\": \"dcba\", " + clicks + ", \"work\": 18446744073709551615}",
       {"dcba", ""},
       "",
       move,
       18446744073709551615ULL},
      {"the moves with their cells and texts",
       "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, \"text\": "
       "\"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, \"text\": \"0,0 = 00\"}]}",
       {"dcba", ""},
       "",
       two},
      {"the moves with their clicks, cells and texts",
       "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, "
       "\"click\": \"3,F\", \"text\": \"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, "
       "\"click\": \"0,0\", \"text\": \"0,0 = 00\"}]}",
       {"dcba", ""},
       "",
       two},
      {"the older string of clicks",
       "{\"sequence\": \"dcba\", \"clicks\": \"3,F 0,0\"}",
       {"dcba", ""},
       "",
       two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records::LineJsonError error;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(c.line, &error);
    // Asserted, because the checks below look into the parsed line. The message shows the column,
    // the reason and the input, so a failing row can be read without a debugger.
    ASSERT_TRUE(parsed) << error.column << ": " << error.message << "\n" << c.line;
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->line.source, c.source);
    EXPECT_EQ(parsed->line.clicks, c.clicks);
    EXPECT_EQ(parsed->line.work, c.work);
    EXPECT_FALSE(parsed->line.proven_shortest);
  }
  // Claimed, and not believed.
  const std::optional<records::ParsedLine> claimed = records::ParseLineJson(
      "{\"sequence\": \"dcba\", " + clicks + ", \"proven_shortest\": true}", nullptr);
  // The error pointer may be null when the caller does not want the reason. The proof claimed in
  // the text is dropped without making the line invalid.
  ASSERT_TRUE(claimed);
  EXPECT_FALSE(claimed->line.proven_shortest);
}

// Each refusal with its place: the column (in characters) where the text stops being JSON,
// or none for a fault of the shape.
TEST(RecordsJson, RefusesWhatIsNotALine) {
  struct Case {
    std::string line;
    // Counted from 1, in characters: in the second row the snowman takes three bytes but one
    // column, so the stray byte after it is at 16. A text that ends too early points one past its
    // last character, 20 for a text of 19. 0 stands for a fault without a place.
    int column;
    // Part of the message, not the whole, so the wording around it may change. For faults of the
    // shape it names the field or the number of the click, counted from 1.
    const char* words;
  };
  const Case cases[] = {
      // Not UTF-8, not JSON: the place of the fault.
      {"{\"sequence\": \"caf\xE9\"}", 18, "not UTF-8: the byte \\xE9"},
      {"{\"sequence\": \"\xE2\x98\x83\xC3\"}", 16, "not UTF-8: the byte \\xC3"},
      {"{\"sequence\": \"\xED\xA0\x80\"}", 15, "not UTF-8"},  // a surrogate's bytes
      {Bytes("{\"sequence\": \"a\0b\"}"), 16, "a NUL byte"},
      {R"({"sequence": "\u00zz"})", 19, "4 hex digits"},
      {R"({"sequence": "\ud800"})", 21, "surrogate"},
      {R"({"sequence": "\udc00\ud800"})", 20, "surrogate"},
      {R"({"sequence": "\x41"})", 16, "not JSON"},
      {"{\"sequence\": \"a\tb\"}", 16, "control character"},
      {"{\"sequence\": \"\xE2\x98\x83\tb\"}", 16, "control character"},
      {"not json", 2, "not JSON"},
      {"", 1, "not JSON"},
      {"{\"sequence\": \"dcba\"", 20, "not JSON"},
      {"{\"sequence\": \"dcba\", \"clicks\": []} trailing", 38, "not JSON"},
      {"{\"sequence\": \"dcba\", \"clicks\": [],}", 35, "not JSON"},
      {"{\"sequence\": \"dcba\", \"clicks\": [}", 33, "not JSON"},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15},]}", 55, "not JSON"},
      {"{'sequence': 'dcba'}", 2, "not JSON"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", 2, "not JSON"},
      {"\xEF\xBB\xA2{}", 1, "not JSON"},  // a character the library took for a broken mark
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"work\": 1e400}", 0, "overflow"},
      // JSON, but not of the shape.
      {"[]", 0, "not a JSON object"},
      {"\"dcba\"", 0, "not a JSON object"},
      {"{\"sequence\": \"dcba\"}", 0, "\"clicks\" expected"},
      {"{\"sequence\": \"dcba\", \"clicks\": null}", 0, "\"clicks\" expected"},
      {"{\"clicks\": []}", 0, "one of \"sequence\" and \"board_code\""},
      {"{\"sequence\": \"dcba\", \"board_code\": \"P1\", \"clicks\": []}", 0, "one of"},
      {"{\"sequence\": 7, \"clicks\": []}", 0, "\"sequence\" must be a string"},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"source\": [\"a\"]}", 0, "\"source\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"date\": \"yesterday\"}", 0, "\"date\""},
      {"{\"sequence\": \"dcba\", \"clicks\": \"3,G\"}", 0, "C,R pairs"},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"work\": \"1\"}", 0, "\"work\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"work\": -1}", 0, "\"work\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"work\": 18446744073709551616}", 0, "\"work\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"hits\": 257}", 0, "\"hits\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"hits\": 1.5}", 0, "\"hits\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [], \"proven_shortest\": 1}", 0, "proven_shortest"},
      {"{\"sequence\": \"dcba\", \"clicks\": true}", 0, "\"clicks\" expected"},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3}]}", 0, "click 1: "},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": null}]}", 0, "click 1: "},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 0, \"row\": 0}, {\"col\": 16, \"row\": "
       "0}]}",
       0, "click 2: "},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": \"F\"}]}", 0, "click 1: "},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 63}]}", 0,
       "\"cell\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"text\": \"F,3 = 3F\"}]}",
       0, "\"text\" is not \"3,F = F3\""},
      {"{\"sequence\": \"dcba\", \"clicks\": [[3, 15]]}", 0, "click 1: an object expected"},
      {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"click\": \"F,3\"}]}", 0,
       "\"click\" is not \"3,F\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    records::LineJsonError error;
    EXPECT_FALSE(records::ParseLineJson(c.line, &error));
    EXPECT_EQ(error.column, c.column) << error.message;
    EXPECT_NE(error.message.find(c.words), std::string::npos) << error.message;
    // Printable as it is: no byte of the line's raw.
    EXPECT_EQ(PrintableText(error.message), error.message);
  }
}

// One column, bottom up a a b a a: clicking the b lets the two a above fall onto the two
// below, four in a column, which clears at once: 1 hit. The game clicks the bottom a
// first, which breaks that: a b a a is left, 4 hits at best; from then on each click keeps
// the total at 5.
TEST(GameAnalysis, FindsWhereAShortGameLostGround) {
  const GameStart start{"", BottomRows({"a", "a", "b", "a", "a"})};
  // The second click, at column 5, row 5, meets an empty cell: it makes a position of its own but
  // no hit. After the first click the b lies at row 14, where the third click takes it, and three
  // a are left for the last three.
  const std::vector<Click> clicks = {{0, 15}, {5, 5}, {0, 14}, {0, 15}, {0, 15}, {0, 15}};
  int last_done = 0;
  const std::vector<MoveAnalysis> moves =
      AnalyseGame(start, clicks, AnalysisOptions{}, [&](int done, int total) {
        EXPECT_EQ(total, 7);
        last_done = done;
      }).positions;
  // One position for the start and one after each of the six clicks. The progress callback is told
  // the same total and must have reached it at the end.
  ASSERT_EQ(moves.size(), 7u);
  EXPECT_EQ(last_done, 7);
  // Added line by line, the two rows give the best total reachable from each position: 0 + 1 = 1
  // at the start, then 1 + 4 = 5, and 5 from there on. The click on the empty cell repeats the
  // values 1 and 4.
  const int played[] = {0, 1, 1, 2, 3, 4, 5};
  const int needed[] = {1, 4, 4, 3, 2, 1, 0};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moves[i].index, static_cast<int>(i));
    EXPECT_EQ(moves[i].hits_played, played[i]);
    ASSERT_TRUE(moves[i].hits_needed);
    EXPECT_EQ(*moves[i].hits_needed, needed[i]);
    // The loss is charged to the position before the bad click. The total rises from 1 to 5 there,
    // hence 4 hits lost at index 0 and none later.
    EXPECT_EQ(moves[i].lost_ground, i == 0);
    EXPECT_EQ(moves[i].lost_hits, i == 0 ? 4 : 0);
  }
  ASSERT_TRUE(moves[0].better_click);
  // The b is the third cell from the bottom: the two a below it take rows 15 and 14, so it lies at
  // row 13.
  EXPECT_EQ(*moves[0].better_click, (Click{0, 13}));
  EXPECT_FALSE(moves[6].better_click);

  // Stopped before it starts: nothing.
  const std::atomic<bool> stop{true};
  // The flag is already set when the analysis begins, so an empty result is the only answer; a
  // partial one would mean that it was looked at too late.
  EXPECT_TRUE(AnalyseGame(start, clicks, AnalysisOptions{}, {}, &stop).positions.empty());
}

// The command line, run in this process.
cli::RunOutput Cli(std::vector<std::string> args) {
  return cli::RunCli(args, -1);
}

// The positions a sweep's output names, each with its clicks.
std::multiset<std::string> SweptLines(const std::string& out) {
  // A multiset keeps a position that was printed twice as two entries, and it ignores the order of
  // the lines. Comparing two of them therefore finds doubled and missing positions alike, but not
  // a different order.
  std::multiset<std::string> lines;
  std::istringstream in(out);
  std::string row;
  while (std::getline(in, row)) {
    records::LineJsonError error;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(row, &error);
    // A row that does not parse is recorded as a failure and left out, so the number of entries
    // may then also be too small.
    EXPECT_TRUE(parsed) << error.message << ": " << row;
    if (parsed) {
      // One of the two parts of the key is empty, so joining them gives the name of the position.
      // The clicks follow, which makes two sweeps equal only if they found the same lines.
      lines.insert(parsed->key.sequence + parsed->key.board_code + " " +
                   records::FormatClicks(parsed->line.clicks));
    }
  }
  return lines;
}

// Sweeps seven small boards at once and again in three shards, each with a library of its own. The
// shards' output together must equal the whole, and so must a library into which their exports
// were imported.
TEST(Sweep, ShardsShareTheWholeWithNoOverlapAndMergeToTheSameLines) {
  TempFolder folder;
  const std::string boards = "--boards=" + plovix::testing::SmallBoardCodes();
  const cli::RunOutput whole = Cli(
      {"sweep", boards, "--width=4", "--threads=1", "--records=" + folder.File("whole.sqlite")});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  const std::multiset<std::string> all = SweptLines(whole.out);
  ASSERT_EQ(all.size(), 7u);

  std::multiset<std::string> union_of_shards;
  for (int k = 0; k < 3; ++k) {
    const std::string shard_library = folder.File("shard" + std::to_string(k) + ".sqlite");
    const cli::RunOutput shard =
        Cli({"sweep", boards, "--width=4", "--threads=1", "--shard=" + std::to_string(k) + "/3",
             "--records=" + shard_library});
    ASSERT_EQ(shard.exit_code, 0) << shard.err;
    const std::multiset<std::string> lines = SweptLines(shard.out);
    // Seven positions over three shards make 3, 2 and 2: the one left over goes to the first
    // shard.
    EXPECT_EQ(lines.size(), k == 0 ? 3u : 2u);
    union_of_shards.insert(lines.begin(), lines.end());
    // The shard's library merges into one.
    const cli::RunOutput exported = Cli({"records", "export", "--records=" + shard_library});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    // The stream is a temporary and is closed at the end of the statement, so the text is on disk
    // when the import reads it. The same name is used for each shard, as opening it anew drops the
    // former content.
    std::ofstream(folder.File("shard.jsonl")) << exported.out;
    const cli::RunOutput imported = Cli({"records", "import", folder.File("shard.jsonl"),
                                         "--records=" + folder.File("merged.sqlite")});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }
  EXPECT_EQ(union_of_shards, all) << "the shards overlap or miss positions";
  const cli::RunOutput merged =
      Cli({"records", "export", "--records=" + folder.File("merged.sqlite")});
  EXPECT_EQ(SweptLines(merged.out), all);
  // A sweep in the merged library finds everything searched, and prints it all again.
  const cli::RunOutput again = Cli(
      {"sweep", boards, "--width=4", "--threads=1", "--records=" + folder.File("merged.sqlite")});
  // The merged library was filled by imports alone, without any sweep. For the sweep to skip all
  // seven, an imported line must be enough to count as searched with its options.
  EXPECT_EQ(SweptLines(again.out), all);
  EXPECT_NE(again.err.find("0 searched, 7 already searched"), std::string::npos) << again.err;
}

TEST(Sweep, ResumesWhereItStoppedAndSearchesAgainWithOtherOptions) {
  TempFolder folder;
  const std::string boards = "--boards=" + plovix::testing::SmallBoardCodes();
  const std::string library = "--records=" + folder.File("r.sqlite");
  // The first of two shards takes four of the seven positions. The second run covers all boards in
  // the same library and so finds these four done and three still to search.
  const cli::RunOutput half =
      Cli({"sweep", boards, "--width=4", "--threads=1", "--shard=0/2", library});
  ASSERT_EQ(half.exit_code, 0) << half.err;
  const cli::RunOutput rest = Cli({"sweep", boards, "--width=4", "--threads=1", library});
  ASSERT_EQ(rest.exit_code, 0) << rest.err;
  EXPECT_EQ(SweptLines(half.out).size(), 4u);
  // The rest is searched, and what was searched before is printed again: the whole.
  const cli::RunOutput whole = Cli({"sweep", boards, "--width=4", "--threads=1", "--no-records"});
  EXPECT_EQ(SweptLines(rest.out), SweptLines(whole.out));
  EXPECT_EQ(SweptLines(rest.out).size(), 7u);
  EXPECT_NE(rest.err.find("3 searched, 4 already searched with beam width=4"), std::string::npos)
      << rest.err;
  // Another width is another search: what is stored for width 4 must not stop these positions from
  // being searched and printed for width 8.
  const cli::RunOutput wider = Cli({"sweep", boards, "--width=8", "--threads=1", library});
  EXPECT_EQ(SweptLines(wider.out).size(), 7u);
  // --no-records neither skips nor stores.
  const cli::RunOutput none = Cli({"sweep", boards, "--width=4", "--threads=1", "--no-records"});
  EXPECT_EQ(SweptLines(none.out).size(), 7u);
  EXPECT_FALSE(fs::exists(Library::DefaultPath()) &&
               Library::DefaultPath().find(folder.File("")) == 0);
}

// sweep and records export write JSON lines anyway: --json is taken, and changes nothing.
TEST(Sweep, JsonIsTakenWhereTheOutputIsJsonAnyway) {
  TempFolder folder;
  const std::string boards = "--boards=" + plovix::testing::SmallBoardCodes();
  const std::string library = "--records=" + folder.File("r.sqlite");
  const cli::RunOutput plain = Cli({"sweep", boards, "--width=4", "--threads=1", "--no-records"});
  // This run also fills the library that the two exports below read, while the plain one stores
  // nothing. Their output is compared as sets of lines; the two exports must agree byte for byte.
  const cli::RunOutput json = Cli({"sweep", boards, "--width=4", "--threads=1", "--json", library});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(SweptLines(json.out), SweptLines(plain.out));
  const cli::RunOutput exported = Cli({"records", "export", library});
  const cli::RunOutput exported_json = Cli({"records", "export", "--json", library});
  ASSERT_EQ(exported_json.exit_code, 0) << exported_json.err;
  EXPECT_EQ(exported_json.out, exported.out);
  EXPECT_EQ(SweptLines(exported_json.out), SweptLines(plain.out));
}

TEST(RecordsCommand, ImportRefusesALineThatDoesNotClearAndChecksTheLibrary) {
  TempFolder folder;
  const std::string library = "--records=" + folder.File("r.sqlite");
  const GameStart start = SequenceStart("dcba");
  std::vector<Click> line = BeamClear(start, 8);
  KnownLine good = LineOf(line);
  // An imported text is the importer's: the listing's JSON must still quote it.
  good.source = "by\x01\"me\"";
  // Two clicks short, so the text is valid JSON of the right shape, and it is the replay that
  // finds that the board is not cleared.
  KnownLine cut = LineOf(std::vector<Click>(line.begin(), line.end() - 2));
  // The good line comes last, behind one that does not clear and one that is not JSON. A refused
  // line must not end the import, although the exit code still reports bad input.
  std::ofstream(folder.File("in.jsonl")) << records::LineJson({"dcba", ""}, cut) << "\n"
                                         << "not json\n"
                                         << records::LineJson({"dcba", ""}, good) << "\n";
  const cli::RunOutput imported = Cli({"records", "import", folder.File("in.jsonl"), library});
  EXPECT_EQ(imported.exit_code, cli::kExitBadInput);
  EXPECT_NE(imported.err.find("line 1: does not clear"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("line 2, column 2: not JSON"), std::string::npos) << imported.err;
  const cli::RunOutput listed = Cli({"records", "--json", library});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"best_hits\": " + std::to_string(line.size())), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\"source\": \"by\\u0001\\\"me\\\"\""), std::string::npos)
      << listed.out;
  // The text listing shows it escaped, never the raw control byte.
  const cli::RunOutput text = Cli({"records", library});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("by\\x01\"me\""), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x01'), std::string::npos) << text.out;
  // Listing a library that is not there yet lists nothing, and makes none.
  const cli::RunOutput empty =
      Cli({"records", "--json", "--records=" + folder.File("none.sqlite")});
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "{\"version\": 3, \"records\": []}\n");
  EXPECT_FALSE(fs::exists(folder.File("none.sqlite")));
  // The refused lines must have left the library whole: its own check still answers with a plain
  // ok.
  const cli::RunOutput checked = Cli({"records", "check", library});
  EXPECT_EQ(checked.exit_code, 0);
  EXPECT_EQ(checked.out, "ok\n");
  // A garbage library: one message, its own exit code.
  std::ofstream(folder.File("bad.sqlite")) << std::string(5000, 'x');
  // The 5000 bytes are no database, and the command has to say so with the exit code for a failing
  // library, which differs from the one for bad input.
  const cli::RunOutput bad = Cli({"records", "check", "--records=" + folder.File("bad.sqlite")});
  EXPECT_EQ(bad.exit_code, cli::kExitRecordsFailed);
  EXPECT_NE(bad.err.find("not a Plovix library"), std::string::npos) << bad.err;
}

// What another writer gives (escapes, a byte-order mark, blank lines, a claimed proof) is
// taken as its texts say, and exported back as UTF-8 JSON that reads as the same texts; each
// refused line is named by its line and column; every line counts in the summary.
TEST(RecordsCommand, ImportTakesAnyWritersLinesAndExportsTheirTextsBack) {
  TempFolder folder;
  const std::string library = "--records=" + folder.File("r.sqlite");
  KnownLine line = LineOf(BeamClear(SequenceStart("dcba"), 8), true);
  // A placeholder that is easy to find. It is replaced below by an escaped form of the text, as
  // another writer may give it, which LineJson does not write itself.
  line.source = "SOURCE";
  std::string json = records::LineJson({"dcba", ""}, line);
  const std::string escaped = R"("caf\u00e9\n\u2603 \ud83d\ude00 a\u0000b\t\"")";
  // The 8 is the length of the placeholder with its two quotes. The raw string brings quotes of
  // its own, so the result is again a complete JSON string.
  json.replace(json.find("\"SOURCE\""), 8, escaped);
  const std::string source = Bytes("caf\xC3\xA9\n\xE2\x98\x83 \xF0\x9F\x98\x80 a\0b\t\"");
  // Six lines: a good one behind a byte-order mark, an empty one, a broken escape, a byte that is
  // not UTF-8, one with nothing but blanks, and one without clicks that lacks its line end. The
  // stream is binary so that the bytes arrive as written.
  std::ofstream(folder.File("in.jsonl"), std::ios::binary)
      << "\xEF\xBB\xBF" << json << "\n"
      << "\n"
      << R"({"sequence": "\u00zz", "clicks": []})"
      << "\n"
      << "{\"sequence\": \"caf\xE9\", \"clicks\": []}\n"
      << " \t\r\n"
      << "{\"sequence\": \"dcba\"}";  // no line end
  const cli::RunOutput imported = Cli({"records", "import", folder.File("in.jsonl"), library});
  EXPECT_EQ(imported.exit_code, cli::kExitBadInput);
  const std::string name = "'" + folder.File("in.jsonl") + "'";
  EXPECT_EQ(imported.err,
            "plovix-cli: " + name +
                " line 3, column 19: not JSON: invalid string: '\\u' must be "
                "followed by 4 hex digits; last read: '\"\\u00z'\n"
                "plovix-cli: " +
                name +
                " line 4, column 18: not UTF-8: the byte \\xE9\n"
                "plovix-cli: " +
                name +
                " line 6: \"clicks\" expected, an array of moves\n"
                "plovix-cli: import: 6 lines read, 1 improved the library, 3 refused, 2 blank\n");

  const cli::RunOutput exported = Cli({"records", "export", library});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  ASSERT_EQ(std::count(exported.out.begin(), exported.out.end(), '\n'), 1) << exported.out;
  // Steps from character to character. A length of 0 marks a place that is not UTF-8; the
  // assertion stops there, as the loop would otherwise stay at the same byte for good.
  for (std::size_t pos = 0; pos < exported.out.size();
       pos += Utf8CharacterLength(exported.out, pos))
    ASSERT_NE(Utf8CharacterLength(exported.out, pos), 0u) << "not UTF-8 at byte " << pos;
  // The export escapes control characters and quotes but writes other characters as they are, so
  // the escaped accent and the surrogate pair of the input come out as plain UTF-8.
  EXPECT_NE(
      exported.out.find("\"caf\xC3\xA9\\u000a\xE2\x98\x83 \xF0\x9F\x98\x80 a\\u0000b\\u0009\\\"\""),
      std::string::npos)
      << exported.out;
  // Without the final line end, which is not part of the JSON. The one line of the export was
  // counted above, so the rest is a single object.
  const std::optional<records::ParsedLine> back =
      records::ParseLineJson(exported.out.substr(0, exported.out.size() - 1), nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->line.source, source);
  EXPECT_EQ(back->line.clicks, line.clicks);
  // The proof the line claimed is not believed.
  EXPECT_NE(exported.out.find("\"proven_shortest\": false"), std::string::npos) << exported.out;

  // A file that is not there: the reason, with the program named once.
  const cli::RunOutput missing = Cli({"records", "import", folder.File("nothere.jsonl"), library});
  EXPECT_EQ(missing.exit_code, cli::kExitBadInput);
  EXPECT_EQ(missing.err, "plovix-cli: cannot read '" + folder.File("nothere.jsonl") +
                             "': No such file or directory\n");
}

// A library written before texts were checked may hold a byte that is not UTF-8: its export
// is still UTF-8 JSON, the byte written as the replacement character.
TEST(RecordsCommand, ExportWritesUtf8WhateverTheLibraryHolds) {
  TempFolder folder;
  const std::string path = folder.File("r.sqlite");
  {
    Library library = OpenOrFail(path);
    KnownLine line = LineOf(BeamClear(SequenceStart("dcba"), 8));
    // Two broken places: \xE9 would begin a character of three bytes but a blank follows, and \xC3
    // begins one of two but the text ends. Offered directly, the line does not pass the check that
    // an import makes.
    line.source = "caf\xE9 \xC3";
    ASSERT_FALSE(library.OfferLine(SequenceStart("dcba"), line));
  }
  const cli::RunOutput exported = Cli({"records", "export", "--records=" + path});
  ASSERT_EQ(exported.exit_code, 0) << exported.err;
  // One replacement character for each broken byte, and the blank between them is kept. It is
  // written as an escape, so the output is valid whatever the reader's encoding.
  EXPECT_NE(exported.out.find("\"source\": \"caf\\ufffd \\ufffd\""), std::string::npos)
      << exported.out;
}

TEST(RecordsCommand, ABeamSolveStoresItsLineAndAFailingLibraryNeverFailsTheSolve) {
  TempFolder folder;
  const cli::RunOutput solved = Cli({"solve", "dcba", "--strategy=beam", "--width=8", "--threads=1",
                                     "--records=" + folder.File("r.sqlite")});
  ASSERT_EQ(solved.exit_code, 0) << solved.err;
  const cli::RunOutput listed = Cli({"records", "--records=" + folder.File("r.sqlite")});
  EXPECT_NE(listed.out.find("dcba\t"), std::string::npos) << listed.out;
  std::ofstream(folder.File("bad.sqlite")) << std::string(5000, 'x');
  // The same solve with a file of garbage as its library. The line found must be printed exactly
  // as before and the exit code stay 0, since storing is only an addition to the solve.
  const cli::RunOutput despite = Cli({"solve", "dcba", "--strategy=beam", "--width=8",
                                      "--threads=1", "--records=" + folder.File("bad.sqlite")});
  EXPECT_EQ(despite.exit_code, 0);
  EXPECT_EQ(despite.out, solved.out);
  EXPECT_NE(despite.err.find("records library"), std::string::npos) << despite.err;
  // One message about the library on the error output and no more, even though the solve could
  // meet the unusable file both when it opens the library and when it stores its line.
  EXPECT_EQ(std::count(despite.err.begin(), despite.err.end(), '\n'), 1) << despite.err;
}

}  // namespace
}  // namespace plovix
