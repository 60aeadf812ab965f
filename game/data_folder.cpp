// SPDX-License-Identifier: GPL-3.0-or-later
// The XDG base directory rule for data, as every front end applies it.
#include "game/data_folder.h"

#include <cstdlib>

namespace plovix {

std::string DataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/plovix";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return std::string(home) + "/.local/share/plovix";
}

}  // namespace plovix
