// SPDX-License-Identifier: GPL-3.0-or-later
// The CPUs allowed and the cgroup limits, read from masks and folders the tests make: the
// machine's own figures are judged only by what the test changes (its own affinity).
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "search/cgroup.h"
#include "search/system_cpus.h"
#include "search/system_memory.h"
#include "search/thread_pool.h"

namespace plovix {
namespace {

namespace fs = std::filesystem;
// The tests check how a CPU count and memory figures are derived from an affinity mask, quota
// texts and cgroup folders. A fake query takes the place of the kernel call, and a temporary
// folder with a membership text takes the place of the cgroup mount, so the expected numbers are
// fixed. A source that sets no limit or cannot be read gives an empty answer, and CpusAllowed
// joins the CPU answers into one count. The last test asks the real machine and narrows its own
// thread's mask to have something to compare with.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A query that answers like the kernel with `kernel_cpus` possible CPUs: EINVAL for a smaller
// mask, else the mask with `allowed` set; or fails with `error`.
AffinityQuery FakeAffinity(unsigned kernel_cpus, std::vector<unsigned> allowed, int error = 0) {
  // The lambda captures by value because the query is stored in a case table and called after this
  // function has returned.
  return [=](std::size_t bytes, cpu_set_t* mask) {
    if (error != 0) {
      errno = error;
      return -1;
    }
    // The size is rounded up to whole mask words: 4096 CPUs need 512 bytes, so a default cpu_set_t
    // of 128 bytes is refused and the caller has to come back with a larger one.
    if (bytes < CPU_ALLOC_SIZE(kernel_cpus)) {
      errno = EINVAL;
      return -1;
    }
    // Bits are added and none is cleared, so the count is right only if the mask arrives zeroed.
    for (unsigned cpu : allowed) CPU_SET_S(cpu, bytes, mask);
    return 0;
  };
}

TEST(SystemCpus, CountsTheAffinityMask) {
  struct Case {
    const char* what;
    AffinityQuery query;
    std::optional<unsigned> cpus;
  };
  // The count is the number of set bits, not the highest CPU number: 0, 1500 and 4095 give 3. The
  // last case would need 262144 bytes, so the growth has to end with no answer before that size.
  const Case cases[] = {
      {"two of a small machine", FakeAffinity(16, {2, 3}), 2},
      {"one", FakeAffinity(1024, {0}), 1},
      // Past 1024 CPUs a mask of the default size is refused: the mask grows.
      {"beyond 1024 CPUs", FakeAffinity(4096, {0, 1500, 4095}), 3},
      {"an empty mask", FakeAffinity(16, {}), std::nullopt},
      {"a failed query", FakeAffinity(16, {0}, EPERM), std::nullopt},
      {"a mask too large for any try", FakeAffinity(1u << 21, {0}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AffinityCpus(c.query), c.cpus) << c.what;
}

TEST(SystemCpus, ReadsQuotas) {
  struct MaxCase {
    const char* text;
    std::optional<unsigned> cpus;
  };
  // The quota is divided by the period and rounded up, with 1 as the least: 150000 / 100000 is 1.5
  // and gives 2, while 0 gives 1. A zero period cannot be divided by, so it counts as no quota, as
  // do "max" and a missing, negative or non-numeric field.
  const MaxCase v2[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},
      {"50000 100000", 1},
      {"1 100000\n", 1},
      {"0 100000\n", 1},
      {"100000 0\n", std::nullopt},
      {"\n", std::nullopt},
      {"200000\n", std::nullopt},
      {"x 100000\n", std::nullopt},
      {"-1 100000\n", std::nullopt},
  };
  for (const MaxCase& c : v2) EXPECT_EQ(CpuMaxQuota(c.text), c.cpus) << "'" << c.text << "'";
  struct CfsCase {
    const char* quota;
    const char* period;
    std::optional<unsigned> cpus;
  };
  // Quota and period are separate texts here, and a quota of -1 means no limit. If either text is
  // empty there is no quota.
  const CfsCase v1[] = {
      {"-1\n", "100000\n", std::nullopt}, {"300000\n", "100000\n", 3},
      {"250000\n", "100000\n", 3},        {"20000\n", "100000\n", 1},
      {"300000\n", "0\n", std::nullopt},  {"abc\n", "100000\n", std::nullopt},
      {"", "100000\n", std::nullopt},     {"300000\n", "", std::nullopt},
  };
  for (const CfsCase& c : v1) EXPECT_EQ(CfsQuota(c.quota, c.period), c.cpus) << c.quota;

  // The smaller of mask count and quota is taken. The third figure serves when both are absent,
  // and a 0 there becomes 1.
  EXPECT_EQ(CpusAllowed(2, std::nullopt, 15), 2u);
  EXPECT_EQ(CpusAllowed(8, 3, 15), 3u);
  EXPECT_EQ(CpusAllowed(2, 3, 15), 2u);
  EXPECT_EQ(CpusAllowed(std::nullopt, std::nullopt, 15), 15u);
  EXPECT_EQ(CpusAllowed(std::nullopt, std::nullopt, 0), 1u);
}

// A cgroup file system laid out in a fresh folder: path -> text; a path ending in '/' is a
// folder only.
class CgroupFixture {
 public:
  explicit CgroupFixture(const std::map<std::string, std::string>& files) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/plovix-cgroup-XXXXXX";
    root_ = mkdtemp(name);
    for (const auto& [path, text] : files) {
      const fs::path full = fs::path(root_) / path;
      if (path.back() == '/') {
        fs::create_directories(full);
        continue;
      }
      // An output stream creates no folders, so the parents have to exist first.
      fs::create_directories(full.parent_path());
      // The unnamed stream is closed at the end of this statement, so the text is in the file
      // before a reader opens it.
      std::ofstream(full) << text;
    }
  }
  // The tree goes with the object, so limits have to be read while the fixture is alive.
  ~CgroupFixture() { fs::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// A line reads id, controllers, path. The cpu controller shares its entry with cpuacct, so the
// list has to be split to find it; the line with id 0 and no controllers belongs to version 2.
constexpr const char* kV1Membership =
    "9:name=systemd:/\n4:memory:/jobs/a\n2:cpu,cpuacct:/jobs/a\n0::/\n";
constexpr const char* kV2Membership = "0::/jobs/a\n";

TEST(SystemCpus, ReadsCgroupLimitsFromFolders) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* membership;
    std::optional<unsigned> cpus;
    CgroupMemory memory;
  };
  // This is 2^63 - 4096, a number and not a word, yet it has to read as no limit.
  const std::string v1_unlimited = "9223372036854771712\n";
  // In the parent case both memory figures come from one level: the parent has 100 - 90 = 10 MiB
  // left and the child 200 - 10 = 190, so the parent's pair is expected, not a mix. Where the
  // limit is "max" or unreadable, the usage is dropped too although its file exists.
  const Case cases[] = {
      {"version 1",
       {{"cpu,cpuacct/jobs/a/cpu.cfs_quota_us", "150000\n"},
        {"cpu,cpuacct/jobs/a/cpu.cfs_period_us", "100000\n"},
        {"memory/jobs/a/memory.limit_in_bytes", "104857600\n"},
        {"memory/jobs/a/memory.usage_in_bytes", "10485760\n"},
        {"memory/memory.limit_in_bytes", v1_unlimited},
        {"memory/memory.usage_in_bytes", "999999999\n"}},
       kV1Membership,
       2,
       {100 * kMiB, 10 * kMiB}},
      {"version 1 under a link named for one controller, unlimited",
       {{"cpu/jobs/a/cpu.cfs_quota_us", "-1\n"},
        {"cpu/jobs/a/cpu.cfs_period_us", "100000\n"},
        {"memory/jobs/a/memory.limit_in_bytes", v1_unlimited},
        {"memory/jobs/a/memory.usage_in_bytes", "4096\n"}},
       kV1Membership,
       std::nullopt,
       {}},
      {"version 2, unified",
       {{"cgroup.controllers", "cpu memory\n"},
        {"jobs/a/cpu.max", "300000 100000\n"},
        {"jobs/a/memory.max", "209715200\n"},
        {"jobs/a/memory.current", "52428800\n"}},
       kV2Membership,
       3,
       {200 * kMiB, 50 * kMiB}},
      {"version 2, max",
       {{"cgroup.controllers", "cpu memory\n"},
        {"jobs/a/cpu.max", "max 100000\n"},
        {"jobs/a/memory.max", "max\n"},
        {"jobs/a/memory.current", "52428800\n"}},
       kV2Membership,
       std::nullopt,
       {}},
      // Every level bounds: the parent's limits are the tighter ones here.
      {"version 2, a parent's limit",
       {{"cgroup.controllers", "cpu memory\n"},
        {"jobs/cpu.max", "100000 100000\n"},
        {"jobs/memory.max", "104857600\n"},
        {"jobs/memory.current", "94371840\n"},
        {"jobs/a/cpu.max", "400000 100000\n"},
        {"jobs/a/memory.max", "209715200\n"},
        {"jobs/a/memory.current", "10485760\n"}},
       kV2Membership,
       1,
       {100 * kMiB, 90 * kMiB}},
      // Inside a container the host's path is not there: the mount's root is the group.
      {"version 2, the container's root",
       {{"cgroup.controllers", "cpu memory\n"},
        {"cpu.max", "200000 100000\n"},
        {"memory.max", "104857600\n"},
        {"memory.current", "0\n"}},
       "0::/host/path/of/the/container\n",
       2,
       {100 * kMiB, 0}},
      {"hybrid: version 2 beside version 1",
       {{"unified/jobs/a/cpu.max", "100000 100000\n"}, {"memory/", ""}},
       "4:memory:/\n0::/jobs/a\n",
       1,
       {}},
      {"missing files",
       {{"cgroup.controllers", ""}, {"jobs/a/", ""}},
       kV2Membership,
       std::nullopt,
       {}},
      {"no file system at all", {}, kV1Membership, std::nullopt, {}},
      {"garbage",
       {{"cgroup.controllers", ""},
        {"jobs/a/cpu.max", "lots\n"},
        {"jobs/a/memory.max", "-5\n"},
        {"jobs/a/memory.current", "1\n"}},
       kV2Membership,
       std::nullopt,
       {}},
      {"a membership of garbage",
       {{"cgroup.controllers", ""}, {"memory.max", "1048576\n"}},
       "garbage\n0:x\n",
       std::nullopt,
       {}},
  };
  for (const Case& c : cases) {
    const CgroupFixture fixture(c.files);
    // The membership is passed as text, so the test's own cgroup plays no part. One without a
    // usable path gives no limit, even with a memory.max at the root.
    EXPECT_EQ(CgroupCpuQuota(fixture.root(), c.membership), c.cpus) << c.what;
    EXPECT_EQ(ReadCgroupMemory(fixture.root(), c.membership), c.memory) << c.what;
  }
}

// The default pool follows the mask of the thread that asks: narrowed to one CPU, then two,
// it counts them (a quota can only lower it).
TEST(SystemCpus, TheDefaultThreadsFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::vector<int> allowed;
  // Allowed CPU numbers can have gaps or start above 0, so the narrowed masks are built from this
  // list and not from 0 and 1.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) allowed.push_back(cpu);
  // A machine that allows a single CPU runs only the first round.
  for (std::size_t n = 1; n <= std::min<std::size_t>(2, allowed.size()); ++n) {
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (std::size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &narrowed);
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    // The mask is changed between rounds, so a count remembered from the first call would fail the
    // second.
    const unsigned threads = ThreadPool::DefaultParticipants();
    // EXPECT lets a wrong count still reach the line that restores the mask.
    EXPECT_GE(threads, 1u);
    EXPECT_LE(threads, n);
    // A real quota may lower the count, for example to 1 when n is 2, so equality is required only
    // where none is found.
    if (!CgroupCpuQuota("/sys/fs/cgroup", *ReadSmallFile("/proc/self/cgroup"))) {
      EXPECT_EQ(threads, n);
    }
  }
  // The mask belongs to the thread, not to the test, and would otherwise stay narrowed for tests
  // that run later.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace plovix
