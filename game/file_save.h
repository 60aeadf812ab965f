// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's content whole: the new text is written beside it and put in its place in
// one step, so that a reader, a crash or a full disk never sees half a file, and the file
// replaced keeps what the user gave it (its mode, owner and group, the symlink that names it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plovix {

// What stands at a path in the place of a regular file, refused by a save.
enum class FileKind { kFolder, kDevice, kFifo, kSocket, kSpecial };

// Why a file was not replaced, as a value each front end words its own way: the errno of the
// call that failed or, when it is 0, the kind of file standing at the path.
struct ReplaceFault {
  int system_error = 0;
  FileKind in_place = FileKind::kSpecial;

  friend bool operator==(const ReplaceFault&, const ReplaceFault&) = default;
};

// Makes `text` the whole content of the file at `path`. Returns nothing when done, else what
// failed; the file at `path` then keeps its old content, and nothing is left beside it.
//
// - A symlink is followed (up to 40 hops, as the kernel does): the file it names is written,
//   the link stays. A dangling link's target is created, as a shell's `>` would.
// - Anything but a regular file (a folder, a device, a FIFO, a socket) is refused untouched.
// - An existing file's mode is kept, and its owner and group where the process may set them;
//   a group that cannot be kept loses the group's rights rather than give them to another
//   group. A new file gets 0666 less the umask.
// - Hard links: the file is replaced, not written in place, so the other names of an existing
//   file keep its old content. Writing through the link would keep it shared, but a write cut
//   short would then leave half a file, which is what this function exists to prevent.
// - The text is written to an unnamed file (O_TMPFILE) in the target's folder where the file
//   system offers it, linked to its name only once whole and flushed: a process killed at any
//   point before leaves nothing. Replacing an existing file takes a temporary name for the
//   two calls between that link and the rename. Elsewhere a temporary name (of at most the
//   folder's name limit) is used for the whole write, and removed on every failure.
// - The folder is flushed after the rename; its failure is not reported, since the file is in
//   place and whole by then.
// Any thread; two saves to one path at once each leave one whole text.
// `temporary` picks the kind of new file: kNamed skips the unnamed one, for a caller (or a
// test) that wants the path every system takes.
// `flush` kNone skips both flushes, for a file rewritten after every small change (the
// autosave), where a flush waits for the disk's other users: a process killed or crashing at
// any point still leaves the old text or the new one whole, since the rename is one step for
// every process; only a power cut before the system writes its cache back (on ext4, its next
// commit, a few seconds) may leave the old text, or on some file systems an empty file.
enum class TemporaryFile { kUnnamedWhereOffered, kNamed };
enum class Flush { kToDisk, kNone };
std::optional<ReplaceFault> TryReplaceFileWhole(
    const std::string& path, std::string_view text,
    TemporaryFile temporary = TemporaryFile::kUnnamedWhereOffered, Flush flush = Flush::kToDisk);

// The fault in a few English words: an strerror() text, or "it is a folder, not a regular
// file". Pure; any thread.
std::string EnglishText(const ReplaceFault& fault);

// TryReplaceFileWhole with its fault in English words, for the command line's messages.
std::optional<std::string> ReplaceFileWhole(
    const std::string& path, std::string_view text,
    TemporaryFile temporary = TemporaryFile::kUnnamedWhereOffered, Flush flush = Flush::kToDisk);

// Removes what saves of `path` left beside it when their process died between naming the new
// file and putting it in place (a kill -9 in the two calls that a replace by an unnamed file
// still takes a name for): the temporary names of processes no longer running. A running
// process's temporary is never touched. Returns how many were removed. Any thread.
int RemoveStaleTemporaries(const std::string& path);

// Writes all of `text` to `fd`, again after EINTR and short writes; returns 0, or the errno of
// the write that failed (EPIPE on a closed pipe where SIGPIPE is ignored, ENOSPC, EBADF). Any
// thread.
int WriteAll(int fd, std::string_view text);

}  // namespace plovix
