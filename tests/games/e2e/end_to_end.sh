#!/usr/bin/env bash
# The end-to-end game (prog.cpp beside this script) in braxo-gl.exe or braxo-d3d11.exe under
# Wine, through scripts/run (without building): exit code 0, no error line, and a screenshot,
# taken when the game signals that its picture is held, whose pixels show each drawing family.
#   end_to_end.sh <source root> <win64 build folder> <the game's prog.dll> [gl|d3d11] [size]
# size says where the game's 800x600 window size comes from: variant (prog.xml's resolutions,
# the default), forced (developer.xml's force_resolution, over resolutions 1024x768) or own
# (the size the game asks for in the parameter check, with FREE_RESOLUTION, over resolutions
# 1024x768).
# Runs on the Wine prefix and X display of the test run (WINEPREFIX, DISPLAY).
set -uo pipefail
root="$1"
win="$2"
dll="$3"
program="${4:-gl}"
size="${5:-variant}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

work="$(mktemp -d /tmp/braxo-game-e2e.XXXXXX)"
trap 'rm -rf "$work"' EXIT
ln -s "$win" "$work/win64"
game="$work/game"
mkdir -p "$game"
cp "$dll" "$game/prog.dll"
cp "$here"/res/* "$game/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$game/global.ttf"
case "$size" in
  variant) ;;
  forced)
    sed -i 's/resolutions="800x600"/resolutions="1024x768"/' "$game/prog.xml"
    sed -i 's/force_windowed="1"/force_windowed="1" force_resolution="800x600"/' "$game/developer.xml" ;;
  own)
    sed -i -e 's/resolutions="800x600"/resolutions="1024x768"/' \
      -e 's/features="AUTOSCALE"/features="AUTOSCALE,FREE_RESOLUTION" e2e_size="800x600"/' "$game/prog.xml" ;;
  *) echo "FAIL: unknown size source $size"; exit 1 ;;
esac
grep -q 'resolutions="1024x768"' "$game/prog.xml" || [ "$size" = variant ] || { echo "FAIL: prog.xml not changed"; exit 1; }
shot="$work/shot.png"
keep="${TMPDIR:-/tmp}/braxo-game-e2e-failure-$program-$size"
fail() {
  echo "FAIL: $*"
  mkdir -p "$keep" && cp -f "$shot" "$keep/" 2>/dev/null && echo "screenshot kept: $keep/shot.png"
  [ -n "${log:-}" ] && cp -f "$log" "$keep/game.log" 2>/dev/null && echo "log kept: $keep/game.log"
  exit 1
}

started="$(date +%s)"
BRAXO_RUN_PROGRAM="$program" BRAXO_RUN_NO_BUILD=1 BRAXO_BUILD_DIR="$work" BRAXO_RUN_WINEPREFIX="$WINEPREFIX" \
  BRAXO_RUN_FEATURES=NO_POPUPS BRAXO_RUN_SCREENSHOT="$shot" BRAXO_RUN_SECONDS=100 \
  "$root/scripts/run" "$game" >"$work/run.out" 2>&1
code=$?
cat "$work/run.out"
log="$(find "$WINEPREFIX/drive_c/users" -path '*End_To_End_Game*' -name '*.log' -newermt "@$started" \
  -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)"
[ -n "$log" ] || fail "no log"
[ "$code" = 0 ] || fail "exit code $code"
lines=("Created window (800x600)" "Setting up autoscaling from 640x480 -> 800x600."
  "Renderer Initializing: 800x600 windowed.."
  "e2e: picture held for the capture" "e2e: capture done" "e2e: result updates=" "e2e: sequence refreshed"
  "is a sequence of 2 frames, which cannot be resized")
case "$size" in
  forced) lines+=("Selected 800x600. (forced)") ;;
  own) lines+=("Checking if program selected resolution (800x600 windowed) is supported by device.") ;;
esac
# Direct3D 11 reads render targets back; OpenGL does not.
if [ "$program" = d3d11 ]; then lines+=("e2e: render target read back"); else lines+=("e2e: no render target read-back"); fi
for line in "${lines[@]}"; do
  grep -qF "$line" "$log" || fail "missing in the log: $line"
done
! grep -qF "[ERROR]" "$log" || { grep -F "[ERROR]" "$log"; fail "error lines in the log"; }
[ -f "$shot" ] || fail "no screenshot"
cp -f "$shot" "${TMPDIR:-/tmp}/braxo-game-e2e-$program-$size.png" 2>/dev/null

convert "$shot" ppm:"$work/shot.ppm" || fail "screenshot unreadable"
readback=""
if [ "$program" = d3d11 ]; then
  convert "$game/readback.png" -alpha off ppm:"$work/readback.ppm" || fail "no readable readback.png"
  readback="$work/readback.ppm"
fi
python3 - "$work/shot.ppm" "$readback" <<'PY'
import sys

def read_ppm(path):
    data = open(path, "rb").read()
    # Binary PPM: "P6", width, height, 255, then RGB bytes.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]

width, height, pixels = read_ppm(sys.argv[1])

def pixel(x, y):
    i = 3 * (y * width + x)
    return tuple(pixels[i:i + 3])

def near(c, want, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(c, want))

# The client area: the cyan clear, 800x600.
cyan = (0, 255, 255)
xs = [x for x in range(width) for y in (height // 2,) if pixel(x, y) == cyan]
ys = [y for y in range(height) for x in (xs[0] + 2,) if xs and pixel(x, y) == cyan]
if not xs or not ys:
    print("FAIL: no cyan client area"); sys.exit(1)
left, top = xs[0], ys[0]
area = (xs[-1] - left + 1, ys[-1] - top + 1)

def at_program(x, y):  # a point of the game's 640x480 coordinates on screen
    return pixel(left + int(x * 1.25), top + int(y * 1.25))

failures = []
def check(name, ok, detail):
    if not ok:
        failures.append("%s: %s" % (name, detail))
    print("%-16s %s  %s" % (name, "ok" if ok else "FAILED", detail))

check("autoscale", area == (800, 600), "client area %dx%d, want 800x600" % area)

# Bitmap filters: the 2x2 checker on 64x64 (80x80 on screen). POINT: one colour per quarter and
# no other colour anywhere in it; LINEAR: blended colours around the middle.
pure = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
def quarters(x0, y0):
    return [at_program(x0 + 16, y0 + 16), at_program(x0 + 48, y0 + 16), at_program(x0 + 16, y0 + 48),
            at_program(x0 + 48, y0 + 48)]
def blended(x0, y0):
    count = 0
    for dy in range(4, 60, 2):
        for dx in range(4, 60, 2):
            if not any(near(at_program(x0 + dx, y0 + dy), p, 8) for p in pure):
                count += 1
    return count
point_quarters = quarters(40, 40)
point_ok = all(near(c, p, 8) for c, p in zip(point_quarters, pure)) and blended(40, 40) == 0
check("point_filter", point_ok, "quarters %s, %d blended samples" % (point_quarters, blended(40, 40)))
linear_mixed = blended(140, 40)
check("linear_filter", linear_mixed > 100, "%d blended samples of 784" % linear_mixed)

# The render target: blue, white only inside the scissor rectangle (32, 64, 96, 64) of it.
def target(x, y):
    return at_program(360 + x, 40 + y)
inside = [target(80, 96), target(40, 70), target(120, 122)]
outside = [target(80, 32), target(80, 160), target(180, 96), target(16, 96), target(240, 240)]
check("render_target", all(near(c, (0, 0, 255)) for c in outside) and all(near(c, (255, 255, 255)) for c in inside),
      "inside %s, outside %s" % (inside, outside))

# The same target read back by the renderer (where it can): top row first, the same rectangle
# white.
if sys.argv[2]:
    rw, rh, rpixels = read_ppm(sys.argv[2])
    def readback(x, y):
        i = 3 * (y * rw + x)
        return tuple(rpixels[i:i + 3])
    inside = [readback(80, 96), readback(33, 65), readback(126, 126)]
    outside = [readback(80, 32), readback(80, 160), readback(180, 96), readback(31, 96), readback(80, 129)]
    check("readback", (rw, rh) == (256, 256) and all(near(c, (0, 0, 255), 2) for c in outside)
          and all(near(c, (255, 255, 255), 2) for c in inside), "%dx%d inside %s, outside %s" % (rw, rh, inside, outside))

# The vertex buffer over the red rectangle: shader (green shows blue) and additive blending.
overlap = at_program(120, 232)
check("vertex_buffer", near(overlap, (255, 0, 255)), "overlap %s, want magenta" % (overlap,))
red = at_program(50, 250)
check("rectangle", near(red, (255, 0, 0)), "red rectangle %s" % (red,))

# Frame 1 of the refreshed sequence: red.
frame = at_program(308, 208)
check("sequence_refresh", near(frame, (255, 0, 0)), "frame 1 %s, want red" % (frame,))

# Text: white glyph pixels from about (40, 400), one line high.
white = [(x, y) for y in range(390, 440) for x in range(30, 320) if near(at_program(x, y), (255, 255, 255), 40)]
if white:
    box = (min(p[0] for p in white), min(p[1] for p in white), max(p[0] for p in white), max(p[1] for p in white))
    text_ok = len(white) > 80 and box[0] <= 46 and box[2] - box[0] > 80 and 8 <= box[3] - box[1] <= 40
else:
    box, text_ok = None, False
check("text", text_ok, "%d white samples, box %s" % (len(white), box))

if failures:
    print("FAIL: " + "; ".join(failures)); sys.exit(1)
PY
[ $? = 0 ] || fail "pixel checks"
echo "game end to end ($program, size from $size): OK"
