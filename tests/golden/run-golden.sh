#!/usr/bin/env bash
# The golden record of velmaris-cli's output: writes the seeded pairs, runs the program once per
# option on the pairs it concerns, from inside SCRATCH so that only relative names appear, and
# prints each command, its standard output, its standard error and its exit status. Builds nothing.
#   tests/golden/run-golden.sh CLI PAIR_WRITER SCRATCH               the record on standard output
#   tests/golden/run-golden.sh CLI PAIR_WRITER SCRATCH --check FILE  fails with the diff against FILE
#   tests/golden/run-golden.sh CLI PAIR_WRITER SCRATCH --update FILE rewrites FILE (a change meant)
# e.g. tests/golden/run-golden.sh build/cli/velmaris-cli build/tests/golden/velmaris_golden_pairs \
#        build/golden-scratch --update tests/golden/cli.golden
set -euo pipefail

[[ $# -eq 3 || ($# -eq 5 && ($4 == --check || $4 == --update)) ]] ||
  { echo "usage: run-golden.sh CLI PAIR_WRITER SCRATCH [--check|--update FILE]" >&2; exit 2; }
cli=$(realpath "$1")
writer=$(realpath "$2")
scratch=$3
action=${4:-}
golden=${5:+$(realpath -m "$5")}

rm -rf "$scratch"
mkdir -p "$scratch"
"$writer" "$scratch/files"
record=$(realpath "$scratch")/record.txt
cd "$scratch/files"
export SOURCE_DATE_EPOCH=0 LC_ALL=C TZ=UTC
unset LANG LANGUAGE COLUMNS

# One invocation: its command, then what it printed; a last line without its newline is marked.
show() {
  if [[ -s $1 ]]; then
    cat "$1"
    [[ $(tail -c 1 "$1" | od -An -c) == *'\n'* ]] || printf '\n[no newline at the end]\n'
  fi
}
run() {
  local status=0
  "$cli" "$@" < /dev/null > ../out 2> ../err || status=$?
  printf '=== velmaris-cli%s\n--- stdout\n' "${*:+ $*}"
  show ../out
  printf -- '--- stderr\n'
  show ../err
  printf -- '--- exit %d\n\n' "$status"
}
# Folders with --jsonl and more than one job print each pair when it is done: the lines sorted.
run_sorted() {
  local status=0
  "$cli" "$@" < /dev/null > ../out 2> ../err || status=$?
  sort ../out > ../out-sorted
  sort ../err > ../err-sorted
  printf '=== velmaris-cli%s (lines sorted)\n--- stdout\n' "${*:+ $*}"
  show ../out-sorted
  printf -- '--- stderr\n'
  show ../err-sorted
  printf -- '--- exit %d\n\n' "$status"
}

record() {
  local m=pairs/m16.wav c f j s mode
  # Usage and its errors.
  run
  run --help
  run --version
  run --no-such-option "$m" "$m"
  run "$m"
  run --json --jsonl "$m" "$m"
  run --search-seconds 0 "$m" "$m"
  run --search-seconds 601 "$m" "$m"
  run --search-seconds x "$m" "$m"
  run --layout sideways "$m" "$m"
  run --align middle "$m" "$m"
  run -j 0 tree/master tree/copy
  run --shard 0/2 tree/master tree/copy
  run --shard 3/2 tree/master tree/copy
  run --shard 1/2 "$m" "$m"
  run -r "$m" "$m"
  run --manifest manifest.txt "$m" "$m"
  run --runs tree/master tree/copy
  run --explain tree/master tree/copy
  run tree/master "$m"
  run "$m" tree/copy

  # Each copy against the master, without options.
  for c in same one gain dc polarity swapped independent late early overhang short lead200 lead900 silent \
    list junk-after rf64 truncated bad-riff bad-fmt no-data rate48k md5-right md5-wrong absent; do
    run "$m" "pairs/$c.wav"
  done
  run "pairs/same.wav" "$m"
  run "pairs/late.wav" "$m"
  run "pairs/overhang.wav" "$m"
  run pairs/tiny.bin "$m"
  run pairs/silent.wav pairs/silent.wav
  run pairs/lead200.wav pairs/lead900.wav
  for f in u8-mono i16-mono i16-6ch i24 i32 f32 f64; do
    run "pairs/m-$f.wav" "pairs/m-$f.wav"
    run "pairs/m-$f.wav" "pairs/c-$f.wav"
  done
  run "$m" pairs/m-i24.wav
  run pairs/m-u8-mono.wav pairs/m-i16-mono.wav
  run pairs/m-f32.wav pairs/m-f64.wav
  run bench/master.wav bench/master.wav
  run bench/master.wav bench/every37th.wav

  # Each option alone.
  for c in same one gain swapped late overhang short lead200 truncated bad-riff bad-fmt rate48k absent; do
    run --json "$m" "pairs/$c.wav"
  done
  run --json pairs/m-f32.wav pairs/c-f32.wav
  run --json pairs/m-i16-6ch.wav pairs/c-i16-6ch.wav
  run --json "$m" pairs/m-i24.wav
  run --json bench/master.wav bench/every37th.wav
  for c in same one late absent; do run --jsonl "$m" "pairs/$c.wav"; done
  for c in one late overhang short; do run -q "$m" "pairs/$c.wav"; done
  for c in same short overhang; do run --strict "$m" "pairs/$c.wav"; done
  for mode in auto window chunks WINDOW; do
    for c in same list junk-after rf64 bad-riff bad-fmt; do run --layout "$mode" "$m" "pairs/$c.wav"; done
    run --layout "$mode" pairs/m-i24.wav pairs/c-i24.wav
  done
  for mode in first-nonzero none search Search; do
    for c in same late early overhang lead200 independent; do run --align "$mode" "$m" "pairs/$c.wav"; done
    run --align "$mode" pairs/lead200.wav pairs/lead900.wav
    run --align "$mode" pairs/silent.wav pairs/silent.wav
  done
  run --align search --search-seconds 0.001 "$m" pairs/late.wav
  run --align search --search-seconds 0.5 "$m" pairs/late.wav
  for c in same one gain short independent; do run --runs "$m" "pairs/$c.wav"; done
  run --runs bench/master.wav bench/every37th.wav
  for c in same one gain dc polarity swapped independent late early short overhang lead200; do
    run --explain "$m" "pairs/$c.wav"
  done
  run --explain bench/master.wav bench/every37th.wav
  run --explain pairs/m-i24.wav pairs/c-i24.wav
  for c in same one md5-right md5-wrong truncated absent; do run --md5 "$m" "pairs/$c.wav"; done
  run --md5 pairs/m-i24.wav pairs/c-i24.wav
  run --md5 pairs/md5-right.wav pairs/md5-wrong.wav
  run --md5 --json pairs/md5-right.wav pairs/md5-wrong.wav
  for c in one truncated absent; do run --digest sha256 --digest xxh128 "$m" "pairs/$c.wav"; done
  run --digest md5 --md5 pairs/m-i24.wav pairs/c-i24.wav
  run --digest sha512 --json pairs/m-i24.wav pairs/c-i24.wav
  run --metadata "$m" pairs/list.wav
  run --metadata-strict pairs/md5-right.wav pairs/md5-wrong.wav
  run --metadata-strict --json pairs/list.wav "$m"
  run -r --metadata tree/master tree/copy

  # Folders and manifests; where the order is promised, one job and four give the same text.
  for j in 1 4; do
    run -j "$j" tree/master tree/copy
    run -r -j "$j" tree/master tree/copy
    run -r -j "$j" --json tree/master tree/copy
    run -r -j "$j" -q tree/master tree/copy
    run -r -j "$j" --strict tree/master tree/copy
    run -r -j "$j" --md5 --json tree/master tree/copy
    run -r -j "$j" --layout chunks tree/master tree/copy
    run -r -j "$j" --align none tree/master tree/copy
    run -j "$j" --manifest manifest.txt
    run -j "$j" --json --manifest manifest.txt
  done
  run -r -j 1 --jsonl tree/master tree/copy
  run_sorted -r -j 4 --jsonl tree/master tree/copy
  run -j 1 --jsonl --manifest manifest.txt
  run_sorted -j 4 --jsonl --manifest manifest.txt
  for s in 1/1 1/2 2/2 1/3 2/3 3/3; do run -r -j 1 --shard "$s" tree/master tree/copy; done
  run -j 1 --shard 2/3 --manifest manifest.txt
  run -r -j 1 tree/master/sub tree/copy/sub
  run -r -j 1 tree/master tree/absent
  run -j 1 --manifest bad-manifest.txt
  run -j 1 --manifest absent.txt

  # A fixity manifest of the masters, checked against the copies, and a hostile line among them.
  (cd tree/master && find . -type f | LC_ALL=C sort | sed 's|^\./||' | tr '\n' '\0' | xargs -0 sha256sum --) \
    > ../masters.sha256
  printf '%064d  ../outside.wav\n' 0 >> ../masters.sha256
  run --verify-manifest ../masters.sha256 tree/copy
  run --json --verify-manifest ../masters.sha256 tree/copy
  run --jsonl --verify-manifest ../masters.sha256 tree/copy
  run --verify-manifest absent.sha256 tree/copy
  # The copies' own manifests, written by folder mode and checked back; a second write is refused.
  mkdir -p ../written
  run -r -j 1 --write-manifest ../written tree/master tree/copy
  run --verify-manifest ../written/manifest-sha256.txt tree/copy
  run --verify-manifest ../written/manifest-audio-sha256.txt tree/copy
  run -r -j 1 --write-manifest ../written tree/master tree/copy
}

record > "$record"
case $action in
  --check)
    diff -u "$golden" "$record" || { echo "velmaris-cli's output differs from $5 (the diff above)" >&2; exit 1; } ;;
  --update) cp "$record" "$golden" ;;
  *) cat "$record" ;;
esac
