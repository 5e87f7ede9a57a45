# Sourced by the benchmark scripts: a canonical 16-bit stereo header, and the free-space check
# that comes before a pair is written.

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
