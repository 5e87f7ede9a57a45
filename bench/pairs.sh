# Sourced by the benchmark scripts: the free-space check that comes before files are written,
# and the program that writes them, velmaris_bench_pairs (bench/WritePairs.cpp).

# bench_pairs CLI: sets writer to the velmaris_bench_pairs of the build that holds CLI.
bench_pairs() {
  writer=$(dirname "$1")/../bench/velmaris_bench_pairs
  [[ -x $writer ]] || { echo "no $writer (build the benchmarks first)" >&2; exit 2; }
}

# require_free_kib DIR KIB: stops the benchmark where DIR has less room than the files need.
require_free_kib() {
  local free
  free=$(df -Pk "$1" | awk 'NR == 2 { print $4 }')
  ((free > $2)) || { echo "$1 has $free KiB free, the files need $2" >&2; exit 2; }
}

# noise_pairs BUILD MINUTES NAME: checks for velmaris-cli, velmaris_bench_pairs, hyperfine and
# python3, writes the 30-minute (MINUTES) noise master and its copies identical, every37th and
# independent into a fresh folder that is removed on exit, and sets cli, dir and m.
noise_pairs() {
  local build=$1 minutes=$2 name=$3
  cli=$build/cli/velmaris-cli
  local pairs=$build/bench/velmaris_bench_pairs
  [[ -x $cli && -x $pairs ]] || { echo "no $cli or $pairs (build both first)" >&2; exit 2; }
  command -v hyperfine > /dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
  command -v python3 > /dev/null || { echo "python3 is needed to read hyperfine's figures" >&2; exit 2; }
  dir=$(mktemp -d "${TMPDIR:-/tmp}/velmaris-$name-bench.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
  require_free_kib "$dir" $((4 * minutes * 60 * 44100 * 4 / 1024 + 1024))
  "$pairs" "$dir" "$minutes" > /dev/null
  m=$dir/master.wav
}
