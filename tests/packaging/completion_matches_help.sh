#!/usr/bin/env bash
# The bash completion offers exactly the long options that `velmaris-cli --help` lists: a new
# option without completion, or a completion of an option that is gone, fails.
# Usage: completion_matches_help.sh path/to/velmaris-cli path/to/velmaris-cli.bash
set -euo pipefail
cli=${1:?usage: completion_matches_help.sh CLI COMPLETION}
completion=${2:?usage: completion_matches_help.sh CLI COMPLETION}

# The option column of --help: indented lines starting with '-', up to the first double blank.
help=$("$cli" --help)
from_help=$(sed -n 's/^ \{1,\}\(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//; s/ .*//' | tr ',' '\n' |
  grep -E '^--[A-Za-z0-9]' | sort -u)
[[ -n $from_help ]] || { echo "FAIL: no long option found in --help:"; echo "$help"; exit 1; }

# What the completion offers for "--", asked the way bash asks it.
# shellcheck source=/dev/null
source "$completion"
COMP_WORDS=(velmaris-cli --)
COMP_CWORD=1
COMPREPLY=()
_velmaris_cli velmaris-cli -- velmaris-cli
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
[[ $(complete -p velmaris-cli) == *"-F _velmaris_cli"* ]] || { echo "FAIL: the file registers no completion"; exit 1; }

missing=$(comm -23 <(echo "$from_help") <(echo "$offered"))
stale=$(comm -13 <(echo "$from_help") <(echo "$offered"))
[[ -z $missing ]] || echo "FAIL: --help lists options the completion lacks:" $missing
[[ -z $stale ]] || echo "FAIL: the completion offers options --help does not list:" $stale
[[ -z $missing && -z $stale ]] || exit 1
echo "ok: the completion offers the $(wc -l <<<"$from_help") long options of --help"
