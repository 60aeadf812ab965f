// SPDX-License-Identifier: GPL-3.0-or-later
// Where a command's board or game comes from: a board code, a board or game file, or standard
// input; every fault is bad input, in one English line.
#pragma once

#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/run_output.h"
#include "core/board.h"
#include "game/game_file.h"

namespace plovix::cli {

// The board named by a --board value, or the failure to report (exit 2, one line).
struct LoadedBoard {
  std::optional<Board> board;
  RunOutput failure;
};

// The game file named by --game, or the failure to report.
struct LoadedGame {
  std::optional<GameFile> file;
  RunOutput failure;
};

// A --board value: a board code, else the board file, or "-" for `input_fd`.
LoadedBoard LoadBoardSource(const std::string& path, int input_fd);

// --game: a code is a game begun on that board with no click; else the game file (or "-"),
// which may hold a board in place of a game (game/game_file.h ParseGameOrBoard).
LoadedGame LoadGameSource(const std::string& path, int input_fd);

}  // namespace plovix::cli
