// SPDX-License-Identifier: GPL-3.0-or-later
// A QTextBrowser renders the Markdown: tables, lists and emphasis as a Markdown viewer shows them.
#include "ui/help_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plovix::ui {

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpDialog");
  setWindowTitle(QString::fromUtf8("Aide de Plovix : r\u00e8gles et touches"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  Text = new QTextBrowser(this);
  Text->setObjectName("HelpText");
  Text->setOpenExternalLinks(false);
  const std::string_view help = HelpMarkdown();
  Text->setMarkdown(QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size())));
  layout->addWidget(Text);
  auto* row = new QHBoxLayout;
  row->addStretch();
  CloseButton = new QPushButton(QString::fromUtf8("&Fermer"), this);
  CloseButton->setObjectName("HelpClose");
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  row->addWidget(CloseButton);
  layout->addLayout(row);
  // Wide enough for the keys' table, tall enough for the rules without scrolling far.
  resize(560, 600);
}

void HelpDialog::ShowHelp() {
  show();
  raise();
  activateWindow();
}

}  // namespace plovix::ui
