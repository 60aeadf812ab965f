// SPDX-License-Identifier: GPL-3.0-or-later
// The default display of an error raised inside an event handler.
#pragma once

#include <string_view>

namespace plovix::ui {

// The caption of the error box.
inline constexpr std::string_view kErrorCaption = "Plovix";

// Shows `message` (which names the offending text) in a modal error box with one OK button
// and returns when it is dismissed. A handler that meets an error calls this and returns at
// once: the handler stops there and the program goes on. User-interface thread only.
void ShowHandlerError(std::string_view message);

}  // namespace plovix::ui
