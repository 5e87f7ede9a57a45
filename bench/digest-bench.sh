#!/usr/bin/env bash
# Whole-process time of velmaris-cli --digest sha256 and --digest xxh128 on a 30-minute 16-bit
# stereo 44100 Hz pair of noise, side by side in one hyperfine run with the pair without --digest
# and with one file's digest by `openssl dgst -sha256` and `xxhsum -H128`. Warm cache, medians.
# Prints the bound each --digest run is held to: 1.1 x the largest of the pair without --digest,
# the single digest of one file, and four single digests (audio and whole file of both files)
# over the machine's cores.
#   bench/digest-bench.sh [path/to/velmaris-cli] [runs]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-11}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
for tool in hyperfine openssl xxhsum python3; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (scripts/install-deps installs it)" >&2; exit 2; }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-digest-bench.XXXXXX")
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
m=$dir/master.wav
c=$dir/copy.wav

# The whole-file digests must be the tools' own, and the audio SHA-256 that of the data's bytes.
want=$(openssl dgst -sha256 -r "$m" | cut -d ' ' -f 1)
got=$("$cli" -q --digest sha256 "$m" "$c" | sed -n 's/^Whole-file SHA-256 of File 1: //p')
[[ $got == "$want" ]] || { echo "velmaris-cli gave '$got', openssl dgst $want" >&2; exit 1; }
want=$(tail -c +45 "$m" | openssl dgst -sha256 -r | cut -d ' ' -f 1)
got=$("$cli" -q --digest sha256 "$m" "$c" | sed -n 's/^Audio SHA-256 of File 1: //p')
[[ $got == "$want" ]] || { echo "velmaris-cli's audio digest '$got', of the data $want" >&2; exit 1; }
want=$(xxhsum -H128 "$m" | cut -d ' ' -f 1)
got=$("$cli" -q --digest xxh128 "$m" "$c" | sed -n 's/^Whole-file XXH3-128 of File 1: //p')
[[ $got == "$want" ]] || { echo "velmaris-cli gave '$got', xxhsum $want" >&2; exit 1; }

hyperfine -N --warmup 1 --runs "$runs" --style basic --export-json "$dir/times.json" \
  -n "velmaris-cli, identical pair" "$cli -q $m $c" \
  -n "velmaris-cli --digest sha256" "$cli -q --digest sha256 $m $c" \
  -n "velmaris-cli --digest xxh128" "$cli -q --digest xxh128 $m $c" \
  -n "openssl dgst -sha256, one file" "openssl dgst -sha256 $m" \
  -n "xxhsum -H128, one file" "xxhsum -H128 $m" > "$dir/hyperfine.txt"

cores=$(nproc)
echo "Medians of $runs runs, warm cache, $cores cores, load $(cut -d ' ' -f 1-3 /proc/loadavg):"
python3 - "$dir/times.json" "$cores" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cores = int(sys.argv[2])
t = {r["command"]: r["median"] for r in results}
for name, seconds in t.items():
    print(f"  {name:34} {seconds:7.3f} s")
plain = t["velmaris-cli, identical pair"]
for run, single in (("sha256", "openssl dgst -sha256, one file"), ("xxh128", "xxhsum -H128, one file")):
    bound = 1.1 * max(plain, t[single], 4 * t[single] / cores)
    got = t[f"velmaris-cli --digest {run}"]
    print(f"  --digest {run}: {got:.3f} s against the bound {bound:.3f} s ({got / bound:.2f} of it)")
PY
