// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace plovix::cli {

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // nothing taken and no error: do not spin
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace plovix::cli
