#!/usr/bin/env bash
# Whole-process time of velmaris-cli with the diagnosis (--explain alone, and --json, which also
# keeps the runs) next to the same command without options, on 30-minute 16-bit stereo 44100 Hz
# noise pairs: identical, every 37th block of the comparison changed by one step, and two
# unrelated files. Warm cache, medians, hyperfine; the files are removed afterwards.
#   bench/diagnosis-bench.sh [build folder] [runs] [minutes]
set -euo pipefail

build=${1:-build}
runs=${2:-11}
minutes=${3:-30}
source "$(dirname "$0")/pairs.sh"
noise_pairs "$build" "$minutes" diagnosis
printf '%-12s %-24s %9s %9s  %s\n' "pair" "command" "seconds" "/ plain" "diagnosis"
for copy in identical every37th independent; do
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
