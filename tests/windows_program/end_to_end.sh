#!/usr/bin/env bash
# The sample game end to end under Wine, started through scripts/run (without building):
# exit code 0, the start-up, frame and shutdown lines in order, the sample's result line, and
# a screenshot that shows the game's picture (scripts/run takes it when the game signals that
# its picture is on screen and held), and its beep in the sound captured through an ALSA file
# device.
#   end_to_end.sh <source root> <win64 build folder> [gl|d3d11]
# gl (the default) runs braxo-gl.exe, d3d11 braxo-d3d11.exe: the same game and picture, plus
# that program's own renderer and keyboard lines.
# Runs on the Wine prefix and X display of the test run (WINEPREFIX, DISPLAY).
set -uo pipefail
root="$1"
win="$2"
program="${3:-gl}"
work="$(mktemp -d /tmp/braxo-e2e.XXXXXX)"
trap 'rm -rf "$work"' EXIT
ln -s "$win" "$work/win64"
# A failure keeps the screenshot and the log for a look afterwards.
fail() {
  echo "FAIL: $*"
  keep="${TMPDIR:-/tmp}/braxo-e2e-failure"
  [ "$program" = gl ] || keep="$keep-$program"
  mkdir -p "$keep" && cp -f "$work/shot.png" "$keep/" 2>/dev/null && echo "screenshot kept: $keep/shot.png"
  [ -n "${log:-}" ] && cp -f "$log" "$keep/game.log" 2>/dev/null && echo "log kept: $keep/game.log"
  exit 1
}

# Sound goes to an ALSA file device (Wine writes float32 stereo at 48 kHz).
mkdir -p "$work/home"
capture="$work/home/capture.raw"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "raw" }\n' "$capture" >"$work/home/.asoundrc"

started="$(date +%s)"
shot="$work/shot.png"
HOME="$work/home" BRAXO_RUN_PROGRAM="$program" BRAXO_RUN_NO_BUILD=1 BRAXO_BUILD_DIR="$work" BRAXO_RUN_WINEPREFIX="$WINEPREFIX" BRAXO_RUN_FEATURES=NO_POPUPS \
  BRAXO_RUN_SCREENSHOT="$shot" BRAXO_RUN_SECONDS=100 "$root/scripts/run" >"$work/run.out" 2>&1
code=$?
cp -f "$shot.windows.txt" "$work/windows.txt" 2>/dev/null

find_log() {
  find "$WINEPREFIX/drive_c/users" -path '*Sample_Game*' -name '*.log' -newermt "@$started" -printf '%T@ %p\n' \
    2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-
}
cat "$work/run.out"
[ "$code" = 0 ] || fail "exit code $code"
log="$(find_log)"
[ -n "$log" ] || fail "no log"
grep -q "^log: $log" "$work/run.out" || fail "scripts/run did not name the log"

# The window is titled with the program's title.
grep -q '"Sample Game"' "$work/windows.txt" 2>/dev/null || fail "no window titled 'Sample Game'"

# The lines in order.
python3 - "$log" "$program" <<'PY' || exit 1
import sys
text = open(sys.argv[1], encoding="latin-1").read()
program = sys.argv[2]
lines = ["Program implementation validation OK.", "Initializing extension module 'Simulation'...",
         "Initializing extension module 'Local Fallbacks'...", "Resolving implementations inside extensions modules...",
         "Checking parameters with the program before video init.",
         "Preinitialization complete.", "WIN32_WINNT defined to a00.", "Created window (640x480) on desktop (",
         "Renderer ready.", "Initializing Program 'Sample Game'..", "Program initialization OK. Running program.",
         "sample: event 100", "sample: picture held for the capture", "sample: capture done", "BRAXO Shutdown.",
         "Waiting for threads to exit... (", "sample: result frames=", "Unloading ProgImp Library.",
         "Shutdown successful. Closing console and logging.", "BRAXO log: 0 errors,"]
at = 0
for line in lines:
    found = text.find(line, at)
    if found < 0:
        print("FAIL: missing in order:", line); print(text); sys.exit(1)
    at = found + len(line)
if program == "d3d11":
    # The Direct3D 11 renderer on a device of Wine's, the run-time compiled shaders, Raw Input.
    at = 0
    for line in ["Created window (640x480)", "D3D11 renderer created a hardware device of feature level 11_",
                 "D3D11 renderer created color render target view with dimensions 640 x 480",
                 "Renderer Initialization done.", "Renderer ready."]:
        found = text.find(line, at)
        if found < 0:
            print("FAIL: missing in order:", line); print(text); sys.exit(1)
        at = found + len(line)
