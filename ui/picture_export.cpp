// SPDX-License-Identifier: GPL-3.0-or-later
// QSaveFile writes beside the target and renames, as the game files are saved.
#include "ui/picture_export.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

namespace plovix::ui {

bool WritePictureFile(const QString& path, const Board& board, const PictureOptions& options,
                      std::string* error) {
  const auto fail = [&](const QString& why) {
    if (error != nullptr)
      *error = QString::fromUtf8("Impossible d'enregistrer l'image \u00ab %1 \u00bb : %2")
                   .arg(path, why)
                   .toStdString();
    return false;
  };
  std::string bytes;
  if (path.endsWith(".png", Qt::CaseInsensitive)) {
    PngResult png = BoardPng(board, options);
    if (png.bytes.empty()) return fail(QString::fromStdString(png.error));
    bytes = std::move(png.bytes);
  } else {
    bytes = BoardSvg(board, options);
    if (bytes.empty()) return fail(QString::fromUtf8("l'image SVG est vide"));
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    const QString why = file.errorString();
    file.cancelWriting();
    return fail(why);
  }
  if (!file.commit()) return fail(file.errorString());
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
