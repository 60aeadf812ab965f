// SPDX-License-Identifier: GPL-3.0-or-later
// Only the text of /proc/self/cgroup and the folders under the root decide; nothing is read
// from the machine's own paths unless the caller passes them.
#include "search/cgroup.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace plovix {
namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when `list` (comma-separated) names `item`.
bool ListHas(std::string_view list, std::string_view item) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == item) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// `mount` + `path`, then the folder of each ancestor of `path` up to `mount` itself, those
// that exist.
std::vector<std::string> Levels(const std::string& mount, std::string path) {
  std::vector<std::string> levels;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string folder = path == "/" ? mount : mount + path;
    if (IsFolder(folder)) levels.push_back(folder);
    if (path == "/" || path.empty()) break;
    const std::size_t slash = path.rfind('/');
    path.resize(slash == 0 ? 1 : slash);
  }
  return levels;
}

}  // namespace

std::vector<CgroupLine> ParseCgroupLines(std::string_view text) {
  std::vector<CgroupLine> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    lines.push_back(
        {std::string(controllers), std::string(path), id == "0" && controllers.empty()});
  }
  return lines;
}

std::optional<std::string> CgroupV2Path(std::string_view text) {
  for (const CgroupLine& line : ParseCgroupLines(text))
    if (line.v2) return line.path;
  return std::nullopt;
}

CgroupFolders FindCgroupFolders(const std::string& root, std::string_view membership,
                                std::string_view controller) {
  CgroupFolders folders;
  for (const CgroupLine& line : ParseCgroupLines(membership)) {
    if (line.v2) {
      // Unified: the v2 hierarchy is the root; hybrid: it is mounted beside the v1 ones.
      const std::string mount = IsFile(root + "/cgroup.controllers") ? root : root + "/unified";
      if (folders.v2.empty()) folders.v2 = Levels(mount, line.path);
    } else if (ListHas(line.controllers, controller) && folders.v1.empty()) {
      for (const std::string& name : {std::string(controller), line.controllers}) {
        if (IsFolder(root + "/" + name)) {
          folders.v1 = Levels(root + "/" + name, line.path);
          break;
        }
      }
    }
  }
  return folders;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

}  // namespace plovix
