#!/usr/bin/env bash
# Starts the built program in a private X server and drives it like a person would: the main
# window appears at 640 x 480, Ctrl+O opens the selection dialog, Ctrl+X ends with status 0.
# Usage: smoke_xvfb.sh path/to/velmaris
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -uo pipefail

program=${1:?usage: smoke_xvfb.sh path/to/velmaris}
[[ -x "$program" ]] || { echo "FAIL: no program at $program" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
main_title='Velmaris - comparison of 2 WAV-files (sample by sample, 16 bit stereo only)'
dialog_title='Select 1st WAVE file (master)'

for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls `condition` every 0.1 s for at most `tenths` tenths of a second.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A free display: Xvfb picks it and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
app_pid=$!

find_window() { xdotool search --onlyvisible --name "^$(printf '%s' "$1" | sed 's/[][().*+?^$|\\]/\\&/g')\$" 2>/dev/null | head -n1; }
has_window() { [[ -n "$(find_window "$1")" ]]; }

wait_for 150 has_window "$main_title" || fail "no window titled \"$main_title\"; log: $(cat "$work/program.log")"
main_window=$(find_window "$main_title")

# No window manager runs here, so there is no frame: the outer size is the X window's own size.
size_is_640x480() {
  local info width height
  info=$(xwininfo -id "$main_window") || return 1
  width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  [[ "$width" == 640 && "$height" == 480 ]]
}
wait_for 50 size_is_640x480 || fail "main window is not 640 x 480: $(xwininfo -id "$main_window" | grep -E 'Width|Height' | tr -s ' \n' ' ')"

xdotool windowfocus --sync "$main_window" || fail "cannot focus the main window"
xdotool key --clearmodifiers ctrl+o
wait_for 100 has_window "$dialog_title" || fail "Ctrl+O opened no window titled \"$dialog_title\""

xdotool windowfocus --sync "$main_window" || fail "cannot focus the main window again"
xdotool key --clearmodifiers ctrl+x
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 100 exited || fail "Ctrl+X did not end the program"
wait "$app_pid"
status=$?
app_pid=
[[ $status -eq 0 ]] || fail "exit status $status; log: $(cat "$work/program.log")"
echo "ok: window 640 x 480, dialog opened, Ctrl+X ended with status 0"
