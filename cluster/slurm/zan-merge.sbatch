#!/bin/bash
# The merge of a ZAN grid's shards into logout, one machine's report byte for byte.
#
#   sbatch --dependency=afterok:ARRAY_JOB_ID zan-merge.sbatch grid.mec
#
# Runs in the folder of the shards' outputs (the submit folder, or --chdir). A
# missing, incomplete or foreign shard is named in the job's output and nothing is
# written (exit status 1).
#SBATCH --job-name=zan-merge
#SBATCH --cpus-per-task=1
#SBATCH --output=zan-merge-%j.out
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: sbatch --dependency=afterok:JOBID zan-merge.sbatch FILE.mec" >&2
  exit 2
fi
exec "${ZAN:-zan}" --merge -- "$1"
