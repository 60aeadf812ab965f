// SPDX-License-Identifier: GPL-3.0-or-later
// What the tuning probes share: their --name=value flags and their targets (a start sequence
// such as baab, or a board file).
#pragma once

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "core/board.h"
#include "core/board_reader.h"

namespace plovix::bench {

// True when `arg` is --name=value, with the value in `value`.
inline bool Flag(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.rfind(prefix, 0) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

// The start board of a sequence of four letters, or the board a file holds (a board text, a
// code, or both, as core/board_reader reads them); ends the program
// when the file cannot be read as a board.
inline Board LoadTarget(const std::string& target) {
  if (target.size() == 4 && target.find('/') == std::string::npos)
    return TemplateWithSequence(target);
  std::ifstream in(target);
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<Board> board = ReadBoardText(text.str()).board;
  if (!board) {
    std::cerr << "cannot read " << target << "\n";
    std::exit(2);
  }
  return *board;
}

}  // namespace plovix::bench
