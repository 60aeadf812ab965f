// SPDX-License-Identifier: GPL-3.0-or-later
// A QTextBrowser renders the Markdown: tables, lists and emphasis as a Markdown viewer shows them.
#include "ui/help_dialog.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "ui/dialog_place.h"

namespace plovix::ui {
namespace {

// The label as a menu shows it: each mnemonic '&' dropped, "&&" one '&'.
QString WithoutMnemonics(const QString& label) {
  QString shown;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] != '&') {
      shown += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

// Replaces each match of `pattern` in `text` by what `shown` makes of it.
template <typename Shown>
QString ReplaceEach(const QString& text, const QRegularExpression& pattern, Shown shown) {
  QString result;
  qsizetype from = 0;
  for (auto it = pattern.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    result += text.mid(from, match.capturedStart() - from);
    result += shown(match.captured());
    from = match.capturedEnd();
  }
  return result + text.mid(from);
}

}  // namespace

QString HelpForDisplay(const QString& markdown) {
  // Only quoted names: elsewhere an '&' is the text's own.
  static const QRegularExpression quoted(QStringLiteral("\"[^\"\n]*\""));
  static const QRegularExpression key(
      QStringLiteral("\\b(?:(?:Ctrl|Shift|Alt|Meta)\\+)+(?:F[0-9]{1,2}|[A-Za-z0-9])\\b"));
  const QString named = ReplaceEach(markdown, quoted, WithoutMnemonics);
  return ReplaceEach(named, key, [](const QString& portable) {
    const QKeySequence sequence = QKeySequence::fromString(portable, QKeySequence::PortableText);
    return sequence.isEmpty() ? portable : sequence.toString(QKeySequence::NativeText);
  });
}

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpDialog");
  setWindowTitle(QString::fromUtf8("Aide de Plovix : r\u00e8gles et touches"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  Text = new QTextBrowser(this);
  Text->setObjectName("HelpText");
  Text->setOpenExternalLinks(false);
  const std::string_view help = HelpMarkdown();
  Text->setMarkdown(
      HelpForDisplay(QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size()))));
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
  WidenToTitle(*this);
}

void HelpDialog::ShowHelp() {
  show();
  raise();
  activateWindow();
}

}  // namespace plovix::ui
