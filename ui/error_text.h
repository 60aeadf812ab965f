// SPDX-License-Identifier: GPL-3.0-or-later
// The window's words for a text it refused: a game file that cannot be opened, a game that
// cannot start. English for now, the command line's; words of the window's own language
// replace these bodies, not their callers.
#pragma once

#include <string>

#include "core/parse_error.h"
#include "game/game_file.h"

namespace plovix::ui {

// The message for a game file that could not be read or parsed, naming the file (escaped as
// every user text is) and the line at fault. Any thread.
std::string GameFileErrorText(const GameFileError& error);

// The message for a game that cannot be opened. Any thread.
std::string ParseErrorText(const ParseError& error);

}  // namespace plovix::ui
