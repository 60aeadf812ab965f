// The commands of the headless tool, run to completion with their output buffered.
#pragma once

#include <istream>
#include <span>
#include <string>

#include "cli/options.h"

namespace plovix::cli {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitRefusedSequence = 3;

// What a run prints and how it ends. On failure `out` is empty and `err` holds one line.
struct RunOutput {
  int exit_code = kExitOk;
  std::string out;
  std::string err;
};

// Runs a parsed command; `input` is read when the board comes from "-".
RunOutput RunCommand(const Command& command, std::istream& input);

// Parses the arguments after the program name and runs them.
RunOutput RunCli(std::span<const std::string> args, std::istream& input);

}  // namespace plovix::cli
