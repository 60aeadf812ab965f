// SPDX-License-Identifier: GPL-3.0-or-later
// Through the shared English renderer until the window speaks French here too.
#include "ui/error_text.h"

#include "game/parse_error_text.h"

namespace plovix::ui {

std::string GameFileErrorText(const GameFileError& error) {
  return EnglishText(error);
}

std::string ParseErrorText(const ParseError& error) {
  return EnglishText(error);
}

}  // namespace plovix::ui
