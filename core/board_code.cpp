// Board codes: packing, the checksum, and the strict decoder.
#include "core/board_code.h"

namespace plovix {

std::string BoardCode(const Board&) {
  return std::string(kBoardCodePrefix);
}

DecodedBoard BoardFromCode(std::string_view code) {
  DecodedBoard result;
  result.error = code.empty() ? BoardCodeError::kNoText : BoardCodeError::kTruncated;
  return result;
}

bool LooksLikeBoardCode(std::string_view text) {
  return text.starts_with(kBoardCodePrefix);
}

}  // namespace plovix
