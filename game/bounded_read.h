// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole text from a file or a descriptor without trusting its size: a device or a
// pipe that never ends is refused once it gives one byte more than the caller accepts.
#pragma once

#include <cstddef>
#include <string>

namespace plovix {

// What a bounded read got: the text, the errno of a failed open or read (0 if none), and
// whether the source holds more than the limit (the text then has limit + 1 bytes).
struct BoundedText {
  std::string text;
  int error = 0;
  bool too_long = false;
};

// Reads `fd` to its end, but never more than `limit` + 1 bytes; an interrupted read is
// retried. The descriptor is left open.
BoundedText ReadBounded(int fd, std::size_t limit);

// Opens the file at `path` read-only and reads it through ReadBounded. A directory opens on
// Linux; its read then fails and is reported as the error.
BoundedText ReadBoundedFile(const std::string& path, std::size_t limit);

}  // namespace plovix
