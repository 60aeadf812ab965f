// SPDX-License-Identifier: GPL-3.0-or-later
// The test binaries' own operator new: counts allocations, tracks the most bytes held at once,
// and fails large allocations on demand, as a full memory would.
#pragma once

#include <cstddef>

namespace plovix::testing {

void StartCountingAllocations();
// Stops counting and returns the number of allocations since the start.
int StopCountingAllocations();

// Starts tracking the bytes held through operator new, from any thread, from what is held now.
void StartTrackingPeak();
// The most bytes held at once since StartTrackingPeak beyond what was held then (as the
// allocator rounds them up), and stops tracking.
std::size_t StopTrackingPeak();

// While it lives, every allocation of `bytes` or more throws std::bad_alloc, on any thread.
class FailingLargeAllocations {
 public:
  explicit FailingLargeAllocations(std::size_t bytes);
  ~FailingLargeAllocations();
  FailingLargeAllocations(const FailingLargeAllocations&) = delete;
  FailingLargeAllocations& operator=(const FailingLargeAllocations&) = delete;
};

}  // namespace plovix::testing
