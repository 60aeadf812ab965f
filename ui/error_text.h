// SPDX-License-Identifier: GPL-3.0-or-later
// The window's words for a text it refused: a game file that cannot be opened, a game that
// cannot start (English for now, the command line's; words of the window's own language
// replace these bodies, not their callers), and for a best-line search refused (French).
#pragma once

#include <string>
#include <string_view>

#include "core/parse_error.h"
#include "game/best_line.h"
#include "game/game_file.h"

namespace plovix::ui {

// The message for a game file that could not be read or parsed, naming the file (escaped as
// every user text is) and the line at fault. Any thread.
std::string GameFileErrorText(const GameFileError& error);

// The message for a game that cannot be opened. Any thread.
std::string ParseErrorText(const ParseError& error);

// The error box's text when the beam search cannot have the memory or the threads it needs.
inline constexpr std::string_view kBestLineOutOfMemoryText =
    "Pas assez de m\u00e9moire pour chercher la meilleure solution. Fermez d'autres programmes "
    "et r\u00e9essayez.";

// The best-line dialog's words for what the memory fit measured and narrowed or lowered:
// "Mémoire : la mémoire disponible du système est de 900 Mio pour 15 fils ; largeurs réduites
// à 4096 / 512"; empty when nothing was measured or changed. UTF-8; any thread.
std::string BestLineMemoryText(const BeamFit& fit);

// The best-line dialog's words for a search refused or ended without a line: what the
// memory fit measured and how to give the search more (kMemoryTooSmall), or
// kBestLineOutOfMemoryText. UTF-8; any thread.
std::string BestLineRefusalText(const BestLineRefusal& refusal);

}  // namespace plovix::ui
