#!/usr/bin/env bash
# The manual's option list (docs/velmaris-cli.1.rst) describes exactly the long options that
# `velmaris-cli --help` lists: a new option without its entry, or an entry of an option that is
# gone, fails.
# Usage: manual_matches_help.sh path/to/velmaris-cli path/to/velmaris-cli.1.rst
set -euo pipefail
cli=${1:?usage: manual_matches_help.sh CLI MANUAL}
manual=${2:?usage: manual_matches_help.sh CLI MANUAL}

# The option column of --help, read as completion_matches_help.sh reads it.
help=$("$cli" --help)
from_help=$(sed -n 's/^ \{1,\}\(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//; s/ .*//' | tr ',' '\n' |
  grep -E '^--[A-Za-z0-9]' | sort -u)
[[ -n $from_help ]] || { echo "FAIL: no long option found in --help:"; echo "$help"; exit 1; }

# The entries of the reStructuredText option list: lines of the OPTIONS section that start with '-'.
entries=$(sed -n '/^OPTIONS$/,/^[A-Z][A-Z ]*$/p' "$manual" | grep -E '^-' || true)
described=$(grep -oE -- '--[A-Za-z0-9][A-Za-z0-9-]*' <<<"$entries" | sort -u || true)
[[ -n $described ]] || { echo "FAIL: no option list in the OPTIONS section of $manual"; exit 1; }

missing=$(comm -23 <(echo "$from_help") <(echo "$described"))
stale=$(comm -13 <(echo "$from_help") <(echo "$described"))
[[ -z $missing ]] || echo "FAIL: --help lists options the manual does not describe:" $missing
[[ -z $stale ]] || echo "FAIL: the manual describes options --help does not list:" $stale
[[ -z $missing && -z $stale ]] || exit 1
echo "ok: the manual describes the $(wc -l <<<"$from_help") long options of --help"
