#!/usr/bin/env bash
# Whole-process time of velmaris-cli on 30-minute identical pairs of four formats, next to cat
# reading both files and cmp -s on the same pair. Warm cache, medians, hyperfine. One pair at a
# time is written (noise behind a header such as sox writes, by velmaris_bench_pairs --format),
# measured and removed.
#   bench/format-bench.sh [path/to/velmaris-cli] [runs] [minutes]
set -euo pipefail

cli=${1:-build/cli/velmaris-cli}
runs=${2:-7}
minutes=${3:-30}
[[ -x $cli ]] || { echo "no velmaris-cli at $cli (build it first)" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
command -v python3 > /dev/null || { echo "python3 is needed to read hyperfine's figures" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-format-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
source "$(dirname "$0")/pairs.sh"
bench_pairs "$cli"

# name, bits, channels, float (0/1)
formats=("16-bit stereo:16:2:0" "24-bit stereo:24:2:0" "16-bit 6 channels:16:6:0" "float 32 stereo:32:2:1")

# Peak resident memory of one run, in KiB, where GNU time is there to tell it.
peak_kib() {
  [[ -x /usr/bin/time ]] || { echo "-"; return; }
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n1
}

frames=$((minutes * 60 * 44100))
printf '%-22s %9s %9s %9s %9s %9s %12s\n' "pair" "cli (s)" "cat (s)" "cmp (s)" "/ cat" "/ cmp -s" "growth (KiB)"
for entry in "${formats[@]}"; do
  IFS=: read -r name bits channels float <<<"$entry"
  need=$((2 * frames * bits / 8 * channels / 1024 + 1024))
  require_free_kib "$dir" "$need"
  # The memory a comparison adds: a one-second pair of the same format is the baseline.
  kind=int
  ((float)) && kind=float
  "$writer" --format "$dir/small.wav" "$bits" "$channels" "$kind" 44100
  base=$(peak_kib "$cli" -q "$dir/small.wav" "$dir/small.wav")
  "$writer" --format "$dir/master.wav" "$bits" "$channels" "$kind" "$frames"
  cp "$dir/master.wav" "$dir/copy.wav"
  status=0
  "$cli" -q "$dir/master.wav" "$dir/copy.wav" > /dev/null || status=$?
  [[ $status -eq 0 ]] || { echo "velmaris-cli said $status on the identical $name pair" >&2; exit 1; }
  peak=$(peak_kib "$cli" -q "$dir/master.wav" "$dir/copy.wav")
  growth=-
  [[ $peak != - && $base != - ]] && growth=$((peak - base))
  hyperfine -N --warmup 1 --runs "$runs" --style none --export-json "$dir/times.json" \
    "$cli -q $dir/master.wav $dir/copy.wav" "cat $dir/master.wav $dir/copy.wav" \
    "cmp -s $dir/master.wav $dir/copy.wav" > /dev/null
  python3 - "$dir/times.json" "$name" "$growth" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cli, cat, cmp = (r["median"] for r in results)
print(f"{sys.argv[2]:<22} {cli:9.3f} {cat:9.3f} {cmp:9.3f} {cli / cat:9.2f} {cli / cmp:9.2f} {sys.argv[3]:>12}")
EOF
  rm -f "$dir/master.wav" "$dir/copy.wav" "$dir/small.wav"
done
