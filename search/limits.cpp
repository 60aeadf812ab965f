// SPDX-License-Identifier: GPL-3.0-or-later
// Lookups are a plain scan from the highest level down: the first match wins.
#include "search/limits.h"

#include "core/text_to_int.h"

namespace plovix {
namespace {

// True when `text` is the plain decimal spelling of `value` (digits only, no leading zero).
constexpr bool SpellsDecimal(std::string_view text, std::int32_t value) {
  std::string_view::size_type end = text.size();
  // Digits are compared from the right, and the body runs before the test so that a value of 0
  // still has to match one "0". For "150" and 150 it matches 0, 5, then 1, and `end` and `value`
  // reach 0 together.
  do {
    if (end == 0 || text[end - 1] != static_cast<char>('0' + value % 10)) return false;
    --end;
    value /= 10;
  } while (value > 0);
  // Characters left over mean a longer spelling, such as the leading zero of "025" for 25.
  return end == 0;
}

template <std::size_t N>
constexpr bool SameDefaults(const std::array<std::string_view, N>& texts,
                            const std::array<std::int32_t, N>& values) {
  for (std::size_t k = 0; k < N; ++k) {
    // The sign is tested first because `value % 10` of a negative number is not a digit.
    if (values[k] < 0 || !SpellsDecimal(texts[k], values[k])) return false;
  }
  return true;
}

static_assert(SameDefaults(kDefaultDepthTexts, kDefaultDepthTriggers));
static_assert(SameDefaults(kDefaultLineTexts, kDefaultLineTriggers));

template <std::size_t N>
std::int32_t Lookup(const std::array<std::atomic<std::int32_t>, N>& table, std::int32_t blocks) {
  // `k` is unsigned, so the loop ends at 1 and `k - 1` cannot wrap. With the default depth table,
  // 22 blocks fail 15 and 20 but pass 25, giving level 3.
  for (std::size_t k = N; k >= 1; --k) {
    if (blocks <= table[k - 1].load(std::memory_order_relaxed)) return static_cast<std::int32_t>(k);
  }
  return 0;
}

// Entries 1 .. levels from `texts`, through `set` so that the limits' version moves.
std::optional<std::string> Read(SearchLimits& limits, int levels,
                                void (SearchLimits::*set)(int, std::int32_t),
                                std::span<const std::string> texts) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(levels) && k < texts.size(); ++k) {
    ConversionResult result = TextToInt(texts[k]);
    // Returning before the setter runs leaves this entry's old value in place.
    if (!result.ok()) return result.error;
    (limits.*set)(static_cast<int>(k) + 1, *result.value);
  }
  return std::nullopt;
}

}  // namespace

// Each store goes through a setter, so the version rises once per entry.
void SearchLimits::SetDefaults() {
  for (std::size_t k = 0; k < kDepthLevels; ++k) {
    set_depth_trigger(static_cast<int>(k) + 1, kDefaultDepthTriggers[k]);
  }
  for (std::size_t k = 0; k < kLineLevels; ++k) {
    set_line_trigger(static_cast<int>(k) + 1, kDefaultLineTriggers[k]);
  }
}

SearchLimits DefaultSearchLimits() {
  SearchLimits limits;
  limits.SetDefaults();
  return limits;
}

std::int32_t DepthFor(const SearchLimits& limits, std::int32_t blocks) {
  return Lookup(limits.DepthTrigger, blocks);
}

// With the defaults, 60 blocks give 16 lines, 61 give 7 and 257 give 0.
std::int32_t LinesFor(const SearchLimits& limits, std::int32_t blocks) {
  return Lookup(limits.LineTrigger, blocks);
}

std::optional<std::string> ReadDepthTriggers(SearchLimits& limits,
                                             std::span<const std::string> texts) {
  // The level count must belong to the same table as the setter, since it bounds the index the
  // setter stores to.
  return Read(limits, kDepthLevels, &SearchLimits::set_depth_trigger, texts);
}

std::optional<std::string> ReadLineTriggers(SearchLimits& limits,
                                            std::span<const std::string> texts) {
  return Read(limits, kLineLevels, &SearchLimits::set_line_trigger, texts);
}

}  // namespace plovix
