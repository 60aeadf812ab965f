// SPDX-License-Identifier: GPL-3.0-or-later
// The window's one gate: every command is registered once with what it does to the live board,
// the gate knows what runs, and enabling, disabling and refusing all follow from those two.
//
// Registering a command (one line, where the command's action or button is made):
//   gate.Add(MyAction1, BoardUse::kChanges);                  // shown as the gate says
//   gate.Add(Undo1, BoardUse::kChanges, [this] { return game.CanUndo(); });  // and its own state
//   gate.Add(SomeButton, BoardUse::kChanges, CommandGate::kOwnerShows);     // its owner greys it
// and the first line of its slot is `if (!gate.Admits(MyAction1)) return;`. Nothing else: the
// rules below decide, for each activity, whether the command runs, is refused, or is refused
// and shown disabled.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace plovix::ui {

// What a command does to the live board.
enum class BoardUse : std::uint8_t {
  kChanges,  // changes the board, the game's history or the plan drawn on it
  kHolds,    // takes the board for a long search of its own (the best line)
  kReads,    // reads the board or the game and changes nothing of them
  kNeither,  // touches neither (a dialog of its own: settings, about, records)
  kWindow,   // acts on the window itself (debug switch, quit): never refused here
};
inline constexpr std::size_t kBoardUseCount = 5;

// What can run in the window while commands keep arriving.
enum class Activity : std::uint8_t {
  kSolve,           // "&Solve": its wait holds user input back; nothing else may start
  kBestLineSearch,  // the best-line search: the board it started from must stay
  kBestLinePlay,    // the best line played click by click on a timer
  kEdit,            // the board editor is open on a copy of the board
  kSuggestion,      // a suggestion worker has not ended
};
inline constexpr std::size_t kActivityCount = 5;

// What the gate does with a command.
enum class Verdict : std::uint8_t {
  kRuns,
  kRefused,   // refused; its control looks as it did (the input is held back or modal anyway)
  kDisabled,  // refused, and its control is shown disabled meanwhile
};

// The rules, one line per activity: what it does to a command of each use.
// (Columns: kChanges, kHolds, kReads, kNeither, kWindow.)
inline constexpr std::array<std::array<Verdict, kBoardUseCount>, kActivityCount> kGateRules = {{
    // A solve runs inside its click: nothing but the window's own commands.
    {Verdict::kRefused, Verdict::kRefused, Verdict::kRefused, Verdict::kRefused, Verdict::kRuns},
    // The search works on the board as it was: what would change it is greyed out.
    {Verdict::kDisabled, Verdict::kDisabled, Verdict::kRuns, Verdict::kRuns, Verdict::kRuns},
    // A line being played stops by itself when the board leaves the line.
    {Verdict::kRuns, Verdict::kRuns, Verdict::kRuns, Verdict::kRuns, Verdict::kRuns},
    // The editor is modal: its timers must not change the board it was opened on.
    {Verdict::kRefused, Verdict::kRefused, Verdict::kRuns, Verdict::kRuns, Verdict::kRuns},
    // Clicks, undo and the buttons' own flow go on beside a suggestion; a best-line search
    // waits for it to end.
    {Verdict::kRuns, Verdict::kRefused, Verdict::kRuns, Verdict::kRuns, Verdict::kRuns},
}};

// The verdict of one activity on one use.
constexpr Verdict RuleFor(Activity activity, BoardUse use) {
  return kGateRules[static_cast<std::size_t>(activity)][static_cast<std::size_t>(use)];
}

// Owned by the window. User-interface thread only. A registered command is a QObject (a
// QAction, a button, the board view); the gate keeps its enabled state as `wanted` && not
// disabled by what runs, except for commands whose owner keeps it (kOwnerShows).
class CommandGate {
 public:
  using Wanted = std::function<bool()>;
  // Passed instead of a Wanted: the gate only refuses; the control's owner shows its state.
  struct OwnerShows {};
  static constexpr OwnerShows kOwnerShows{};

  // Registers `command` once, with its use and the state it would have with nothing running
  // (nothing given: always enabled). Applies the verdict at once.
  void Add(QObject* command, BoardUse use, Wanted wanted = {});
  void Add(QObject* command, BoardUse use, OwnerShows);

  // What runs. Set marks an activity begun or ended (idempotent); Watch gives one whose state
  // is asked of `running` each time (a worker that ends on its own). Set re-applies the verdicts.
  void Set(Activity activity, bool running);
  void Watch(Activity activity, std::function<bool()> running);
  bool Running(Activity activity) const;
  // The window has accepted its close: everything but kWindow commands is refused from now on.
  void Close();
  bool closed() const { return closed_; }

  // The verdict for a command of `use`, or for a registered command (unregistered: kRuns).
  Verdict VerdictFor(BoardUse use) const;
  Verdict VerdictFor(const QObject* command) const;
  // The one line at the top of a slot: true when the command may run. A refusal of a command
  // the user may still reach (its owner shows it, or it has no control) is a beep.
  bool Admits(const QObject* command) const;
  // For an operation with no control of its own (a public entry of the window): no beep.
  bool Admits(BoardUse use) const { return VerdictFor(use) == Verdict::kRuns; }

  // The enabled state of every registered control made to follow the rules again; called
  // after a change of a command's own state (history, the spec's button flow).
  void Refresh();

  // The registered commands, in registration order: for the tests and the user's guide check.
  struct Entry {
    QPointer<QObject> command;
    BoardUse use;
    Wanted wanted;
    bool owner_shows;
  };
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  const Entry* Find(const QObject* command) const;
  void Apply(const Entry& entry) const;

  std::vector<Entry> entries_;
  std::array<bool, kActivityCount> running_{};
  std::array<std::function<bool()>, kActivityCount> watched_{};
  bool closed_ = false;
};

// An activity for the length of a scope (a modal dialog's exec).
class ActivityScope {
 public:
  ActivityScope(CommandGate& gate, Activity activity) : gate_(gate), activity_(activity) {
    gate_.Set(activity_, true);
  }
  ~ActivityScope() { gate_.Set(activity_, false); }
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

 private:
  CommandGate& gate_;
  Activity activity_;
};

// The name of an activity, for test messages.
std::string_view ActivityName(Activity activity);

}  // namespace plovix::ui
