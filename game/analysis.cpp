#include "game/analysis.h"

namespace plovix {

std::vector<MoveAnalysis> AnalyseGame(const GameStart&, std::span<const Click>,
                                      const AnalysisOptions&, const AnalysisProgress&,
                                      const std::atomic<bool>*) {
  return {};
}

}  // namespace plovix
