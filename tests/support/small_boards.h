// SPDX-License-Identifier: GPL-3.0-or-later
// Seven small boards that a sweep searches whole in a moment, as the codes a --boards list
// takes, shared by the sweep's and the library's tests.
#pragma once

#include <cstddef>
#include <string>

#include "core/board_code.h"
#include "tests/support/board_builder.h"

namespace plovix::testing {

inline constexpr std::size_t kSmallBoardCount = 7;

// The codes, comma-separated.
inline std::string SmallBoardCodes() {
  const Board boards[kSmallBoardCount] = {
      BottomRows({"a", "a", "b", "a", "a"}), BottomRows({"abab", "baba"}),
      BottomRows({"abc", "cab", "bca"}),     BottomRows({"aabb", "bbaa", "ab"}),
      BottomRows({"dcba", "abcd", "dd"}),    BottomRows({"a?b", "b?a", "aab"}),
      BottomRows({"cc", "dd", "cc", "dd"}),
  };
  std::string list;
  for (const Board& board : boards) list += (list.empty() ? "" : ",") + BoardCode(board);
  return list;
}

}  // namespace plovix::testing
