// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every JSON output is written with: the shapes' version, the one string quoter
// and the one form of a move, so that the command line and the records' lines agree.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/move_log.h"

namespace plovix {

// Every JSON object starts with "version": this number, raised when a shape changes (2: moves
// became objects; 3: every click object carries its "click" text, as play and --line take
// it). data/plovix-cli-<version>.schema.json describes every shape.
inline constexpr int kJsonVersion = 3;

// "{\"version\": 3, ": the start of every JSON object written.
std::string JsonStart();

// `text` as a JSON string: quotes and backslashes escaped, control characters (a NUL too) as
// \u00XX, and each byte that is not well-formed UTF-8 as \ufffd, so that the output is always
// UTF-8 JSON. Well-formed text comes back from any JSON reader exactly as it went in.
std::string JsonString(std::string_view text);

// {"col": 3, "row": 15, "cell": 243, "click": "3,F", "text": "3,F = F3"}: the click's column
// and row, its cell (row * 16 + col), its text (core/click_text) and the move log's line. col
// and row are 0 .. 15.
std::string JsonMove(Click click);

// The clicks as a JSON array of JsonMove objects.
std::string JsonMoves(std::span<const Click> clicks);

}  // namespace plovix
