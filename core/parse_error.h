// SPDX-License-Identifier: GPL-3.0-or-later
// Why a text was refused, as a value: what is wrong and where, in no language, so that each
// front end says it in its own words (game/parse_error_text renders English).
#pragma once

#include <string>

namespace plovix {

// What a board text or a game file parser found wrong. Each kind says which fields of
// ParseError it sets; the others stay 0 or empty.
enum class ParseErrorKind {
  // A board text (a board file, or the board inside a game file).
  kBoardEmpty,         // nothing but a byte-order mark, or nothing at all
  kBoardTooFewLines,   // count: the board lines found; line: in a game file, the line after them
  kBoardTooManyLines,  // line: in a game file, the first line past the 16th
  kBoardCharacter,     // line, column; text: the character that is not a code a .. d or '?'
                       // (line 0: the start board of a game built in memory holds it)
  kBoardLineLength,    // line; count: its characters (16 expected); text: the line

  // A game file.
  kGameFileTooLong,     // count: the limit in bytes
  kNotText,             // line, column; text: the byte (a NUL, or not UTF-8 on the first line)
  kNotGameFile,         // line 1; text: the first line, which is not the header
  kUnknownVersion,      // line 1; text: the version the header names
  kEndsBeforeHeader,    // line 1: the file is empty
  kEndsBeforeStart,     // line: where "start ABCD" or "board" was expected
  kEndsInBoard,         // line; count: the board line expected (1 .. 16)
  kEndsBeforeEnd,       // line: where a click or "end" was expected
  kBadStartLine,        // line; text: the line, neither "start ..." nor "board"
  kBadSequence,         // line (0 in a game built in memory); text: the sequence, not four
                        // codes a .. d
  kRefusedSequence,     // line (as above); text: the sequence, four codes that make clusters
  kMalformedClick,      // line; text: the click's C,R part
  kClickOffBoard,       // line; text: the click's C,R part. Line 0: count is the click's
                        // number (from 1) in a game built in memory, not read
  kBadLine,             // line; text: the line, neither a click nor "end"
  kTextAfterEnd,        // line: the first line after "end"
  kStartBoardMismatch,  // a game built in memory: its board is not the start layout with
                        // its sequence
};

// One refusal. line and column count from 1 (column in characters); 0 means the fault is not
// at a place in the text (a board parsed on its own names no line for a missing one). text is
// the text at fault as it was read, raw: a renderer quotes it through core/printable_text.
struct ParseError {
  ParseErrorKind kind = ParseErrorKind::kBoardEmpty;
  int line = 0;
  int column = 0;
  std::string text;
  int count = 0;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

}  // namespace plovix
