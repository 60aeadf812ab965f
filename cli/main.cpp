// SPDX-License-Identifier: GPL-3.0-or-later
// plovix-cli: the search and the rules without a window.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/stop_signals.h"
#include "game/file_save.h"
#include "search/system_memory.h"

namespace {

// A standard descriptor that was not open is taken by /dev/null opened the wrong way round, so
// that no file the program opens later becomes "standard output", and a read or write on it
// fails with EBADF as it would on the closed descriptor.
void HoldClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken: this one, as the lower ones are open by now.
    (void)open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread starts: one arena for all, so a search thread costs no arena's space.
  plovix::CapAllocatorArenas();
  HoldClosedStandardDescriptors();
  // A file size limit (ulimit -f) makes a write fail with EFBIG, reported as any failed write,
  // instead of killing the program with nothing said.
  signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A person watching gets the progress unasked; a file or a pipe only with --progress.
  const plovix::cli::ProgressOutput progress(&std::cerr, isatty(STDERR_FILENO) == 1);
  // A sweep writes each line as its search ends, so a killed sweep has printed what it kept.
  plovix::cli::RunHooks hooks;
  hooks.write_out = [](std::string_view text) { return plovix::WriteAll(STDOUT_FILENO, text); };
  const plovix::cli::RunOutput output = plovix::cli::RunCli(args, STDIN_FILENO, progress, hooks);
  // Held already after a beam solve; held here after the others, whose pools are gone by now,
  // so that no stop signal cuts the output in the middle.
  plovix::cli::HoldStopSignals();
  // Output that did not reach its destination is a failure, whatever the command did.
  if (const int error = plovix::WriteAll(STDOUT_FILENO, output.out); error != 0) {
    plovix::WriteAll(STDERR_FILENO, std::string("plovix-cli: cannot write the output: ") +
                                        std::strerror(error) + "\n");
    return plovix::cli::kExitOutputFailed;
  }
  plovix::WriteAll(STDERR_FILENO,
                   output.err);  // best effort: there is nowhere to report its failure
  // A stop signal held since the search ended acts now, on a whole output.
  plovix::cli::ReleaseStopSignals();
  return output.exit_code;
}
