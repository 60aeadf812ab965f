// SPDX-License-Identifier: GPL-3.0-or-later
// Files for the records library's faults: another program's database, a damaged library, a
// small or read-only disk.
#pragma once

#include <sqlite3.h>
#include <sys/mount.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace plovix::testing {

// Another program's SQLite database: a table of its own, in WAL mode, with `application_id`.
// Whether it was made.
inline bool MakeForeignDatabase(const std::string& path, int application_id) {
  sqlite3* db = nullptr;
  bool made = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
  const std::string sql =
      "PRAGMA journal_mode = WAL; PRAGMA application_id = " + std::to_string(application_id) +
      "; CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');";
  made = made && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

// Damages the first page of the sweeps' table in a closed library: a page that storing a line
// never reads, so only the check when opening sees it. Whether it was damaged.
inline bool DamageAPage(const std::string& path) {
  sqlite3* db = nullptr;
  std::int64_t page = 0;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'searched'", -1, &row,
                       nullptr);
    if (sqlite3_step(row) == SQLITE_ROW) page = sqlite3_column_int64(row, 0);
    sqlite3_finalize(row);
  }
  sqlite3_close(db);
  if (page < 2) return false;
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((page - 1) * 4096);
  file << std::string(16, '\x55');
  return static_cast<bool>(file.flush());
}

// A tmpfs of `size` mounted on `folder`, unmounted when done; nothing where this process may
// not mount (not root, or no such right in its container).
class Mount {
 public:
  Mount(const std::string& folder, const std::string& size) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~Mount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace plovix::testing
