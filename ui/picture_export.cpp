// SPDX-License-Identifier: GPL-3.0-or-later
// The picture replaces its file whole, through the save every file of the program goes
// through, so a failed write leaves the old picture and its fault has the same words.
#include "ui/picture_export.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "game/file_save.h"
#include "ui/error_text.h"

namespace plovix::ui {

bool WritePictureFile(const QString& path, const Board& board, const PictureOptions& options,
                      std::string* error) {
  const std::string name = QFile::encodeName(path).toStdString();
  const auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = PictureErrorText(name, why);
    return false;
  };
  std::string bytes;
  if (path.endsWith(".png", Qt::CaseInsensitive)) {
    PngResult png = BoardPng(board, options);
    if (png.bytes.empty()) return fail("l'image PNG n'a pas pu \u00eatre produite");
    bytes = std::move(png.bytes);
  } else {
    bytes = BoardSvg(board, options);
    if (bytes.empty()) return fail("l'image SVG est vide");
  }
  if (const auto fault = TryReplaceFileWhole(name, bytes)) return fail(ReplaceFaultText(*fault));
  return true;
}

QString ChoosePicturePath(QWidget* parent, const QString& caption, QString& folder) {
  QFileDialog dialog(parent, caption, folder, QString::fromUtf8(kPictureFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("svg");
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    dialog.setDefaultSuffix(f.contains("*.png") ? "png" : "svg");
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString path = dialog.selectedFiles().constFirst();
  folder = QFileInfo(path).absolutePath();
  return path;
}

}  // namespace plovix::ui
