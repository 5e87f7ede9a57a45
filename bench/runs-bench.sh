#!/usr/bin/env bash
# Whole-process time of velmaris-cli with the runs of differing frames (--json, --runs) next to
# the same command without options, on 30-minute 16-bit stereo 44100 Hz noise pairs: identical,
# every 37th block of the comparison changed, and two unrelated files. Warm cache, medians,
# hyperfine; the files are removed afterwards.
#   bench/runs-bench.sh [build folder] [runs] [minutes]
set -euo pipefail

build=${1:-build}
runs=${2:-11}
minutes=${3:-30}
source "$(dirname "$0")/pairs.sh"
noise_pairs "$build" "$minutes" runs
printf '%-12s %-22s %9s %9s %10s\n' "pair" "command" "seconds" "/ plain" "run_count"
for copy in identical every37th independent; do
  c=$dir/$copy.wav
  count=$("$cli" -q --json "$m" "$c" | python3 -c 'import json, sys; print(json.load(sys.stdin)["run_count"])' || true)
  # -i: a pair that differs exits 1, as it should.
  hyperfine -N -i --warmup 1 --runs "$runs" --style none --export-json "$dir/times.json" \
    "$cli -q $m $c" "$cli -q --json $m $c" "$cli -q --runs $m $c" > /dev/null 2> "$dir/hyperfine.err" ||
    { cat "$dir/hyperfine.err" >&2; exit 1; }
  python3 - "$dir/times.json" "$copy" "$count" <<'PY'
import json, sys
plain, as_json, runs = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
for name, t in (("velmaris-cli", plain), ("velmaris-cli --json", as_json), ("velmaris-cli --runs", runs)):
    print(f"{sys.argv[2]:<12} {name:<22} {t:9.3f} {t / plain:9.3f} {sys.argv[3]:>10}")
PY
done
