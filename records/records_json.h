// SPDX-License-Identifier: GPL-3.0-or-later
// A known line as one JSON object on one line: what a sweep prints, `records export` writes
// and `records import` reads back: strings, whole numbers, booleans and the clicks as an
// array of moves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/records.h"

namespace plovix::records {

// {"version": 3, "sequence": "dcba", "board_code": "", "hits": 18,
//  "clicks": [{"col": 3, "row": 15, "cell": 243, "click": "3,F", "text": "3,F = F3"}, ...],
//  "proven_shortest": false, "source": "sweep", "options": "beam width=16", "work": 123,
//  "program_version": "0.1.0", "date": "2026-12-21T22:00:00Z"} without a line end.
std::string LineJson(const PositionKey& key, const KnownLine& line);

struct ParsedLine {
  PositionKey key;
  KnownLine line;
};

// The line that `text` holds, or nothing with `error` set: not one such object, a field of
// the wrong kind, clicks that do not read (a move without its column and row, or whose cell or
// text is not theirs), neither or both of sequence and board_code. The clicks may also be one
// string of C,R pairs (FormatClicks), as lines written before the moves became objects hold
// them. Fields it does not know are skipped. Pure.
std::optional<ParsedLine> ParseLineJson(std::string_view text, std::string* error);

}  // namespace plovix::records
