// SPDX-License-Identifier: GPL-3.0-or-later
// A known line as one JSON object on one line: what a sweep prints, `records export` writes
// and `records import` reads back. Written by our own writer (core/json_text), whose bytes the
// schema checks; read by a JSON library, so that whatever another tool writes of the same
// shape is taken.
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

// Why a line was refused. column counts characters from 1 where the fault has a place in the
// line (a byte that is not UTF-8, a JSON syntax error), 0 where it is the shape's (a field
// missing or of the wrong kind). message is English, and printable as it is: a byte of the
// line it quotes is escaped (core/printable_text).
struct LineJsonError {
  int column = 0;
  std::string message;
};

// The line that `text` (one line, without its end) holds, or nothing with `error` (may be
// null) set. Any JSON object of a known line's shape is taken: fields in any order, null for
// an optional field, unknown fields skipped (in the moves too), a whole number written as
// 18.0, a byte-order mark before it. Refused: bytes that are not UTF-8 or a NUL byte, text
// that is not JSON, a field of the wrong kind, clicks that do not read (a move without its
// column and row, or whose cell or text is not theirs), neither or both of sequence and
// board_code, a date not "YYYY-MM-DDTHH:MM:SSZ" nor empty. The clicks may also be one string
// of C,R pairs (FormatClicks), as lines written before the moves became objects hold them.
// "proven_shortest" is never taken (the line's is false): only a proof this program ran says
// so. The hits are taken as given; the library counts them again on the rules. Pure.
std::optional<ParsedLine> ParseLineJson(std::string_view text, LineJsonError* error);

}  // namespace plovix::records
