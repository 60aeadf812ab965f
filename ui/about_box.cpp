// The about box (placeholder).
#include "ui/about_box.h"

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
}
