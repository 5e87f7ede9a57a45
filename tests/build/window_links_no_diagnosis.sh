#!/usr/bin/env bash
# Fails where the window program links the diagnosis: a target in its link closure, or a symbol
# of the diagnosis in the executable. The command line's executable must hold those symbols.
#   window_links_no_diagnosis.sh WINDOW_PROGRAM CLI_PROGRAM WINDOW_LINKED_TARGETS(comma-separated)
set -euo pipefail

window=$1
cli=$2
linked=$3
# Classes of analysis/diagnosis/ whose code any use of the diagnosis pulls in.
symbols='velmaris::(DiagnosisWatcher|Diagnosis|CombinationCount|ChangeModel|Fft)::'

status=0
if [[ ",$linked," == *,velmaris_diagnosis,* ]]; then
  echo "the window program links velmaris_diagnosis (its targets: $linked)" >&2
  status=1
fi
found=$(nm -C "$window" | grep -cE "$symbols" || true)
if ((found > 0)); then
  echo "the window program holds $found symbols of the diagnosis:" >&2
  nm -C "$window" | grep -E "$symbols" | head -5 >&2
  status=1
fi
if (($(nm -C "$cli" | grep -cE "$symbols" || true) == 0)); then
  echo "velmaris-cli holds no symbol of the diagnosis: the look at the window program proves nothing" >&2
  status=1
fi
exit $status
