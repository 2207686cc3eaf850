# Shared by the screenshot checks of the developer tools (sourced, not run):
#   source shots.sh <source root> <win64 build folder> <name>
# Lays out the sample game in a folder of its own, runs braxo-gl.exe under Wine on an Xvfb
# display of this check's own (the test run's Wine prefix), and offers waiting, input through
# xdotool, screenshots of the whole screen and pixel checks with ImageMagick. A failure keeps the
# screenshots and the game's log in ${TMPDIR:-/tmp}/braxo-shots-<name>. Every wait polls with a
# generous limit: the machine is shared, and a slow frame must not fail a check.
set -uo pipefail
root="$1"
win="$2"
name="$3"
work="$(mktemp -d /tmp/braxo-shots.XXXXXX)"
game="$work/game"
keep="${TMPDIR:-/tmp}/braxo-shots-$name"
xvfb_pid=""
game_pid=""
log=""

cleanup() {
  # BRAXO_KEEP_SHOTS=1 keeps the screenshots of a passing run too, for a look.
  [ "${BRAXO_KEEP_SHOTS:-0}" = 1 ] && rm -rf "$keep" && mkdir -p "$keep" && cp -f "$work"/*.png "$keep/" 2>/dev/null
  [ -n "$game_pid" ] && kill -KILL "$game_pid" >/dev/null 2>&1
  # The prefix's Wine session has met this display: end it before the display goes, so that
  # the next Wine test's windows show on its own display (a session kept over a vanished display
  # left the next game's window unseen). The checks run alone, so nothing else uses it.
  if [ -n "$xvfb_pid" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p >/dev/null 2>&1
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 143" TERM INT

fail() {
  echo "FAIL: $*"
  rm -rf "$keep" && mkdir -p "$keep"
  cp -f "$work"/*.png "$keep/" 2>/dev/null
  [ -n "$log" ] && cp -f "$log" "$keep/game.log" 2>/dev/null
  echo "screenshots and log kept in $keep"
  exit 1
}

# An X display of our own, as large as the test run's desktop (the Wine prefix's desktop size
# is taken from the display its first process ran on), with its own ALSA device.
start_display() {
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 5>&-
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
  mkdir -p "$work/home"
  printf 'pcm.!default { type file; slave.pcm "null"; file "/dev/null"; format "raw" }\n' >"$work/home/.asoundrc"
}

# The sample game's folder: the exe, prog.dll, its resources and the global font; prog.xml
# values given as key=value replace or join the APPLICATION node's.
layout_game() {
  mkdir -p "$game"
  cp "$win/bin/braxo-gl.exe" "$win/samples/prog.dll" "$game/" || fail "no braxo-gl.exe or prog.dll in $win"
  cp "$root"/samples/res/* "$game/"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$game/global.ttf" || fail "no DejaVuSans.ttf"
  local pair key value
  for pair in "$@"; do
    key="${pair%%=*}" value="${pair#*=}"
    if grep -q " $key=\"" "$game/prog.xml"; then
      sed -i "s|$key=\"[^\"]*\"|$key=\"$value\"|" "$game/prog.xml"
    else
      sed -i "s|sample_frames=|$key=\"$value\" sample_frames=|" "$game/prog.xml"
    fi
  done
}

find_log() {
  find "$WINEPREFIX/drive_c/users" -path '*Sample_Game*' -name '*.log' -newer "$work/started" -printf '%T@ %p\n' \
    2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-
}

# Polls (0.2 s pauses) until the command succeeds or the seconds have passed.
wait_for() {  # seconds, command...
  local until=$((SECONDS + $1)); shift
  while :; do
    "$@" && return 0
    [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && return 1
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.2
  done
}
log_has() { log="$(find_log)"; [ -n "$log" ] && grep -qF -- "$1" "$log"; }

# Starts the game (its arguments go to braxo-gl.exe) and waits until it runs its frames.
start_game() {
  touch "$work/started"
  sleep 1  # the log must be newer than the mark
  (cd "$game" && HOME="$work/home" exec wine ./braxo-gl.exe "$@" >"$work/wine.out" 2>&1) &
  game_pid=$!
  wait_for 120 log_has "Program initialization OK. Running program." || fail "the game did not start running"
  wait_for 60 window_geometry || fail "no window titled 'Sample Game'"
}

# Client area of the game's window on the screen: win_x win_y win_w win_h. Without a window
# manager the X window is the client area.
window_geometry() {
  local info
  info="$(xwininfo -name "Sample Game" 2>/dev/null)" || return 1
  win_x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
  win_y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
  win_w="$(sed -n 's/.*Width: *//p' <<<"$info")"
  win_h="$(sed -n 's/.*Height: *//p' <<<"$info")"
  [ -n "$win_x" ] && [ -n "$win_w" ] && [ "$win_w" -gt 1 ]
}

