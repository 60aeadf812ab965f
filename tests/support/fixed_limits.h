// SPDX-License-Identifier: GPL-3.0-or-later
// Search limits that pin the look-ahead's depth, for tests that need a known search.
#pragma once

#include "search/limits.h"

namespace plovix::testing {

// Depth level `depth` for every block count (0: no level matches); the line triggers stay
// the defaults.
inline SearchLimits FixedDepth(int depth) {
  SearchLimits limits = DefaultSearchLimits();
  for (int k = 1; k <= kDepthLevels; ++k) limits.set_depth_trigger(k, k == depth ? 256 : -1);
  return limits;
}

}  // namespace plovix::testing
