#!/usr/bin/env bash
# Whole-process time of the alignment on a 30-minute 16-bit stereo 44100 Hz noise pair whose copy
# is 1 s late behind other noise, so that the first non-zero frames do not line up. Warm cache,
# medians. The yardstick is one comparison pass over the same pair with nothing searched:
# `--align none`, which reads the same bytes and finds them differing throughout, as the default
# alignment does; or, given as REFERENCE, a velmaris-cli built before the suggestion pass.
#   bench/align-bench.sh [path/to/velmaris-cli] [runs] [REFERENCE]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-10}
reference=${3:-}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "hyperfine is needed (scripts/install-deps)" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-align-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT

rate=44100
frames=$((30 * 60 * rate))
data=$((frames * 4))
late=$((rate * 4))
need_kb=$(((3 * data + late) / 1024 + 1024))

source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"
require_free_kib "$dir" "$need_kb"

echo "writing three files of about $((data / 1000000)) MB into $dir" >&2
"$writer" "$dir" 30 identical late > /dev/null
mv "$dir/identical.wav" "$dir/copy.wav"
cat "$dir"/*.wav > /dev/null

# The figures the commands are timed for: a search that finds 1 s, a suggestion of 1 s.
offset=$("$cli" -q --json --align search "$dir/master.wav" "$dir/late.wav" | grep -o '"offset_frames": *[-0-9]*' || true)
[[ $offset == *" $rate" ]] || { echo "--align search found no offset of $rate frames: $offset" >&2; exit 1; }
suggested=$("$cli" -q --json "$dir/master.wav" "$dir/late.wav" | grep -o '"suggested_offset_frames": *[-0-9a-z]*' || true)
[[ $suggested == *" $rate" ]] || { echo "no suggestion of $rate frames: $suggested" >&2; exit 1; }

# Without a reference build, --align none is the yardstick and is timed only once, as the first row.
none=(-n "velmaris-cli --align none, late copy" "$cli -q --align none $dir/master.wav $dir/late.wav")
yardstick=("${none[@]}")
later=()
[[ -n $reference ]] && yardstick=(-n "reference build, late copy" "$reference -q $dir/master.wav $dir/late.wav") &&
  later=("${none[@]}")
hyperfine -N --warmup 1 --runs "$runs" -i --style basic --export-json "$dir/times.json" \
  "${yardstick[@]}" \
  -n "velmaris-cli --align search, late copy" "$cli -q --align search $dir/master.wav $dir/late.wav" \
  -n "velmaris-cli, late copy (suggests 44100)" "$cli -q $dir/master.wav $dir/late.wav" \
  "${later[@]}" \
  -n "velmaris-cli, plain copy" "$cli -q $dir/master.wav $dir/copy.wav" \
  -n "cat both to /dev/null" "cat $dir/master.wav $dir/late.wav" > "$dir/hyperfine.txt"
# hyperfine prints means; the medians are in its export. The first row is the yardstick.
echo "Medians of $runs runs, warm cache:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 }
    END { for (i = 1; i <= NR; ++i) printf "  %-44s %7.3f s  %5.2f x %s\n", n[i], t[i], t[i] / t[1], n[1] }'
