// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the close probe (a child process with the real windows) and collects how it ended.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tests/support/hang_guard.h"

namespace plovix::ui::testing {

struct ProbeRun {
  bool ended = false;  // false: still running when the hang guard passed, then killed
  bool normal_exit = false;
  int exit_code = -1;
  QString out;
  QString err;
};

// Starts `program` with `args` on the offscreen platform and waits for its end under the hang
// guard.
inline ProbeRun RunProbe(const QString& program, const QStringList& args) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  probe.setProcessEnvironment(env);
  probe.start(program, args);
  ProbeRun run;
  if (!probe.waitForStarted()) return run;
  run.ended = probe.waitForFinished(plovix::testing::kHangGuardMs);
  if (!run.ended) {
    probe.kill();
    probe.waitForFinished();
  }
  run.normal_exit = probe.exitStatus() == QProcess::NormalExit;
  run.exit_code = probe.exitCode();
  run.out = QString::fromUtf8(probe.readAllStandardOutput());
  run.err = QString::fromUtf8(probe.readAllStandardError());
  return run;
}

// True when the child's standard error shows no sanitizer report and no terminate.
inline bool CleanErrors(const QString& err) {
  return !err.contains("Sanitizer") && !err.contains("terminate");
}

}  // namespace plovix::ui::testing
