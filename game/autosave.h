// SPDX-License-Identifier: GPL-3.0-or-later
// The game in play kept on disk as it changes, with its whole history, and the game left
// before it, so that neither a crash, a quit nor a new game loses one.
//
// The autosave format, a separate one so that the game file keeps its own (an older reader of
// game files never meets it):
//   plovix-autosave 1        the format's name and version
//   undone N                 how many of the clicks below were undone (decimal)
//   plovix-game 1 ... end    a whole game file (game/game_file.h) whose clicks are every
//                            click recorded: those in effect, then those that Redo would play
//                            again, the next one first
// Resuming replays every click, then undoes the last N: undo reaches the start, and redo
// plays again what had been undone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/parse_error.h"
#include "game/game.h"
#include "game/game_file.h"

namespace plovix {

inline constexpr std::string_view kAutosaveHeader = "plovix-autosave 1";
// The two files in the data folder (game/data_folder.h), for the first window that runs; a
// window started while another holds them takes the next free pair (AutosaveSlotName).
inline constexpr std::string_view kCurrentGameName = "current-game.autosave";
inline constexpr std::string_view kLastGameName = "last-game.autosave";
// How many windows at once keep their own autosave; a window beyond them keeps none.
inline constexpr int kAutosaveSlots = 8;

// The name of a file of slot `slot` (0 .. kAutosaveSlots - 1) from its first slot's `name`:
// `name` itself for slot 0, else "-N" (N = slot + 1) before its extension:
// "current-game-2.autosave". Beside each pair, its lock file: "autosave.lock",
// "autosave-2.lock". Pure.
std::string AutosaveSlotName(std::string_view name, int slot);
inline constexpr std::string_view kAutosaveLockName = "autosave.lock";

// A game with its history: `file` holds the start and every click recorded, the last
// `undone` of them undone.
struct SavedGame {
  GameFile file;
  std::size_t undone = 0;

  // Something a player did that a new game would lose.
  bool holds_click() const { return !file.clicks.empty(); }
  friend bool operator==(const SavedGame&, const SavedGame&) = default;
};

// The game's start, clicks() then undone_clicks() up to the first that is no click on the
// board, and how many of those are undone.
SavedGame SavedGameOf(const Game& game);

// The autosave text of `saved` (the format above). When the whole history would pass
// kMaxGameFileBytes, the undone clicks are left out (undone 0); when the clicks in effect
// alone pass it (kTooLong), or `saved` is not valid (kInvalid: GameFileFault, or more clicks
// undone than recorded, named as the parser names that line), returns nothing with `error`
// (when not null) set, its path empty. Pure.
std::optional<std::string> AutosaveText(const SavedGame& saved, GameSaveError* error);

// The saved game that `text` holds, or nothing with `error` (when not null) set: a first line
// that is not kAutosaveHeader (kNotGameFile), a second line that is not "undone N" with N at
// most the clicks that follow (kBadLine, line 2), or whatever ParseGameFile finds in the rest,
// its line counted from the autosave's first. Pure; any thread.
std::optional<SavedGame> ParseAutosave(std::string_view text, ParseError* error);

// Opens `saved.file` in `game` (OpenGame, with its own counters: OpenedCounters::kOwn) and
// undoes its last `saved.undone` clicks. Returns false with `error` set, the game unchanged,
// when the file is not valid or `undone` passes its clicks.
bool ResumeGame(Game& game, const SavedGame& saved, ParseError* error);

// What the autosave was doing when it failed.
enum class AutosaveStep {
  kTakeOver,     // making the game a previous run left the last game (a rename)
  kKeepLast,     // writing the game left as the last game
  kKeepCurrent,  // writing the game in play
};

// Why the autosave could not keep a game, as a value each front end words its own way: the
// step, and the fault as a save's. `fault.path` is the file or the folder at fault; kWrite
// carries the errno of the call that failed (the rename, making the folder, the write) or the
// kind of file in the way; kInvalid and kTooLong say the game cannot be put in the format.
struct AutosaveError {
  AutosaveStep step = AutosaveStep::kKeepCurrent;
  GameSaveError fault;

  friend bool operator==(const AutosaveError&, const AutosaveError&) = default;
};

// The two autosave files of one folder. Keep writes the current game after each change, and
// moves the game it replaces to the last game's file when that one holds a click; each write
// replaces a file whole (ReplaceFileWhole, not flushed: Flush::kNone), so that a process
// killed or crashing at any moment leaves each file with its old or its new text. A game with
// no click never replaces a last game: starting and leaving an untouched game costs nothing.
// Between the move of the game left and the write of the new one, the new one is only in
// memory: a kill there loses it, never the game left. Not thread-safe: one thread at a time.
//
// Cost: one text of at most kMaxGameFileBytes formatted and compared per Keep; a file written
// only when the text differs from the one written last.
class Autosave {
 public:
  // The files of slot `slot` in `folder`, with no lock: the caller owns them alone.
  // `folder` is created at the first write when missing.
  explicit Autosave(std::string folder, int slot = 0);
  Autosave(Autosave&& other) noexcept;
  Autosave& operator=(Autosave&& other) noexcept;
  ~Autosave();

  // The first pair of `folder` that no other running Autosave holds, locked (an exclusive
  // flock on its lock file, which `folder` is made to hold) until this Autosave goes, so that
  // two windows, in one program or two, never write each other's game. Nothing when all
  // kAutosaveSlots pairs are held. When the lock file cannot be made (a folder that cannot be
  // written), slot 0 unlocked, whose writes then report the fault. A folder that does not
  // exist yet is left unmade until the first Keep, which makes it and claims the pair then.
  static std::optional<Autosave> Claim(const std::string& folder);
  int slot() const { return slot_; }

  // Start-up: the current game a previous run left (by a quit or a crash) becomes the last
  // game, when it reads and holds a click; otherwise both files stay as they are. What a
  // killed run's write left under a temporary name is removed.
  std::optional<AutosaveError> TakeOverPreviousRun();

  // After any change of `game`: when it is another game than the one kept before (its
  // chain() or its start() differs) and that one held a click, it is written as the last game; then
  // the current game's file holds `game`. A failed write is tried again at the next Keep.
  std::optional<AutosaveError> Keep(const Game& game);

  // True when the last game's file exists (it may still fail to read).
  bool HasLastGame() const;
  // The last game, read and parsed; nothing with `error` (when not null) set otherwise.
  std::optional<SavedGame> ReadLastGame(GameFileError* error) const;

  std::string current_path() const;
  std::string last_path() const;

 private:
  std::optional<GameSaveError> Write(const std::string& path, const std::string& text);
  // The folder made and a free pair locked, as Claim does, before the first write.
  void ClaimBeforeWriting();

  std::string folder_;
  int slot_ = 0;
  int lock_fd_ = -1;            // the held lock file, or -1
  bool claim_pending_ = false;  // Claim found no folder: the pair is claimed at the first Keep
  // The game of the last Keep: its chain, its text, and whether that text is on disk.
  bool kept_any_ = false;
  std::uint64_t kept_chain_ = 0;
  GameStart kept_start_;
  bool kept_holds_click_ = false;
  std::string kept_text_;
  bool kept_written_ = false;
};

// Reads and parses the autosave at `path`, as ReadGameFile does a game file.
std::optional<SavedGame> ReadAutosave(const std::string& path, GameFileError* error);

}  // namespace plovix
