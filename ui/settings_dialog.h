// SPDX-License-Identifier: GPL-3.0-or-later
// The search settings dialog: the 21 thresholds as editable texts.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "search/limits.h"

// The texts of its edit boxes are its whole state and the only source of the thresholds;
// they keep what the user typed from one showing to the next. User-interface thread.
class TForm4 : public QDialog {
  Q_OBJECT

 public:
  // `limits` is where "&Ok" stores the thresholds; it outlives the dialog.
  explicit TForm4(plovix::SearchLimits& limits, QWidget* parent = nullptr);

  // The texts of Edit1 .. Edit5 and of Edit6 .. Edit21, as typed.
  std::vector<std::string> DepthTexts() const;
  std::vector<std::string> LineTexts() const;

  // Edit1 .. Edit21 by their number (1-based).
  QLineEdit* Edit(int number) const { return edits_[static_cast<std::size_t>(number - 1)]; }

  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
  QPushButton* Button1;

 public slots:
  // Reads DepthTrigger, then LineTrigger, from the boxes, then closes. A text that is not a
  // number stops it there: the entries before it hold their new values, the error box names
  // the text and its box, the dialog stays open and that box has the focus.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<std::string> Texts(int first, int last) const;
  // The error box for the first of `texts` (the boxes from Edit(first_number) on) that is not
  // a number, then the focus on that box.
  void RefuseBox(const std::vector<std::string>& texts, int first_number);

  plovix::SearchLimits& limits_;
  std::array<QLineEdit*, plovix::kDepthLevels + plovix::kLineLevels> edits_{};
};
