// SPDX-License-Identifier: GPL-3.0-or-later
// Plain POSIX and Linux calls, each failure reported by its errno. Every path that created a
// named file removes it before it returns a failure.
#include "game/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/plain_text.h"

namespace plovix {
namespace {

constexpr int kMaxSymlinkHops = 40;  // the kernel's own limit (MAXSYMLINKS)
constexpr long kDefaultNameMax = 255;

// The folder part of `path` ("." when it has none) and its last part.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save to `path` writes: `path` with its symlinks followed.
struct Target {
  std::string path;
  bool exists = false;
  struct stat status {};
};

// Follows the symlinks that `path` names, one by one, so that the last one's target is what is
// replaced: rename() over the link would replace the link itself. Returns 0 or an errno.
int Resolve(const std::string& path, Target& target) {
  target.path = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.path.c_str(), &target.status) != 0) {
      if (errno != ENOENT) return errno;
      // A new file, or a dangling link's target. A missing folder fails when the file is made.
      target.exists = false;
      return 0;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      return 0;
    }
    if (hops == kMaxSymlinkHops) return ELOOP;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.path.c_str(), link, sizeof link);
    if (size < 0) return errno;
    if (static_cast<std::size_t>(size) == sizeof link) return ENAMETOOLONG;
    const std::string_view to(link, static_cast<std::size_t>(size));
    target.path =
        to.starts_with('/') ? std::string(to) : FolderOf(target.path) + "/" + std::string(to);
  }
}

// What a file that is not a regular one is, for the refusal.
FileKind KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kSpecial;
}

// A name beside `name` in `folder` that no other save uses: the target's name (cut so the
// whole fits the folder's name limit), this process and a counter.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static std::atomic<unsigned> counter{0};
  std::string suffix = ".tmp-";
  suffix.append(std::to_string(::getpid())).append("-").append(std::to_string(counter++));
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = kDefaultNameMax;
  const std::size_t fixed = 1 + suffix.size();  // the dot and the suffix
  const std::size_t room =
      static_cast<std::size_t>(limit) > fixed ? static_cast<std::size_t>(limit) - fixed : 0;
  std::string temporary = ".";
  temporary.append(name, 0, std::min(name.size(), room)).append(suffix);
  return folder + "/" + temporary;
}

// Makes a new named file for the text; the name is in `temporary`. Returns the descriptor, or
// -1 with errno set.
int CreateNamed(const Target& target, std::string& temporary) {
  const std::string folder = FolderOf(target.path);
  const std::string name = NameOf(target.path);
  // Private until the kept mode is set: the old file may have been.
  const mode_t mode = target.exists ? 0600 : 0666;
  int fd = -1;
  // One left by a killed run with this process id is stepped over.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(folder, name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) temporary.clear();
  return fd;
}

// Gives the new file `fd` the owner, group and mode of the file it replaces. An owner or group
// that this process may not give is left as it is, and the rights that went with it are
// dropped (the set-id bits, the group's rights), so no one reads what they could not before.
// Returns 0 or an errno.
int KeepAttributes(int fd, const struct stat& old) {
  mode_t mode = old.st_mode & 07777;
  struct stat now {};
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    // Before fchmod: a change of owner clears the set-id bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      mode &= static_cast<mode_t>(~S_ISUID);
      if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        mode &= static_cast<mode_t>(~(S_ISGID | S_IRWXG));
      }
    }
  }
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// The new file's content, attributes and flush, all before it has the target's name.
int Fill(int fd, const Target& target, std::string_view text, Flush flush) {
  int failure = target.exists ? KeepAttributes(fd, target.status) : 0;
  if (failure == 0) failure = WriteAll(fd, text);
  if (failure == 0 && flush == Flush::kToDisk && ::fsync(fd) != 0) failure = errno;
  return failure;
}

// Renames `temporary` over the target, or removes it. Returns 0 or an errno.
int MoveIntoPlace(const std::string& temporary, const Target& target) {
  if (::rename(temporary.c_str(), target.path.c_str()) == 0) return 0;
  const int failure = errno;
  ::unlink(temporary.c_str());
  return failure;
}

