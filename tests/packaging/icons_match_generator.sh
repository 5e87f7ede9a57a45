#!/usr/bin/env bash
# The committed icons are what make-icon.py draws, and the PNG is 32 x 32: the size of the one
# hicolor folder it is installed into.
# Usage: icons_match_generator.sh path/to/resources
set -euo pipefail
resources=${1:?usage: icons_match_generator.sh RESOURCES}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && python3 "$resources/make-icon.py")
status=0
for icon in velmaris.xpm velmaris.png; do
  cmp -s "$work/$icon" "$resources/$icon" || { echo "FAIL: $icon differs from make-icon.py's drawing"; status=1; }
done
# Width and height are the big-endian words at bytes 16 and 20 of the PNG's header chunk.
size=$(od -An -tu1 -j16 -N8 "$resources/velmaris.png" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
[[ $size == 32x32 ]] || { echo "FAIL: velmaris.png is $size, not 32x32"; status=1; }
[[ $status -eq 0 ]] && echo "ok: both icons match the generator; the PNG is 32x32"
exit $status
