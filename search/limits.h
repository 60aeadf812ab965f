// SPDX-License-Identifier: GPL-3.0-or-later
// The thresholds that set a suggestion's effort, and the lookups over them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plovix {

constexpr int kDepthLevels = 5;
constexpr int kLineLevels = 16;

// The default thresholds, entry k - 1 for level k.
inline constexpr std::array<std::int32_t, kDepthLevels> kDefaultDepthTriggers = {256, 256, 25, 20,
                                                                                 15};
inline constexpr std::array<std::int32_t, kLineLevels> kDefaultLineTriggers = {
    256, 256, 150, 100, 80, 70, 65, 60, 60, 60, 60, 60, 60, 60, 60, 60};

// The settings dialog's design texts: the defaults spelled in decimal (limits.cpp checks at
// compile time that both say the same numbers).
inline constexpr std::array<std::string_view, kDepthLevels> kDefaultDepthTexts = {"256", "256",
                                                                                  "25", "20", "15"};
inline constexpr std::array<std::string_view, kLineLevels> kDefaultLineTexts = {
    "256", "256", "150", "100", "80", "70", "65", "60",
    "60",  "60",  "60",  "60",  "60", "60", "60", "60"};

// Both threshold tables. Entry k (1-based) of DepthTrigger is the largest block count at which
// depth level k may be used; of LineTrigger, at which the k bottom rows may be searched.
// Each entry is written and read whole from any thread (the settings dialog may rewrite them
// while a search reads them); no ordering between entries is promised. Starts all zero.
struct SearchLimits {
  SearchLimits() = default;
  // Copies every entry's current value, one entry at a time.
  SearchLimits(const SearchLimits& other) { *this = other; }
  SearchLimits& operator=(const SearchLimits& other) {
    for (int k = 1; k <= kDepthLevels; ++k) set_depth_trigger(k, other.depth_trigger(k));
    for (int k = 1; k <= kLineLevels; ++k) set_line_trigger(k, other.line_trigger(k));
    return *this;
  }

  std::array<std::atomic<std::int32_t>, kDepthLevels> DepthTrigger{};
  std::array<std::atomic<std::int32_t>, kLineLevels> LineTrigger{};

  std::int32_t depth_trigger(int k) const {
    return DepthTrigger[Slot(k)].load(std::memory_order_relaxed);
  }
  std::int32_t line_trigger(int k) const {
    return LineTrigger[Slot(k)].load(std::memory_order_relaxed);
  }
  void set_depth_trigger(int k, std::int32_t v) {
    DepthTrigger[Slot(k)].store(v, std::memory_order_relaxed);
    Changed();
  }
  void set_line_trigger(int k, std::int32_t v) {
    LineTrigger[Slot(k)].store(v, std::memory_order_relaxed);
    Changed();
  }

  // Both tables := kDefaultDepthTriggers and kDefaultLineTriggers.
  void SetDefaults();

  // Raised after every write through this interface: a search that reuses a subtree's outcome
  // for an identical board checks that no threshold changed since it was computed. Entries
  // stored directly into the tables bypass it.
  std::uint32_t version() const { return version_.load(std::memory_order_relaxed); }

 private:
  static std::size_t Slot(int k) { return static_cast<std::size_t>(k - 1); }
  void Changed() { version_.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<std::uint32_t> version_{0};
};

// Both tables holding the design defaults.
SearchLimits DefaultSearchLimits();

// The highest level k (5 .. 1) with blocks <= DepthTrigger[k] (signed); 0 when none matches,
// which the search treats as "evaluate the candidate move alone". Any thread.
std::int32_t DepthFor(const SearchLimits& limits, std::int32_t blocks);

// The highest line count k (16 .. 1) with blocks <= LineTrigger[k]; 0 when none matches,
// which searches no row. Any thread.
std::int32_t LinesFor(const SearchLimits& limits, std::int32_t blocks);

// Convert `texts` in order and store the k-th value into entry k before converting the next.
// Stops at the first text the conversion refuses and returns its error message; the entries
// before it keep their new values, it and the ones after keep their old values. Reads at most
// as many texts as the table has entries. User-interface thread (or any single writer).
std::optional<std::string> ReadDepthTriggers(SearchLimits& limits,
                                             std::span<const std::string> texts);
std::optional<std::string> ReadLineTriggers(SearchLimits& limits,
                                            std::span<const std::string> texts);

}  // namespace plovix
