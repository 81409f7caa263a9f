#!/usr/bin/env bash
# Runs an analysis grid as a Slurm job array on a one-node Slurm started on this
# machine, and compares the merged report and every curve file with a one-machine run.
#
#   cluster/slurm/test-one-node.sh PATH/TO/zan
#
# Needs root (the daemons run as root) and Debian's slurm-wlm and munge (installed by
# tools/setup.sh cluster). Everything lives in a temporary folder: the munge key and
# socket, a slurm.conf for this host's name, cores and memory, the daemons' state,
# logs and the jobs' outputs. munged, slurmctld and slurmd are started in the
# foreground of this script, stopped by their process ids, and the folder removed,
# also when a step fails. Every wait is bounded.
set -euo pipefail

zan=$(realpath "${1:?usage: $0 PATH/TO/zan}")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "test-one-node: needs root to start munged, slurmctld and slurmd" >&2
  exit 1
fi
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol sinfo; do
  command -v "$tool" >/dev/null || { echo "test-one-node: $tool missing (tools/setup.sh cluster)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zan-slurm.XXXXXX")
pids=()
jobs_submitted=()

log() { echo "test-one-node: $*"; }

stop_all() {
  local status=$?
  set +e
  for j in "${jobs_submitted[@]}"; do scancel "$j" 2>/dev/null; done
  # Daemons in reverse order of their start: slurmd, slurmctld, munged.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    local pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if [ "$status" -ne 0 ]; then
    for f in "$tmp"/*.log "$tmp"/work/*.out "$tmp"/one/transcript.txt; do
      [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
    done
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# wait_for SECONDS WHAT COMMAND...: polls the command until it succeeds.
wait_for() {
  local limit=$1 what=$2
  shift 2
  for _ in $(seq $((limit * 10))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "test-one-node: gave up after ${limit}s waiting for $what" >&2
  return 1
}

# A TCP port nobody listens on (nothing answers a connection to it).
free_port() {
  local p
  for p in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  return 1
}

# munge: its own key and socket.
mungekey --create --keyfile="$tmp/munge.key" >/dev/null
chmod 0400 "$tmp/munge.key"
munged --foreground --force --key-file="$tmp/munge.key" --socket="$tmp/munge.socket" \
  --pid-file="$tmp/munged.pid" --log-file="$tmp/munged.log" --seed-file="$tmp/munged.seed" \
  >/dev/null 2>&1 &
pids+=($!)
wait_for 10 "munged's socket" test -S "$tmp/munge.socket"

# slurm.conf for this host as slurmd sees it (name, cores, memory).
node=$(slurmd -C | grep '^NodeName=')
host=${node#NodeName=}
host=${host%% *}
mkdir -p "$tmp/ctld" "$tmp/spool" "$tmp/work" "$tmp/one"
cat > "$tmp/slurm.conf" <<CONF
ClusterName=zantest
SlurmctldHost=$host
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge.socket
StateSaveLocation=$tmp/ctld
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
MinJobAge=600
KillWait=5
$node State=UNKNOWN
PartitionName=zan Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf

slurmctld -D -c -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
wait_for 30 "slurmctld" scontrol ping
slurmd -D -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -n "$host" -o %t)" = idle ]; }
wait_for 60 "node $host to be idle" node_idle
log "one-node Slurm up on $host"

# The grid: 200 reversible CVs, 20 potentials x 10 scan rates.
grid=$'Analysis\r\nE 1 -500 -401 5\r\nSR 0.1 1 0.1\r\n'
{ cat "$repo/examples/revers.mec"; printf '%s' "$grid"; } > "$tmp/work/grid.mec"
cp "$tmp/work/grid.mec" "$tmp/one/grid.mec"
(cd "$tmp/one" && "$zan" --display=none grid.mec < /dev/null > transcript.txt)

# The two commands a user types: the array, and the merge once every task succeeded.
export ZAN=$zan
array=$(sbatch --parsable --array=0-3 --cpus-per-task=2 --chdir="$tmp/work" \
  "$here/zan-grid.sbatch" grid.mec)
jobs_submitted+=("$array")
merge=$(sbatch --parsable --dependency=afterok:"$array" --chdir="$tmp/work" \
  "$here/zan-merge.sbatch" grid.mec)
jobs_submitted+=("$merge")
log "array job $array, merge job $merge"

job_state() { scontrol show job "$1" -o | grep -o 'JobState=[A-Z_]*' | sort -u | tr '\n' ' '; }
# Over when the merge ran, or when a task of the array failed (the merge then waits
# for ever on its dependency).
merge_over() {
  ! job_state "$merge" | grep -qE 'PENDING|RUNNING|CONFIGURING|COMPLETING' ||
    job_state "$array" | grep -qE 'FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY'
}
wait_for 300 "the merge job" merge_over
state=$(job_state "$merge")
log "merge job: $state; array tasks: $(job_state "$array")"
[ "$state" = "JobState=COMPLETED " ] || { echo "test-one-node: the merge job did not complete" >&2; exit 1; }

# The merged report and every curve file, byte for byte.
cmp "$tmp/one/logout" "$tmp/work/logout"
n=0
for f in "$tmp"/one/l*.sim; do
  cmp "$f" "$tmp/work/$(basename "$f")"
  n=$((n + 1))
done
m=$(find "$tmp/work" -name 'l*.sim' | wc -l)
[ "$n" -eq "$m" ] || { echo "test-one-node: $m curve files from Slurm, $n from one machine" >&2; exit 1; }
[ "$n" -gt 0 ]
log "merged report and $n curve files identical to one machine's run"
