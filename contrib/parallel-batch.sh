#!/usr/bin/env bash
# Converts every DVI file under a folder with GNU parallel: the list of files
# is cut into chunks of CHUNK names, one `wordsift --batch --json` runs per
# chunk, JOBS at a time, and the records come out in the order of the list
# (--keep-order), as one batch run over the whole list would give them.
#
#   contrib/parallel-batch.sh FOLDER [JOBS] [CHUNK] > records.jsonl
#
# Across machines, give parallel the hosts and a shared folder, for example
#   parallel --sshlogin 8/node1,8/node2 --workdir /shared/corpus ...
# with wordsift and its tables installed on every host.
set -euo pipefail
folder="${1:?usage: parallel-batch.sh FOLDER [JOBS] [CHUNK]}"
jobs="${2:-$(nproc)}"
chunk="${3:-200}"
cd "$folder"
find . -name '*.dvi' -type f | sort |
  parallel --pipe -N "$chunk" --keep-order -j "$jobs" "${WORDSIFT:-wordsift}" -q --batch --json -j 1 -
