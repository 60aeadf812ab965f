#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader meets it: a session bus of its own, Xvfb on a display it
# picks itself (-displayfd: parallel tests never race for one), the accessibility bus, then the
# program opened on a game file of a board with no click; atspi_tree.py
# reads its tree. Skips (exit 77) when a piece is not installed.
# Usage: atspi_test.sh PLOVIX
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != "--inside" ]; then
  for tool in dbus-run-session Xvfb xdotool /usr/libexec/at-spi-bus-launcher \
              /usr/bin/python3; do
    if ! command -v "$tool" > /dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  if ! /usr/bin/python3 -c 'import pyatspi' 2> /dev/null; then
    echo "SKIP: python3-pyatspi is not installed"
    exit 77
  fi
  exec dbus-run-session -- "$0" --inside "$@"
fi
plovix=$2

scratch=$(mktemp -d)
# Xvfb writes its display's number once it accepts connections; the read waits for it, and
# gets nothing if Xvfb ends first.
mkfifo "$scratch/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5> "$scratch/display" \
  2> "$scratch/xvfb.log" &
xvfb=$!
read -r number < "$scratch/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$scratch/xvfb.log"
  rm -rf "$scratch"
  exit 1
fi
export DISPLAY=":$number"
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
# A board with two blocks at the bottom left and nothing else: 504, 2 and 0 at once.
{
  echo "plovix-game 1"
  echo "board"
  for _ in $(seq 15); do echo "????????????????"; done
  echo "ab??????????????"
  echo "end"
} > "$scratch/board.plovix"

XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_SCALE_FACTOR=1 "$plovix" "$scratch/board.plovix" &
program=$!

/usr/bin/python3 "$here/atspi_tree.py" "$program" \
  "Show Grid Penalty : 504" "Blocs left : 2" "Total Hits : 0" -- \
  "vert, colonne 1, rangée 15"
status=$?

kill "$program" 2> /dev/null
wait "$program" 2> /dev/null
kill "$launcher" 2> /dev/null
wait "$launcher" 2> /dev/null
kill "$xvfb" 2> /dev/null
wait "$xvfb" 2> /dev/null
rm -rf "$scratch"
exit $status
