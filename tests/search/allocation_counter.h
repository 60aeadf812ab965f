// Counts heap allocations made through operator new while counting is switched on.
#pragma once

namespace plovix::testing {

void StartCountingAllocations();
// Stops counting and returns the number of allocations since the start.
int StopCountingAllocations();

}  // namespace plovix::testing
