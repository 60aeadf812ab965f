// Program entry: creates the four windows in order, opens the start sequence dialog before the
// main window appears, and runs the event loop until the main window closes.
#include <QApplication>

#include "ui/about_box.h"
#include "ui/game_state.h"
#include "ui/main_window.h"
#include "ui/platform/fonts.h"
#include "ui/platform/window_place.h"
#include "ui/settings_dialog.h"
#include "ui/start_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plovix::ui::InstallFontSubstitutions();
  QApplication::setFont(plovix::ui::WindowFont());

  // Owned here for the whole process; the windows hold references to it.
  plovix::ui::GameState state;

  TForm1 Form1(state);  // runs FormCreate: the live board := StartTemplate
  TForm2 Form2(&Form1);
  TForm3 Form3(Form1);
  TForm4 Form4(state.limits, &Form1);
  Form1.AttachDialogs(&Form2, &Form3, &Form4);

  // The first show's work runs before the window is mapped: the thresholds from the settings
  // dialog's texts, then the start sequence dialog, alone on the screen.
  Form1.FormShow();
  Form1.resize(Form1.sizeHint());
  plovix::ui::CentreOnScreen(Form1);
  Form1.show();
  // The dialogs are children of the main window, so closing it is closing the last window.
  return QApplication::exec();
}
