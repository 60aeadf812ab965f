// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps what it writes for the user on its own: the records library and the
// game in play.
#pragma once

#include <string>

namespace plovix {

// $XDG_DATA_HOME/plovix when XDG_DATA_HOME is an absolute path (the XDG rule ignores a
// relative one), else $HOME/.local/share/plovix; "" when neither variable gives a folder. The
// folder may not exist yet. Reads the environment; any thread.
std::string DataFolder();

}  // namespace plovix
