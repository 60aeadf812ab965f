// SPDX-License-Identifier: GPL-3.0-or-later
// One sentence per kind, the line named first where there is one, so that messages read alike
// whichever parser refused the text.
#include "game/parse_error_text.h"

#include <string_view>

#include "core/board.h"
#include "core/printable_text.h"
#include "game/game.h"
#include "game/game_file_header.h"

namespace plovix {
namespace {

// Quoted texts are cut here: a line of a file may be as long as the file.
constexpr std::size_t kMaxQuotedCharacters = 40;

// The cut is made inside PrintableText, before the closing quote is added, so even a shortened
// text ends with its quote.
std::string Quote(std::string_view text) {
  // Appended, not "'" + ...: GCC 12 warns of an overlap (-Wrestrict) it imagines when a
  // literal is put before a temporary string in a Release build.
  std::string quoted = "'";
  quoted.append(PrintableText(text, kMaxQuotedCharacters)).append("'");
  return quoted;
}

std::string LinePrefix(const ParseError& error) {
  if (error.line == 0) return "";
  return "line " + std::to_string(error.line) + ": ";
}

// Serves for the lines of a board and for the characters of a line alike, since a board is as wide
// as it is high.
std::string BoardLines() {
  return std::to_string(kBoardSize) + " expected";
}

}  // namespace

// What `count` and `text` mean depends on the kind, so each case reads only the fields its kind
// fills. The switch has no default label, which lets a compiler that checks enum switches report a
// kind added without a sentence.
std::string EnglishText(const ParseError& error) {
  const std::string line = LinePrefix(error);
  const std::string quoted = Quote(error.text);
  const std::string count = std::to_string(error.count);
  switch (error.kind) {
    case ParseErrorKind::kBoardEmpty:
      return "board text is empty (0 lines, " + BoardLines() + ")";
    case ParseErrorKind::kBoardTooFewLines:
      if (error.line == 0) return "board text has " + count + " lines, " + BoardLines();
      return line + "the board has " + count + " lines, " + BoardLines();
    case ParseErrorKind::kBoardTooManyLines:
      if (error.line == 0)
        return "board text has more than " + std::to_string(kBoardSize) + " lines";
      return line + "the board has more than " + std::to_string(kBoardSize) + " lines";
    case ParseErrorKind::kBoardCharacter:
      if (error.line == 0) return "the start board holds " + quoted + " (expected a, b, c, d or ?)";
      // Spelled out because LinePrefix ends in a colon, which would come before the column.
      return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
             ": unexpected character " + quoted + " (expected a, b, c, d or ?)";
    case ParseErrorKind::kBoardLineLength:
      return "line " + std::to_string(error.line) + " has " + count + " characters, " +
             BoardLines();
    case ParseErrorKind::kGameFileTooLong:
      // Here `count` is the limit that was passed, not the size of the text.
      return "longer than " + count + " bytes";
    case ParseErrorKind::kNotText:
      return "not a game file: line " + std::to_string(error.line) + ", column " +
             std::to_string(error.column) + " holds " + quoted + ", which is not text";
    case ParseErrorKind::kNotGameFile:
      return line + "not a Plovix game file (expected " + Quote(kGameFileHeader) + ")";
    case ParseErrorKind::kUnknownVersion:
      // The supported version is written out in this sentence, not taken from kGameFileHeader, so
      // the two must change together.
      return line + "unknown version " + quoted +
             " of the game file format (this program reads version 1)";
    case ParseErrorKind::kEndsBeforeHeader:
      return line + "the file ends here; expected " + Quote(kGameFileHeader);
    case ParseErrorKind::kEndsBeforeStart:
      return line + "the file ends here; expected 'start ABCD' or 'board'";
    case ParseErrorKind::kEndsInBoard:
      // Here `count` is a position within the board, while the prefix gives the line within the
      // file.
      return line + "the file ends here; expected board line " + count + " of " +
             std::to_string(kBoardSize);
    case ParseErrorKind::kEndsBeforeEnd:
      return line + "the file ends here; expected a click or 'end'";
    case ParseErrorKind::kBadStartLine:
      return line + "expected 'start ABCD' or 'board', got " + quoted;
    case ParseErrorKind::kBadSequence:
      return line + "start sequence " + quoted + " is not four codes a, b, c or d";
    case ParseErrorKind::kRefusedSequence:
      return line + "start sequence " + quoted +
             " is refused: " + std::string(kRefusedSequenceText);
    case ParseErrorKind::kMalformedClick:
      return line + "click " + quoted + " is not C,R with one hexadecimal digit 0 .. F each";
    case ParseErrorKind::kClickOffBoard:
      // Without a line there is no source text to quote, so the click is named by its number.
      if (error.line == 0) return "click " + count + " is off the board";
      return line + "click " + quoted + " is off the board (column and row are 0 .. F)";
    case ParseErrorKind::kBadLine:
      return line + "expected 'click C,R' or 'end', got " + quoted;
    case ParseErrorKind::kTextAfterEnd:
      return line + "unexpected text after 'end'";
    case ParseErrorKind::kStartBoardMismatch:
      return "the start board is not the start layout with its sequence";
  }
  // Still needed: an enum can hold a value outside its enumerators, and running off the end of a
  // function that returns a string is undefined behaviour.
  return line + "unreadable text";  // not reached: every kind is named above
}

}  // namespace plovix
