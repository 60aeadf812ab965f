// SPDX-License-Identifier: GPL-3.0-or-later
// The memory the operating system lets this process take now: read from /proc, getrlimit and
// the cgroup, so that a search can be sized before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plovix {

// The figures the memory available is judged by, in bytes; each is missing when its source is
// absent, unreadable or malformed.
struct MemoryReadings {
  std::optional<std::uint64_t> mem_available{};   // MemAvailable of /proc/meminfo
  std::optional<std::uint64_t> address_limit{};   // RLIMIT_AS (soft); missing when unlimited
  std::optional<std::uint64_t> address_mapped{};  // VmSize of /proc/self/status
  // The memory limit of our cgroup (v2 memory.max, v1 memory.limit_in_bytes), missing when
  // unlimited; of the levels from our group up, the one that leaves the least.
  std::optional<std::uint64_t> cgroup_max{};
  // That level's use (memory.current, memory.usage_in_bytes).
  std::optional<std::uint64_t> cgroup_current{};

  friend bool operator==(const MemoryReadings&, const MemoryReadings&) = default;
};

// Which figure bounds the memory available.
enum class MemorySource {
  kSystem,        // MemAvailable: the memory the whole system has free
  kAddressSpace,  // the address-space limit (ulimit -v) less what is mapped and reserved
  kCgroup,        // the cgroup's memory limit less its use
};

// The least of the figures known, and which it is.
struct MemoryBound {
  MemorySource source = MemorySource::kSystem;
  std::uint64_t bytes = 0;

  friend bool operator==(const MemoryBound&, const MemoryBound&) = default;
};

// The address space the C library's allocator maps for each thread that allocates, beyond
// the bytes asked for: glibc reserves an arena of 64 MiB per thread on 64-bit systems at its
// first allocation (up to eight arenas per CPU). Untouched, it counts against RLIMIT_AS only.
inline constexpr std::uint64_t kAllocatorArenaBytes = std::uint64_t{64} << 20;

// Makes every thread of the process allocate from the one main arena (mallopt M_ARENA_MAX 1),
// so that a thread costs no arena's address space: under an address-space limit fifteen
// arenas alone take nearly a gigabyte. The search threads allocate their buffers once per
// layer, not per position, so they hardly contend for the arena's lock. Call it first thing
// in main, before any thread starts; a program that does not keeps glibc's default.
void CapAllocatorArenas();

// The address space the allocator will map for each further thread that allocates: nothing
// once CapAllocatorArenas has run, else kAllocatorArenaBytes. Any thread.
std::uint64_t AllocatorReservePerThread();

// The value of the line "KEY: N kB" of a /proc/meminfo or /proc/self/status text, in bytes.
// Nothing when no line starts with KEY followed by ':', or its value is not a whole number of
// kB. Pure.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key);

// A cgroup memory file's number (memory.max, memory.current, memory.limit_in_bytes ...), in
// bytes; nothing for "max" or for anything but digits and an optional final newline. Pure.
std::optional<std::uint64_t> CgroupBytes(std::string_view text);

// The memory limit of the cgroup that the /proc/self/cgroup text `membership` names, with its
// use, read under the cgroup file system's `root` (see FindCgroupFolders): of every level of
// both versions, the one whose limit less its use is least. A version 1 limit of 2^62 bytes or
// more is the kernel's "unlimited". Both missing when no level has a limit; reads only under
// `root`.
struct CgroupMemory {
  std::optional<std::uint64_t> max;
  std::optional<std::uint64_t> current;

  friend bool operator==(const CgroupMemory&, const CgroupMemory&) = default;
};
CgroupMemory ReadCgroupMemory(const std::string& root, std::string_view membership);

// The bytes this process can still allocate: the least of MemAvailable, the address-space
// limit less what is mapped already and less `address_reserve` (what the allocator will map
// beyond the bytes asked for, e.g. a stack and AllocatorReservePerThread for each thread
// still to start), and the cgroup's limit less its use; none below 0. Nothing when no bound is
// known. A tie goes to the cgroup, then the address space: the limit the user set is named. Pure.
std::optional<MemoryBound> LeastMemoryBound(const MemoryReadings& readings,
                                            std::uint64_t address_reserve = 0);
// LeastMemoryBound's bytes. Pure.
std::optional<std::uint64_t> AvailableBytes(const MemoryReadings& readings,
                                            std::uint64_t address_reserve = 0);

// Reads the figures from this system for the calling process. Any thread; allocates a little.
MemoryReadings ReadMemoryReadings();

}  // namespace plovix
