#!/usr/bin/env bash
# Whole-process time of velmaris-cli on a 30-minute 16-bit stereo 44100 Hz pair of noise, next to
# cmp -s on the same pair. Warm cache, medians.
#   bench/cli-bench.sh [path/to/velmaris-cli] [runs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-10}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-cli-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

frames=$((30 * 60 * 44100))
data=$((frames * 4))

source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"
require_free_kib "$dir" $((3 * (data + 44) / 1024 + 1024))

echo "writing a pair of $((2 * (data + 44) / 1000000)) MB into $dir" >&2
"$writer" "$dir" 30 identical > /dev/null
mv "$dir/identical.wav" "$dir/copy.wav"
# A copy that differs in one byte in the middle: cmp -s stops there, velmaris-cli reads on.
cp "$dir/master.wav" "$dir/changed.wav"
printf '\x55' | dd of="$dir/changed.wav" bs=1 seek=$((44 + data / 2)) conv=notrunc status=none
cat "$dir"/*.wav > /dev/null

status=0
"$cli" -q "$dir/master.wav" "$dir/copy.wav" > /dev/null || status=$?
[[ $status -eq 0 ]] || { echo "velmaris-cli said $status on the identical pair" >&2; exit 1; }

if command -v hyperfine > /dev/null; then
  hyperfine -N --warmup 1 --runs "$runs" -i --style basic --export-json "$dir/times.json" \
    -n "velmaris-cli, identical pair" "$cli -q $dir/master.wav $dir/copy.wav" \
    -n "cmp -s, identical pair" "cmp -s $dir/master.wav $dir/copy.wav" \
    -n "velmaris-cli --json, identical pair" "$cli -q --json $dir/master.wav $dir/copy.wav" \
    -n "velmaris-cli, one byte differs" "$cli -q $dir/master.wav $dir/changed.wav" \
    -n "cat both to /dev/null" "cat $dir/master.wav $dir/copy.wav" > "$dir/hyperfine.txt"
  # hyperfine prints means; the medians are in its export.
  echo "Medians of $runs runs, warm cache:"
  tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
    sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
    awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END { for (i = 1; i <= NR; ++i) printf "  %-36s %7.3f s  %5.2f x cmp -s\n", n[i], t[i], t[i] / t[2] }'
else
  median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  seconds() {
    local start end
    start=$(date +%s.%N); "$@" > /dev/null || true; end=$(date +%s.%N)
    echo "$end - $start" | bc -l
  }
  : > "$dir/cli.txt"; : > "$dir/cmp.txt"
  for ((i = 0; i < runs; ++i)); do
    seconds "$cli" -q "$dir/master.wav" "$dir/copy.wav" >> "$dir/cli.txt"
    seconds cmp -s "$dir/master.wav" "$dir/copy.wav" >> "$dir/cmp.txt"
  done
  c=$(median < "$dir/cli.txt"); m=$(median < "$dir/cmp.txt")
  printf 'velmaris-cli %.3f s, cmp -s %.3f s, ratio %.2f (medians of %d)\n' "$c" "$m" "$(echo "$c / $m" | bc -l)" "$runs"
fi
