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
  std::optional<std::uint64_t> cgroup_max{};      // memory.max of our cgroup v2; missing for "max"
  std::optional<std::uint64_t> cgroup_current{};  // memory.current of that cgroup

  friend bool operator==(const MemoryReadings&, const MemoryReadings&) = default;
};

// The address space the C library's allocator maps for each thread that allocates, beyond
// the bytes asked for: glibc reserves an arena of 64 MiB per thread on 64-bit systems at its
// first allocation. Untouched, it counts against RLIMIT_AS only.
inline constexpr std::uint64_t kAllocatorReservePerThread = std::uint64_t{64} << 20;

// The value of the line "KEY: N kB" of a /proc/meminfo or /proc/self/status text, in bytes.
// Nothing when no line starts with KEY followed by ':', or its value is not a whole number of
// kB. Pure.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key);

// A cgroup v2 memory file's number (memory.max, memory.current), in bytes; nothing for "max"
// or for anything but digits and an optional final newline. Pure.
std::optional<std::uint64_t> CgroupBytes(std::string_view text);

// The cgroup v2 path of a /proc/self/cgroup text: what follows "0::" on its line, e.g. "/" or
// "/user.slice/x.scope"; nothing when there is no such line or the path is not absolute. Pure.
std::optional<std::string> CgroupV2Path(std::string_view text);

// The bytes this process can still allocate: the least of MemAvailable, the address-space
// limit less what is mapped already and less `address_reserve` (what the allocator will map
// beyond the bytes asked for, e.g. kAllocatorReservePerThread for each thread still to
// allocate), and the cgroup's limit less its use; none below 0. Nothing when no bound is known.
// Pure.
std::optional<std::uint64_t> AvailableBytes(const MemoryReadings& readings,
                                            std::uint64_t address_reserve = 0);

// Reads the figures from this system for the calling process. Any thread; allocates a little.
MemoryReadings ReadMemoryReadings();

}  // namespace plovix
