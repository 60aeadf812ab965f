// SPDX-License-Identifier: GPL-3.0-or-later
// What shares a job's tasks among participants: the search's ThreadPool, or in a test a
// scheduler that decides which participant runs which task.
#pragma once

#include <functional>

namespace plovix {

// The contract a layer of the beam relies on, whichever runner it is given.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;

  // The participants the tasks are shared among, at least 1.
  virtual unsigned participants() const = 0;

  // Runs task(i, p) once for every i in [0, count), in any order, p being the participant
  // that runs it, in [0, participants()); returns when all have returned, everything they
  // wrote visible to the caller. No two tasks with the same p run at once, so p can index
  // per-participant state; a participant may run several tasks of a job, or none. An exception
  // from a task is thrown on the caller once the running tasks have returned.
  virtual void ParallelFor(int count,
                           const std::function<void(int index, unsigned participant)>& task) = 0;
};

}  // namespace plovix
