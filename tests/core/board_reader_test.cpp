// SPDX-License-Identifier: GPL-3.0-or-later
// The board reader: every form a board is handed over in, with LF or CRLF line ends and with
// or without a byte-order mark, reads the same board; every refusal says what and where, its
// line counted in the text as given.
#include <gtest/gtest.h>

#include <string>

#include "core/board.h"
#include "core/board_code.h"
#include "core/board_reader.h"
#include "core/random_board.h"

namespace plovix {
namespace {

// Puts '\r' before each '\n' and keeps all other bytes. The input must have bare LF line ends: a
// "\r\n" already in it would come out as "\r\r\n".
std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Built once, on the first call, from a fixed seed, so both tests and all their cases compare with
// one and the same board.
const Board& Wanted() {
  static const Board board = RandomBoard({.seed = 77});
  return board;
}

TEST(BoardReader, EveryFormReadsTheSameBoard) {
  const std::string text = BoardToText(Wanted());
  const std::string code = BoardCode(Wanted());
  struct Form {
    const char* name;
    std::string text;
  };
  // The board text ends in '\n', so dropping its last byte takes off only that line end, and text
  // + code still puts the code on a line of its own.
  const Form forms[] = {
      {"a board text", text},
      {"a board text without its last line end", text.substr(0, text.size() - 1)},
      {"a board text between blank lines", "\n \n" + text + "\n\t\n"},
      {"a code", code},
      {"a code on a line", code + "\n"},
      {"a code between blanks", " \n\t" + code + " \n\n"},
      {"the text and its code, as the window copies them", BoardAndCodeText(Wanted())},
      {"the text and its code without a blank line", text + code},
      {"the text and its code, blank lines between", text + "\n \n\n  " + code + "  "},
  };
  for (const Form& form : forms) {
    // Each of the nine forms is read four ways, with and without CRLF and a mark: 36 reads.
    for (const bool crlf : {false, true}) {
      for (const bool mark : {false, true}) {
        std::string given = crlf ? Crlf(form.text) : form.text;
        // Added after the line ends are changed, so that the mark is the very first thing in the
        // text, even before a form's leading blank lines.
        if (mark) given = std::string(kUtf8ByteOrderMark) + given;
        const BoardTextRead read = ReadBoardText(given);
        EXPECT_EQ(read.board, Wanted())
            << form.name << (crlf ? ", CRLF" : "") << (mark ? ", byte-order mark" : "");
      }
    }
  }
}

TEST(BoardReader, RefusalsSayWhatAndWhere) {
  using K = BoardTextFaultKind;
  using P = ParseErrorKind;
  const std::string text = BoardToText(Wanted());
  const std::string code = BoardCode(Wanted());
  Board other = Wanted();
  // Differs from the wanted board in one cell whatever that cell held, so its code is sound in
  // itself and only disagrees with the text.
  other.at(0, 0) = other.at(0, 0) == 'a' ? 'b' : 'a';
  std::string bad_cell = text;
  // A row takes 17 bytes, 16 codes and the line end, so index 2 * 17 + 4 = 38 is the fifth code of
  // the third row.
  bad_cell[2 * 17 + 4] = 'x';  // line 3, column 5
  std::string short_line = text;
  // The row starts at byte 85; once one code is gone, its other 15 are bytes 85 to 99, which the
  // expected fault quotes.
  short_line.erase(5 * 17, 1);  // line 6 has 15 codes
  std::string changed = code;
  // Swaps in another character of the code alphabet, past the prefix, so that the checksum refuses
  // the code and not the character or version check.
  changed[50] = changed[50] == 'z' ? 'y' : 'z';
  struct Case {
    const char* name;
    std::string text;
    BoardTextFault fault;
  };
  const auto text_fault = [](ParseError error) {
    BoardTextFault fault;
    fault.kind = K::kText;
    fault.text = std::move(error);
    return fault;
  };
  // The line is where the code stands in the whole text, while the position counts from the code's
  // own first character, without blanks before it.
  const auto code_fault = [](K kind, std::string code_text, int line, BoardCodeError error,
                             std::size_t position) {
    BoardTextFault fault;
    fault.kind = kind;
    fault.code_text = std::move(code_text);
    fault.line = line;
    fault.code.error = error;
    fault.code.position = position;
    return fault;
  };
  const Case cases[] = {
      {"nothing", "", text_fault({P::kBoardEmpty, 0, 0, "", 0})},
      {"blanks only", " \r\n\t\n", text_fault({P::kBoardEmpty, 0, 0, "", 0})},
      {"a byte-order mark only", std::string(kUtf8ByteOrderMark),
       text_fault({P::kBoardEmpty, 0, 0, "", 0})},
      {"a bad cell", bad_cell, text_fault({P::kBoardCharacter, 3, 5, "x", 0})},
      {"a bad cell, CRLF, after two blank lines", "\r\n\r\n" + Crlf(bad_cell),
       text_fault({P::kBoardCharacter, 5, 5, "x", 0})},
      {"a bad cell on a first line that starts with blanks", "  x" + text.substr(1),
       text_fault({P::kBoardCharacter, 1, 3, "x", 0})},
      {"a short line", short_line,
       text_fault({P::kBoardLineLength, 6, 0, short_line.substr(5 * 17, 15), 15})},
      {"15 lines", text.substr(0, 15 * 17), text_fault({P::kBoardTooFewLines, 0, 0, "", 15})},
      {"17 lines", text + text.substr(0, 17), text_fault({P::kBoardTooManyLines, 0, 0, "", 0})},
      {"a word", "hello", text_fault({P::kBoardCharacter, 1, 1, "h", 0})},
      {"two byte-order marks",
       std::string(kUtf8ByteOrderMark) + std::string(kUtf8ByteOrderMark) + text,
       text_fault({P::kBoardCharacter, 1, 1, std::string(kUtf8ByteOrderMark), 0})},
      {"a bad cell before a good code", bad_cell + "\n" + code,
       text_fault({P::kBoardCharacter, 3, 5, "x", 0})},
      {"a changed code after the text", text + "\n" + changed + "\n",
       code_fault(K::kCode, changed, 18, BoardCodeError::kBadChecksum, 102)},
      {"another board's code after the text", text + "\n" + BoardCode(other),
       code_fault(K::kCodeMismatch, BoardCode(other), 18, BoardCodeError::kNone, 0)},
      {"a code cut short, after a blank line", "\n  " + code.substr(0, 80) + "\n",
       code_fault(K::kCode, code.substr(0, 80), 2, BoardCodeError::kTruncated, kBoardCodeLength)},
      {"a code with a bad character", code.substr(0, 30) + "-" + code.substr(31),
       code_fault(K::kCode, code.substr(0, 30) + "-" + code.substr(31), 1,
                  BoardCodeError::kBadCharacter, 30)},
  };
  for (const Case& c : cases) {
    const BoardTextRead read = ReadBoardText(c.text);
    EXPECT_FALSE(read.board) << c.name;
    // Compares the fault as a whole, so a case also fails when the kind is right but the place or
    // the quoted text is not.
    EXPECT_EQ(read.fault, c.fault) << c.name << ": line " << read.fault.text.line << " column "
                                   << read.fault.text.column << ", code line " << read.fault.line;
  }
}

}  // namespace
}  // namespace plovix
