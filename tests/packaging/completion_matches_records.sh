#!/usr/bin/env bash
# The bash completion offers every name of every option record, and after an option that takes a
# value what its record completes the value to: its words, file names, folder names or nothing.
# After a flag come the operands, files or folders. A record the completion does not follow fails.
# Usage: completion_matches_records.sh path/to/velmaris_list_option_records path/to/velmaris-cli.bash
set -euo pipefail
list=${1:?usage: completion_matches_records.sh LIST_OPTION_RECORDS COMPLETION}
completion=${2:?usage: completion_matches_records.sh LIST_OPTION_RECORDS COMPLETION}
records=$("$list")
completion=$(realpath "$completion")
[[ -n $records ]] || { echo "FAIL: no option records"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch take.wav
mkdir takes

# shellcheck source=/dev/null
source "$completion"
# compopt acts only in a completion that bash itself runs: here it notes what it was asked.
asked=''
# shellcheck disable=SC2317  # called by the completion
compopt() { asked+=" $*"; }

# What the completion offers for the word after "$@": "words A B ..." (sorted), "files",
# "directories" or "nothing". With no match bash falls back to file names (-o default).
completes_to() {
  asked=''
  COMP_WORDS=(velmaris-cli "$@" '')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmaris_cli velmaris-cli '' "${!#}"
  local offered
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  if [[ $asked == *'-o dirnames'* || $offered == 'takes ' ]]; then echo directories
  elif [[ -n $offered && $offered == 'take.wav takes ' ]]; then echo files
  elif [[ -n $offered ]]; then echo "words ${offered% }"
  elif [[ $asked == *'+o default'* ]]; then echo nothing
  else echo files
  fi
}

# A record's four fields into the array fields (read -a would merge empty fields, tab being blank).
split_record() {
  local rest=$1
  while [[ $rest == *$'\t'* ]]; do
    fields+=("${rest%%$'\t'*}")
    rest=${rest#*$'\t'}
  done
  fields+=("$rest")
}

status=0
recorded_names=''
while IFS= read -r record; do
  fields=()
  split_record "$record"
  value=${fields[1]} kind=${fields[2]} words=${fields[3]}
  expected=files
  if [[ -n $value ]]; then
    expected=$kind
    [[ $kind != words ]] || expected="words $(tr ' ' '\n' <<<"$words" | sort | tr '\n' ' ' | sed 's/ $//')"
  fi
  IFS=, read -r -a names <<<"${fields[0]}"
  for name in "${names[@]}"; do
    recorded_names+=$name$'\n'
    got=$(completes_to "$name")
    [[ $got == "$expected" ]] || { echo "FAIL: after $name the completion offers $got, its record $expected"; status=1; }
  done
done <<<"$records"

# Every name for "-", nothing more.
COMP_WORDS=(velmaris-cli -)
COMP_CWORD=1
COMPREPLY=()
_velmaris_cli velmaris-cli - velmaris-cli
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
recorded_names=$(sort -u <<<"${recorded_names%$'\n'}")
missing=$(comm -23 <(echo "$recorded_names") <(echo "$offered") | tr '\n' ' ')
stale=$(comm -13 <(echo "$recorded_names") <(echo "$offered") | tr '\n' ' ')
[[ -z $missing ]] || { echo "FAIL: the completion lacks the options $missing"; status=1; }
[[ -z $stale ]] || { echo "FAIL: the completion offers options of no record: $stale"; status=1; }
[[ $status -eq 0 ]] && echo "ok: the completion follows the $(wc -l <<<"$records") option records"
exit $status
