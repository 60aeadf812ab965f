// SPDX-License-Identifier: GPL-3.0-or-later
// The records library against temporary databases: what it keeps, what it refuses, the
// faults it turns into one value, several processes writing at once; the game analysis; the
// sweep's resume and shards through the command line.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "game/analysis.h"
#include "game/best_line.h"
#include "records/records.h"
#include "records/records_json.h"
#include "search/beam_solver.h"
#include "search/thread_pool.h"
#include "tests/support/board_builder.h"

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

namespace fs = std::filesystem;

// A folder of its own per test, removed after it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "plovix-records-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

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
  for (int code = 0; code < 256 && accepted.size() < count; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2)
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    if (StartSequenceAccepted(sequence)) accepted.push_back(sequence);
  }
  return accepted;
}

GameStart SequenceStart(const std::string& sequence) {
  return GameStart{sequence, TemplateWithSequence(sequence)};
}

// A clear that is easy to make and long: always the lowest, leftmost block.
std::vector<Click> GreedyClear(const GameStart& start) {
  Game game;
  if (start.from_sequence()) {
    game.StartFromSequence(start.sequence);
  } else {
    game.StartFromBoard(start.board);
  }
  std::vector<Click> clicks;
  while (CountBlocks(game.board()) > 0) {
    for (int i = kCellCount - 1; i >= 0; --i) {
      const int col = kBoardSize - 1 - i % kBoardSize;
      const int row = i / kBoardSize;
      if (game.board().at(col, row) != kEmpty) {
        game.PlayMove(col, row);
        clicks.push_back({col, row});
        break;
      }
    }
  }
  return clicks;
}

std::vector<Click> BeamClear(const GameStart& start, int width) {
  ThreadPool pool(1);
  return SolveByBeam(start.board, BestLineOptions(width, std::nullopt), pool).clicks;
}

KnownLine LineOf(std::vector<Click> clicks, bool proven = false) {
  KnownLine line;
  line.clicks = std::move(clicks);
  line.proven_shortest = proven;
  line.source = std::string(records::kSourceBeam);
  line.options = "beam width=8";
  return line;
}

std::optional<PositionRecord> FindOrFail(Library& library, const PositionKey& key) {
  auto found = library.Find(key);
  if (auto* error = std::get_if<RecordsError>(&found)) {
    ADD_FAILURE() << records::DescribeError(*error);
    return std::nullopt;
  }
  return std::get<0>(found);
}

