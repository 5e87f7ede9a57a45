# Sourced by the benchmark scripts: a canonical 16-bit stereo header, the free-space check that
# comes before a pair is written, and the noise pairs of velmaris_bench_pairs.

le32() {
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"
  printf "\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"
}

# canonical_header DATA_BYTES [RATE]: the 44 bytes in front of DATA_BYTES of 16-bit stereo.
canonical_header() {
  local bytes=$1 rate=${2:-44100}
  printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x02\x00'; le32 "$rate"; le32 $((rate * 4)); printf '\x04\x00\x10\x00'
  printf 'data'; le32 "$bytes"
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