// Gives the unnamed file `fd` the name `name`: through /proc, which any process may, or
// without it by AT_EMPTY_PATH, which needs a capability. Returns 0 or an errno.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// A save through an unnamed file. Returns 0, an errno, or -1 when the system offers no such
// file here (or no way to name one), so the caller saves through a named one instead.
int SaveUnnamed(const Target& target, std::string_view text, Flush flush) {
#ifdef O_TMPFILE
  const int fd = ::open(FolderOf(target.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;  // a real fault shows again on the named file
  int failure = Fill(fd, target, text, flush);
  if (failure == 0) {
    // A new file takes its name at once. An existing one cannot be linked over (nor one that
    // appeared meanwhile): a temporary name, then the rename, as a named save does.
    failure = target.exists ? EEXIST : LinkUnnamed(fd, target.path);
    if (failure == EEXIST) {
      std::string temporary;
      for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        temporary = TemporaryName(FolderOf(target.path), NameOf(target.path));
        failure = LinkUnnamed(fd, temporary);
      }
      if (failure == 0) failure = MoveIntoPlace(temporary, target);
    }
    // No /proc and no capability: nothing was named, the named save does it all again.
    if (failure == ENOENT || failure == EPERM) failure = -1;
  }
  ::close(fd);
  return failure;
#else
  (void)target;
  (void)text;
  (void)flush;
  return -1;
#endif
}

int SaveNamed(const Target& target, std::string_view text, Flush flush) {
  std::string temporary;
  const int fd = CreateNamed(target, temporary);
  if (fd < 0) return errno;
  int failure = Fill(fd, target, text, flush);
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return failure;
  }
  return MoveIntoPlace(temporary, target);
}

}  // namespace

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // nothing taken and no error: do not spin
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::optional<ReplaceFault> TryReplaceFileWhole(const std::string& path, std::string_view text,
                                                TemporaryFile temporary, Flush flush) {
  Target target;
  if (const int failure = Resolve(path, target); failure != 0) return ReplaceFault{failure};
  if (target.exists && !S_ISREG(target.status.st_mode)) {
    return ReplaceFault{0, KindOf(target.status.st_mode)};
  }
  int failure = temporary == TemporaryFile::kNamed ? -1 : SaveUnnamed(target, text, flush);
  if (failure < 0) failure = SaveNamed(target, text, flush);
  if (failure != 0) return ReplaceFault{failure};
  if (flush == Flush::kNone) return std::nullopt;
  // The rename is on the disk only once the folder is flushed.
  const int folder = ::open(FolderOf(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return std::nullopt;
}

std::string EnglishText(const ReplaceFault& fault) {
  if (fault.system_error != 0) return std::strerror(fault.system_error);
  std::string_view kind = "a special file";
  switch (fault.in_place) {
    case FileKind::kFolder:
      kind = "a folder";
      break;
    case FileKind::kDevice:
      kind = "a device";
      break;
    case FileKind::kFifo:
      kind = "a FIFO";
      break;
    case FileKind::kSocket:
      kind = "a socket";
      break;
    case FileKind::kSpecial:
      break;
  }
  return "it is " + std::string(kind) + ", not a regular file";
}

std::optional<std::string> ReplaceFileWhole(const std::string& path, std::string_view text,
                                            TemporaryFile temporary, Flush flush) {
  if (const auto fault = TryReplaceFileWhole(path, text, temporary, flush)) {
    return EnglishText(*fault);
  }
  return std::nullopt;
}

int RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string name = NameOf(path);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    // "." + the name (perhaps cut) + ".tmp-" + process id + "-" + counter, as TemporaryName
    // makes them.
    const std::string_view entry_name = entry->d_name;
    const std::size_t mark = entry_name.rfind(".tmp-");
    if (entry_name.size() < 2 || entry_name[0] != '.' || mark == std::string_view::npos ||
        mark < 2 || name.compare(0, mark - 1, entry_name.substr(1, mark - 1)) != 0)
      continue;
    const std::string_view rest = entry_name.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) continue;
    const std::optional<std::uint64_t> owner =
        DecimalValue(rest.substr(0, dash), std::numeric_limits<pid_t>::max());
    if (!owner || !DecimalValue(rest.substr(dash + 1))) continue;
    const auto pid = static_cast<pid_t>(*owner);
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace plovix
