#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's GNU parallel recipe for real: three "hosts" that are this machine through an
# sshd of its own, a sweep's shards run on them, interrupted (Ctrl-C to parallel) once a line
# is out, run again as they were, and their lines brought back with --return; the merge must
# give the lines of one sweep never interrupted. Exits 77 (skipped) where parallel, rsync,
# ssh or sshd are not installed.
#   parallel_sweep_test.sh PLOVIX_CLI [SHARDS] [POSITIONS] [WIDTH]
set -u
. "$(dirname "$0")/recipe_common.sh"
cli=$(realpath "$1")
shards=${2:-3}
positions=${3:-30}
width=${4:-128}
for tool in parallel rsync ssh ssh-keygen python3; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$sshd" ] || skip "sshd is not installed (openssh-server)"

fail() { echo "FAILED: $*"; tail -n 20 "$scratch"/*.log 2> /dev/null; exit 1; }

# The remote folder is not made here: parallel makes it, as on a host that never ran a shard.
mkdir -p "$scratch"/local
ssh-keygen -q -t ed25519 -N '' -f "$scratch/host_key" || fail "no host key"
ssh-keygen -q -t ed25519 -N '' -f "$scratch/user_key" || fail "no user key"
cp "$scratch/user_key.pub" "$scratch/authorized_keys"
chmod 700 "$scratch"
chmod 600 "$scratch/authorized_keys"
port=$(free_port)
cat > "$scratch/sshd_config" << EOF
Port $port
ListenAddress 127.0.0.1
HostKey $scratch/host_key
AuthorizedKeysFile $scratch/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
PidFile $scratch/sshd.pid
EOF
mkdir -p /run/sshd 2> /dev/null
"$sshd" -D -e -f "$scratch/sshd_config" > "$scratch/sshd.log" 2>&1 &
pids+=($!)
cat > "$scratch/ssh_config" << EOF
Host host1 host2 host3
  HostName 127.0.0.1
  Port $port
  IdentityFile $scratch/user_key
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
EOF
export PARALLEL_SSH="ssh -F $scratch/ssh_config"
wait_for $PARALLEL_SSH host1 true 2> /dev/null || fail "sshd did not take a login"

cd "$scratch/local" || fail "no local folder"
# The README's recipe: one shard at a time on each host, each shard's library kept in the
# remote folder, its lines brought back.
sweep() {
  parallel -S host1,host2,host3 -j1 --workdir "$scratch/remote" --return 'shard{}.jsonl' \
    "$cli sweep --random=$positions --seed=9 --width=$width --shard={}/$shards \
--records=shard{}.sqlite > shard{}.jsonl" ::: $(seq 0 $((shards - 1)))
}
some_line() { cat "$scratch"/remote/shard*.jsonl 2> /dev/null | grep -q .; }
# With job control, the background job takes Ctrl-C as a terminal's would give it (a script's
# background jobs ignore SIGINT otherwise).
set -m
sweep > first.log 2>&1 &
first=$!
set +m
wait_for some_line || fail "no shard printed a line"
# Ctrl-C to its process group, as a terminal gives it: parallel ends its jobs, remote ones too.
kill -INT -- -"$first"
wait "$first"
interrupted=$(cat "$scratch"/remote/shard*.jsonl 2> /dev/null | wc -l)
echo "interrupted with $interrupted of $positions lines printed"

sweep > second.log 2>&1 || fail "the sweep run again failed: $(cat second.log)"
merged=$(cat shard*.jsonl | wc -l)
echo "run again: $merged of $positions lines brought back"

"$cli" sweep --random="$positions" --seed=9 --width="$width" --threads=2 --no-records \
  > whole.jsonl 2> whole.err || fail "the sweep never interrupted failed"
undated shard*.jsonl > shards.sorted
undated whole.jsonl > whole.sorted
[ "$(wc -l < whole.sorted)" = "$positions" ] || fail "the whole sweep printed $(wc -l < whole.sorted) lines"
cmp -s shards.sorted whole.sorted || fail "the shards differ from one sweep: $(diff shards.sorted whole.sorted | head -c 600)"
echo "ok: $shards shards over ssh, interrupted at $interrupted lines, run again: the $positions lines of one sweep"
