#!/usr/bin/env bash
# Fails where the window program links the diagnosis, the metadata (and its XML parser) or the
# readers of the forms other than RIFF: a target in its link closure, or a symbol of theirs in the
# executable. The command line's executable must hold those symbols, so that the look can fail.
#   window_links_no_diagnosis.sh WINDOW_PROGRAM CLI_PROGRAM WINDOW_LINKED_TARGETS(comma-separated)
set -euo pipefail

window=$1
cli=$2
linked=$3
# Per target, classes whose code any use of it pulls in.
declare -A symbols=(
  [velmaris_diagnosis]='velmaris::(DiagnosisWatcher|Diagnosis|CombinationCount|ChangeModel|Fft)::'
  [velmaris_forms]='velmaris::forms::'
  [velmaris_metadata]='velmaris::metadata::'
  [pugixml::pugixml]='pugi::'
)

status=0
window_symbols=$(nm -C "$window")
cli_symbols=$(nm -C "$cli")
for target in "${!symbols[@]}"; do
  pattern=${symbols[$target]}
  if [[ ",$linked," == *,$target,* ]]; then
    echo "the window program links $target (its targets: $linked)" >&2
    status=1
  fi
  found=$(grep -cE "$pattern" <<<"$window_symbols" || true)
  if ((found > 0)); then
    echo "the window program holds $found symbols of $target:" >&2
    grep -E "$pattern" <<<"$window_symbols" | head -5 >&2
    status=1
  fi
  if (($(grep -cE "$pattern" <<<"$cli_symbols" || true) == 0)); then
    echo "velmaris-cli holds no symbol of $target: the look at the window program proves nothing" >&2
    status=1
  fi
done
exit $status
