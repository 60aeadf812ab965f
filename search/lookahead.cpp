// SPDX-License-Identifier: GPL-3.0-or-later
// The plan operations that the look-ahead and the suggestion share.
#include "search/lookahead.h"

#include <utility>

namespace plovix {

void PromoteBestStep(Plan& plan) {
  std::size_t best_index = 0;
  std::int32_t best_score = plan[0].Score;
  for (std::size_t i = 1; i < plan.size(); ++i) {
    // The recorded steps form an unbroken run from step 0, so the first empty one ends it.
    if (plan[i].Col == kNoMove) break;
    if (plan[i].Score > best_score) {
      best_index = i;
      best_score = plan[i].Score;
    }
  }
  if (best_index != 0) std::swap(plan[0], plan[best_index]);
}

}  // namespace plovix
