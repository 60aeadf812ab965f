// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output written as it is made: a command that streams (sweep) hands each whole piece
// to a writer, so that what it printed is out before it is recorded anywhere else.
#pragma once

#include <functional>
#include <string_view>

namespace plovix::cli {

// Takes one whole piece of standard output; returns 0, or the errno of the write that failed.
using OutputWriter = std::function<int(std::string_view text)>;

// Writes all of `text` to `fd`, again after EINTR and short writes; returns 0, or the errno of
// the write that failed (EPIPE on a closed pipe where SIGPIPE is ignored, ENOSPC, EBADF).
int WriteAll(int fd, std::string_view text);

}  // namespace plovix::cli
