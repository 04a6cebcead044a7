#!/usr/bin/env bash
# Builds the libFuzzer entries (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs one entry for a given time on its seeds.
#
#   fuzz/run.sh <entry> [seconds] [extra libFuzzer options...]
#
# Entries: the fuzz_<entry>.cpp files in fuzz/; fuzz/<entry>.dict, if present,
# is given to libFuzzer as its dictionary. The growing corpus is kept in
# build-fuzz/corpus/<entry> (reused by the next run), findings in
# build-fuzz/findings/<entry>; copy a finding to tests/fuzz_regressions/<entry>
# once it is fixed, so that the test suite replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
entry="${1:?usage: fuzz/run.sh <entry> [seconds] [libFuzzer options...]}"
seconds="${2:-600}"
shift $(( $# >= 2 ? 2 : 1 ))

build="$root/build-fuzz"
mkdir -p "$build"
# Two entries may be started at once: one configures and builds at a time.
(
  flock 9
  [ -f "$build/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIFT_FUZZ=ON -DSIFT_SANITIZE=ON >/dev/null
  cmake --build "$build" --target "fuzz_$entry"
) 9>"$build/.build-lock"

corpus="$build/corpus/$entry"
findings="$build/findings/$entry"
mkdir -p "$corpus" "$findings"
inputs=("$corpus" "$root/fuzz/seeds/$entry")
[ -d "$root/tests/fuzz_regressions/$entry" ] && inputs+=("$root/tests/fuzz_regressions/$entry")
# The converter keeps its tables until the next load and kpathsea its
# caches for good, so libFuzzer's leak check would rerun every input: off for
# the entries that run the converter (the check at exit stays on).
leaks=()
[ "$entry" != compile ] && leaks=(-detect_leaks=0)
dict=()
[ -f "$root/fuzz/$entry.dict" ] && dict=(-dict="$root/fuzz/$entry.dict")

# Absolute paths throughout: some entries change the working directory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/fuzz/fuzz_$entry" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "${leaks[@]}" "${dict[@]}" "$@" "${inputs[@]}"
