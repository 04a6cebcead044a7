#!/usr/bin/env bash
# A Slurm job array over a list of DVI files: task N converts the N-th chunk
# of CHUNK names with one `wordsift --batch --json` on the cores Slurm gives
# it, into records.N.jsonl. Concatenating the files in task order gives the
# records in the order of the list.
#
#   find corpus -name '*.dvi' | sort > files.list
#   tasks=$(( ($(wc -l < files.list) + 999) / 1000 ))
#   sbatch --array=0-$((tasks - 1)) contrib/slurm-batch.sbatch files.list
#   cat $(ls records.*.jsonl | sort -t. -k2 -n) > records.jsonl
#
#SBATCH --job-name=wordsift
#SBATCH --cpus-per-task=8
#SBATCH --time=01:00:00
set -euo pipefail
list="${1:?usage: sbatch --array=0-N slurm-batch.sbatch FILES.LIST}"
chunk="${CHUNK:-1000}"
first=$(( SLURM_ARRAY_TASK_ID * chunk + 1 ))
last=$(( first + chunk - 1 ))
sed -n "${first},${last}p" "$list" |
  wordsift -q --batch --json -j "${SLURM_CPUS_PER_TASK:-1}" - > "records.${SLURM_ARRAY_TASK_ID}.jsonl" || [ $? -eq 8 ]
