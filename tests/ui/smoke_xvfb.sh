#!/usr/bin/env bash
# Starts the built program in a private X server and drives it like a person would, with no
# window manager or, with --window-manager, under openbox, fluxbox or icewm, at Qt's scale
# factor given by --scale (1 unless given; the screen is 1280 x 1024 logical pixels at each):
# - the main window's outer size is 640 x 480, centred on the screen;
# - Ctrl+O opens the selection dialog, centred over the main window to the pixel (at a scale
#   other than 1, within a logical pixel), at its first show and after the master is chosen,
#   where it stays; Enter with no file selected brings the "Info" box; the main window has no
#   native child windows;
# - Help > About opens the About window, centred too;
# - after a first comparison the hidden progress window is titled "    Status" and asks the
#   window manager for a title and a border only;
# - where the window manager minimizes windows whatever their hints (openbox), a minimize of the
#   dialog, the Info box or the About window takes the main window with it and is undone at
#   once; a minimize of the main window stays until it is restored, and the dialog comes back
#   with it;
# - Ctrl+X ends with status 0;
# - the build that holds each comparison at its first step: the shown progress window stands
#   centred on the screen, within the same rounding, and stays out of the task bar and the pager
#   at each show; minimized during a comparison (where the window manager minimizes it), it
#   leaves the main window normal and active after it, and comes back normal at the next one.
# Usage: smoke_xvfb.sh path/to/velmaris path/to/velmaris_held_run path/to/velmaris_write_wav
#        [--window-manager openbox|fluxbox|icewm] [--scale FACTOR]
# Exits 77 (skipped) when a tool is missing, unless CI is set: then that is a failure.
set -uo pipefail

usage='usage: smoke_xvfb.sh path/to/velmaris path/to/velmaris_held_run path/to/velmaris_write_wav [--window-manager openbox|fluxbox|icewm] [--scale FACTOR]'
program=${1:?$usage}
held_program=${2:?$usage}
write_wav=${3:?$usage}
shift 3
wm=
scale=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --window-manager) wm=${2:?$usage}; shift 2 ;;
    --scale) scale=${2:?$usage}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case "$wm" in
  "" | openbox | fluxbox | icewm) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
with_wm=false
[[ -n "$wm" ]] && with_wm=true
# Openbox minimizes a window whatever its Motif hints say, so the program undoes it; fluxbox and
# icewm honour the hints and offer no minimize of the dialog, the About window or the progress
# window.
minimizes_all=false
[[ "$wm" == openbox ]] && minimizes_all=true
for p in "$program" "$held_program" "$write_wav"; do
  [[ -x "$p" ]] || { echo "FAIL: no program at $p" >&2; exit 1; }
done
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
held_program=$(cd "$(dirname "$held_program")" && pwd)/$(basename "$held_program")
main_title='Velmaris - comparison of 2 WAV-files (sample by sample, 16 bit stereo only)'
master_title='Select 1st WAVE file (master)'
copy_title='Select 2nd WAVE file (copy)'
about_title='About Velmaris'
status_title='    Status'
# The screen holds 1280 x 1024 logical pixels at every scale.
screen_width=$(awk -v s="$scale" 'BEGIN {print int(1280 * s + 0.5)}')
screen_height=$(awk -v s="$scale" 'BEGIN {print int(1024 * s + 0.5)}')

fail() { echo "FAIL: $*" >&2; exit 1; }

