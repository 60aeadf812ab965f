// SPDX-License-Identifier: GPL-3.0-or-later
// The window's help: the rules of the game and the window's keys, read-only, beside the board.
// Its text is ui/help/regles.md, compiled in by the build (cmake/ExtractHelp.cmake), so the
// program and its source file say the same thing.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <QTextBrowser>
#include <string_view>

namespace plovix::ui {

// The help as Markdown: ui/help/regles.md between its help markers, as it stood at build
// time. Any thread.
std::string_view HelpMarkdown();

// `markdown` as the window shows it: an action's name quoted as the code spells it
// ("&Suggest Next") without its mnemonic's '&' ("&&" stays one '&'), as its menu or button shows
// it; a key written in Qt's portable form (Ctrl+Shift+Z) as the window's menus show that key
// (QKeySequence::NativeText, in the language of the installed Qt translation: Ctrl+Maj+Z in
// French). User-interface thread (the translation).
QString HelpForDisplay(const QString& markdown);

// A non-modal window showing HelpForDisplay(HelpMarkdown()); closing it hides it, and it shows
// again where it was. Created once by its owner, a child of the main window.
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
