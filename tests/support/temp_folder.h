// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh folder of its own for one test, under GoogleTest's temporary folder, removed with
// everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace plovix::testing {

class TempFolder {
 public:
  // `prefix` names the folder ("plovix-save" gives plovix-save-XXXXXX), so that one left by a
  // crashed test says which made it.
  explicit TempFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::path(::testing::TempDir()) / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // The names of what the folder holds.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace plovix::testing
