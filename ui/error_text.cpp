// SPDX-License-Identifier: GPL-3.0-or-later
// The parsers' faults through the shared English renderer until the window speaks French
// there too; the best line's refusals in French, as the dialog speaks.
#include "ui/error_text.h"

#include "game/parse_error_text.h"
#include "search/beam_solver.h"
#include "search/system_memory.h"

namespace plovix::ui {

std::string GameFileErrorText(const GameFileError& error) {
  return EnglishText(error);
}

std::string ParseErrorText(const ParseError& error) {
  return EnglishText(error);
}

namespace {

std::string Threads(unsigned threads) {
  return threads == 1 ? "1 fil" : std::to_string(threads) + " fils";
}

// What the memory fit measured: "la limite d'espace d'adressage (ulimit -v) laisse 466 Mio
// pour 15 fils".
std::string Measured(const MemoryBound& bound, unsigned threads) {
  const std::string mib = std::to_string(bound.bytes >> 20) + " Mio";
  switch (bound.source) {
    case MemorySource::kSystem:
      return "la m\u00e9moire disponible du syst\u00e8me est de " + mib + " pour " +
             Threads(threads);
    case MemorySource::kAddressSpace:
      return "la limite d'espace d'adressage (ulimit -v) laisse " + mib + " pour " +
             Threads(threads);
    case MemorySource::kCgroup:
      return "la limite de m\u00e9moire du cgroup laisse " + mib + " pour " + Threads(threads);
  }
  return {};
}

// How to give the search more memory.
std::string RaiseText(MemorySource source) {
  switch (source) {
    case MemorySource::kSystem:
      return "Fermez d'autres programmes et r\u00e9essayez.";
    case MemorySource::kAddressSpace:
      return "Relevez la limite (ulimit -v) et r\u00e9essayez.";
    case MemorySource::kCgroup:
      return "Relevez la limite de m\u00e9moire du cgroup et r\u00e9essayez.";
  }
  return {};
}

}  // namespace

std::string BestLineMemoryText(const BeamFit& fit) {
  if (!fit.measured || (!fit.narrowed && !fit.threads_lowered)) return {};
  std::string changes;
  if (fit.threads_lowered)
    changes = "fils de recherche r\u00e9duits \u00e0 " + std::to_string(fit.threads);
  if (fit.narrowed) {
    changes += (changes.empty() ? "" : ", ") + std::string("largeurs r\u00e9duites \u00e0 ") +
               std::to_string(fit.options.width) + " / " +
               std::to_string(fit.options.restart_width);
  }
  return "M\u00e9moire : " + Measured(*fit.measured, fit.threads) + " ; " + changes;
}

std::string BestLineRefusalText(const BestLineRefusal& refusal) {
  switch (refusal.reason) {
    case BestLineRefusal::Reason::kBoardNotPackable:
      return "Le plateau contient d'autres codes que a .. d.";
    case BestLineRefusal::Reason::kMemoryTooSmall: {
      const BeamFit& fit = refusal.memory;
      std::string text =
          "Pas assez de m\u00e9moire pour chercher la meilleure solution : il faut " +
          std::to_string((fit.need_bytes + (1u << 20) - 1) >> 20) + " Mio (largeur " +
          std::to_string(LargestBeamWidth(fit.options)) + ", " + Threads(fit.threads) + ")";
      if (fit.measured) text += ", mais " + Measured(*fit.measured, fit.threads);
      return text + ". " + RaiseText(fit.measured ? fit.measured->source : MemorySource::kSystem);
    }
    case BestLineRefusal::Reason::kOutOfMemory:
    case BestLineRefusal::Reason::kNoThreads:
      break;
  }
  return std::string(kBestLineOutOfMemoryText);
}

}  // namespace plovix::ui
