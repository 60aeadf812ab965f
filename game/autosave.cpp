// SPDX-License-Identifier: GPL-3.0-or-later
// The autosave's two lines wrap a game file, so that the game file's own writer and strict
// parser do all the work on the start and the clicks.
#include "game/autosave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/plain_text.h"
#include "game/bounded_read.h"
#include "game/file_save.h"

namespace plovix {
namespace {

constexpr std::string_view kUndonePrefix = "undone ";
// The two lines before the game file: the header, and "undone " with at most five digits.
constexpr std::size_t kMaxWrapperBytes = kAutosaveHeader.size() + kUndonePrefix.size() + 8;

// The next line of `text` from `pos` without its line end (a carriage return before the line
// feed is dropped, as the game file does), and `pos` moved past it.
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t end = std::min(text.find('\n', pos), text.size());
  std::string_view line = text.substr(pos, end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos = end < text.size() ? end + 1 : end;
  return line;
}

ParseError Fault(ParseErrorKind kind, int line, std::string_view text) {
  return ParseError{kind, line, 0, std::string(text), 0};
}

// A failed call on `path` with `system_error`, as a save's write fault.
GameSaveError WriteFault(const std::string& path, int system_error) {
  return {path, GameSaveFaultKind::kWrite, {}, 0, ReplaceFault{system_error}};
}

std::string WrapperText(std::size_t undone) {
  std::string text(kAutosaveHeader);
  text += '\n';
  text += kUndonePrefix;
  text += std::to_string(undone);
  text += '\n';
  return text;
}

// The fault of a saved game that undoes more clicks than it records: its "undone" line, as
// the parser names it.
ParseError TooManyUndone(std::size_t undone) {
  return Fault(ParseErrorKind::kBadLine, 2, std::string(kUndonePrefix) + std::to_string(undone));
}

}  // namespace

SavedGame SavedGameOf(const Game& game) {
  // What can be redone: undone_clicks() already stops at a board step, which a game file
  // cannot hold.
  const std::span<const Click> undone = game.undone_clicks();
  SavedGame saved{GameFileOf(game), undone.size()};
  saved.file.clicks.insert(saved.file.clicks.end(), undone.begin(), undone.end());
  return saved;
}

std::optional<std::string> AutosaveText(const SavedGame& saved, GameSaveError* error) {
  if (saved.undone > saved.file.clicks.size()) {
    if (error != nullptr)
      *error = {{}, GameSaveFaultKind::kInvalid, TooManyUndone(saved.undone), 0, {}};
    return std::nullopt;
  }
  GameSaveError problem;
  std::optional<std::string> game = TryGameFileText(saved.file, &problem);
  std::size_t undone = saved.undone;
  if (!game && undone > 0) {
    // Too long with what could be redone: the clicks in effect are what must not be lost.
    GameFile in_effect = saved.file;
    in_effect.clicks.resize(in_effect.clicks.size() - undone);
    game = TryGameFileText(in_effect, &problem);
    undone = 0;
  }
  if (!game) {
    if (error != nullptr) *error = std::move(problem);
    return std::nullopt;
  }
  return WrapperText(undone) + *game;
}

std::optional<SavedGame> ParseAutosave(std::string_view text, ParseError* error) {
  const auto fail = [error](ParseError fault) -> std::optional<SavedGame> {
    if (error != nullptr) *error = std::move(fault);
    return std::nullopt;
  };
  // The game file's own limit applies to its part; the wrapper adds a few bytes to it.
  if (text.size() > kMaxGameFileBytes + kMaxWrapperBytes) {
    return fail(ParseError{ParseErrorKind::kGameFileTooLong,
                           0,
                           0,
                           {},
                           static_cast<int>(kMaxGameFileBytes + kMaxWrapperBytes)});
  }
  std::size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  const std::string_view header = NextLine(text, pos);
  if (header != kAutosaveHeader) return fail(Fault(ParseErrorKind::kNotGameFile, 1, header));
  const std::string_view undone_line = NextLine(text, pos);
  const std::optional<std::uint64_t> undone_count =
      undone_line.starts_with(kUndonePrefix)
          ? DecimalValue(undone_line.substr(kUndonePrefix.size()), SIZE_MAX)
          : std::nullopt;
  if (!undone_count) return fail(Fault(ParseErrorKind::kBadLine, 2, undone_line));
  const auto undone = static_cast<std::size_t>(*undone_count);
  ParseError inner;
  std::optional<GameFile> file = ParseGameFile(text.substr(pos), &inner);
  if (!file) {
    if (inner.line > 0) inner.line += 2;
    return fail(std::move(inner));
  }
  if (undone > file->clicks.size()) return fail(Fault(ParseErrorKind::kBadLine, 2, undone_line));
  return SavedGame{std::move(*file), undone};
}

bool ResumeGame(Game& game, const SavedGame& saved, ParseError* error) {
  if (saved.undone > saved.file.clicks.size()) {
    if (error != nullptr) *error = TooManyUndone(saved.undone);
    return false;
  }
  // Its counters are its own from its start on: the game on screen before is not one it goes
  // on from, so the counters a start keeps would be another game's.
  if (!OpenGame(game, saved.file, error, OpenedCounters::kOwn)) return false;
  for (std::size_t i = 0; i < saved.undone; ++i) game.Undo();
  return true;
}

std::optional<SavedGame> ReadAutosave(const std::string& path, GameFileError* error) {
  const BoundedText read_text = ReadBoundedFile(path, kMaxGameFileBytes + kMaxWrapperBytes);
  GameFileError failure{path, read_text.error, {}};
  std::optional<SavedGame> saved;
  if (failure.system_error == 0) saved = ParseAutosave(read_text.text, &failure.fault);
  if (!saved && error != nullptr) *error = std::move(failure);
  return saved;
}

std::string AutosaveSlotName(std::string_view name, int slot) {
  if (slot == 0) return std::string(name);
  const std::size_t dot = name.find('.');
  return std::string(name.substr(0, dot)) + "-" + std::to_string(slot + 1) +
         std::string(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
}

Autosave::Autosave(std::string folder, int slot) : folder_(std::move(folder)), slot_(slot) {}

Autosave::Autosave(Autosave&& other) noexcept
    : folder_(std::move(other.folder_)),
      slot_(other.slot_),
      lock_fd_(std::exchange(other.lock_fd_, -1)),
      claim_pending_(other.claim_pending_),
      kept_any_(other.kept_any_),
      kept_chain_(other.kept_chain_),
      kept_start_(std::move(other.kept_start_)),
      kept_holds_click_(other.kept_holds_click_),
      kept_text_(std::move(other.kept_text_)),
      kept_written_(other.kept_written_) {}

Autosave& Autosave::operator=(Autosave&& other) noexcept {
  if (this == &other) return *this;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  folder_ = std::move(other.folder_);
  slot_ = other.slot_;
  lock_fd_ = std::exchange(other.lock_fd_, -1);
  claim_pending_ = other.claim_pending_;
  kept_any_ = other.kept_any_;
  kept_chain_ = other.kept_chain_;
  kept_start_ = std::move(other.kept_start_);
  kept_holds_click_ = other.kept_holds_click_;
  kept_text_ = std::move(other.kept_text_);
  kept_written_ = other.kept_written_;
  return *this;
}

Autosave::~Autosave() {
  // Closing the file releases the lock.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

namespace {

// A pair locked in a folder: its slot and the open lock file holding it.
struct SlotLock {
  int slot = 0;
  int fd = -1;
};

// The first pair of `folder` whose lock file no one holds, locked; nothing when every pair is
// held. When no lock file can be made, slot 0 with no lock (fd -1).
std::optional<SlotLock> LockFreeSlot(const std::string& folder) {
  for (int slot = 0; slot < kAutosaveSlots; ++slot) {
    const std::string lock = folder + "/" + AutosaveSlotName(kAutosaveLockName, slot);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // No lock to be had: the writes will say what is wrong with the folder.
    if (fd < 0) return SlotLock{};
    // Never waits: a held pair belongs to a running window, and the next one is tried.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return SlotLock{slot, fd};
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) return SlotLock{};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Autosave> Autosave::Claim(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 && errno == ENOENT) {
    // Nothing to take over, and no folder to make before the first write: slot 0 for now,
    // claimed at the first Keep, which makes the folder.
    Autosave later(folder, 0);
    later.claim_pending_ = true;
    return later;
  }
  const std::optional<SlotLock> lock = LockFreeSlot(folder);
  if (!lock) return std::nullopt;
  Autosave claimed(folder, lock->slot);
  claimed.lock_fd_ = lock->fd;
  return claimed;
}

void Autosave::ClaimBeforeWriting() {
  claim_pending_ = false;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // Every pair taken since the start (eight windows begun at once on a new folder): this one
  // writes slot 0 unlocked rather than lose its game.
  if (const std::optional<SlotLock> lock = LockFreeSlot(folder_)) {
    slot_ = lock->slot;
    lock_fd_ = lock->fd;
  }
}

std::string Autosave::current_path() const {
  return folder_ + "/" + AutosaveSlotName(kCurrentGameName, slot_);
}

std::string Autosave::last_path() const {
  return folder_ + "/" + AutosaveSlotName(kLastGameName, slot_);
}

bool Autosave::HasLastGame() const {
  struct stat info {};
  return ::stat(last_path().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<SavedGame> Autosave::ReadLastGame(GameFileError* error) const {
  return ReadAutosave(last_path(), error);
}

std::optional<AutosaveError> Autosave::TakeOverPreviousRun() {
  // A run killed in the middle of a write may have left its new file under a temporary name.
  RemoveStaleTemporaries(current_path());
  RemoveStaleTemporaries(last_path());
  const std::optional<SavedGame> previous = ReadAutosave(current_path(), nullptr);
  // A damaged or empty current game is no game to bring back; the next Keep replaces it.
  if (!previous || !previous->holds_click()) return std::nullopt;
  if (std::rename(current_path().c_str(), last_path().c_str()) != 0)
    return AutosaveError{AutosaveStep::kTakeOver, WriteFault(last_path(), errno)};
  return std::nullopt;
}

std::optional<GameSaveError> Autosave::Write(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  // The file system's errors are in the system's category: their values are errno values.
  if (ec) return WriteFault(folder_, ec.value());
  // Not flushed: written after every click, where a flush would wait on the disk's other
  // users (tens of milliseconds); a crashed or killed process still leaves a whole file.
  if (auto failure =
          TryReplaceFileWhole(path, text, TemporaryFile::kUnnamedWhereOffered, Flush::kNone))
    return GameSaveError{path, GameSaveFaultKind::kWrite, {}, 0, *failure};
  return std::nullopt;
}

std::optional<AutosaveError> Autosave::Keep(const Game& game) {
  // The first Keep always writes: the folder is made now, as it would be by the write.
  if (claim_pending_) ClaimBeforeWriting();
  std::optional<AutosaveError> failure;
  // Another game: its chain ended, or it counts from another start (a change of the board that
  // is no click, which a game file cannot hold as a step).
  const bool other_game = kept_any_ && (game.chain() != kept_chain_ || game.start() != kept_start_);
  if (other_game && kept_holds_click_ && !kept_text_.empty()) {
    // The game left: when its text is on disk already, a rename moves it in one step.
    if (kept_written_ && std::rename(current_path().c_str(), last_path().c_str()) == 0) {
      kept_written_ = false;
    } else if (std::optional<GameSaveError> written = Write(last_path(), kept_text_)) {
      failure = AutosaveError{AutosaveStep::kKeepLast, std::move(*written)};
    }
  }
  GameSaveError problem;
  std::optional<std::string> text = AutosaveText(SavedGameOf(game), &problem);
  if (!text) {
    // Nothing that could be read back: the file keeps the last game state that could.
    kept_any_ = true;
    kept_chain_ = game.chain();
    kept_start_ = game.start();
    kept_holds_click_ = false;
    kept_text_.clear();
    problem.path = current_path();
    return AutosaveError{AutosaveStep::kKeepCurrent, std::move(problem)};
  }
  const bool same = kept_any_ && kept_written_ && *text == kept_text_;
  kept_any_ = true;
  kept_chain_ = game.chain();
  kept_start_ = game.start();
  kept_holds_click_ = !game.clicks().empty() || !game.undone_clicks().empty();
  kept_text_ = std::move(*text);
  if (!same) {
    std::optional<GameSaveError> written = Write(current_path(), kept_text_);
    kept_written_ = !written;
    if (written && !failure)
      failure = AutosaveError{AutosaveStep::kKeepCurrent, std::move(*written)};
  }
  return failure;
}

}  // namespace plovix
