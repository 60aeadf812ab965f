// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file whole: what the file replaced keeps (its mode, owner and group, the symlink
// that names it), what is refused untouched, and that nothing is left beside it.
#include "game/file_save.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "game/game_file.h"
#include "tests/support/temp_folder.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own, removed afterwards.
struct Folder : testing::TempFolder {
  Folder() : TempFolder("plovix-save") {}
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Every case runs with each kind of temporary file: the unnamed one where the system offers it
// (here), and the named one that every system takes.
class FileSave : public ::testing::TestWithParam<TemporaryFile> {};

const std::string kOld = "the old text\n";
const std::string kNew = "the new text, longer than the old one\n";

// A file the user made private stays private, and each mode comes back as it was, the set-id
// bits too; as root, a file of another owner and group keeps them.
TEST_P(FileSave, KeepsTheModeOwnerAndGroupOfTheFileReplaced) {
  struct Case {
    mode_t mode;
    bool other_owner;  // only where the process may give a file away (root)
  };
  const Case cases[] = {{0600, false}, {0640, false},  {0604, false}, {0400, false},
                        {0755, false}, {02660, false}, {0600, true},  {04750, true}};
  for (const Case& c : cases) {
    if (c.other_owner && ::geteuid() != 0) continue;
    const std::string what = "mode " + std::to_string(c.mode) + (c.other_owner ? ", owner" : "");
    Folder folder;
    const std::string path = folder / "game";
    Put(path, kOld);
    const uid_t owner = c.other_owner ? 12345 : ::geteuid();
    const gid_t group = c.other_owner ? 23456 : ::getegid();
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << what;
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << what;

    const auto failure = ReplaceFileWhole(path, kNew, GetParam());
    ASSERT_FALSE(failure) << what << ": " << *failure;
    EXPECT_EQ(Contents(path), kNew) << what;
    const struct stat status = StatusOf(path);
    EXPECT_EQ(status.st_mode & 07777, c.mode) << what;
    EXPECT_EQ(status.st_uid, owner) << what;
    EXPECT_EQ(status.st_gid, group) << what;
    EXPECT_EQ(folder.Names(), std::set<std::string>{"game"}) << what;
  }
}

// A user who may write the folder but not give the file its group (a group it is not in) saves
// a file whose group cannot read it: the group's rights go with the group, so no one reads
// what they could not before. Needs root, to make that user in a child process.
TEST_P(FileSave, AGroupThatCannotBeKeptTakesItsRightsAlong) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kUser = 54321;
  constexpr gid_t kUserGroup = 54321, kOtherGroup = 54322;
  Folder folder;
  const std::string path = folder / "game";
  Put(path, kOld);
  ASSERT_EQ(::chown(path.c_str(), kUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(::chown((folder / "").c_str(), kUser, kUserGroup), 0);
  const TemporaryFile temporary = GetParam();
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t none[] = {kUserGroup};
    if (::setgroups(1, none) != 0 || ::setgid(kUserGroup) != 0 || ::setuid(kUser) != 0) _exit(2);
    _exit(ReplaceFileWhole(path, kNew, temporary) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Contents(path), kNew);
  const struct stat saved = StatusOf(path);
  EXPECT_EQ(saved.st_uid, kUser);
  EXPECT_EQ(saved.st_gid, kUserGroup);
  EXPECT_EQ(saved.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"game"});
}

// A new file gets what open() gives it: 0666 less the umask.
TEST_P(FileSave, ANewFileTakesTheUmask) {
  Folder folder;
  const mode_t old_mask = ::umask(027);
  const auto failure = ReplaceFileWhole(folder / "game", kNew, GetParam());
  ::umask(old_mask);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(StatusOf(folder / "game").st_mode & 07777, 0640u);
  EXPECT_EQ(Contents(folder / "game"), kNew);
}

// A save through a symlink writes the file it names, however it names it, and the link stays
// as it was; a dangling link's target is created, as a shell's > would.
TEST_P(FileSave, ASymlinkIsFollowedAndStays) {
  struct Case {
    const char* name;
    // Links made in order (link name, what it points to, "@" standing for the folder); the
    // save goes through the first one, and `target` is the file that must hold the text.
    std::vector<std::pair<std::string, std::string>> links;
    std::string target;
    bool target_exists;
  };
  const Case cases[] = {
      {"relative", {{"link", "game"}}, "game", true},
      {"absolute", {{"link", "@/game"}}, "game", true},
      {"through a sub-folder", {{"link", "sub/game"}}, "sub/game", true},
      {"a chain of two", {{"link", "middle"}, {"middle", "sub/../game"}}, "game", true},
      {"relative to the link's own folder", {{"sub/link", "../game"}}, "game", true},
      {"dangling", {{"link", "new-game"}}, "new-game", false},
  };
  for (const Case& c : cases) {
    Folder folder;
    fs::create_directory(folder / "sub");
    if (c.target_exists) {
      Put(folder / c.target, kOld);
      ASSERT_EQ(::chmod((folder / c.target).c_str(), 0600), 0);
    }
    for (const auto& [name, to] : c.links) {
      const std::string pointed = to.starts_with("@") ? folder / to.substr(2) : to;
      fs::create_symlink(pointed, folder / name);
    }
    const std::set<std::string> before = folder.Names();

    const auto failure = ReplaceFileWhole(folder / c.links.front().first, kNew, GetParam());
    ASSERT_FALSE(failure) << c.name << ": " << *failure;
    EXPECT_EQ(Contents(folder / c.target), kNew) << c.name;
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder / name)) << c.name << ": " << name;
      const std::string pointed = to.starts_with("@") ? folder / to.substr(2) : to;
      EXPECT_EQ(fs::read_symlink(folder / name).string(), pointed) << c.name;
    }
    if (c.target_exists) {
      EXPECT_EQ(StatusOf(folder / c.target).st_mode & 07777, 0600u) << c.name;
      EXPECT_EQ(folder.Names(), before) << c.name;
    } else {
      std::set<std::string> after = before;
      after.insert(c.target);
      EXPECT_EQ(folder.Names(), after) << c.name;
    }
  }
}