# Keyboard input goes to the game's window: focused, and a Shift press seen by the program (a
# key-up event in the log), so that no later key is lost while Wine activates the window.
key_ups() { grep -c "sample: event 9$" "$(find_log)" 2>/dev/null; }
focus_game() {
  local id before attempt
  for attempt in 1 2 3 4 5 6; do
    id="$(xdotool search --name '^Sample Game$' 2>/dev/null | head -n 1)"
    [ -n "$id" ] && xdotool windowfocus --sync "$id" >/dev/null 2>&1
    before="$(key_ups)"
    xdotool key shift >/dev/null 2>&1
    wait_for 5 eval '[ "$(key_ups)" -gt "$before" ]' && return 0
  done
  return 1
}

shot() {  # name -> $work/<name>.png, the whole screen
  import -window root "$work/$1.png" 2>/dev/null
}

# The colour at a point of a screenshot, in the window's coordinates: "r g b" (0-255).
pixel() {  # shot, x, y
  local x=$((win_x + $2)) y=$((win_y + $3))
  convert "$work/$1.png" -format \
    "%[fx:int(255*p{$x,$y}.r+0.5)] %[fx:int(255*p{$x,$y}.g+0.5)] %[fx:int(255*p{$x,$y}.b+0.5)]" info: 2>/dev/null
}

# How many pixels of a rectangle (window coordinates) lie within the fuzz of the colour.
count_near() {  # shot, width, height, x, y, colour, fuzz (percent)
  local crop="$work/crop.miff" flat="$work/flat.miff" differ
  convert "$work/$1.png" -crop "$2x$3+$((win_x + $4))+$((win_y + $5))" +repage "$crop" 2>/dev/null || { echo 0; return; }
  convert -size "$2x$3" "xc:$6" "$flat"
  differ="$(compare -metric AE -fuzz "$7%" "$crop" "$flat" null: 2>&1)"
  echo $(($2 * $3 - ${differ%% *}))
}

# The colour a source colour (0-1 components) at the alpha blends to over a destination
# (0-255 components), as "#rrggbb"; and its components as "r g b".
blend_rgb() {  # r g b alpha dr dg db
  awk -v r="$1" -v g="$2" -v b="$3" -v a="$4" -v dr="$5" -v dg="$6" -v db="$7" 'BEGIN {
    printf "%d %d %d\n", r * a * 255 + dr * (1 - a) + 0.5, g * a * 255 + dg * (1 - a) + 0.5, b * a * 255 + db * (1 - a) + 0.5 }'
}
hex() { printf '#%02X%02X%02X' "$1" "$2" "$3"; }

# Whether "r g b" lies within the tolerance of the expected components on every channel.
near() {  # actual "r g b", expected "r g b", tolerance
  local a=($1) e=($2) i
  [ "${#a[@]}" = 3 ] || return 1
  for i in 0 1 2; do
    [ $((a[i] - e[i])) -le "$3" ] && [ $((e[i] - a[i])) -le "$3" ] || return 1
  done
}

# Closes the game as a player would (Alt+F4) and checks that it ended well.
close_game() {
  focus_game
  xdotool key alt+F4 >/dev/null 2>&1
  wait_for 60 log_has "Shutdown successful. Closing console and logging." || fail "the game did not shut down after Alt+F4"
  local i
  for i in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
  wait "$game_pid"
  local code=$?
  game_pid=""
  [ "$code" = 0 ] || fail "the game ended with exit code $code"
  ! grep -q "\[ERROR\]" "$log" || fail "errors in the log"
  ! grep -q "\[POPUP\]" "$log" || fail "popups in the log: $(grep "\[POPUP\]" "$log" | head -n 3)"
}
