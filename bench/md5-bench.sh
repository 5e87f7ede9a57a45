#!/usr/bin/env bash
# Whole-process time of velmaris-cli --md5 on a 30-minute 16-bit stereo 44100 Hz pair of noise,
# next to md5sum of one of the two files and velmaris-cli without options. Warm cache, medians.
#   bench/md5-bench.sh [path/to/velmaris-cli] [runs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-10}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-md5-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

frames=$((30 * 60 * 44100))
data=$((frames * 4))
need_kb=$((2 * (data + 44) / 1024 + 1024))

source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"
require_free_kib "$dir" "$need_kb"

echo "writing a pair of $((2 * (data + 44) / 1000000)) MB into $dir" >&2
"$writer" "$dir" 30 identical > /dev/null
mv "$dir/identical.wav" "$dir/copy.wav"
cat "$dir"/*.wav > /dev/null

# The digest must be md5sum's of the bytes behind the 44-byte header.
want=$(tail -c +45 "$dir/master.wav" | md5sum | cut -c 1-32)
got=$("$cli" -q --md5 "$dir/master.wav" "$dir/copy.wav" | sed -n 's/^MD5 of the sample data of File 1: //p')
[[ $got == "$want" ]] || { echo "velmaris-cli --md5 gave '$got', md5sum of the data $want" >&2; exit 1; }

hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli --md5, identical pair" "$cli -q --md5 $dir/master.wav $dir/copy.wav" \
  -n "md5sum of one file" "md5sum $dir/master.wav" \
  -n "velmaris-cli, identical pair" "$cli -q $dir/master.wav $dir/copy.wav" > "$dir/hyperfine.txt"
# hyperfine prints means; the medians are in its export.
echo "Medians of $runs runs, warm cache:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END { for (i = 1; i <= NR; ++i) printf "  %-36s %7.3f s  %5.2f x md5sum\n", n[i], t[i], t[i] / t[2] }'