// A folder, a FIFO (as a device would be, /dev/stdout among them) or a link to one is refused
// with a message that says what it is, and left as it was.
TEST_P(FileSave, WhatIsNotARegularFileIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::string path;  // in the folder
    std::string error;
  };
  const Case cases[] = {
      {"folder", "sub", "it is a folder, not a regular file"},
      {"folder with a slash", "sub/", "it is a folder, not a regular file"},
      {"FIFO", "fifo", "it is a FIFO, not a regular file"},
      {"link to a FIFO", "link", "it is a FIFO, not a regular file"},
      {"link to itself", "loop", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    Folder folder;
    fs::create_directory(folder / "sub");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder / "link");
    fs::create_symlink("loop", folder / "loop");
    const std::set<std::string> before = folder.Names();

    const auto failure = ReplaceFileWhole(folder / c.path, kNew, GetParam());
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(*failure, c.error) << c.name;
    EXPECT_EQ(folder.Names(), before) << c.name;
    EXPECT_TRUE(S_ISFIFO(StatusOf(folder / "fifo").st_mode)) << c.name;
    EXPECT_TRUE(fs::is_empty(folder / "sub")) << c.name;
  }
  Folder folder;
  std::string error;
  const GameFile file{GameStart{"dcba", TemplateWithSequence("dcba")}, {}};
  EXPECT_FALSE(WriteGameFile(folder / "", file, &error));
  EXPECT_EQ(error,
            "cannot save game file '" + (folder / "") + "': it is a folder, not a regular file");
}

