// SPDX-License-Identifier: GPL-3.0-or-later
// The memory figures are parsed from texts as /proc and the cgroup write them, and combined
// into the bytes available; the machine's own figures are never judged.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "search/cgroup.h"
#include "search/system_memory.h"

namespace plovix {
namespace {

// Table-driven checks of the path from raw text to a memory figure. KilobyteField, CgroupBytes and
// CgroupV2Path each take text and return an optional, where an empty result means the text gave no
// usable value. AvailableBytes and LeastMemoryBound then work on a MemoryReadings filled in by
// hand, so their results can be worked out exactly. The last test calls ReadMemoryReadings on the
// running machine and checks only relations that hold whatever the figures are.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

// The key looked up most below sits on the third line, so a lookup has to pass over other keys
// before it and stop before the line that follows.
constexpr std::string_view kMeminfo =
    "MemTotal:       24680448 kB\n"
    "MemFree:        21151956 kB\n"
    "MemAvailable:   22808440 kB\n"
    "Buffers:          123456 kB\n";

TEST(SystemMemory, ReadsKilobyteFields) {
  struct Case {
    std::string text;
    std::string key;
    // Empty when the text must be refused, which is a different result from a field that reads 0.
    std::optional<std::uint64_t> bytes;
  };
  // Values are scaled from kB to bytes, so 65536 kB must give 64 MiB. The two large numbers fail
  // at different steps: 99999999999999999999 does not fit 64 bits at all, while 18014398509481984
  // is 2^54, which fits but becomes 2^64 once multiplied by 1024, one more than the type can hold.
  const Case cases[] = {
      {std::string(kMeminfo), "MemAvailable", 22808440 * kKiB},
      {std::string(kMeminfo), "MemTotal", 24680448 * kKiB},
      {"Name:\tplovix-cli\nVmPeak:\t  123456 kB\nVmSize:\t   65536 kB\n", "VmSize", 64 * kMiB},
      {"MemAvailable: 7 kB", "MemAvailable", 7 * kKiB},         // no final newline
      {"MemAvailable:  7 kB\r\n", "MemAvailable", 7 * kKiB},    // a carriage return
      {"MemAvailable:0 kB\n", "MemAvailable", 0},               // no blank after the colon
      {std::string(kMeminfo), "MemAvail", std::nullopt},        // a key is matched whole
      {"MemTotal: 5 kB\n", "MemAvailable", std::nullopt},       // missing
      {"", "MemAvailable", std::nullopt},                       // empty text
      {"MemAvailable: 5\n", "MemAvailable", std::nullopt},      // no unit
      {"MemAvailable: 5 MB\n", "MemAvailable", std::nullopt},   // another unit
      {"MemAvailable: -5 kB\n", "MemAvailable", std::nullopt},  // a sign
      {"MemAvailable: 5x kB\n", "MemAvailable", std::nullopt},  // not a number
      {"MemAvailable:  kB\n", "MemAvailable", std::nullopt},    // no digits
      {"MemAvailable: 99999999999999999999 kB\n", "MemAvailable", std::nullopt},  // too large
      {"MemAvailable: 18014398509481984 kB\n", "MemAvailable", std::nullopt},     // overflows bytes
      {" MemAvailable: 5 kB\n", "MemAvailable", std::nullopt},  // a key starts its line
      // The first line of the key decides, even when malformed.
      {"MemAvailable: x kB\nMemAvailable: 5 kB\n", "MemAvailable", std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals checks presence and value together: "MemAvailable:0 kB" has to equal 0,
    // and an empty result would fail there.
    EXPECT_EQ(KilobyteField(c.text, c.key), c.bytes) << "'" << c.text << "' " << c.key;
  }
}

TEST(SystemMemory, ReadsCgroupFiles) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> bytes;
  };
  // One final newline may be present or absent, but a second one, a blank inside or a sign refuses
  // the whole text. "max" gives no number, so a group without a limit adds no bound later on.
  const Case cases[] = {
      {"536870912\n", 512 * kMiB}, {"536870912", 512 * kMiB}, {"0\n", 0},
      {"max\n", std::nullopt},     {"", std::nullopt},        {"\n", std::nullopt},
      {"12 34\n", std::nullopt},   {"-1\n", std::nullopt},    {"12\n\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CgroupBytes(c.text), c.bytes) << "'" << c.text << "'";

  struct PathCase {
    std::string text;
    std::optional<std::string> path;
  };
  // The path comes from the line that starts with "0::", wherever it stands, and has to begin with
  // '/'. Lines with another number or a named controller are passed over, so a text holding just
  // those gives nothing.
  const PathCase paths[] = {
      {"0::/\n", "/"},
      {"0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"12:memory:/docker/abc\n1:name=systemd:/x\n0::/system.slice/x.service\n",
       "/system.slice/x.service"},
      {"4:memory:/process_api/84c5\n1:cpu:/\n", std::nullopt},  // version 1 only
      {"0::\n", std::nullopt},
      {"0::relative\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const PathCase& c : paths) EXPECT_EQ(CgroupV2Path(c.text), c.path) << "'" << c.text << "'";
}

TEST(SystemMemory, AvailableIsTheLeastOfTheBoundsKnown) {
  struct Case {
    const char* what;
    MemoryReadings readings;
    // Bytes taken off the address space bound in addition to what is mapped; the other bounds
    // ignore it.
    std::uint64_t address_reserve;
    std::optional<std::uint64_t> available;
  };
  // Three bounds compete: mem_available as it is, address_limit less address_mapped less the
  // reserve, and cgroup_max less cgroup_current. With the reserve, 500 - 100 - 192 leaves 208 MiB,
  // below the 900 available. Differences stop at 0 instead of wrapping. In the last case, adding
  // mapped and reserve first would wrap to just under 100 MiB and leave about 400 MiB, where 0 is
  // expected.
  const Case cases[] = {
      {"nothing known", {}, 0, std::nullopt},
      {"MemAvailable alone", {.mem_available = 900 * kMiB}, 0, 900 * kMiB},
      {"the address limit less what is mapped",
       {.mem_available = 900 * kMiB, .address_limit = 500 * kMiB, .address_mapped = 100 * kMiB},
       0,
       400 * kMiB},
      {"and less the allocator's reserve",
       {.mem_available = 900 * kMiB, .address_limit = 500 * kMiB, .address_mapped = 100 * kMiB},
       3 * 64 * kMiB,
       208 * kMiB},
      {"the reserve alone does not bound",
       {.mem_available = 900 * kMiB},
       3 * 64 * kMiB,
       900 * kMiB},
      {"a limit already reached",
       {.mem_available = 900 * kMiB, .address_limit = 500 * kMiB, .address_mapped = 600 * kMiB},
       0,
       0},
      {"a limit with nothing known mapped", {.address_limit = 500 * kMiB}, 0, 500 * kMiB},
      {"the cgroup's limit less its use",
       {.mem_available = 900 * kMiB, .cgroup_max = 512 * kMiB, .cgroup_current = 312 * kMiB},
       0,
       200 * kMiB},
      {"a cgroup over its limit", {.cgroup_max = 512 * kMiB, .cgroup_current = 600 * kMiB}, 0, 0},
      {"MemAvailable the least",
       {.mem_available = 100 * kMiB,
        .address_limit = 500 * kMiB,
        .address_mapped = 100 * kMiB,
        .cgroup_max = 512 * kMiB,
        .cgroup_current = 12 * kMiB},
       0,
       100 * kMiB},
      {"a reserve past the end of the numbers",
       {.address_limit = 500 * kMiB, .address_mapped = 100 * kMiB},
       ~std::uint64_t{0},
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AvailableBytes(c.readings, c.address_reserve), c.available) << c.what;
  }
}

// The bound named is the one that leaves least; on a tie, the limit the user set.
TEST(SystemMemory, TheLeastBoundIsNamed) {
  // These readings leave 900 MiB by the system, 400 by the address space and 412 - 12 + 100 = 500
  // by the cgroup, so the address space decides until a figure is changed below.
  const MemoryReadings all{.mem_available = 900 * kMiB,
                           .address_limit = 500 * kMiB,
                           .address_mapped = 100 * kMiB,
                           .cgroup_max = 512 * kMiB,
                           .cgroup_current = 12 * kMiB};
  // The parentheses around MemoryBound{...} are needed because the preprocessor would otherwise
  // split the macro's arguments at the comma inside the braces.
  EXPECT_EQ(LeastMemoryBound(all), (MemoryBound{MemorySource::kAddressSpace, 400 * kMiB}));
  // The reserve lowers the bound that is reported, not just the choice: 400 - 350 leaves 50 MiB.
  EXPECT_EQ(LeastMemoryBound(all, 350 * kMiB),
            (MemoryBound{MemorySource::kAddressSpace, 50 * kMiB}));
  MemoryReadings cgroup = all;
  // The cgroup now leaves 512 - 312 = 200 MiB, less than the 400 of the address space.
  cgroup.cgroup_current = 312 * kMiB;
  EXPECT_EQ(LeastMemoryBound(cgroup), (MemoryBound{MemorySource::kCgroup, 200 * kMiB}));
  // Both the system and the cgroup now leave 200 MiB, and the cgroup has to win the tie.
  cgroup.mem_available = 200 * kMiB;
  EXPECT_EQ(LeastMemoryBound(cgroup), (MemoryBound{MemorySource::kCgroup, 200 * kMiB}));
  EXPECT_EQ(LeastMemoryBound({.mem_available = 7 * kMiB}),
            (MemoryBound{MemorySource::kSystem, 7 * kMiB}));
  EXPECT_EQ(LeastMemoryBound({}), std::nullopt);
}

// Linux always reports MemAvailable; whatever else this machine reports, it bounds the result.
TEST(SystemMemory, ReadsThisSystem) {
  const MemoryReadings readings = ReadMemoryReadings();
  // An assertion, not an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(readings.mem_available.has_value());
  EXPECT_GT(*readings.mem_available, 0u);
  // Both sides come from the same snapshot, so memory use changing during the test cannot upset
  // the comparison.
  EXPECT_LE(AvailableBytes(readings), readings.mem_available);
  // A machine may report no address limit. Where it does, the mapped size has to be known too,
  // since a missing one counts as nothing mapped and the bound would be the full limit.
  if (readings.address_limit) {
    EXPECT_TRUE(readings.address_mapped.has_value());
  }
}

}  // namespace
}  // namespace plovix
