// SPDX-License-Identifier: GPL-3.0-or-later
// The window's French words for what it refused or failed to do: a game file that cannot be
// opened, saved or kept by the autosave, a game that cannot
// start, a board code refused, a picture that cannot be
// written, a records library that cannot be used, a best-line search refused. Every error
// box of the window takes its text from here; the command line keeps its English words
// (game/parse_error_text). Texts from the user or a file are quoted through
// core/printable_text.
#pragma once

#include <string>
#include <string_view>

#include "core/board_code.h"
#include "core/parse_error.h"
#include "game/autosave.h"
#include "game/best_line.h"
#include "game/file_save.h"
#include "game/game_file.h"
#include "records/records.h"

namespace plovix::ui {

// The refusal as one French clause without a final stop, naming its line (and column) when
// it has one: "ligne 3, colonne 6 : caractère inattendu « e » (a, b, c, d ou ? attendu)".
// The text at fault is cut after 40 characters. Pure; any thread.
std::string ParseErrorText(const ParseError& error);

// "Impossible d'ouvrir la partie « PATH » : " and the reason: the failed read's system error
// or the refusal as above. Pure; any thread.
std::string GameFileErrorText(const GameFileError& error);

// "Impossible d'enregistrer la partie « PATH » : " and the reason. Pure; any thread.
std::string GameSaveErrorText(const GameSaveError& error);

// What the autosave could not keep, where and why, and what it costs the player, e.g. "La
// partie en cours n'a pas pu être conservée dans « PATH » : le disque est plein. Elle ne
// pourra pas être reprise si le programme s'arrête." Pure; any thread.
std::string AutosaveErrorText(const AutosaveError& error);

// The reason a file could not be replaced: a system error in French words, or the kind of
// file that stands in its place. Pure; any thread.
std::string ReplaceFaultText(const ReplaceFault& fault);

// What a system error number means, in French; a number this table lacks is named by its
// value. Pure; any thread.
std::string SystemErrorText(int system_error);

// Why a board code was refused, naming the character at fault where there is one. Pure; any
// thread.
std::string BoardCodeErrorText(const DecodedBoard& decoded);

// The records library's fault, its file named: the game goes on without records. Pure; any
// thread.
std::string RecordsErrorText(const records::RecordsError& error);

// The conversion error of a threshold box: `text`, as typed, is not a whole number of the
// settings' grammar (core/text_to_int). Pure; any thread.
std::string ConversionErrorText(std::string_view text);

// "Impossible d'enregistrer l'image « PATH » : " and `reason`. Pure; any thread.
std::string PictureErrorText(std::string_view path, std::string_view reason);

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

// The error box of a window that keeps no autosave: every pair of files is another window's.
inline constexpr std::string_view kNoAutosaveSlotText =
    "Trop de fen\u00eatres de Plovix sont ouvertes : celle-ci n'enregistre pas sa partie "
    "automatiquement, et ne pourra pas la reprendre si le programme s'arr\u00eate.";

// Settings box `number` (1 .. 21, Edit1 .. Edit21) named by its row and the number the dialog
// shows over it: "Depth Trigger 3", "Lines Trigger 16". Its accessible name, and the name the
// error below gives. Pure; any thread.
std::string SettingsBoxCaption(int number);

// The conversion error of settings box `number` (1 .. 21, Edit1 .. Edit21), as
// ConversionErrorText words it, then the box named by its row and column as the dialog shows
// them: "« x » n'est pas un nombre entier valide (case « Lines Trigger 3 »)". Pure; any
// thread.
std::string SettingsBoxErrorText(std::string_view text, int number);

}  // namespace plovix::ui
