// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of a board written to a file from the window: the same SVG and PNG as the command
// line's (game/board_picture), chosen by the file's suffix.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "core/board.h"
#include "game/board_picture.h"

namespace plovix::ui {

// The file filter of the picture dialogs; the first entry is the default.
inline constexpr const char* kPictureFilter =
    "Image SVG (*.svg);;Image PNG (*.png);;Tous les fichiers (*)";

// Writes the picture of `board` with `options` at `path`: PNG when the name ends in ".png"
// (any case), SVG otherwise. The file is replaced whole or not at all. Returns false with
// `error` set to a French message naming the file when the picture cannot be made or written.
bool WritePictureFile(const QString& path, const Board& board, const PictureOptions& options,
                      std::string* error);

// A modal save dialog for a picture, starting in `folder` (which it sets to the chosen file's
// folder); the path chosen, or empty when cancelled. A name without a suffix gets ".svg" or
// ".png" from the filter chosen.
QString ChoosePicturePath(QWidget* parent, const QString& caption, QString& folder);

}  // namespace plovix::ui
