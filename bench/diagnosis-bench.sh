#!/usr/bin/env bash
# Whole-process time of velmaris-cli with the diagnosis (--explain alone, and --json, which also
# keeps the runs) next to the same command without options, on 30-minute 16-bit stereo 44100 Hz
# noise pairs: identical, every 37th block of the comparison changed by one step, two unrelated
# files, and (where sox is there) copies that differ in every sample, made by sox -D vol 0.5
# and dcshift 0.01. Warm cache, medians, hyperfine; the files are removed afterwards.
#   bench/diagnosis-bench.sh [build folder] [runs] [minutes]
set -euo pipefail

build=${1:-build}
runs=${2:-11}
minutes=${3:-30}
source "$(dirname "$0")/pairs.sh"
noise_pairs "$build" "$minutes" diagnosis
copies=(identical every37th independent)
if command -v sox > /dev/null; then
  require_free_kib "$dir" $((2 * minutes * 60 * 44100 * 4 / 1024 + 1024))
  sox -D "$m" "$dir/vol0.5.wav" vol 0.5
  sox -D "$m" "$dir/dcshift.wav" dcshift 0.01 2> /dev/null  # the loudest samples clip, as they should
  copies+=(vol0.5 dcshift)
fi
printf '%-12s %-24s %9s %9s  %s\n' "pair" "command" "seconds" "/ plain" "diagnosis"
for copy in "${copies[@]}"; do
  c=$dir/$copy.wav
  found=$("$cli" -q --json "$m" "$c" | python3 -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["diagnosis"]))' || true)
  # -i: a pair that differs exits 1, as it should.
  hyperfine -N -i --warmup 2 --runs "$runs" --style none --export-json "$dir/times.json" \
    "$cli -q $m $c" "$cli -q --explain $m $c" "$cli -q --json $m $c" > /dev/null 2> "$dir/hyperfine.err" ||
    { cat "$dir/hyperfine.err" >&2; exit 1; }
  python3 - "$dir/times.json" "$copy" "$found" <<'PY'
import json, sys
plain, explain, as_json = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
for name, t in (("velmaris-cli", plain), ("velmaris-cli --explain", explain), ("velmaris-cli --json", as_json)):
    print(f"{sys.argv[2]:<12} {name:<24} {t:9.3f} {t / plain:9.3f}  {sys.argv[3] if name != 'velmaris-cli' else ''}")
PY
done
