// plovix-cli: the search and the rules without a window.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Progress only for a person watching: never into a file or a pipe.
  std::ostream* progress = isatty(STDERR_FILENO) ? &std::cerr : nullptr;
  const plovix::cli::RunOutput output = plovix::cli::RunCli(args, std::cin, progress);
  std::cout << output.out << std::flush;
  std::cerr << output.err << std::flush;
  return output.exit_code;
}
