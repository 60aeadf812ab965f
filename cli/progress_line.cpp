// SPDX-License-Identifier: GPL-3.0-or-later
// A terminal's line is padded over the longer line it replaces; plain lines are never
// rewritten, so a reader of a log sees each as it came.
#include "cli/progress_line.h"

namespace plovix::cli {

void ProgressLine::End() {
  if (shown_) *output_.stream << "\n" << std::flush;
  shown_ = false;
  width_ = 0;
}

void ProgressLine::Show(const std::string& text, double elapsed_seconds, bool news) {
  if (output_.stream == nullptr) return;
  if (!output_.terminal) {
    if (!news && elapsed_seconds - last_plain_ < kPlainEverySeconds) return;
    last_plain_ = elapsed_seconds;
    *output_.stream << text << "\n" << std::flush;
    return;
  }
  std::string padded = text;
  if (padded.size() < width_) padded.append(width_ - padded.size(), ' ');
  width_ = text.size();
  *output_.stream << "\r" << padded << std::flush;
  shown_ = true;
}

}  // namespace plovix::cli
