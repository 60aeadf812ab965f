// SPDX-License-Identifier: GPL-3.0-or-later
// The CPUs this process may run on: the affinity mask (taskset, a container's cpuset), capped
// by a cgroup CPU quota, so that the search pools start as many threads as can run at once.
#pragma once

#include <sched.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plovix {

// sched_getaffinity's shape for this process: fills `mask` of `bytes` bytes and returns 0, or
// returns -1 with errno set (EINVAL when the mask is smaller than the kernel's).
using AffinityQuery = std::function<int(std::size_t bytes, cpu_set_t* mask)>;

// The CPUs in the affinity mask that `query` gives, asked with a mask of 1024 CPUs first and
// twice as many after each EINVAL, up to 1 << 20 CPUs; nothing when the query fails otherwise
// or the mask is empty.
std::optional<unsigned> AffinityCpus(const AffinityQuery& query);

// The CPUs a version 2 cpu.max text ("QUOTA PERIOD", in microseconds) allows: the quota over
// the period rounded up, at least 1; nothing for a quota of "max" (no limit), a period of 0 or
// anything malformed. Pure.
std::optional<unsigned> CpuMaxQuota(std::string_view cpu_max);

// The same for version 1's cpu.cfs_quota_us and cpu.cfs_period_us texts: nothing for a quota
// of -1 (no limit), a period of 0, or anything malformed. Pure.
std::optional<unsigned> CfsQuota(std::string_view quota_us, std::string_view period_us);

// The least CPU quota of the cgroup levels that the /proc/self/cgroup text `membership` names
// under the cgroup file system's `root` (see FindCgroupFolders), both versions; nothing when
// none has one. Reads only under `root`.
std::optional<unsigned> CgroupCpuQuota(const std::string& root, std::string_view membership);

// The threads worth running at once: the affinity mask's CPUs (else the machine's, else 1),
// capped by the quota. Pure.
unsigned CpusAllowed(std::optional<unsigned> affinity, std::optional<unsigned> quota,
                     unsigned hardware);

// CpusAllowed from this system's mask, cgroup and std::thread::hardware_concurrency(). Any
// thread; reads a few files.
unsigned SystemCpusAllowed();

}  // namespace plovix
