#!/usr/bin/env bash
# Starts the built program in a private X server and drives it like a person would, with no
# window manager or, with --window-manager, under openbox:
# - the main window's outer size is 640 x 480, centred on the screen;
# - Ctrl+O opens the selection dialog, centred over the main window to the pixel, at its first
#   show and after the master is chosen; Enter with no file selected brings the "Info" box;
# - Help > About opens the About window, centred too;
# - after a first comparison the hidden progress window is titled "    Status" and asks the
#   window manager for a title and a border only;
# - Ctrl+X ends with status 0.
# Usage: smoke_xvfb.sh path/to/velmaris [--window-manager]
# Exits 77 (skipped) when a tool is missing, unless CI is set: then that is a failure.
set -uo pipefail

program=${1:?usage: smoke_xvfb.sh path/to/velmaris [--window-manager]}
with_wm=false
[[ "${2:-}" == --window-manager ]] && with_wm=true
[[ -x "$program" ]] || { echo "FAIL: no program at $program" >&2; exit 1; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
main_title='Velmaris - comparison of 2 WAV-files (sample by sample, 16 bit stereo only)'
master_title='Select 1st WAVE file (master)'
copy_title='Select 2nd WAVE file (copy)'
about_title='About Velmaris'
status_title='    Status'
screen_width=1280
screen_height=1024

fail() { echo "FAIL: $*" >&2; exit 1; }

tools=(Xvfb xdotool xwininfo xprop)
$with_wm && tools+=(openbox)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null && continue
  [[ -n "${CI:-}" ]] && fail "$tool not installed (scripts/install-deps installs it)"
  echo "skipped: $tool not installed"
  exit 77
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null
  [[ -n "$wm_pid" ]] && wait "$wm_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls `condition` every 0.1 s for at most `tenths` tenths of a second.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A 16-bit stereo 44100 Hz file of `frames` frames whose samples are all 257 (bytes 0x01).
le32() {
  # shellcheck disable=SC2059
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}
write_wav() {
  local path=$1 bytes=$(($2 * 4))
  {
    printf 'RIFF'; le32 $((bytes + 36)); printf 'WAVEfmt '; le32 16
    printf '\x01\x00\x02\x00'; le32 44100; le32 176400; printf '\x04\x00\x10\x00'
    printf 'data'; le32 "$bytes"
    head -c "$bytes" /dev/zero | tr '\0' '\1'
  } >"$path"
}

# Before the first analysis the dialog opens in the program's folder: the program goes into a
# folder of its own, beside the pair it is to compare.
cp "$program" "$work/velmaris"
write_wav "$work/a.wav" 200000
write_wav "$work/b.wav" 200000

# A free display: Xvfb picks it and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

if $with_wm; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 100 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"
fi

(cd "$work" && exec ./velmaris) >"$work/program.log" 2>&1 &
app_pid=$!

pattern() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][().*+?^$|\\]/\\&/g')"; }
find_window() { xdotool search --onlyvisible --name "$(pattern "$1")" 2>/dev/null | head -n1; }
has_window() { [[ -n "$(find_window "$1")" ]]; }
lacks_window() { [[ -z "$(find_window "$1")" ]]; }
wait_window() {
  wait_for 100 has_window "$1" || fail "$2 brought no window titled \"$1\"; log: $(cat "$work/program.log")"
  find_window "$1"
}
focus() { xdotool windowfocus --sync "$1" || fail "cannot focus window $1"; }

# A window's outer rectangle, "left top width height": its own rectangle and the frame that the
# window manager reports (none without one).
outer() {
  local info extents
  info=$(xwininfo -id "$1") || return 1
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  awk -v extents="${extents:-0,0,0,0}" '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2}
    END {split(extents, e, ","); print x - e[1], y - e[3], w + e[1] + e[2], h + e[3] + e[4]}' <<<"$info"
}

