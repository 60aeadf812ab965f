// SPDX-License-Identifier: GPL-3.0-or-later
// Board codes: a short, copy-safe text for any board, letters and digits only.
//
// The code of a board is 108 characters: "P1" (the format and its version), 100 body
// characters, then 6 check characters, all of the alphabet kBoardCodeAlphabet (0-9, A-Z,
// a-z: 62 symbols; the case matters).
//   - Body: the 256 cells, row-major, are the digits of one number in base 5, the first cell
//     the most significant ('?' = 0, 'a' .. 'd' = 1 .. 4). 5^256 < 62^100, so that number is
//     written in exactly 100 base-62 digits, most significant first, padded with '0'.
//   - Check: the CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, start and final xor
//     0xFFFFFFFF) of the 102 ASCII characters "P1" and body, written in 6 base-62 digits.
// One character of the body is 8 bits of the checked text, and a CRC-32 detects every burst
// of up to 32 bits, so a changed character is always refused, and so is a swap of two
// neighbours among the first 102; a changed check character gives another check value,
// refused too. Other changes go unnoticed with a chance of about 1 in 4 billion. A code of the
// wrong length is refused before its checksum is read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"

namespace plovix {

inline constexpr std::string_view kBoardCodePrefix = "P1";
inline constexpr std::string_view kBoardCodeAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::size_t kBoardCodeBodyLength = 100;
inline constexpr std::size_t kBoardCodeCheckLength = 6;
inline constexpr std::size_t kBoardCodeLength =
    kBoardCodePrefix.size() + kBoardCodeBodyLength + kBoardCodeCheckLength;

// The code of `board`. A cell whose byte is not a board code ('a' .. 'd', '?') is coded as
// empty, as the board text and the game file refuse such bytes. Pure; any thread.
std::string BoardCode(const Board& board);

// Why a code was refused.
enum class BoardCodeError {
  kNone,
  kNoText,        // nothing but spaces
  kBadCharacter,  // a character that is not a letter or a digit
  kWrongVersion,  // does not start with kBoardCodePrefix
  kTruncated,     // fewer characters than a code has
  kTooLong,       // more characters than a code has
  kBadChecksum,   // the check characters do not match: a changed or swapped character
};

// A decoded board, or why the code was refused and at which character of the trimmed text
// (0-based: the bad character; the first of the prefix that differs; for kTruncated and
// kTooLong the length a code has; for kBadChecksum the first check character).
struct DecodedBoard {
  std::optional<Board> board;
  BoardCodeError error = BoardCodeError::kNone;
  std::size_t position = 0;
};

// The board of `code`; surrounding spaces, tabs and line ends are ignored. Pure; any thread.
DecodedBoard BoardFromCode(std::string_view code);

// True when `text` (after the same trimming) is 'P', a digit, then only letters and digits:
// what a user who means a code gives, and what the command line reads as a code in place of
// a file name. Says nothing about its validity, which BoardFromCode checks.
bool LooksLikeBoardCode(std::string_view text);

}  // namespace plovix
