#!/usr/bin/env bash
# Folder mode against a FLAC archive: PAIRS (1,000) 16-bit stereo 44100 Hz noise masters of 2, 3,
# 4 and 5 seconds (a quarter each) below disc-NN/side-N/, their copies encoded by flac;
# `velmaris-cli -r` on all cores against -j 1. Warm cache, medians, hyperfine; the load average
# and the cores each run had beside them, since the cores may be shared. Files in one temporary
# folder, removed after.
#   bench/folder-containers-bench.sh [path/to/velmaris-cli] [runs] [pairs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-3}
pairs=${3:-1000}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
for tool in hyperfine flac /usr/bin/time; do
  command -v $tool > /dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 2; }
done
cli=$(realpath "$cli")
cores=$(nproc)
source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-folder-containers-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
# Both trees, the WAV copies while flac encodes them: at most 2 x 3.5 s of 176,400 bytes a pair.
require_free_kib "$dir" $((pairs * 3 * 3500 * 176400 / 1000 / 1024 + 1024))

echo "writing $pairs pairs into $dir, flac encoding the copies" >&2
quarter=$(((pairs + 3) / 4))
for seconds in 2 3 4 5; do
  count=$((pairs - (seconds - 2) * quarter))
  ((count > quarter)) && count=$quarter
  ((count > 0)) || continue
  "$writer" --trees "$dir/$seconds" "$count" $((seconds * 44100))
  mkdir -p "$dir/masters" "$dir/copies"
  mv "$dir/$seconds/masters" "$dir/masters/$seconds-s"
  mv "$dir/$seconds/copies" "$dir/copies/$seconds-s"
done
find "$dir/copies" -name '*.wav' -print0 | xargs -0 -P "$cores" -n 20 flac -s --delete-input-file
((pairs == $(find "$dir/copies" -name '*.flac' | wc -l))) || { echo "flac left WAV copies" >&2; exit 1; }

status=0
"$cli" -q -r -j "$cores" "$dir/masters" "$dir/copies" > "$dir/cli.txt" || status=$?
[[ $status -eq 0 && $(tail -n 1 "$dir/cli.txt") == "$pairs identical, 0 different, 0 not compared" ]] ||
  { echo "velmaris-cli said $status: $(tail -n 1 "$dir/cli.txt")" >&2; exit 1; }

load_before=$(cut -d ' ' -f 1 /proc/loadavg)
hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli -r -j $cores" "$cli -q -r -j $cores $dir/masters $dir/copies" \
  -n "velmaris-cli -r -j 1" "$cli -q -r -j 1 $dir/masters $dir/copies" > "$dir/hyperfine.txt"
load_after=$(cut -d ' ' -f 1 /proc/loadavg)
echo "$pairs WAV/FLAC pairs, $cores cores, load average $load_before before and $load_after after, medians of $runs runs:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END {
    for (i = 1; i <= NR; ++i) printf "  %-28s %7.3f s\n", n[i], t[i]; printf "  -j %d is %.2f x faster than -j 1\n", '"$cores"', t[2] / t[1] }'
# On shared cores -j N gets only its share: the cores each run had (CPU time over wall time).
for jobs in "$cores" 1; do
  /usr/bin/time -f "  -j $jobs once: %e s wall, %U s user + %S s system: %P of one core" \
    "$cli" -q -r -j "$jobs" "$dir/masters" "$dir/copies" > /dev/null
done