tools=(Xvfb xdotool xwininfo xprop)
$with_wm && tools+=("$wm")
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
spy_pid=
# Ends a process this test started: asked first, then forced, since a window manager may hold
# off the signal (fluxbox blocks it at times).
stop() {
  kill "$1" 2>/dev/null || return 0
  for ((i = 0; i < 50; i++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  [[ -n "$spy_pid" ]] && stop "$spy_pid"
  [[ -n "$app_pid" ]] && stop "$app_pid"
  [[ -n "$wm_pid" ]] && stop "$wm_pid"
  [[ -n "$xvfb_pid" ]] && stop "$xvfb_pid"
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
write_wav() { "$write_wav" constant "$1" "$2" 257; }

# Before the first analysis the dialog opens in the program's folder: the program goes into a
# folder of its own, beside the pair it is to compare.
cp "$program" "$work/velmaris"
write_wav "$work/a.wav" 200000
write_wav "$work/b.wav" 200000
mkdir "$work/held"
cp "$held_program" "$work/held/velmaris"
cp "$work/a.wav" "$work/b.wav" "$work/held/"

# A free display: Xvfb picks it and writes its number to the descriptor given. Without
# -noreset the server resets when its last client leaves (the xprop below, where no manager
# stays connected), and a program connecting in that moment is refused.
start_server() {
  : >"$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 ${screen_width}x${screen_height}x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  # The number comes before the server takes connections; a busy machine shows the gap.
  display_ready() { xprop -root >/dev/null 2>&1; }
  wait_for 100 display_ready || fail "Xvfb takes no connection on $DISPLAY: $(cat "$work/xvfb.log")"
}
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# The manager's check window names it once it manages the screen.
wm_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n "$check" ]] && xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS
}
wm_settled() { wm_ready || ! kill -0 "$wm_pid" 2>/dev/null; }
# A home of its own: fluxbox and icewm write their settings there on their first start.
start_wm() {
  local command=("$wm")
  [[ "$wm" == openbox ]] && command=(openbox --sm-disable)
  rm -rf "$work/home"
  mkdir "$work/home"
  HOME="$work/home" "${command[@]}" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for 300 wm_settled && wm_ready
}

# On a busy machine a window manager now and then fails to open a display that answers xprop:
# both start anew, at most three times.
for attempt in 1 2 3; do
  start_server
  $with_wm || break
  start_wm && break
  [[ $attempt == 3 ]] &&
    fail "$wm did not start on $DISPLAY: $(cat "$work/wm.log"); Xvfb: $(cat "$work/xvfb.log")"
  stop "$wm_pid"
  stop "$xvfb_pid"
  wm_pid=
  xvfb_pid=
done