TEST(RecordsLibrary, CreatesItsFolderAtTheDefaultPathUnderXdgDataHome) {
  TempFolder folder;
  const char* saved = std::getenv("XDG_DATA_HOME");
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
  EXPECT_EQ(Library::DefaultPath(),
            std::string(std::getenv("HOME")) + "/.local/share/plovix/records.sqlite");
  if (saved) {
    setenv("XDG_DATA_HOME", before.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST(RecordsLibrary, KeepsTheBetterLineAndNeverTheWorse) {
  TempFolder folder;
  Library library = OpenOrFail(folder.File("r.sqlite"));
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> good = BeamClear(start, 8);
  const std::vector<Click> poor = GreedyClear(start);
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
  EXPECT_FALSE(library.OfferLine(start, LineOf(good, false), &improved));
  EXPECT_FALSE(improved);

  const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->clicks, good);
  EXPECT_EQ(record->best->hits, static_cast<int>(good.size()));
  EXPECT_TRUE(record->best->proven_shortest);
  EXPECT_EQ(record->best->options, "beam width=8");
  EXPECT_FALSE(record->best->date.empty());
}

TEST(RecordsLibrary, RefusesALineThatDoesNotClearAndStoresNothing) {
  TempFolder folder;
  Library library = OpenOrFail(folder.File("r.sqlite"));
  const GameStart start = SequenceStart("dcba");
  std::vector<Click> good = BeamClear(start, 8);
  std::vector<Click> short_of_clear(good.begin(), good.end() - 1);
  // A click on a cell already empty: the line's count would be wrong.
  std::vector<Click> with_empty_click = good;
  with_empty_click.push_back(Click{6, 4});
  // A line claimed as 1 hit: the rules count, not the claim.
  KnownLine claimed = LineOf(good);
  claimed.hits = 1;
  EXPECT_FALSE(library.OfferLine(start, claimed));
  for (const std::vector<Click>& bad : {short_of_clear, with_empty_click, std::vector<Click>{}}) {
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
  const GameStart start{"", BottomRows({"abab", "baba"})};
  const PositionKey key = records::KeyOf(start);
  EXPECT_EQ(key.board_code, BoardCode(start.board));
  ASSERT_TRUE(records::StartOf(key));
  EXPECT_EQ(*records::StartOf(key), start);

  std::vector<Click> long_game = GreedyClear(start);
  long_game.insert(long_game.begin(), Click{9, 0});  // a click on an empty cell: no hit
  const std::vector<Click> short_game = BeamClear(start, 16);
  bool own_best = false;
  EXPECT_FALSE(library.RecordFinishedGame(start, long_game, &own_best));
  EXPECT_TRUE(own_best);
  EXPECT_FALSE(library.RecordFinishedGame(start, short_game, &own_best));
  EXPECT_TRUE(own_best);
  EXPECT_FALSE(library.RecordFinishedGame(start, long_game, &own_best));
  EXPECT_FALSE(own_best);
  const std::optional<PositionRecord> record = FindOrFail(library, key);
  ASSERT_TRUE(record && record->own_best_hits && record->best);
  EXPECT_EQ(*record->own_best_hits, static_cast<int>(short_game.size()));
  EXPECT_EQ(record->games_finished, 3);
  EXPECT_EQ(record->best->source, records::kSourceGame);
}

TEST(RecordsLibrary, MigratesAVersionOneFileAndKeepsItsLines) {
  TempFolder folder;
  const std::string path = folder.File("old.sqlite");
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> line = BeamClear(start, 8);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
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
  Library library = OpenOrFail(path);
  EXPECT_EQ(library.SchemaVersion(), 2);
  const std::optional<PositionRecord> record = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(record && record->best);
  EXPECT_EQ(record->best->clicks, line);
  EXPECT_EQ(record->best->version, "0.0.9");
  EXPECT_EQ(record->best->work, 7u);
  // The tables of version 2 are there.
  EXPECT_FALSE(library.RecordFinishedGame(start, line));
  EXPECT_FALSE(library.MarkSearched(records::KeyOf(start), "beam width=8", 3));
  EXPECT_EQ(std::get<bool>(library.WasSearched(records::KeyOf(start), "beam width=8")), true);
  EXPECT_EQ(std::get<bool>(library.WasSearched(records::KeyOf(start), "beam width=9")), false);
}

TEST(RecordsLibrary, SeveralProcessesWriteAtOnceAndNothingIsLost) {
  TempFolder folder;
  const std::string path = folder.File("shared.sqlite");
  const GameStart start = SequenceStart("dcba");
  const std::vector<Click> game = GreedyClear(start);
  const std::vector<std::string> own = AcceptedSequences(4);
  std::vector<std::vector<Click>> own_lines;
  for (const std::string& sequence : own) own_lines.push_back(GreedyClear(SequenceStart(sequence)));
  constexpr int kGamesEach = 10;
  // No connection is open when the children are made: each opens its own.
  std::vector<pid_t> children;
  for (std::size_t child = 0; child < own.size(); ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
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
      _exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  Library library = OpenOrFail(path);
  const std::optional<PositionRecord> shared = FindOrFail(library, records::KeyOf(start));
  ASSERT_TRUE(shared);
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
  Library library = OpenOrFail(path);
  const std::vector<Click> line = BeamClear(SequenceStart("dcba"), 8);
  EXPECT_FALSE(library.OfferLine(SequenceStart("dcba"), LineOf(line)));
  return line;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A damaged file is named corrupt, on opening or on the first read, and is left as it was.
TEST(RecordsFaults, AGarbageOrTruncatedFileIsCorruptAndLeftUnchanged) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& path);
  };
  const Case cases[] = {
      {"garbage",
       [](const std::string& path) {
         std::ofstream out(path, std::ios::binary | std::ios::trunc);
         for (int i = 0; i < 200; ++i) out << "this is not a records library " << i << "\n";
       }},
      {"truncated",
       [](const std::string& path) {
         MakeLibraryWithOneLine(path);
         fs::resize_file(path, fs::file_size(path) / 2 + 100);
       }},
      {"truncated header",
       [](const std::string& path) {
         MakeLibraryWithOneLine(path);
         fs::resize_file(path, 60);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("r.sqlite");
    c.damage(path);
    const std::string before = FileBytes(path);
    std::variant<Library, RecordsError> opened = Library::Open(path);
    std::optional<RecordsError> error;
    if (auto* open_error = std::get_if<RecordsError>(&opened)) {
      error = *open_error;
    } else {
      Library& library = std::get<Library>(opened);
      auto listed = library.List();
      if (auto* list_error = std::get_if<RecordsError>(&listed)) error = *list_error;
      auto offered =
          library.OfferLine(SequenceStart("dcba"), LineOf(BeamClear(SequenceStart("dcba"), 8)));
      if (!error && offered) error = offered;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->fault, RecordsFault::kCorrupt) << records::DescribeError(*error);
    EXPECT_EQ(error->path, path);
    EXPECT_EQ(FileBytes(path), before) << "a damaged library was written to";
  }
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
  const std::optional<RecordsError> error =
      library.OfferLine(SequenceStart(AcceptedSequences(1)[0]),
                        LineOf(GreedyClear(SequenceStart(AcceptedSequences(1)[0]))));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->fault, RecordsFault::kReadOnly);
  // A file whose permissions forbid writing (root writes anyway: nothing to see there).
  if (geteuid() != 0) {
    fs::permissions(path, fs::perms::owner_read);
    fs::permissions(folder.File(""), fs::perms::owner_read | fs::perms::owner_exec);
    std::variant<Library, RecordsError> opened = Library::Open(path);
    std::optional<RecordsError> fault;
    if (auto* e = std::get_if<RecordsError>(&opened)) {
      fault = *e;
    } else {
      fault = std::get<Library>(opened).OfferLine(
          SequenceStart(AcceptedSequences(1)[0]),
          LineOf(GreedyClear(SequenceStart(AcceptedSequences(1)[0]))));
    }
    fs::permissions(folder.File(""), fs::perms::owner_all);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->fault, RecordsFault::kReadOnly) << records::DescribeError(*fault);
  }
}

TEST(RecordsFaults, ALibraryLockedByAnotherConnectionIsLockedUntilItIsReleased) {
  TempFolder folder;
  const std::string path = folder.File("r.sqlite");
  const std::vector<Click> line = MakeLibraryWithOneLine(path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  OpenOptions no_wait;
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

  Library library = OpenOrFail(path, no_wait);
  EXPECT_FALSE(library.OfferLine(abcd, LineOf(abcd_line)));
  const std::optional<PositionRecord> kept =
      FindOrFail(library, records::KeyOf(SequenceStart("dcba")));
  ASSERT_TRUE(kept && kept->best);
  EXPECT_EQ(kept->best->clicks, line);
}

TEST(RecordsFaults, AFullLibraryRefusesTheNewLineAndKeepsTheOldOnes) {
  TempFolder folder;
  const std::string path = folder.File("r.sqlite");
  OpenOptions small;
  small.max_page_count = 6;
  Library library = OpenOrFail(path, small);
  std::optional<RecordsError> full;
  int stored = 0;
  std::vector<std::string> sequences;
  for (const std::string& sequence : AcceptedSequences(91)) {
    if (full) break;
    full = library.OfferLine(SequenceStart(sequence), LineOf(GreedyClear(SequenceStart(sequence))));
    if (!full) {
      ++stored;
      sequences.push_back(sequence);
    }
  }
  ASSERT_TRUE(full) << "the library never filled";
  EXPECT_EQ(full->fault, RecordsFault::kFull) << records::DescribeError(*full);
  ASSERT_GT(stored, 0);
  auto listed = library.List();
  ASSERT_TRUE(std::holds_alternative<std::vector<PositionRecord>>(listed));
  EXPECT_EQ(std::get<0>(listed).size(), sequences.size());
}

TEST(RecordsJson, ALineReadsBackAsItWasWritten) {
  KnownLine line = LineOf({{3, 15}, {0, 0}, {15, 10}}, true);
  line.work = 12345678901234ULL;
  line.version = "0.1.0";
  line.date = "2026-12-21T22:00:00Z";
  line.hits = 3;
  line.source = "a\"quoted\\ \x01 source";
  for (const PositionKey& key : {PositionKey{"dcba", ""}, PositionKey{"", "P1abc"}}) {
    std::string error;
    const std::string written = records::LineJson(key, line);
    EXPECT_NE(
        written.find("\"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, \"click\": "
                     "\"3,F\", \"text\": \"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, "),
        std::string::npos)
        << written;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(written, &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->key, key);
    EXPECT_EQ(parsed->line.clicks, line.clicks);
    EXPECT_EQ(parsed->line.work, line.work);
    EXPECT_EQ(parsed->line.proven_shortest, true);
    EXPECT_EQ(parsed->line.source, line.source);
    EXPECT_EQ(parsed->line.options, line.options);
    EXPECT_EQ(parsed->line.date, line.date);
  }
}

// The clicks as moves, as the lines are written; a move needs only its column and row. The
// string of C,R pairs that lines held before the moves became objects still reads.
TEST(RecordsJson, ReadsTheClicksAsMovesOrAsTheOlderString) {
  const std::vector<Click> want = {{3, 15}, {0, 0}};
  for (const char* text :
       {"{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, "
        "\"click\": \"3,F\", \"text\": \"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, "
        "\"click\": \"0,0\", \"text\": \"0,0 = 00\"}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"cell\": 243, "
        "\"text\": \"3,F = F3\"}, {\"col\": 0, \"row\": 0, \"cell\": 0, \"text\": \"0,0 = 00\"}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [ { \"row\": 15 , \"col\": 3 } , {\"col\": 0, "
        "\"row\": 0} ] }",
        "{\"sequence\": \"dcba\", \"clicks\": \"3,F 0,0\"}"}) {
    std::string error;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(text, &error);
    ASSERT_TRUE(parsed) << error << ": " << text;
    EXPECT_EQ(parsed->line.clicks, want) << text;
  }
}

TEST(RecordsJson, RefusesWhatIsNotALine) {
  for (const char* bad :
       {"", "[]", "{\"sequence\": \"dcba\"}", "{\"clicks\": []}",
        "{\"sequence\": \"dcba\", \"board_code\": \"P1\", \"clicks\": []}",
        "{\"sequence\": \"dcba\", \"clicks\": \"3,G\"}",
        "{\"sequence\": \"dcba\", \"clicks\": [], \"work\": \"1\"}",
        "{\"sequence\": \"dcba\", \"clicks\": []} trailing",
        "{\"sequence\": \"dcba\", \"clicks\": [],}", "{\"sequence\": \"dcba\", \"clicks\": true}",
        "{\"sequence\": \"dcba\", \"clicks\": [}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15},]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 16, \"row\": 0}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": \"F\"}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, "
        "\"cell\": 63}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, "
        "\"text\": \"F,3 = 3F\"}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, "
        "\"score\": 1}]}",
        "{\"sequence\": \"dcba\", \"clicks\": [[3, 15]]}"}) {
    std::string error;
    EXPECT_FALSE(records::ParseLineJson(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // A move's click text, when it has one, must be its column's and row's too.
  std::string error;
  EXPECT_FALSE(records::ParseLineJson(
      "{\"sequence\": \"dcba\", \"clicks\": [{\"col\": 3, \"row\": 15, \"click\": \"F,3\"}]}",
      &error));
}

// One column, bottom up a a b a a: clicking the b lets the two a above fall onto the two
// below, four in a column, which clears at once: 1 hit. The game clicks the bottom a
// first, which breaks that: a b a a is left, 4 hits at best; from then on each click keeps
// the total at 5.
TEST(GameAnalysis, FindsWhereAShortGameLostGround) {
  const GameStart start{"", BottomRows({"a", "a", "b", "a", "a"})};
  const std::vector<Click> clicks = {{0, 15}, {5, 5}, {0, 14}, {0, 15}, {0, 15}, {0, 15}};
  int last_done = 0;
  const std::vector<MoveAnalysis> moves =
      AnalyseGame(start, clicks, AnalysisOptions{}, [&](int done, int total) {
        EXPECT_EQ(total, 7);
        last_done = done;
      });
  ASSERT_EQ(moves.size(), 7u);
  EXPECT_EQ(last_done, 7);
  const int played[] = {0, 1, 1, 2, 3, 4, 5};
  const int needed[] = {1, 4, 4, 3, 2, 1, 0};
  for (std::size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moves[i].index, static_cast<int>(i));
    EXPECT_EQ(moves[i].hits_played, played[i]);
    ASSERT_TRUE(moves[i].hits_needed);
    EXPECT_EQ(*moves[i].hits_needed, needed[i]);
    EXPECT_EQ(moves[i].lost_ground, i == 0);
  }
  ASSERT_TRUE(moves[0].better_click);
  EXPECT_EQ(*moves[0].better_click, (Click{0, 13}));
  EXPECT_FALSE(moves[6].better_click);

  // Stopped before it starts: nothing.
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(AnalyseGame(start, clicks, AnalysisOptions{}, {}, &stop).empty());
}

// The command line, run in this process.
cli::RunOutput Cli(std::vector<std::string> args) {
  return cli::RunCli(args, -1);
}

// The positions a sweep's output names, each with its clicks.
std::multiset<std::string> SweptLines(const std::string& out) {
  std::multiset<std::string> lines;
  std::istringstream in(out);
  std::string row;
  while (std::getline(in, row)) {
    std::string error;
    const std::optional<records::ParsedLine> parsed = records::ParseLineJson(row, &error);
    EXPECT_TRUE(parsed) << error << ": " << row;
    if (parsed) {
      lines.insert(parsed->key.sequence + parsed->key.board_code + " " +
                   records::FormatClicks(parsed->line.clicks));
    }
  }
  return lines;
}

std::string SmallBoardsList() {
  const Board boards[] = {
      BottomRows({"a", "a", "b", "a", "a"}), BottomRows({"abab", "baba"}),
      BottomRows({"abc", "cab", "bca"}),     BottomRows({"aabb", "bbaa", "ab"}),
      BottomRows({"dcba", "abcd", "dd"}),    BottomRows({"a?b", "b?a", "aab"}),
      BottomRows({"cc", "dd", "cc", "dd"}),
  };
  std::string list;
  for (const Board& board : boards) list += (list.empty() ? "" : ",") + BoardCode(board);
  return list;
}

TEST(Sweep, ShardsShareTheWholeWithNoOverlapAndMergeToTheSameLines) {
  TempFolder folder;
  const std::string boards = "--boards=" + SmallBoardsList();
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
    EXPECT_EQ(lines.size(), k == 0 ? 3u : 2u);
    union_of_shards.insert(lines.begin(), lines.end());
    // The shard's library merges into one.
    const cli::RunOutput exported = Cli({"records", "export", "--records=" + shard_library});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    std::ofstream(folder.File("shard.jsonl")) << exported.out;
    const cli::RunOutput imported = Cli({"records", "import", folder.File("shard.jsonl"),
                                         "--records=" + folder.File("merged.sqlite")});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
  }
  EXPECT_EQ(union_of_shards, all) << "the shards overlap or miss positions";
  const cli::RunOutput merged =
      Cli({"records", "export", "--records=" + folder.File("merged.sqlite")});
  EXPECT_EQ(SweptLines(merged.out), all);
  // A sweep in the merged library finds everything searched.
  const cli::RunOutput again = Cli(
      {"sweep", boards, "--width=4", "--threads=1", "--records=" + folder.File("merged.sqlite")});
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("0 searched, 7 already searched"), std::string::npos) << again.err;
}

TEST(Sweep, ResumesWhereItStoppedAndSearchesAgainWithOtherOptions) {
  TempFolder folder;
  const std::string boards = "--boards=" + SmallBoardsList();
  const std::string library = "--records=" + folder.File("r.sqlite");
  const cli::RunOutput half =
      Cli({"sweep", boards, "--width=4", "--threads=1", "--shard=0/2", library});
  ASSERT_EQ(half.exit_code, 0) << half.err;
  const cli::RunOutput rest = Cli({"sweep", boards, "--width=4", "--threads=1", library});
  ASSERT_EQ(rest.exit_code, 0) << rest.err;
  EXPECT_EQ(SweptLines(half.out).size(), 4u);
  EXPECT_EQ(SweptLines(rest.out).size(), 3u);
  EXPECT_NE(rest.err.find("3 searched, 4 already searched with beam width=4"), std::string::npos)
      << rest.err;
  const cli::RunOutput wider = Cli({"sweep", boards, "--width=8", "--threads=1", library});
  EXPECT_EQ(SweptLines(wider.out).size(), 7u);
  // --no-records neither skips nor stores.
  const cli::RunOutput none = Cli({"sweep", boards, "--width=4", "--threads=1", "--no-records"});
  EXPECT_EQ(SweptLines(none.out).size(), 7u);
  EXPECT_FALSE(fs::exists(Library::DefaultPath()) &&
               Library::DefaultPath().find(folder.File("")) == 0);
}

TEST(RecordsCommand, ImportRefusesALineThatDoesNotClearAndChecksTheLibrary) {
  TempFolder folder;
  const std::string library = "--records=" + folder.File("r.sqlite");
  const GameStart start = SequenceStart("dcba");
  std::vector<Click> line = BeamClear(start, 8);
  KnownLine good = LineOf(line);
  // An imported text is the importer's: the listing's JSON must still quote it.
  good.source = "by\x01\"me\"";
  KnownLine cut = LineOf(std::vector<Click>(line.begin(), line.end() - 2));
  std::ofstream(folder.File("in.jsonl")) << records::LineJson({"dcba", ""}, cut) << "\n"
                                         << "not json\n"
                                         << records::LineJson({"dcba", ""}, good) << "\n";
  const cli::RunOutput imported = Cli({"records", "import", folder.File("in.jsonl"), library});
  EXPECT_EQ(imported.exit_code, cli::kExitBadInput);
  EXPECT_NE(imported.err.find("line 1: does not clear"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("line 2:"), std::string::npos) << imported.err;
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
  const cli::RunOutput checked = Cli({"records", "check", library});
  EXPECT_EQ(checked.exit_code, 0);
  EXPECT_EQ(checked.out, "ok\n");
  // A garbage library: one message, its own exit code.
  std::ofstream(folder.File("bad.sqlite")) << std::string(5000, 'x');
  const cli::RunOutput bad = Cli({"records", "check", "--records=" + folder.File("bad.sqlite")});
  EXPECT_EQ(bad.exit_code, cli::kExitRecordsFailed);
  EXPECT_NE(bad.err.find("not a records library"), std::string::npos) << bad.err;
}

TEST(RecordsCommand, ABeamSolveStoresItsLineAndAFailingLibraryNeverFailsTheSolve) {
  TempFolder folder;
  const cli::RunOutput solved = Cli({"solve", "dcba", "--strategy=beam", "--width=8", "--threads=1",
                                     "--records=" + folder.File("r.sqlite")});
  ASSERT_EQ(solved.exit_code, 0) << solved.err;
  const cli::RunOutput listed = Cli({"records", "--records=" + folder.File("r.sqlite")});
  EXPECT_NE(listed.out.find("dcba\t"), std::string::npos) << listed.out;
  std::ofstream(folder.File("bad.sqlite")) << std::string(5000, 'x');
  const cli::RunOutput despite = Cli({"solve", "dcba", "--strategy=beam", "--width=8",
                                      "--threads=1", "--records=" + folder.File("bad.sqlite")});
  EXPECT_EQ(despite.exit_code, 0);
  EXPECT_EQ(despite.out, solved.out);
  EXPECT_NE(despite.err.find("records library"), std::string::npos) << despite.err;
  EXPECT_EQ(std::count(despite.err.begin(), despite.err.end(), '\n'), 1) << despite.err;
}

}  // namespace
}  // namespace plovix
