// SPDX-License-Identifier: GPL-3.0-or-later
// The window's French words for what it refused or failed to do: a game file that cannot be
// opened or saved, a game that cannot start, a board code refused, a picture that cannot be
// written, a records library that cannot be used. Every error
// box of the window takes its text from here; the command line keeps its English words
// (game/parse_error_text). Texts from the user or a file are quoted through
// core/printable_text.
#pragma once

#include <string>
#include <string_view>

#include "core/board_code.h"
#include "core/parse_error.h"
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

}  // namespace plovix::ui