absent_lines = ["Time out", "[ERROR]"]
if program == "d3d11":
    absent_lines += ["[POPUP]", "Failed to initialize Raw Input.", "Failed to initialize the shader translator."]
for absent in absent_lines:
    if absent in text:
        print("FAIL: found", absent); print(text); sys.exit(1)
# At least its 180 frames (more while it held its picture for the screenshot), each updated
# and drawn once.
import re
result = re.search(r"sample: result frames=(\d+) updates=(\d+) draws=(\d+) ", text)
if not result or int(result.group(1)) < 180 or len(set(result.groups())) != 1:
    print("FAIL: result line"); print(text); sys.exit(1)
if "init_before_first_event=1 posted_event_frame=4 pool_jobs=100" not in text:
    print("FAIL: result line"); print(text); sys.exit(1)
PY

# The screenshot shows the game's window: the magenta clear of the 640x480 client area and the
# sample's green 32x32 bitmap at (10, 10) inside it.
[ -f "$shot" ] || fail "no screenshot"
box() {  # colour -> "width height x y" of the pixels of exactly that colour
  convert "$shot" -fill black +opaque "$1" -trim -format '%w %h %X %Y' info: 2>/dev/null
}
read -r mw mh mx my <<<"$(box '#FF00FF')"
read -r gw gh gx gy <<<"$(box '#00FF00')"
[ "${mw:-0}x${mh:-0}" = 640x480 ] || fail "magenta client area is ${mw:-0}x${mh:-0}, not 640x480"
[ "${gw:-0}x${gh:-0}" = 32x32 ] || fail "green bitmap is ${gw:-0}x${gh:-0}, not 32x32"
[ $((gx - mx)) = 10 ] && [ $((gy - my)) = 10 ] || fail "green bitmap at $((gx - mx)),$((gy - my)) in the window, not 10,10"
# The same bitmap drawn through the sample's Shader XML shader, translated at run time for the
# renderer (and compiled at run time for Direct3D 11): blue, 32x32 at (60, 10). Blue needs its
# texture source found and the general constant "gain" that the game sets on the GPU.
read -r bw bh bx by <<<"$(box '#0000FF')"
[ "${bw:-0}x${bh:-0}" = 32x32 ] || fail "blue bitmap of the translated shader is ${bw:-0}x${bh:-0}, not 32x32"
[ $((bx - mx)) = 60 ] && [ $((by - my)) = 10 ] || fail "blue bitmap at $((bx - mx)),$((by - my)) in the window, not 60,10"
# Its line of white text in the global font at (10, 60): glyph pixels from about there, one
# line high and wider than a few letters.
read -r tw th tx ty <<<"$(convert "$shot" -crop "640x480+${mx#+}+${my#+}" +repage -fill black +opaque '#FFFFFF' -trim \
  -format '%w %h %X %Y' info: 2>/dev/null)"
[ "${tw:-0}" -ge 150 ] && [ "${th:-0}" -ge 10 ] && [ "${th:-0}" -le 40 ] ||
  fail "no line of text: white pixels ${tw:-0}x${th:-0}"
tx="${tx#+}" ty="${ty#+}"
[ "${tx:-0}" -ge 10 ] && [ "${tx:-0}" -le 14 ] && [ "${ty:-0}" -ge 58 ] && [ "${ty:-0}" -le 80 ] ||
  fail "text at ${tx:-0},${ty:-0} in the window, not near 10,60"

# The beep: one 440 Hz tone of 0.2 s in the capture.
python3 - "$capture" <<'PY' || exit 1
import re, struct, subprocess, sys
path = sys.argv[1]
try:
    data = open(path, "rb").read()
except OSError:
    print("FAIL: no sound was captured"); sys.exit(1)
n = len(data) // 8
samples = struct.unpack("<%df" % (2 * n), data[: n * 8])
audible = [i for i in range(n) if abs(samples[2 * i]) > 0.01 or abs(samples[2 * i + 1]) > 0.01]
if not audible:
    print("FAIL: the capture is silent"); sys.exit(1)
first, last = audible[0], audible[-1]
length = last - first + 1
stat = subprocess.run(["sox", "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "48000", "-c", "2", path, "-n",
                       "trim", "%ds" % (first + length // 10), "%ds" % (length * 8 // 10), "remix", "1", "stat"],
                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode()
frequency = float(re.search(r"Rough\s+frequency:\s+([-0-9.e]+)", stat).group(1))
seconds = length / 48000.0
print("beep: %.0f Hz, %.3f s" % (frequency, seconds))
if not (430 <= frequency <= 450 and 0.15 <= seconds <= 0.25):
    print("FAIL: the beep is not one 440 Hz tone of 0.2 s"); sys.exit(1)
PY
echo "end to end: OK"
