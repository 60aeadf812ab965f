// SPDX-License-Identifier: GPL-3.0-or-later
// Plain POSIX calls, so that every failure comes back as its errno.
#include "game/bounded_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plovix {

// Collects a descriptor's bytes in chunks of up to 4096 until end of input, a failed read or one
// byte past the limit; the path version wraps this loop in open and close.
BoundedText ReadBounded(int fd, std::size_t limit) {
  BoundedText read_text;
  char buffer[4096];
  while (read_text.text.size() <= limit) {
    // With limit 10 and 10 bytes held, this asks for 1 more: end of input then means the text just
    // fits.
    const std::size_t wanted = std::min(sizeof buffer, limit + 1 - read_text.text.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the failure stay in the text.
      read_text.error = errno;
      return read_text;
    }
    if (got == 0) return read_text;
    read_text.text.append(buffer, static_cast<std::size_t>(got));
  }
  read_text.too_long = true;
  return read_text;
}

BoundedText ReadBoundedFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    BoundedText failed;
    failed.error = errno;
    return failed;
  }
  // A failed read returns as a value, so the close still runs.
  BoundedText read_text = ReadBounded(fd, limit);
  ::close(fd);
  return read_text;
}

}  // namespace plovix
