// The commands run in-process, where the test can make the memory run out on demand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/support/test_allocator.h"

namespace plovix::cli {
namespace {

// A large allocation that fails inside the beam's pool tasks ends the command with exit 4 and
// one line, whatever the thread; afterwards the same command runs as usual.
TEST(CliCommands, AFailedAllocationEndsTheSearchWithExitFour) {
  const std::vector<std::string> args = {"solve", "dcba", "--strategy=beam", "--width=4096",
                                         "--threads=3"};
  // The board comes from the sequence: standard input is never read.
  const int input = STDIN_FILENO;
  RunOutput failed;
  {
    // The beam's candidate tables, allocated by the participants, are larger than this.
    plovix::testing::FailingLargeAllocations fail(64 * 1024);
    failed = RunCli(args, input);
  }
  EXPECT_EQ(failed.exit_code, kExitOutOfMemory);
  EXPECT_TRUE(failed.out.empty());
  EXPECT_EQ(failed.err,
            "plovix-cli: not enough memory for the search: try a smaller --width or fewer "
            "--threads\n");

  const RunOutput after = RunCli(args, input);
  EXPECT_EQ(after.exit_code, kExitOk) << after.err;
  EXPECT_NE(after.out.find("Blocs left: 0\n"), std::string::npos) << after.out;
}

}  // namespace
}  // namespace plovix::cli