// The temporary name fits the name limit: names up to 255 bytes save, new or over an old file.
TEST_P(FileSave, ANameAsLongAsTheLimitSaves) {
  for (const std::size_t length : {std::size_t{244}, std::size_t{250}, std::size_t{255}}) {
    Folder folder;
    const std::string name(length, 'n');
    for (const bool replace : {false, true}) {
      const auto failure = ReplaceFileWhole(folder / name, replace ? kNew : kOld, GetParam());
      ASSERT_FALSE(failure) << length << ": " << *failure;
      EXPECT_EQ(Contents(folder / name), replace ? kNew : kOld) << length;
      EXPECT_EQ(folder.Names(), std::set<std::string>{name}) << length;
    }
  }
}

// The file is replaced, not written through: the other names of a hard-linked file keep the
// old text whole (see ReplaceFileWhole for why).
TEST_P(FileSave, AHardLinkedFileIsReplacedAndItsOtherNamesKeepTheOldText) {
  Folder folder;
  Put(folder / "game", kOld);
  ASSERT_EQ(::link((folder / "game").c_str(), (folder / "other").c_str()), 0);
  const auto failure = ReplaceFileWhole(folder / "game", kNew, GetParam());
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(Contents(folder / "game"), kNew);
  EXPECT_EQ(Contents(folder / "other"), kOld);
  EXPECT_EQ(StatusOf(folder / "other").st_nlink, 1u);
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"game", "other"}));
}

// A write cut short by the file size limit (as a full disk cuts it), for a new file and over an
// old one, at once or part way: the old file is whole and nothing else is in the folder.
// SIGXFSZ is ignored here as both programs ignore it (their own tests check that they do).
TEST_P(FileSave, AWriteCutShortLeavesNothingBehind) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{5}}) {
    for (const bool replace : {false, true}) {
      const std::string what = std::to_string(limit) + (replace ? ", over a file" : ", new");
      Folder folder;
      if (replace) Put(folder / "game", kOld);
      rlimit old_limit{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
      const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = old_limit;
      small.rlim_cur = limit;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      const auto failure = ReplaceFileWhole(folder / "game", kNew, GetParam());
      ::setrlimit(RLIMIT_FSIZE, &old_limit);
      std::signal(SIGXFSZ, old_handler);

      ASSERT_TRUE(failure) << what;
      EXPECT_EQ(*failure, "File too large") << what;
      if (replace) {
        EXPECT_EQ(Contents(folder / "game"), kOld) << what;
        EXPECT_EQ(folder.Names(), std::set<std::string>{"game"}) << what;
      } else {
        EXPECT_TRUE(folder.Names().empty()) << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Temporary, FileSave,
                         ::testing::Values(TemporaryFile::kUnnamedWhereOffered,
                                           TemporaryFile::kNamed),
                         [](const ::testing::TestParamInfo<TemporaryFile>& param) {
                           return param.param == TemporaryFile::kNamed ? "named" : "unnamed";
                         });

// What a save killed between naming its new file and the rename leaves is removed once its
// process is gone, and only that: a live process's temporary and other names stay.
TEST(FileSave, StaleTemporariesOfDeadProcessesAreRemoved) {
  Folder folder;
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string target = folder / "game.plovix";
  const std::string gone = ".game.plovix.tmp-" + std::to_string(dead) + "-0";
  const std::string cut = ".game.plo.tmp-" + std::to_string(dead) + "-3";  // a name cut short
  const std::string mine = ".game.plovix.tmp-" + std::to_string(::getpid()) + "-0";
  const std::string live = ".game.plovix.tmp-1-0";  // init, always running
  const std::string others[] = {"game.plovix", ".other.plovix.tmp-" + std::to_string(dead) + "-0",
                                ".game.plovix.tmp-x-0", ".game.plovix.tmp-" + std::to_string(dead)};
  for (const std::string& name : {gone, cut, mine, live}) Put(folder / name, "x");
  for (const std::string& name : others) Put(folder / name, "x");
  EXPECT_EQ(RemoveStaleTemporaries(target), 2);
  std::set<std::string> kept(std::begin(others), std::end(others));
  kept.insert(mine);
  kept.insert(live);
  EXPECT_EQ(folder.Names(), kept);
}

}  // namespace
}  // namespace plovix
