#!/usr/bin/env bash
# The manual's option list (docs/velmaris-cli.1.rst) has one entry per option record, with the
# record's names and value, and names each word the value may be (**auto**): a record without its
# entry, an entry of no record, or a name, value or word that differs, fails.
# Usage: manual_matches_records.sh path/to/velmaris_list_option_records path/to/velmaris-cli.1.rst
set -euo pipefail
list=${1:?usage: manual_matches_records.sh LIST_OPTION_RECORDS MANUAL}
manual=${2:?usage: manual_matches_records.sh LIST_OPTION_RECORDS MANUAL}
records=$("$list")
[[ -n $records ]] || { echo "FAIL: no option records"; exit 1; }

# The entries of the OPTIONS section, one a line: an entry starts with '-' and goes on in the
# lines indented below it.
entries=$(awk '/^OPTIONS$/ { inside = 1; next } inside && /^[A-Z][A-Z ]*$/ { exit } inside' "$manual" | awk '
  /^-/ { if (entry != "") print entry; entry = $0; next }
  /^   / && entry != "" { sub(/^ +/, " "); entry = entry $0; next }
  { if (entry != "") print entry; entry = "" }
  END { if (entry != "") print entry }')
[[ -n $entries ]] || { echo "FAIL: no option list in the OPTIONS section of $manual"; exit 1; }

# An entry's names and value as a record spells them: "-j N, --jobs N" is "-j,--jobs<TAB>N".
key_of() {
  local head=${1%%  *} part names='' value=''
  local IFS=,
  for part in $head; do
    part=${part# }
    names+=${names:+,}${part%% *}
    [[ $part == *' '* ]] && value=${part#* }
  done
  value=${value#<}
  printf '%s\t%s\n' "$names" "${value%>}"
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
declare -A entry_of=()
while IFS= read -r entry; do
  key=$(key_of "$entry")
  [[ -z ${entry_of[$key]:-} ]] || { echo "FAIL: two entries for ${key%%$'\t'*}"; status=1; }
  entry_of[$key]=$entry
done <<<"$entries"

declare -A recorded=()
while IFS= read -r record; do
  fields=(); split_record "$record"
  names=${fields[0]} value=${fields[1]} words=${fields[3]}
  key=$names$'\t'$value
  recorded[$key]=1
  entry=${entry_of[$key]:-}
  if [[ -z $entry ]]; then
    echo "FAIL: the manual has no entry \"$names${value:+ $value}\" (names and value as the record gives them)"
    status=1
    continue
  fi
  for word in $words; do
    [[ $entry == *"**$word**"* ]] || { echo "FAIL: the entry of $names does not name **$word**"; status=1; }
  done
done <<<"$records"
for key in "${!entry_of[@]}"; do
  [[ -n ${recorded[$key]:-} ]] || { echo "FAIL: the manual's entry \"${entry_of[$key]:0:40}...\" is no option record's"; status=1; }
done
[[ $status -eq 0 ]] && echo "ok: the manual has the entries of the $(wc -l <<<"$records") option records"
exit $status
