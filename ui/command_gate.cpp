// SPDX-License-Identifier: GPL-3.0-or-later
// The gate keeps no copy of a control's state: it is computed again from the rules each time.
#include "ui/command_gate.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace plovix::ui {

// Appends without looking for an earlier entry, so each command must be registered once: Find
// stops at the first match, while Refresh applies every entry and the last one sets the control.
void CommandGate::Add(QObject* command, BoardUse use, Wanted wanted) {
  entries_.push_back({command, use, std::move(wanted), false});
  Apply(entries_.back());
}

void CommandGate::Add(QObject* command, BoardUse use, OwnerShows) {
  entries_.push_back({command, use, {}, true});
}

// A flag, not a counter: when two scopes of the same activity nest, the end of the inner one
// already marks it as ended.
void CommandGate::Set(Activity activity, bool running) {
  bool& flag = running_[static_cast<std::size_t>(activity)];
  if (flag == running) return;
  flag = running;
  Refresh();
}

// Nothing is re-applied here or when `running` changes its answer. Admits sees the new state at
// its next call, but enabled states follow only at the next Refresh.
void CommandGate::Watch(Activity activity, std::function<bool()> running) {
  watched_[static_cast<std::size_t>(activity)] = std::move(running);
}

bool CommandGate::Running(Activity activity) const {
  const auto i = static_cast<std::size_t>(activity);
  // The watched function is tested before the call because calling an empty std::function throws.
  return running_[i] || (watched_[i] && watched_[i]());
}

// There is no way back, and controls keep the look they had, since no Refresh follows.
void CommandGate::Close() {
  closed_ = true;
}

Verdict CommandGate::VerdictFor(BoardUse use) const {
  if (closed_) return use == BoardUse::kWindow ? Verdict::kRuns : Verdict::kRefused;
  // The strongest verdict of what runs: disabled over refused over runs.
  Verdict verdict = Verdict::kRuns;
  for (std::size_t i = 0; i < kActivityCount; ++i) {
    const auto activity = static_cast<Activity>(i);
    // std::max relies on Verdict being declared from weakest to strongest. With a suggestion and a
    // best-line search both running, a kHolds command gets kRefused and kDisabled, so kDisabled
    // stands.
    if (Running(activity)) verdict = std::max(verdict, RuleFor(activity, use));
  }
  return verdict;
}

const CommandGate::Entry* CommandGate::Find(const QObject* command) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [command](const Entry& e) { return e.command == command; });
  return it == entries_.end() ? nullptr : &*it;
}

Verdict CommandGate::VerdictFor(const QObject* command) const {
  const Entry* entry = Find(command);
  return entry == nullptr ? Verdict::kRuns : VerdictFor(entry->use);
}

bool CommandGate::Admits(const QObject* command) const {
  const Entry* entry = Find(command);
  const Verdict verdict = entry == nullptr ? Verdict::kRuns : VerdictFor(entry->use);
  if (verdict == Verdict::kRuns) return true;
  // Greyed out by the gate, it could only come from a direct call; otherwise the user could
  // reach it and hears why nothing happens.
  if (verdict == Verdict::kDisabled && entry->owner_shows) QApplication::beep();
  return false;
}

void CommandGate::Refresh() {
  for (const Entry& entry : entries_) Apply(entry);
}

void CommandGate::Apply(const Entry& entry) const {
  // The QPointer turns null when its control is destroyed, so an entry may outlive its control.
  if (entry.owner_shows || entry.command.isNull()) return;
  const bool enabled =
      (!entry.wanted || entry.wanted()) && VerdictFor(entry.use) != Verdict::kDisabled;
  if (auto* action = qobject_cast<QAction*>(entry.command.data())) {
    action->setEnabled(enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(entry.command.data())) {
    widget->setEnabled(enabled);
  }
}

std::string_view ActivityName(Activity activity) {
  switch (activity) {
    case Activity::kSolve:
      return "solve";
    case Activity::kBestLineSearch:
      return "best-line search";
    case Activity::kBestLinePlay:
      return "best-line play";
    case Activity::kEdit:
      return "edit";
    case Activity::kSuggestion:
      return "suggestion";
  }
  return "?";
}

}  // namespace plovix::ui
