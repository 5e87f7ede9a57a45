#!/usr/bin/env bash
# Folder mode at archive scale. PAIRS identical pairs of 10-second 16-bit stereo 44100 Hz noise
# (1,000 pairs: about 3.5 GB) in nested folders; `velmaris-cli -r` on all cores next to cmp -s run
# by xargs on all cores, and next to cat reading both trees. Warm cache, medians, hyperfine. Then
# the peak memory of `velmaris-cli -r` on those trees and on 1,000 and 10,000 pairs of tiny files.
# Everything is written into one temporary folder (free space checked first) and removed after.
#   bench/folder-bench.sh [path/to/velmaris-cli] [runs] [pairs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-5}
pairs=${3:-1000}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 2; }
done
cli=$(realpath "$cli")
cores=$(nproc)

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-folder-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

frames=$((10 * 44100))
file_bytes=$((frames * 4 + 44))
tiny_frames=100
need=$((2 * pairs * file_bytes + 2 * 11000 * (tiny_frames * 4 + 44 + 4096)))
avail=$(df --output=avail -B1 "$dir" | tail -n 1)
if ((avail < need + need / 10)); then
  echo "need $((need / 1000000)) MB free in $dir (and a tenth more), have $((avail / 1000000)) MB" >&2
  exit 2
fi
memory=$(awk '/^MemAvailable:/ { printf "%.0f", $2 * 1024 }' /proc/meminfo)
((memory > 2 * pairs * file_bytes)) ||
  echo "warning: $((memory / 1000000)) MB of memory available, the trees may not stay in the cache" >&2

source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"

# Both trees: disc-NN/side-N/take-NNNN.wav, ten takes a side, ten sides a disc. The copy holds
# the master's bytes.
write_trees() { "$writer" --trees "$@"; }

echo "writing $pairs pairs ($((2 * pairs * file_bytes / 1000000)) MB) into $dir" >&2
write_trees "$dir/big" "$pairs" "$frames"
write_trees "$dir/tiny1000" 1000 "$tiny_frames"
write_trees "$dir/tiny10000" 10000 "$tiny_frames"

big=$dir/big
status=0
"$cli" -q -r -j "$cores" "$big/masters" "$big/copies" > "$dir/cli.txt" || status=$?
[[ $status -eq 0 && $(tail -n 1 "$dir/cli.txt") == "$pairs identical, 0 different, 0 not compared" ]] ||
  { echo "velmaris-cli said $status: $(tail -n 1 "$dir/cli.txt")" >&2; exit 1; }

cmp_command="find $big/masters -name '*.wav' -printf '%P\\0' | xargs -0 -P $cores -I{} cmp -s $big/masters/{} $big/copies/{}"
cat_command="find $big/masters $big/copies -name '*.wav' -print0 | xargs -0 -P $cores -n 16 cat > /dev/null"
bash -c "$cmp_command" || { echo "cmp found a difference" >&2; exit 1; }
bash -c "$cat_command"  # the cache is warm from here on

hyperfine --warmup 1 --runs "$runs" -i --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli -r -j $cores" "$cli -q -r -j $cores $big/masters $big/copies > /dev/null" \
  -n "find | xargs -P $cores cmp -s" "$cmp_command" \
  -n "find | xargs -P $cores cat" "$cat_command" > "$dir/hyperfine.txt"
echo "$pairs pairs, $cores cores, medians of $runs runs, warm cache:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END { for (i = 1; i <= NR; ++i) printf "  %-32s %7.3f s  %5.2f x cmp -s\n", n[i], t[i], t[i] / t[2] }'

# Peak resident memory (kB) of whole runs.
peak() { /usr/bin/time -f '%M' "$@" 2>&1 > /dev/null | tail -n 1; }
echo "peak memory of velmaris-cli -r -j $cores (maximum resident set size):"
for tree in big tiny1000 tiny10000; do
  count=$(find "$dir/$tree/masters" -name '*.wav' | wc -l)
  for format in "" --json --jsonl; do
    kb=$(peak "$cli" -q -r -j "$cores" $format "$dir/$tree/masters" "$dir/$tree/copies")
    printf '  %-10s %6d pairs %-8s %8d kB\n' "$tree" "$count" "${format:-text}" "$kb"
  done
done