start_program() {
  (cd "$1" && QT_SCALE_FACTOR="$scale" exec ./velmaris) >"$work/program.log" 2>&1 &
  app_pid=$!
}
start_program "$work"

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
# At scale 1 the pixel of the rule; else the program places in logical pixels and Qt rounds them
# and the sizes to device pixels: within a logical pixel of the unrounded place.
is_centred() {
  awk -v main="$(outer "$main_window")" -v own="$(outer "$1")" -v s="$scale" '
    function nearest(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
    function off(v) { return v < 0 ? -v : v }
    BEGIN {split(main, m, " "); split(own, o, " ")
           x = (m[3] - o[3]) / 2 + m[1]; y = (m[4] - o[4]) / 2 + m[2]
           if (s == 1) exit !(o[1] == nearest(x) && o[2] == nearest(y))
           exit !(off(o[1] - x) <= s && off(o[2] - y) <= s)}'
}
expect_centred() {
  wait_for 50 is_centred "$1" ||
    fail "$2 stands at $(place_of "$1"), not at $(centred_over_main "$1") (main window: $(outer "$main_window"))"
}

# ICCCM state and map state of a window: "Normal IsViewable" when it is on screen.
state_of() {
  printf '%s %s' "$(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p')" \
    "$(xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Map State: //p')"
}
# Without a window manager nobody sets WM_STATE.
on_screen="Normal IsViewable"
$with_wm || on_screen=" IsViewable"
all_in_state() {
  local want=$1 w; shift
  for w in "$@"; do [[ "$(state_of "$w")" == "$want" ]] || return 1; done
}
states_of() { local w; for w in "$@"; do printf '%s: %s; ' "$w" "$(state_of "$w")"; done; }
active_window() { xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # //p'; }
is_active() { [[ $(($(active_window))) -eq $1 ]]; }

# Minimizes `target` by the window manager's own means (WM_CHANGE_STATE, as its minimize button
# does) after the user worked in it. The window manager takes the main window with it; the
# program must bring back every window named, normal and mapped, with the target active.
minimize_comes_back() {
  local target=$1 what=$2
  shift 2
  focus "$target"
  # xprop prints the state once, then at each change; it reads the state anew each time, so a
  # quick undo may print Normal for Iconic.
  xprop -spy -id "$main_window" WM_STATE >"$work/spy" 2>/dev/null &
  spy_pid=$!
  wait_for 50 grep -q 'window state' "$work/spy" || fail "xprop -spy printed nothing"
  changed() { [[ $(grep -c 'window state' "$work/spy") -ge 2 ]]; }
  # A busy openbox at times drops the request: asked again, as a user clicks again.
  for _ in 1 2 3; do
    xdotool windowminimize "$target"
    wait_for 30 changed && break
  done
  changed ||
    fail "minimizing $what did not minimize the main window: the check would prove nothing; $(states_of "$main_window" "$target")"
  wait_for 50 all_in_state "Normal IsViewable" "$@" || fail "minimizing $what left: $(states_of "$@")"
  wait_for 50 is_active "$target" || fail "after minimizing $what the active window is $(active_window), not $target"
  kill "$spy_pid"
  wait "$spy_pid" 2>/dev/null
  spy_pid=
}

main_window=$(wait_window "$main_title" "the start") || exit 1
# At a scale other than 1 within a logical pixel of 640 x 480 logical pixels, and of the centre.
main_is_placed() {
  awk -v main="$(outer "$main_window")" -v s="$scale" -v sw="$screen_width" -v sh="$screen_height" '
    function off(v) { return v < 0 ? -v : v }
    BEGIN {split(main, m, " ")
           if (s == 1) exit !(m[1] == (sw - 640) / 2 && m[2] == (sh - 480) / 2 && m[3] == 640 && m[4] == 480)
           exit !(off(m[3] - 640 * s) <= s && off(m[4] - 480 * s) <= s &&
                  off(m[1] - (sw - m[3]) / 2) <= s && off(m[2] - (sh - m[4]) / 2) <= s)}'
}
wait_for 50 main_is_placed || fail "main window's outer rectangle is $(outer "$main_window"), not 640 x 480 centred"

focus "$main_window"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window "$master_title" "Ctrl+O") || exit 1
expect_centred "$dialog" "the dialog"
first_place=$(place_of "$dialog")
# Only the top-level windows are windows of the window system. Qt gives a window a child of its
# own where the window manager reads the time of the last input there (icewm).
children=$(xwininfo -children -id "$main_window" | grep '^ *0x[0-9a-f]* ' | grep -vc '"Qt NET_WM User Time Window"')
[[ "$children" == 0 ]] || fail "the main window has $children child windows: $(xwininfo -children -id "$main_window")"

# Functions move, resize and close; decorations border, resize handles, title and menu: no
# minimize and no maximize, which a manager that honours the hints leaves out of the actions.
keeps_hints() {
  local hints actions
  hints=$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
  [[ "$hints" == "0x3, 0x26, 0x1e, 0x0, 0x0" ]] || fail "$2's _MOTIF_WM_HINTS are \"$hints\""
  $with_wm && ! $minimizes_all || return 0
  actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
  [[ "$actions" != *_NET_WM_ACTION_MINIMIZE* && "$actions" != *_NET_WM_ACTION_MAXIMIZE* ]] ||
    fail "$wm offers more than the hints allow $2: $actions"
}
keeps_hints "$dialog" "the dialog"

if $minimizes_all; then
  minimize_comes_back "$dialog" "the dialog" "$main_window" "$dialog"
  # The main window's own minimize stays, the dialog with it, until the user restores it.
  focus "$main_window"
  xdotool windowminimize "$main_window"
  wait_for 50 all_in_state "Iconic IsUnMapped" "$main_window" "$dialog" ||
    fail "minimizing the main window left: $(states_of "$main_window" "$dialog")"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    all_in_state "Iconic IsUnMapped" "$main_window" "$dialog" ||
      fail "the program undid the main window's minimize: $(states_of "$main_window" "$dialog")"
    sleep 0.1
  done
  # As a task bar restores it.
  xdotool windowactivate "$main_window"
  wait_for 50 all_in_state "Normal IsViewable" "$main_window" "$dialog" ||
    fail "restoring the main window left: $(states_of "$main_window" "$dialog")"
fi

# Nothing is selected when the dialog opens: Enter presses OK, which says so.
focus "$dialog"
xdotool key Return
info_box=$(wait_window "Info" "Enter in the dialog") || exit 1
$minimizes_all && minimize_comes_back "$info_box" "the Info box" "$main_window" "$dialog" "$info_box"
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
about=$(wait_window "$about_title" "Help > About") || exit 1
expect_centred "$about" "the About window"
keeps_hints "$about" "the About window"
$minimizes_all && minimize_comes_back "$about" "the About window" "$main_window" "$about"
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

# The held build: each comparison waits at its first step until release-run appears beside it.
start_program "$work/held"
main_window=$(wait_window "$main_title" "the start of the held build") || exit 1
skips_taskbar() {
  local states
  states=$(xprop -id "$1" _NET_WM_STATE)
  [[ "$states" == *_NET_WM_STATE_SKIP_TASKBAR* && "$states" == *_NET_WM_STATE_SKIP_PAGER* ]]
}
# Chooses `first` and `second` by name; status_window is the progress window once the
# comparison holds.
held_comparison() {
  local window
  focus "$main_window"
  xdotool key --clearmodifiers ctrl+o
  window=$(wait_window "$master_title" "Ctrl+O in the held build") || exit 1
  focus "$window"
  xdotool type "$1"
  xdotool key Return
  window=$(wait_window "$copy_title" "the master in the held build") || exit 1
  focus "$window"
  xdotool type "$2"
  xdotool key Return
  status_window=$(wait_window "$status_title" "the comparison of $1 and $2") || exit 1
}
release_and_wait() {
  touch "$work/held/release-run"
  wait_for 300 lacks_window "$status_title" || fail "the released comparison did not end"
}

# The shown progress window stands centred on the whole screen, as the dialog over the main window.
is_centred_on_screen() {
  awk -v own="$(outer "$1")" -v s="$scale" -v sw="$screen_width" -v sh="$screen_height" '
    function nearest(v) { return v < 0 ? -int(-v + 0.5) : int(v + 0.5) }
    function off(v) { return v < 0 ? -v : v }
    BEGIN {split(own, o, " "); x = (sw - o[3]) / 2; y = (sh - o[4]) / 2
           if (s == 1) exit !(o[1] == nearest(x) && o[2] == nearest(y))
           exit !(off(o[1] - x) <= s && off(o[2] - y) <= s)}'
}

held_comparison a b
wait_for 50 is_centred_on_screen "$status_window" ||
  fail "the progress window stands at $(outer "$status_window") on a screen of $screen_width x $screen_height"
skips_taskbar "$status_window" || fail "the progress window's _NET_WM_STATE: $(xprop -id "$status_window" _NET_WM_STATE)"
if $minimizes_all; then
  xdotool windowminimize "$status_window"
  wait_for 50 all_in_state "Iconic IsUnMapped" "$main_window" ||
    fail "minimizing the progress window did not minimize the main window: $(states_of "$main_window")"
fi
release_and_wait
wait_for 50 all_in_state "$on_screen" "$main_window" ||
  fail "after the comparison the main window is $(states_of "$main_window")"
if $with_wm; then
  wait_for 50 is_active "$main_window" || fail "after the comparison the active window is $(active_window)"
fi

# Swapped, the pair is new: a second show, in the task bar's sense as the first.
held_comparison b a
skips_taskbar "$status_window" ||
  fail "the progress window's _NET_WM_STATE at its second show: $(xprop -id "$status_window" _NET_WM_STATE)"
all_in_state "$on_screen" "$status_window" "$main_window" ||
  fail "at the second comparison: $(states_of "$status_window" "$main_window")"
release_and_wait
focus "$main_window"
xdotool key --clearmodifiers ctrl+x
wait_for 100 exited || fail "Ctrl+X did not end the held build"
app_pid=

echo "ok$($with_wm && echo " under $wm") at scale $scale: main window 640 x 480 centred, dialog and About window centred over it," \
  "no native child windows, Info box, progress window centred, its title, hints and task bar state," \
  "$($minimizes_all && echo 'minimizes undone or kept, ')Ctrl+X ended with status 0"
