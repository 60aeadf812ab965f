// SPDX-License-Identifier: GPL-3.0-or-later
// Board codes: the base conversion, the checksum, and the strict decoder.
#include "core/board_code.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/plain_text.h"

namespace plovix {
namespace {

constexpr int kCellBase = 5;
constexpr int kTextBase = static_cast<int>(kBoardCodeAlphabet.size());
static_assert(kTextBase == 62);
// 256 * log(5) / log(62) = 99.83: the cells fit in 100 digits, and 62^6 > 2^32.
static_assert(kBoardCodeBodyLength == 100 && kBoardCodeCheckLength == 6);
static_assert(kBoardCodeLength == 108);

int CellDigit(CellCode c) {
  return c >= 'a' && c <= 'd' ? c - 'a' + 1 : 0;
}

int TextDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

// CRC-32 (IEEE 802.3), bit by bit: 102 bytes per code, no table needed.
std::uint32_t Crc32(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : text) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

DecodedBoard Refused(BoardCodeError error, std::size_t position) {
  return {std::nullopt, error, position};
}

}  // namespace

std::string BoardCode(const Board& board) {
  // The body as a base-62 number, least significant digit first, times 5 plus each cell.
  std::array<int, kBoardCodeBodyLength> body{};
  for (CellCode cell : board.cells) {
    int carry = CellDigit(cell);
    for (int& digit : body) {
      const int value = digit * kCellBase + carry;
      digit = value % kTextBase;
      carry = value / kTextBase;
    }
  }
  std::string code(kBoardCodePrefix);
  for (auto it = body.rbegin(); it != body.rend(); ++it) {
    code.push_back(kBoardCodeAlphabet[static_cast<std::size_t>(*it)]);
  }
  std::uint32_t check = Crc32(code);
  std::string check_text(kBoardCodeCheckLength, '0');
  for (auto it = check_text.rbegin(); it != check_text.rend(); ++it) {
    *it = kBoardCodeAlphabet[check % kTextBase];
    check /= kTextBase;
  }
  return code + check_text;
}

DecodedBoard BoardFromCode(std::string_view code) {
  code = TrimBlanks(code);
  if (code.empty()) return Refused(BoardCodeError::kNoText, 0);
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (TextDigit(code[i]) < 0) return Refused(BoardCodeError::kBadCharacter, i);
  }
  // A text that stops inside the prefix is a truncated code, not another version.
  for (std::size_t i = 0; i < kBoardCodePrefix.size(); ++i) {
    if (i == code.size()) return Refused(BoardCodeError::kTruncated, kBoardCodeLength);
    if (code[i] != kBoardCodePrefix[i]) return Refused(BoardCodeError::kWrongVersion, i);
  }
  if (code.size() < kBoardCodeLength) return Refused(BoardCodeError::kTruncated, kBoardCodeLength);
  if (code.size() > kBoardCodeLength) return Refused(BoardCodeError::kTooLong, kBoardCodeLength);

  const std::size_t check_start = kBoardCodePrefix.size() + kBoardCodeBodyLength;
  std::uint64_t check = 0;
  for (char c : code.substr(check_start))
    check = check * kTextBase + static_cast<unsigned>(TextDigit(c));
  if (check != Crc32(code.substr(0, check_start))) {
    return Refused(BoardCodeError::kBadChecksum, check_start);
  }
  // The cells as a base-5 number, least significant first, times 62 plus each body digit;
  // a carry out of the last cell is a number no board has (the checksum matched by chance).
  std::array<int, kCellCount> cells{};
  for (char c : code.substr(kBoardCodePrefix.size(), kBoardCodeBodyLength)) {
    int carry = TextDigit(c);
    for (int& digit : cells) {
      const int value = digit * kTextBase + carry;
      digit = value % kCellBase;
      carry = value / kCellBase;
    }
    if (carry != 0) return Refused(BoardCodeError::kBadChecksum, check_start);
  }
  Board board;
  for (int i = 0; i < kCellCount; ++i) {
    const int digit = cells[static_cast<std::size_t>(kCellCount - 1 - i)];
    board[i] = digit == 0 ? kEmpty : kColours[static_cast<std::size_t>(digit - 1)];
  }
  return {board, BoardCodeError::kNone, 0};
}

bool LooksLikeBoardCode(std::string_view text) {
  text = TrimBlanks(text);
  return text.size() >= 2 && text[0] == 'P' && text[1] >= '0' && text[1] <= '9' &&
         std::all_of(text.begin(), text.end(), [](char c) { return TextDigit(c) >= 0; });
}

}  // namespace plovix
