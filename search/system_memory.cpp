// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing is separate from reading, so that the parsers are tested on texts, not on this
// machine's figures.
#include "search/system_memory.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <limits>

#include "core/plain_text.h"
#include "search/cgroup.h"

namespace plovix {
namespace {

// Turns kernel text files and resource limits into byte counts and reduces them to the tightest
// bound on what the process may still allocate. ReadMemoryReadings gathers the figures through
// KilobyteField and ReadCgroupMemory; LeastMemoryBound then compares them without touching the
// system. A missing limit is left out of the comparison, while a missing use counts as 0. The
// arena flag is the only shared state: CapAllocatorArenas sets it and AllocatorReservePerThread
// reads it.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Version 1 writes "no limit" as the largest page count in bytes, 0x7ffffffffffff000 here.
constexpr std::uint64_t kV1Unlimited = std::uint64_t{1} << 62;

// Relaxed access is enough: the flag publishes no other data.
std::atomic<bool> g_arenas_capped{false};

// Calls visit(line) for every line of `text`, without its newline, until visit returns true.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (visit(text.substr(0, end))) return;
    // The last line may lack a newline. Without this return, npos + 1 wraps to 0, nothing is
    // removed and the loop never ends.
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> result;
  ForEachLine(text, [&](std::string_view line) {
    // The size test comes first so that line[key.size()] is in range; the colon rejects longer
    // names that merely begin with the key.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') {
      return false;
    }
    std::string_view value = TrimBlanks(line.substr(key.size() + 1));
    // True ends the scan, so the first matching line decides even when malformed. The size test
    // keeps the unsigned subtraction from wrapping.
    if (value.size() < 3 || value.substr(value.size() - 3) != " kB") return true;
    const std::optional<std::uint64_t> kib =
        DecimalValue(TrimBlanks(value.substr(0, value.size() - 3)));
    // "16 kB" gives 16384; a count whose product would not fit in 64 bits gives nothing.
    if (kib && *kib <= kMax / 1024) result = *kib * 1024;
    return true;
  });
  return result;
}

std::optional<std::uint64_t> CgroupBytes(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return DecimalValue(text);
}

CgroupMemory ReadCgroupMemory(const std::string& root, std::string_view membership) {
  const CgroupFolders folders = FindCgroupFolders(root, membership, "memory");
  CgroupMemory least;
  const auto level = [&](const std::string& folder, const char* max_name, const char* use_name,
                         std::uint64_t unlimited) {
    const std::optional<std::string> max_text = ReadSmallFile(folder + "/" + max_name);
    const std::optional<std::uint64_t> max = max_text ? CgroupBytes(*max_text) : std::nullopt;
    // Version 2's "max" already failed to parse, so this comparison mainly catches version 1's
    // huge number.
    if (!max || *max >= unlimited) return;
    const std::optional<std::string> use_text = ReadSmallFile(folder + "/" + use_name);
    const std::optional<std::uint64_t> use = use_text ? CgroupBytes(*use_text) : std::nullopt;
    const auto left = [](std::uint64_t limit, std::optional<std::uint64_t> used) {
      return limit > used.value_or(0) ? limit - used.value_or(0) : 0;
    };
    // Room left decides, not the limit: 10 GiB with 9 in use beats 8 GiB with 1 in use. Limit and
    // use are replaced together, so they describe one level.
    if (!least.max || left(*max, use) < left(*least.max, least.current)) least = {max, use};
  };
  for (const std::string& folder : folders.v2) level(folder, "memory.max", "memory.current", kMax);
  for (const std::string& folder : folders.v1)
    level(folder, "memory.limit_in_bytes", "memory.usage_in_bytes", kV1Unlimited);
  return least;
}

std::optional<MemoryBound> LeastMemoryBound(const MemoryReadings& readings,
                                            std::uint64_t address_reserve) {
  std::optional<MemoryBound> least;
  const auto bound = [&](MemorySource source, std::uint64_t limit, std::uint64_t used) {
    const std::uint64_t left = limit > used ? limit - used : 0;
    // With <= the later call wins a tie, so the order of the calls below sets the precedence.
    if (!least || left <= least->bytes) least = MemoryBound{source, left};
  };
  if (readings.mem_available) bound(MemorySource::kSystem, *readings.mem_available, 0);
  if (readings.address_limit) {
    // Nothing known mapped yet counts as nothing: the limit alone still bounds.
    const std::uint64_t mapped = readings.address_mapped.value_or(0);
    // The sum saturates, as a wrapped one would look like little use. A 4 GiB limit with 1 GiB
    // mapped and 512 MiB reserved leaves 2.5 GiB.
    bound(MemorySource::kAddressSpace, *readings.address_limit,
          mapped > kMax - address_reserve ? kMax : mapped + address_reserve);
  }
  if (readings.cgroup_max)
    bound(MemorySource::kCgroup, *readings.cgroup_max, readings.cgroup_current.value_or(0));
  return least;
}

std::optional<std::uint64_t> AvailableBytes(const MemoryReadings& readings,
                                            std::uint64_t address_reserve) {
  const std::optional<MemoryBound> bound = LeastMemoryBound(readings, address_reserve);
  if (!bound) return std::nullopt;
  return bound->bytes;
}

void CapAllocatorArenas() {
  // mallopt returns 0 when it refuses; then the default's reserve is still counted.
  if (mallopt(M_ARENA_MAX, 1) != 0) g_arenas_capped.store(true, std::memory_order_relaxed);
}

std::uint64_t AllocatorReservePerThread() {
  return g_arenas_capped.load(std::memory_order_relaxed) ? 0 : kAllocatorArenaBytes;
}

MemoryReadings ReadMemoryReadings() {
  MemoryReadings readings;
  if (const auto meminfo = ReadSmallFile("/proc/meminfo"))
    readings.mem_available = KilobyteField(*meminfo, "MemAvailable");
  rlimit limit{};
  // The result is tested first: after a failure the zeroed struct would pass for a limit of 0
  // bytes.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    readings.address_limit = static_cast<std::uint64_t>(limit.rlim_cur);
    // Only needed beside a limit, since LeastMemoryBound ignores the mapped size without one.
    if (const auto status = ReadSmallFile("/proc/self/status"))
      readings.address_mapped = KilobyteField(*status, "VmSize");
  }
  if (const auto cgroup = ReadSmallFile("/proc/self/cgroup")) {
    const CgroupMemory memory = ReadCgroupMemory("/sys/fs/cgroup", *cgroup);
    readings.cgroup_max = memory.max;
    readings.cgroup_current = memory.current;
  }
  return readings;
}

}  // namespace plovix
