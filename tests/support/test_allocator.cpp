// SPDX-License-Identifier: GPL-3.0-or-later
// Replaces the global operator new of the test binary; kept in its own file so that the
// replacement is never inlined next to a matching delete.
#include "tests/support/test_allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
std::atomic<std::size_t> g_fail_from{std::numeric_limits<std::size_t>::max()};
// Bytes held now, and the most held since tracking started (both as malloc_usable_size says).
std::atomic<bool> g_tracking{false};
std::atomic<std::ptrdiff_t> g_held{0};
std::atomic<std::ptrdiff_t> g_peak{0};

void NoteHeld(std::ptrdiff_t change) {
  const std::ptrdiff_t now = g_held.fetch_add(change) + change;
  std::ptrdiff_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load()) g_allocations.fetch_add(1);
  if (size >= g_fail_from.load()) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    if (g_tracking.load()) NoteHeld(static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  // A block allocated before tracking started may be freed during it: the held count may dip
  // below its start, never the peak's meaning.
  if (p != nullptr && g_tracking.load())
    NoteHeld(-static_cast<std::ptrdiff_t>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
// The nothrow forms too (std::stable_sort's buffer takes one): left to the library or a
// sanitizer, they would allocate with its new what the delete above frees with free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  operator delete(p);
}

namespace plovix::testing {

void StartCountingAllocations() {
  g_allocations = 0;
  g_counting = true;
}

int StopCountingAllocations() {
  g_counting = false;
  return g_allocations.load();
}

void StartTrackingPeak() {
  g_held = 0;
  g_peak = 0;
  g_tracking = true;
}

std::size_t StopTrackingPeak() {
  g_tracking = false;
  return static_cast<std::size_t>(g_peak.load());
}

FailingLargeAllocations::FailingLargeAllocations(std::size_t bytes) {
  g_fail_from = bytes;
}

FailingLargeAllocations::~FailingLargeAllocations() {
  g_fail_from = std::numeric_limits<std::size_t>::max();
}

}  // namespace plovix::testing
