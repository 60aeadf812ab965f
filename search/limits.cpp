// Lookups are a plain scan from the highest level down: the first match wins.
#include "search/limits.h"

#include "ui/platform/text_to_int.h"

namespace plovix {
namespace {

template <std::size_t N>
std::int32_t Lookup(const std::array<std::atomic<std::int32_t>, N>& table, std::int32_t blocks) {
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
    if (!result.ok()) return result.error;
    (limits.*set)(static_cast<int>(k) + 1, *result.value);
  }
  return std::nullopt;
}

}  // namespace

void SearchLimits::SetDefaults() {
  for (std::size_t k = 0; k < kDepthLevels; ++k) {
    set_depth_trigger(static_cast<int>(k) + 1, *TextToInt(kDefaultDepthTexts[k]).value);
  }
  for (std::size_t k = 0; k < kLineLevels; ++k) {
    set_line_trigger(static_cast<int>(k) + 1, *TextToInt(kDefaultLineTexts[k]).value);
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

std::int32_t LinesFor(const SearchLimits& limits, std::int32_t blocks) {
  return Lookup(limits.LineTrigger, blocks);
}

std::optional<std::string> ReadDepthTriggers(SearchLimits& limits,
                                             std::span<const std::string> texts) {
  return Read(limits, kDepthLevels, &SearchLimits::set_depth_trigger, texts);
}

std::optional<std::string> ReadLineTriggers(SearchLimits& limits,
                                            std::span<const std::string> texts) {
  return Read(limits, kLineLevels, &SearchLimits::set_line_trigger, texts);
}

}  // namespace plovix
