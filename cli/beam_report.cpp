// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's words for a beam search's memory fit and refusals.
#include "cli/beam_report.h"

#include <sstream>

#include "search/thread_pool.h"

namespace plovix::cli {
namespace {

// Whole MiB, rounded up (for a need) or down (for what is available).
std::string MiBUp(std::uint64_t bytes) {
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}
std::string MiBDown(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

std::string Threads(unsigned threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// How to give a search more memory when neither its widths nor its threads can go lower.
std::string RaiseText(MemorySource source) {
  switch (source) {
    case MemorySource::kSystem:
      return "free some memory";
    case MemorySource::kAddressSpace:
      return "raise the limit (ulimit -v)";
    case MemorySource::kCgroup:
      return "raise the cgroup's memory.max or memory.limit_in_bytes";
  }
  return "";
}

}  // namespace

// What was measured: "the address-space limit leaves 466 MiB for 15 threads".
std::string Measured(const MemoryBound& bound, unsigned threads) {
  const char* source = "";
  switch (bound.source) {
    case MemorySource::kSystem:
      source = "the system's available memory (MemAvailable) is ";
      break;
    case MemorySource::kAddressSpace:
      source = "the address-space limit (ulimit -v) leaves ";
      break;
    case MemorySource::kCgroup:
      source = "the cgroup's memory limit leaves ";
      break;
  }
  return source + MiBDown(bound.bytes) + " for " + Threads(threads);
}

// The threads a command asks for: --threads, else one per CPU this process may use.
unsigned RequestedThreads(const CliOptions& options) {
  return options.threads > 0 ? static_cast<unsigned>(options.threads)
                             : ThreadPool::DefaultParticipants();
}

// The line that says what the memory fit narrowed or lowered, or nothing.
std::string MemoryNote(const BeamFit& fit) {
  if (!fit.measured || (!fit.narrowed && !fit.threads_lowered)) return {};
  const BeamOptions& fitted = fit.options;
  std::string note = "plovix-cli: " + Measured(*fit.measured, fit.threads) + ":";
  if (fit.threads_lowered) note += " search threads lowered to " + std::to_string(fit.threads);
  if (fit.narrowed) {
    note += std::string(fit.threads_lowered ? "," : "") + " beam widths narrowed to " +
            std::to_string(fitted.width) + " / " + std::to_string(fitted.restart_width) +
            (fitted.grow_width && fitted.time_limit_seconds
                 ? ", growing up to " + std::to_string(fitted.max_width)
                 : "");
  }
  return note + "\n";
}

// A beam search refused, in words (without the program's name, which RunCli adds).
RunOutput BeamRefusalOutput(const BestLineRefusal& refusal) {
  using Reason = BestLineRefusal::Reason;
  switch (refusal.reason) {
    case Reason::kBoardNotPackable:
      return Fail(kExitBadInput, "the beam search needs a board of codes a .. d and ?");
    case Reason::kMemoryTooSmall: {
      const BeamFit& fit = refusal.memory;
      std::string lower;
      if (refusal.fixed_width && LargestBeamWidth(fit.options) > 1) lower = "a smaller --width";
      if (refusal.fixed_threads && fit.threads > 1)
        lower += (lower.empty() ? "" : " or ") + std::string("fewer --threads");
      // A refusal is only made from a measured bound.
      if (lower.empty() && fit.measured) lower = RaiseText(fit.measured->source);
      return Fail(kExitOutOfMemory,
                  "the beam search needs " + MiBUp(fit.need_bytes) + " at width " +
                      std::to_string(LargestBeamWidth(fit.options)) + " on " +
                      Threads(fit.threads) +
                      (fit.measured ? ", but " + Measured(*fit.measured, fit.threads) : "") +
                      ": try " + lower);
    }
    case Reason::kOutOfMemory:
      return Fail(kExitOutOfMemory,
                  "not enough memory for the search: try a smaller --width or fewer --threads");
    case Reason::kNoThreads:
      return Fail(kExitOutOfMemory, "cannot start the search threads (" + refusal.system_message +
                                        "): try fewer --threads");
  }
  return Fail(kExitOutOfMemory, "not enough memory for the search");
}

// The beam request of a command: its board, --width, --time-limit and --threads.
BestLineRequest BeamRequest(const Command& command, const Board& start, const SearchClock* clock) {
  BestLineRequest request;
  request.start = start;
  request.width = command.options.width;
  request.time_limit_seconds = command.options.time_limit_seconds;
  request.threads =
      command.options.threads > 0 ? static_cast<unsigned>(command.options.threads) : 0;
  request.clock = clock;
  return request;
}

std::string BeamProgressText(const BeamProgress& p) {
  std::ostringstream line;
  line << "beam width " << p.width << ": hit " << p.layer;
  if (p.start_step > 0) line << " (from hit " << p.start_step << " of the best line)";
  if (p.best_hits >= 0) line << ", best " << p.best_hits << " hits";
  line << ", " << static_cast<int>(p.elapsed_seconds) << " s";
  return line.str();
}

}  // namespace plovix::cli
