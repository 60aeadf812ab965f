// SPDX-License-Identifier: GPL-3.0-or-later
// A long command's progress on standard error: one line rewritten in place on a terminal, and
// plain lines, one at a time, into a pipe or a file.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace plovix::cli {

// Where a command may write its progress. `terminal` says the stream is one: a line rewritten
// with carriage returns, shown unasked. Otherwise (a pipe, a file, a log) progress is written
// only when the command asks for it (--progress), as plain lines.
struct ProgressOutput {
  // A stream alone is a terminal's, as a test's string stream stands for one.
  ProgressOutput(std::ostream* to = nullptr, bool is_terminal = true)  // NOLINT: implicit
      : stream(to), terminal(is_terminal) {}
  std::ostream* stream;
  bool terminal;
};

// One command's progress. Not thread-safe: shown from the thread that owns it.
class ProgressLine {
 public:
  // Seconds between two plain lines that bring nothing new: often enough to show a long
  // search is alive, rarely enough for a log.
  static constexpr double kPlainEverySeconds = 10.0;

  // Nothing is written when `output.stream` is null.
  explicit ProgressLine(ProgressOutput output) : output_(output) {}
  // Ends a terminal's line (End).
  ~ProgressLine() { End(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `text` (one line, no newline) at `elapsed_seconds` of the command's clock. A
  // terminal's line is replaced at once. A plain line is written when `news` says the text
  // tells something new (a new beam, a better line, the next position), or when
  // kPlainEverySeconds have passed since the last one written.
  void Show(const std::string& text, double elapsed_seconds, bool news);
  // Ends a terminal's line, so that what follows starts on a line of its own; the next Show
  // starts a new one.
  void End();

 private:
  ProgressOutput output_;
  std::size_t width_ = 0;       // terminal: the length of the line shown
  bool shown_ = false;          // terminal: a line is shown and not ended
  double last_plain_ = -1e300;  // plain: when the last line was written
};

}  // namespace plovix::cli
