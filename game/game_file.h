// SPDX-License-Identifier: GPL-3.0-or-later
// The saved game: a small line-based text, its strict parser, and reading and writing it so
// that a failure never leaves half a file.
//
// The format, every line ended by a line feed (a carriage return before it, a byte-order mark
// before the first line and a last line without its line end are accepted, as in a board text):
//   plovix-game 1             the format's name and version
//   start dcba                a start sequence (four codes a .. d) ...
//   board                     ... or a whole board: this line, then 16 lines of 16 codes
//   click 3,F                 zero or more clicks in the move log's C,R digits (0 .. F)
//   end                       nothing may follow
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/move_log.h"
#include "core/parse_error.h"
#include "game/file_save.h"
#include "game/game.h"
#include "game/game_file_header.h"

namespace plovix {

// A game of 256 clicks takes about 2.5 KiB; a larger file is refused before more is read.
inline constexpr std::size_t kMaxGameFileBytes = 16 * 1024;

// A saved game: how it began and the clicks played since, in order.
struct GameFile {
  GameStart start;
  std::vector<Click> clicks;

  friend bool operator==(const GameFile&, const GameFile&) = default;
};

// The game's start() and clicks().
GameFile GameFileOf(const Game& game);

// The text of `file` in the format above. `file` is assumed valid (ValidGameFile).
std::string GameFileText(const GameFile& file);

// What makes `file` one that cannot be saved nor opened, or nothing when it can be: a
// sequence start must hold four codes a .. d that StartSequenceAccepted accepts and its board
// must be TemplateWithSequence of them; a board start holds only the codes a .. d and '?';
// every click is on the board. The fault names no line (line 0). Pure; any thread.
std::optional<ParseError> GameFileFault(const GameFile& file);

// True when GameFileFault finds nothing; otherwise sets `error` (when not null) to the fault
// in English words.
bool ValidGameFile(const GameFile& file, std::string* error);

// The game file that `text` holds, or nothing with `error` (when not null) set to the fault and
// its line: a text that is not text (a NUL byte, or a first line that is not UTF-8), a bad or
// unknown header, a malformed or refused start sequence, a bad board line or a board of more
// or fewer than 16 lines, a malformed or off-board click, a missing "end", text after it. A
// text longer than kMaxGameFileBytes is refused whole. A click on an empty cell is a legal
// click. The result is valid (GameFileFault finds nothing). Pure; any thread.
std::optional<GameFile> ParseGameFile(std::string_view text, ParseError* error);

// The game that a file given to be opened holds: a game file (ParseGameFile) or, when its first
// line is not a game file's header at all, a board as every board is read (core/board_reader:
// a board text, a code, or the text and its code as the window copies them), as a game begun
// on that board with no click. Anything else is refused with the game file's fault. Pure; any
// thread.
std::optional<GameFile> ParseGameOrBoard(std::string_view text, ParseError* error);

// What the counters show of an opened game before a click refreshes them: kKept, those shown
// before, as every start keeps them; kOwn, the game's own from its start on
// (Game::ShowOwnCounters), for a game brought back rather than begun.
enum class OpenedCounters { kKept, kOwn };

// Starts `game` as `file` says and replays its clicks through Game::PlayMove with the game's
// own resolution (no drawing, no debug display), so that each click is an undoable step.
// The file is checked first (GameFileFault): when it is not valid, returns false with `error`
// (when not null) set and the game is unchanged.
bool OpenGame(Game& game, const GameFile& file, ParseError* error,
              OpenedCounters counters = OpenedCounters::kKept);

// Why a game file could not be opened: the path as given, and either the errno of the open or
// read that failed, or (system_error 0) what the parser found.
struct GameFileError {
  std::string path;
  int system_error = 0;
  ParseError fault;

  friend bool operator==(const GameFileError&, const GameFileError&) = default;
};

// Reads the file at `path` and parses it with ParseGameOrBoard, reading at most
// kMaxGameFileBytes + 1 bytes. Returns nothing with `error` (when not null) set when it cannot
// be read, is too long or does not parse.
std::optional<GameFile> ReadGameFile(const std::string& path, GameFileError* error);

// "game file 'PATH': " and the failed read's system message or the fault (parse_error_text),
// the path quoted through PrintableText. Pure; any thread.
std::string EnglishText(const GameFileError& error);

// Why a game was not saved: the path as given and one of three faults, as a value each front
// end words its own way.
enum class GameSaveFaultKind {
  kInvalid,  // invalid: the game is not one a game file may hold (GameFileFault)
  kTooLong,  // bytes: the size of its text, more than kMaxGameFileBytes
  kWrite,    // write: the file could not be replaced (a folder that cannot be written, a full
             // disk, a folder or a device at the path ...)
};
struct GameSaveError {
  std::string path;
  GameSaveFaultKind kind = GameSaveFaultKind::kWrite;
  ParseError invalid;
  std::size_t bytes = 0;
  ReplaceFault write;

  friend bool operator==(const GameSaveError&, const GameSaveError&) = default;
};

// The text of `file` (GameFileText) when it can be saved: valid (ValidGameFile) and no
// longer than kMaxGameFileBytes, so that it opens again. Otherwise nothing, with `error` (when
// not null) set to the fault (kInvalid or kTooLong, its path empty). Pure.
std::optional<std::string> TryGameFileText(const GameFile& file, GameSaveError* error);

// TryGameFileText with its fault in English words (EnglishText, without the file's name).
std::optional<std::string> CheckedGameFileText(const GameFile& file, std::string* error);

// Saves `file` at `path` through TryReplaceFileWhole (game/file_save.h): `path` holds either
// its old content or the whole new text, never part of it, whatever fails; a symlink is
// followed, the mode, owner and group of the file replaced are kept, and anything but a
// regular file is refused. Returns nothing when saved, else what failed; nothing is then left
// beside `path`. Any thread.
std::optional<GameSaveError> TryWriteGameFile(const std::string& path, const GameFile& file);

// "cannot save game file 'PATH': " and the fault in English words (the path as given, raw).
// Pure; any thread.
std::string EnglishText(const GameSaveError& error);

// TryWriteGameFile for the command line: false with `error` set to EnglishText of the fault.
bool WriteGameFile(const std::string& path, const GameFile& file, std::string* error);

}  // namespace plovix
