#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's Slurm recipe for real, on a one-node cluster of its own: an array of sweep
# shards, cancelled while it runs, submitted again as it was, and its shards merged, must give
# the lines of one sweep never interrupted. Exits 77 (skipped) where slurm-wlm and munge are
# not installed or the cluster cannot run as this user.
#   slurm_sweep_test.sh PLOVIX_CLI [TASKS] [POSITIONS] [WIDTH]
set -u
. "$(dirname "$0")/recipe_common.sh"
cli=$1
tasks=${2:-4}
positions=${3:-60}
width=${4:-128}
for tool in sbatch squeue scancel sinfo slurmctld slurmd munged python3; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (apt-get install slurm-wlm munge)"
done
[ "$(id -u)" = 0 ] || skip "the one-node cluster's slurmd runs as root"

fail() { echo "FAILED: $*"; for f in "$scratch"/log/*; do echo "== $f"; tail -n 20 "$f"; done; exit 1; }

mkdir -p "$scratch"/{log,state,spool,run,work}
chmod 700 "$scratch"/run
dd if=/dev/urandom bs=1 count=1024 of="$scratch/munge.key" 2> /dev/null
chmod 400 "$scratch/munge.key"
socket=$scratch/run/munge.socket
munged -f --foreground --key-file="$scratch/munge.key" --socket="$socket" \
  --pid-file="$scratch/run/munged.pid" --log-file="$scratch/log/munged.log" \
  --seed-file="$scratch/run/munged.seed" > "$scratch/log/munged.out" 2>&1 &
pids+=($!)
wait_for test -S "$socket" || fail "munged did not start"

ctld_port=$(free_port)
slurmd_port=$(free_port)
node=$(hostname -s)
cpus=2
cat > "$scratch/slurm.conf" << EOF
ClusterName=plovix
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
KillWait=5
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=sweep Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$scratch/slurm.conf
slurmctld -D -f "$SLURM_CONF" > "$scratch/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" > "$scratch/log/slurmd.out" 2>&1 &
pids+=($!)
node_idle() { sinfo -h -n "$node" -o %t 2> /dev/null | grep -qx idle; }
wait_for node_idle || fail "the node did not come up"

cd "$scratch/work" || fail "no work folder"
export PATH=$(dirname "$cli"):$PATH
# The README's recipe: one task per shard, one CPU each, each shard its own library.
submit() {
  sbatch --parsable --array=0-$((tasks - 1)) --cpus-per-task=1 --output=task%a.log --wrap \
    "plovix-cli sweep --random=$positions --seed=7 --width=$width \
--threads=\$SLURM_CPUS_PER_TASK --shard=\$SLURM_ARRAY_TASK_ID/\$SLURM_ARRAY_TASK_COUNT \
--records=shard\$SLURM_ARRAY_TASK_ID.sqlite > shard\$SLURM_ARRAY_TASK_ID.jsonl"
}
job_gone() { [ -z "$(squeue -h -j "$1" 2> /dev/null)" ]; }
some_line() { cat shard*.jsonl 2> /dev/null | grep -q .; }

first=$(submit) || fail "sbatch refused the array"
# Cancelled once the first line is out: midway, whatever the machine's speed.
wait_for some_line || fail "no task printed a line"
scancel "$first"
wait_for job_gone "$first" || fail "the cancelled array did not end"
cancelled=$(cat shard*.jsonl 2> /dev/null | wc -l)
echo "cancelled with $cancelled of $positions lines printed"

second=$(submit) || fail "sbatch refused the array again"
wait_for job_gone "$second" || fail "the array submitted again did not end"
merged=$(cat shard*.jsonl | wc -l)
echo "submitted again: $merged of $positions lines"

# The README's merge, into a library of its own.
for f in shard*.jsonl; do
  plovix-cli records import "$f" --records=merged.sqlite 2>> import.log || fail "import of $f"
done
plovix-cli records export --records=merged.sqlite > exported.jsonl

plovix-cli sweep --random="$positions" --seed=7 --width="$width" --threads=2 --no-records \
  > whole.jsonl 2> whole.err || fail "the sweep never interrupted failed"
[ "$(wc -l < whole.jsonl)" = "$positions" ] || fail "the whole sweep printed $(wc -l < whole.jsonl) lines"
undated shard*.jsonl > shards.sorted
undated whole.jsonl > whole.sorted
cmp -s shards.sorted whole.sorted || fail "the merged shards differ from one sweep: $(diff shards.sorted whole.sorted | head -c 600)"
[ "$(wc -l < exported.jsonl)" = "$positions" ] || fail "the merged library holds $(wc -l < exported.jsonl) lines"
echo "ok: $tasks tasks, cancelled at $cancelled lines, submitted again: the $positions lines of one sweep"
