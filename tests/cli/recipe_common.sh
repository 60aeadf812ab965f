# SPDX-License-Identifier: GPL-3.0-or-later
# What the recipe tests share, sourced by them: a scratch folder removed at the end with the
# processes they started (by their own ids), waits on events, and a sweep's lines compared
# without the date of the run that printed them.
skip() {
  echo "skipped: $*"
  exit 77
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plovix-recipe-XXXXXX")
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null; done
  rm -rf "$scratch"
}
trap finish EXIT
# Waits until `$@` succeeds, a second between tries, bounded by a count of tries: only a hang
# rests on the machine's speed, never a verdict.
wait_for() {
  local tries=600
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 1
  done
}
# A free TCP port on 127.0.0.1.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Lines as the searches decide them, the date of the run apart, in one order.
undated() { sed 's/, "date": "[^"]*"//' "$@" | sort; }
