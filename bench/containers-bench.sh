#!/usr/bin/env bash
# Whole-process time of velmaris-cli on a 30-minute stereo 44100 Hz WAV master against its FLAC
# and WavPack copies (16 and 24 bit, pink noise under two tones), next to the decoders' own
# decode to /dev/null. Warm cache, medians.
#   bench/containers-bench.sh [path/to/velmaris-cli] [runs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-5}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
for tool in hyperfine sox flac wavpack wvunpack; do
  command -v $tool > /dev/null || { echo "$tool is needed (scripts/install-deps)" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-containers-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/pairs.sh"
require_free_kib "$dir" $((3 * 1024 * 1024))

for bits in 16 24; do
  echo "writing the $bits-bit master and its copies into $dir" >&2
  sox -n -r 44100 -b $bits -c 2 "$dir/m$bits.wav" synth 1800 pinknoise synth 1800 sine mix 440 sine mix 660 vol 0.4
  flac -s -f -o "$dir/c$bits.flac" "$dir/m$bits.wav"
  wavpack -q -y "$dir/m$bits.wav" -o "$dir/c$bits.wv"
  for copy in "$dir/c$bits.flac" "$dir/c$bits.wv"; do
    "$cli" -q "$dir/m$bits.wav" "$copy" > /dev/null || { echo "velmaris-cli does not find $copy identical" >&2; exit 1; }
  done
done
cat "$dir"/* > /dev/null

hyperfine --warmup 1 --runs "$runs" --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli 16-bit WAV/FLAC" "$cli -q $dir/m16.wav $dir/c16.flac" \
  -n "flac -d 16-bit to /dev/null" "flac -d -s -c $dir/c16.flac > /dev/null" \
  -n "velmaris-cli 24-bit WAV/FLAC" "$cli -q $dir/m24.wav $dir/c24.flac" \
  -n "flac -d 24-bit to /dev/null" "flac -d -s -c $dir/c24.flac > /dev/null" \
  -n "velmaris-cli 16-bit WAV/WavPack" "$cli -q $dir/m16.wav $dir/c16.wv" \
  -n "wvunpack 16-bit to /dev/null" "wvunpack -q -o - $dir/c16.wv > /dev/null" \
  -n "velmaris-cli 24-bit WAV/WavPack" "$cli -q $dir/m24.wav $dir/c24.wv" \
  -n "wvunpack 24-bit to /dev/null" "wvunpack -q -o - $dir/c24.wv > /dev/null" > "$dir/hyperfine.txt"
# hyperfine prints means; the medians are in its export. Each run against the decoder before it.
echo "Medians of $runs runs, warm cache:"
tr -d '\n' < "$dir/times.json" | grep -o '"command": *"[^"]*"\|"median": *[0-9.e-]*' |
  sed 's/"command": *"\(.*\)"/\1/; s/"median": *//' | paste - - |
  awk -F '\t' '{ t[NR] = $2; n[NR] = $1 } END {
    for (i = 1; i <= NR; i += 2) printf "  %-34s %7.3f s  %-30s %7.3f s  %5.2f x\n", n[i], t[i], n[i + 1], t[i + 1], t[i] / t[i + 1] }'
