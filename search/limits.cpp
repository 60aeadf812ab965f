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

template <std::size_t N>
std::optional<std::string> Read(std::array<std::atomic<std::int32_t>, N>& table,
                                std::span<const std::string> texts) {
  for (std::size_t k = 0; k < N && k < texts.size(); ++k) {
    ConversionResult result = TextToInt(texts[k]);
    if (!result.ok()) return result.error;
    table[k].store(*result.value, std::memory_order_relaxed);
  }
  return std::nullopt;
}

}  // namespace

void SearchLimits::SetDefaults() {
  for (std::size_t k = 0; k < kDepthLevels; ++k) {
    DepthTrigger[k].store(*TextToInt(kDefaultDepthTexts[k]).value, std::memory_order_relaxed);
  }
  for (std::size_t k = 0; k < kLineLevels; ++k) {
    LineTrigger[k].store(*TextToInt(kDefaultLineTexts[k]).value, std::memory_order_relaxed);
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
  return Read(limits.DepthTrigger, texts);
}

std::optional<std::string> ReadLineTriggers(SearchLimits& limits,
                                            std::span<const std::string> texts) {
  return Read(limits.LineTrigger, texts);
}

}  // namespace plovix
