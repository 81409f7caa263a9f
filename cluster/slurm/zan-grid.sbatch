#!/bin/bash
# One shard of a ZAN analysis grid per task of a Slurm job array.
#
#   sbatch --array=0-63 --cpus-per-task=16 zan-grid.sbatch grid.mec [--report-only]
#
# Task i of the array runs shard i - (first task id) of (task count) in the folder the
# job was submitted from (or --chdir), on the cores Slurm gives the task: l%07d.sim
# files with their numbers in the whole grid and the partial report logout.K-of-N.
# ZAN is the program to run (default: zan on PATH). A shard exits 0 when it is
# complete, so a merge job can wait for the array with --dependency=afterok.
#SBATCH --job-name=zan-grid
#SBATCH --cpus-per-task=1
#SBATCH --output=zan-grid-%A_%a.out
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: sbatch --array=0-N zan-grid.sbatch FILE.mec [zan options]" >&2
  exit 2
fi
mechanism=$1
shift

: "${SLURM_ARRAY_TASK_ID:?not an array task: submit with sbatch --array}"
first=${SLURM_ARRAY_TASK_MIN:-0}
count=${SLURM_ARRAY_TASK_COUNT:?}
shard=$((SLURM_ARRAY_TASK_ID - first))
jobs=${SLURM_CPUS_PER_TASK:-1}

exec "${ZAN:-zan}" --shard "$shard/$count" --jobs "$jobs" "$@" -- "$mechanism"
