// Parsing is separate from reading, so that the parsers are tested on texts, not on this
// machine's figures.
#include "search/system_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace plovix {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Decimal digits only, without overflow.
std::optional<std::uint64_t> ParseDigits(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return value;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Calls visit(line) for every line of `text`, without its newline, until visit returns true.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (visit(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// The whole of a small system file; nothing when it cannot be read.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> result;
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') {
      return false;
    }
    std::string_view value = TrimBlanks(line.substr(key.size() + 1));
    if (value.size() < 3 || value.substr(value.size() - 3) != " kB") return true;
    const std::optional<std::uint64_t> kib =
        ParseDigits(TrimBlanks(value.substr(0, value.size() - 3)));
    if (kib && *kib <= kMax / 1024) result = *kib * 1024;
    return true;
  });
  return result;
}

std::optional<std::uint64_t> CgroupBytes(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return ParseDigits(text);
}

std::optional<std::string> CgroupV2Path(std::string_view text) {
  std::optional<std::string> path;
  ForEachLine(text, [&](std::string_view line) {
    if (line.substr(0, 3) != "0::") return false;
    line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '/') path = std::string(line);
    return true;
  });
  return path;
}

std::optional<std::uint64_t> AvailableBytes(const MemoryReadings& readings,
                                            std::uint64_t address_reserve) {
  std::optional<std::uint64_t> least;
  const auto bound = [&](std::uint64_t limit, std::uint64_t used) {
    const std::uint64_t left = limit > used ? limit - used : 0;
    least = least ? std::min(*least, left) : left;
  };
  if (readings.mem_available) bound(*readings.mem_available, 0);
  if (readings.address_limit) {
    // Nothing known mapped yet counts as nothing: the limit alone still bounds.
    const std::uint64_t mapped = readings.address_mapped.value_or(0);
    bound(*readings.address_limit,
          mapped > kMax - address_reserve ? kMax : mapped + address_reserve);
  }
  if (readings.cgroup_max) bound(*readings.cgroup_max, readings.cgroup_current.value_or(0));
  return least;
}

MemoryReadings ReadMemoryReadings() {
  MemoryReadings readings;
  if (const auto meminfo = ReadText("/proc/meminfo"))
    readings.mem_available = KilobyteField(*meminfo, "MemAvailable");
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    readings.address_limit = static_cast<std::uint64_t>(limit.rlim_cur);
    if (const auto status = ReadText("/proc/self/status"))
      readings.address_mapped = KilobyteField(*status, "VmSize");
  }
  if (const auto cgroup = ReadText("/proc/self/cgroup")) {
    if (const std::optional<std::string> path = CgroupV2Path(*cgroup)) {
      const std::string dir = "/sys/fs/cgroup" + (*path == "/" ? std::string() : *path);
      if (const auto max = ReadText(dir + "/memory.max")) {
        readings.cgroup_max = CgroupBytes(*max);
        if (const auto current = ReadText(dir + "/memory.current"))
          readings.cgroup_current = CgroupBytes(*current);
      }
    }
  }
  return readings;
}

}  // namespace plovix
