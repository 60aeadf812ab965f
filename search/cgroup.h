// SPDX-License-Identifier: GPL-3.0-or-later
// Where the limits of this process's control groups are kept: the groups named by
// /proc/self/cgroup (version 1 hierarchies and the version 2 one), found as folders under the
// cgroup file system's root, so that the CPU and memory readers look at the same places.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovix {

// One line of /proc/self/cgroup: "ID:CONTROLLERS:PATH". Version 2's line has ID 0 and no
// controllers.
struct CgroupLine {
  std::string controllers;  // e.g. "cpu,cpuacct", "memory", "name=systemd"; empty for v2
  std::string path;         // absolute, e.g. "/" or "/user.slice/x.scope"
  bool v2 = false;

  friend bool operator==(const CgroupLine&, const CgroupLine&) = default;
};

// The well-formed lines of a /proc/self/cgroup text, in its order; a line without two colons
// or with a path that is not absolute is skipped. Pure.
std::vector<CgroupLine> ParseCgroupLines(std::string_view text);

// The cgroup v2 path of a /proc/self/cgroup text: what follows "0::" on its line, e.g. "/" or
// "/user.slice/x.scope"; nothing when there is no such line or the path is not absolute. Pure.
std::optional<std::string> CgroupV2Path(std::string_view text);

// The folders whose files bound this process for `controller` ("cpu", "memory"), under `root`
// (the cgroup file system's mount, /sys/fs/cgroup on Linux), as described by the
// /proc/self/cgroup text `membership`: its own group's folder first, then each ancestor's up
// to the hierarchy's root, since every level's limit applies. Only folders that exist are
// listed: inside a container the path names a group of the host, and only the container's
// own root (the last level) is visible. The version 1 hierarchy of the controller is looked
// for at root/CONTROLLER and root/CONTROLLERS (e.g. "cpu,cpuacct"), the version 2 one at
// root itself (unified) or root/unified (hybrid). Reads the file system under `root` only.
struct CgroupFolders {
  std::vector<std::string> v1;
  std::vector<std::string> v2;
};
CgroupFolders FindCgroupFolders(const std::string& root, std::string_view membership,
                                std::string_view controller);

// The whole of a small system file; nothing when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path);

}  // namespace plovix
