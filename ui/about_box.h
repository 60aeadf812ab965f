// The about box (placeholder: a bare dialog with the caption "About").
#pragma once

#include <QDialog>

// A modal dialog with the caption "About"; shown with exec().
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};
