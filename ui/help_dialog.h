// SPDX-License-Identifier: GPL-3.0-or-later
// The window's help: the rules of the game and the window's keys, read-only, beside the board.
// Its text is ui/help/regles.md, compiled in by the build (cmake/ExtractHelp.cmake), so the
// program and its source file say the same thing.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>
#include <string_view>

namespace plovix::ui {

// The help as Markdown: ui/help/regles.md between its help markers, as it stood at build
// time. Any thread.
std::string_view HelpMarkdown();

// A non-modal window showing HelpMarkdown; closing it hides it, and it shows again where it
// was. Created once by its owner, a child of the main window.
class HelpDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HelpDialog(QWidget* parent);

  // Shows the help at its top (its first showing) or where the reader left it, and brings it
  // to the front. User-interface thread.
  void ShowHelp();

  QTextBrowser* Text = nullptr;
  QPushButton* CloseButton = nullptr;
};

}  // namespace plovix::ui
