// SPDX-License-Identifier: GPL-3.0-or-later
// The reading and the parsing are apart, so that the parsers are tested on texts and folders
// of the tests' making, never on this machine's figures.
#include "search/system_cpus.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

#include "core/plain_text.h"
#include "search/cgroup.h"

namespace plovix {
namespace {

// Mask sizes in CPUs: the first one tried, and the last, which is still tried. Doubling from 1024
// to 1048576 gives eleven attempts at most.
constexpr unsigned kFirstMaskCpus = 1024;
constexpr unsigned kLastMaskCpus = 1u << 20;

// Decimal digits only, at most 18 (no overflow in the quota's arithmetic).
std::optional<std::uint64_t> Digits(std::string_view text) {
  return DecimalValue(text, 999'999'999'999'999'999);
}

// Rounds up, so a fraction of a CPU counts as a whole one: 150000 over 100000 gives (150000 +
// 99999) / 100000 = 2. A quota of 0 gives 1, and a period of 0 gives no quota instead of a
// division by zero.
std::optional<unsigned> QuotaCpus(std::uint64_t quota, std::uint64_t period) {
  if (period == 0) return std::nullopt;
  const std::uint64_t cpus = (quota + period - 1) / period;
  if (cpus > std::numeric_limits<unsigned>::max()) return std::numeric_limits<unsigned>::max();
  return cpus == 0 ? 1u : static_cast<unsigned>(cpus);
}

}  // namespace

// Asks with a larger mask each time until the query accepts the size, then counts the bits set.
// The query must return 0 on success and set errno on failure, as sched_getaffinity does.
std::optional<unsigned> AffinityCpus(const AffinityQuery& query) {
  for (unsigned cpus = kFirstMaskCpus; cpus <= kLastMaskCpus; cpus *= 2) {
    const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
    // Memory from CPU_ALLOC has to go back through CPU_FREE, hence the deleter; each attempt frees
    // its mask before the next.
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> mask(CPU_ALLOC(cpus),
                                                                [](cpu_set_t* m) { CPU_FREE(m); });
    if (!mask) return std::nullopt;
    CPU_ZERO_S(bytes, mask.get());
    if (query(bytes, mask.get()) == 0) {
      const int count = CPU_COUNT_S(bytes, mask.get());
      if (count <= 0) return std::nullopt;
      return static_cast<unsigned>(count);
    }
    // EINVAL is how the kernel refuses a mask smaller than its own; a larger mask cures no other
    // error.
    if (errno != EINVAL) return std::nullopt;
  }
  return std::nullopt;
}

// Takes "quota period": "200000 100000" gives 2, while "max 100000" means no limit and gives
// nothing, as does text without a blank.
std::optional<unsigned> CpuMaxQuota(std::string_view cpu_max) {
  cpu_max = TrimBlanks(cpu_max);
  const std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view quota = cpu_max.substr(0, blank);
  const std::string_view period = cpu_max.substr(blank + 1);
  if (quota == "max") return std::nullopt;
  const std::optional<std::uint64_t> q = Digits(quota);
  const std::optional<std::uint64_t> p = Digits(period);
  if (!q || !p) return std::nullopt;
  return QuotaCpus(*q, *p);
}

std::optional<unsigned> CfsQuota(std::string_view quota_us, std::string_view period_us) {
  quota_us = TrimBlanks(quota_us);
  if (quota_us == "-1") return std::nullopt;
  const std::optional<std::uint64_t> q = Digits(quota_us);
  const std::optional<std::uint64_t> p = Digits(TrimBlanks(period_us));
  if (!q || !p) return std::nullopt;
  return QuotaCpus(*q, *p);
}

// The tightest quota among the folders wins: 4 and 2 give 2. Unreadable files and folders without
// a limit leave the minimum as it is.
std::optional<unsigned> CgroupCpuQuota(const std::string& root, std::string_view membership) {
  const CgroupFolders folders = FindCgroupFolders(root, membership, "cpu");
  std::optional<unsigned> least;
  const auto take = [&](std::optional<unsigned> quota) {
    if (quota && (!least || *quota < *least)) least = quota;
  };
  for (const std::string& folder : folders.v2) {
    if (const auto text = ReadSmallFile(folder + "/cpu.max")) take(CpuMaxQuota(*text));
  }
  for (const std::string& folder : folders.v1) {
    const auto quota = ReadSmallFile(folder + "/cpu.cfs_quota_us");
    const auto period = ReadSmallFile(folder + "/cpu.cfs_period_us");
    if (quota && period) take(CfsQuota(*quota, *period));
  }
  return least;
}

// The quota can only lower the count: 8 CPUs with a quota of 2 give 2, with a quota of 16 still 8.
unsigned CpusAllowed(std::optional<unsigned> affinity, std::optional<unsigned> quota,
                     unsigned hardware) {
  unsigned cpus = affinity.value_or(hardware);
  // hardware_concurrency returns 0 when the count is unknown.
  if (cpus == 0) cpus = 1;
  if (quota && *quota < cpus) cpus = *quota;
  return cpus;
}

unsigned SystemCpusAllowed() {
  // Pid 0 stands for the calling thread.
  const std::optional<unsigned> affinity = AffinityCpus(
      [](std::size_t bytes, cpu_set_t* mask) { return sched_getaffinity(0, bytes, mask); });
  const std::optional<std::string> membership = ReadSmallFile("/proc/self/cgroup");
  const std::optional<unsigned> quota =
      membership ? CgroupCpuQuota("/sys/fs/cgroup", *membership) : std::nullopt;
  return CpusAllowed(affinity, quota, std::thread::hardware_concurrency());
}

}  // namespace plovix
