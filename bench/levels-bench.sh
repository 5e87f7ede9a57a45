#!/usr/bin/env bash
# Whole-process time of the residual's levels, --plot and --delta next to the plain comparison, on
# 30-minute 16-bit stereo 44100 Hz noise pairs: identical, and two unrelated files (which differ
# in all but 1 in 65,536 samples). REFERENCE, where given, is a velmaris-cli built before the
# residual's levels, which today's computes always; dd writes a file of the difference file's
# size into the same folder, also with conv=fsync, since the difference file is synced before it
# gets its name. Warm cache, medians and the range, hyperfine; the files are removed afterwards.
#   bench/levels-bench.sh [build folder] [runs] [REFERENCE velmaris-cli] [minutes]
set -euo pipefail

build=${1:-build}
runs=${2:-11}
reference=${3:-}
minutes=${4:-30}
source "$(dirname "$0")/pairs.sh"
noise_pairs "$build" "$minutes" levels
[[ -z $reference || -x $reference ]] || { echo "no $reference" >&2; exit 2; }
echo "load: $(uptime | sed 's/.*load average: //')"
out=$dir/out
for copy in identical independent; do
  c=$dir/$copy.wav
  "$cli" -q --delta "$out.wav" "$m" "$c" > /dev/null || true
  bytes=$(stat -c %s "$out.wav")
  commands=("$cli -q $m $c" "$cli -q --json $m $c" "$cli -q --plot $out.png $m $c"
    "$cli -q --delta $out.wav $m $c" "dd if=/dev/zero of=$out.dd bs=1M iflag=count_bytes count=$bytes"
    "dd if=/dev/zero of=$out.dd bs=1M iflag=count_bytes count=$bytes conv=fsync")
  [[ -z $reference ]] || commands+=("$reference -q $m $c" "$reference -q --json $m $c")
  # -i: a pair that differs exits 1, as it should. Each run starts with no output file in place
  # and no written data waiting to go to the disc, which would slow whatever runs next.
  args=()
  for command in "${commands[@]}"; do args+=(--prepare "rm -f $out.wav $out.png $out.dd; sync" "$command"); done
  hyperfine -N -i --warmup 2 --runs "$runs" --style none --export-json "$dir/times.json" "${args[@]}" \
    > /dev/null 2> "$dir/hyperfine.err" ||
    { cat "$dir/hyperfine.err" >&2; exit 1; }
  python3 - "$dir/times.json" "$copy" "$bytes" <<'PY'
import json, sys
results = [(r["median"], min(r["times"]), max(r["times"])) for r in json.load(open(sys.argv[1]))["results"]]
names = ["velmaris-cli -q", "velmaris-cli -q --json", "velmaris-cli -q --plot FILE", "velmaris-cli -q --delta FILE",
         "dd of the delta's size", "dd of the delta's size, conv=fsync", "reference -q", "reference -q --json"]
t = {name: r for name, r in zip(names, results)}
plain = t["velmaris-cli -q"][0]
print(f"{sys.argv[2]} pair, difference file {int(sys.argv[3]) / 2**20:.0f} MiB")
for name, (median, low, high) in t.items():
    print(f"  {name:<36} {median:7.3f} s  ({low:.3f} to {high:.3f})")
if "reference -q" in t:
    print(f"  residual: -q {plain / t['reference -q'][0]:.2f}x, --json "
          f"{t['velmaris-cli -q --json'][0] / t['reference -q --json'][0]:.2f}x the reference's")
print(f"  --plot: {t['velmaris-cli -q --plot FILE'][0] - plain:+.3f} s on -q")
delta = t["velmaris-cli -q --delta FILE"][0]
print(f"  --delta: {delta / (plain + t[names[4]][0]):.2f}x -q plus dd, "
      f"{delta / (plain + t[names[5]][0]):.2f}x -q plus dd with conv=fsync")
PY
done
echo "load: $(uptime | sed 's/.*load average: //')"