# The place of a window centred over the main window: (W - w) / 2 + L, (H - h) / 2 + T, on the
# nearest pixel.
centred_over_main() {
  awk -v main="$(outer "$main_window")" -v own="$(outer "$1")" '
    function nearest(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
    BEGIN {split(main, m, " "); split(own, o, " ")
           print nearest((m[3] - o[3]) / 2 + m[1]), nearest((m[4] - o[4]) / 2 + m[2])}'
}
place_of() { outer "$1" | cut -d' ' -f1,2; }
is_centred() { [[ "$(place_of "$1")" == "$(centred_over_main "$1")" ]]; }
expect_centred() {
  wait_for 20 is_centred "$1" ||
    fail "$2 stands at $(place_of "$1"), not at $(centred_over_main "$1") (main window: $(outer "$main_window"))"
}

main_window=$(wait_window "$main_title" "the start")
main_is_placed() {
  [[ "$(outer "$main_window")" == "$(((screen_width - 640) / 2)) $(((screen_height - 480) / 2)) 640 480" ]]
}
wait_for 50 main_is_placed || fail "main window's outer rectangle is $(outer "$main_window"), not 640 x 480 centred"

focus "$main_window"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window "$master_title" "Ctrl+O")
expect_centred "$dialog" "the dialog"
first_place=$(place_of "$dialog")

# Nothing is selected when the dialog opens: Enter presses OK, which says so.
focus "$dialog"
xdotool key Return
info_box=$(wait_window "Info" "Enter in the dialog")
focus "$info_box"
xdotool key Return
wait_for 100 lacks_window "Info" || fail "the Info box did not close"

# The master by typing the start of its name; the dialog stays where it is.
focus "$dialog"
xdotool type a
xdotool key Return
wait_for 100 has_window "$copy_title" || fail "choosing the master did not lead to \"$copy_title\""
expect_centred "$dialog" "the dialog after the master was chosen"
[[ "$(place_of "$dialog")" == "$first_place" ]] || fail "the dialog moved from $first_place to $(place_of "$dialog")"

xdotool type b
xdotool key Return
wait_for 100 lacks_window "$copy_title" || fail "choosing the copy did not close the dialog"

# The progress window exists from the first comparison on and is hidden once it has ended.
# Looking at it only then leaves nothing to a race with the short time it is shown.
find_any() { xdotool search --name "$(pattern "$1")" 2>/dev/null | head -n1; }
status_hidden() {
  local id
  id=$(find_any "$status_title")
  [[ -n "$id" ]] && xwininfo -id "$id" | grep -q 'Map State: IsUnMapped'
}
wait_for 300 status_hidden || fail "no hidden window titled \"$status_title\" after the comparison"
status_window=$(find_any "$status_title")
name=$(xprop -id "$status_window" WM_NAME | sed -n 's/^WM_NAME([A-Z_0-9]*) = //p')
[[ "$name" == "\"$status_title\"" ]] || fail "progress window title is $name"
# Flags functions and decorations; the functions move only; the decorations a border and a title.
hints=$(xprop -id "$status_window" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
[[ "$hints" == "0x3, 0x4, 0xa, 0x0, 0x0" ]] || fail "progress window's _MOTIF_WM_HINTS are \"$hints\""

focus "$main_window"
xdotool key --clearmodifiers alt+h
xdotool key a
about=$(wait_window "$about_title" "Help > About")
expect_centred "$about" "the About window"
focus "$about"
xdotool key Return
wait_for 100 lacks_window "$about_title" || fail "Enter did not close the About window"

focus "$main_window"
xdotool key --clearmodifiers ctrl+x
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 100 exited || fail "Ctrl+X did not end the program"
wait "$app_pid"
status=$?
app_pid=
[[ $status -eq 0 ]] || fail "exit status $status; log: $(cat "$work/program.log")"
echo "ok$($with_wm && echo ' under openbox'): main window 640 x 480 centred, dialog and About window centred over it," \
  "Info box, progress window's title and hints, Ctrl+X ended with status 0"
