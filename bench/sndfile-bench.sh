#!/usr/bin/env bash
# Whole-process time of velmaris-cli on a 30-minute 16-bit stereo 44100 Hz WAV master against
# its AIFF, W64 and CAF copies (sox) next to cat of both files, and against its ALAC copies
# (sndfile-convert, 16 and 24 bit) next to libsndfile's decode alone (velmaris_sndfile_decode,
# bench/SndfileDecode.cpp: sox reads no ALAC, and sndfile-convert writes no /dev/null). Warm
# cache, medians.
#   bench/sndfile-bench.sh [path/to/velmaris-cli] [runs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-5}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
decode=$(dirname "$cli")/../bench/velmaris_sndfile_decode
[[ -x $decode ]] || { echo "no $decode (build the benchmarks first)" >&2; exit 2; }
for tool in hyperfine sox sndfile-convert; do
  command -v $tool > /dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-sndfile-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/pairs.sh"
require_free_kib "$dir" $((3 * 1024 * 1024))

echo "writing the masters and their copies into $dir" >&2
for bits in 16 24; do
  sox -n -r 44100 -b $bits -c 2 "$dir/m$bits.wav" synth 1800 pinknoise synth 1800 sine mix 440 sine mix 660 vol 0.4
  sndfile-convert -alac$bits "$dir/m$bits.wav" "$dir/alac$bits.caf"
done
for ext in aiff w64 caf; do sox "$dir/m16.wav" "$dir/c.$ext"; done
for copy in c.aiff c.w64 c.caf alac16.caf alac24.caf; do
  m=$dir/m16.wav
  [[ $copy == alac24.caf ]] && m=$dir/m24.wav
  "$cli" -q "$m" "$dir/$copy" > /dev/null || { echo "velmaris-cli does not find $copy identical" >&2; exit 1; }
done
cat "$dir"/* > /dev/null

hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli WAV/AIFF" "$cli -q $dir/m16.wav $dir/c.aiff" \
  -n "cat WAV AIFF" "cat $dir/m16.wav $dir/c.aiff > /dev/null" \
  -n "velmaris-cli WAV/W64" "$cli -q $dir/m16.wav $dir/c.w64" \
  -n "cat WAV W64" "cat $dir/m16.wav $dir/c.w64 > /dev/null" \
  -n "velmaris-cli WAV/CAF lpcm" "$cli -q $dir/m16.wav $dir/c.caf" \
  -n "cat WAV CAF" "cat $dir/m16.wav $dir/c.caf > /dev/null" \
  -n "velmaris-cli 16-bit WAV/ALAC" "$cli -q $dir/m16.wav $dir/alac16.caf" \
  -n "libsndfile decode 16-bit ALAC" "$decode $dir/alac16.caf" \
  -n "velmaris-cli 24-bit WAV/ALAC" "$cli -q $dir/m24.wav $dir/alac24.caf" \
  -n "libsndfile decode 24-bit ALAC" "$decode $dir/alac24.caf" > "$dir/hyperfine.txt"
# hyperfine prints means; the medians are in its export. Each run against the yardstick after it.
echo "Medians of $runs runs, warm cache:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END {
    for (i = 1; i <= NR; i += 2) printf "  %-30s %7.3f s  %-30s %7.3f s  %5.2f x\n", n[i], t[i], n[i + 1], t[i + 1], t[i] / t[i + 1] }'
