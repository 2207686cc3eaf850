#!/usr/bin/env bash
# scripts/run from nothing: a fresh, empty build folder, so it configures and builds
# braxo-gl.exe and the sample game itself, lays out the game folder and runs it headless (no
# DISPLAY): exit code 0, the log it names exists and ends well, the screenshot it names is a
# PNG of the desktop, and the game folder holds the exe, the program library and prog.xml.
#   run_clean.sh <source root>
# Runs on the Wine prefix of the test run (WINEPREFIX); its own Xvfb display comes from scripts/run.
set -uo pipefail
root="$1"
work="$(mktemp -d /tmp/braxo-run-clean.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/run.out" 2>/dev/null | tail -n 40; exit 1; }

env -u DISPLAY BRAXO_BUILD_DIR="$work/build" BRAXO_RUN_WINEPREFIX="$WINEPREFIX" BRAXO_RUN_FEATURES=NO_POPUPS \
  BRAXO_JOBS="${BRAXO_JOBS:-3}" "$root/scripts/run" >"$work/run.out" 2>&1
code=$?
[ "$code" = 0 ] || fail "scripts/run ended with $code"
grep -q "^== building braxo-gl.exe and the sample game" "$work/run.out" || fail "scripts/run did not build"
for file in braxo-gl.exe prog.dll prog.xml; do
  [ -f "$work/build/game/$file" ] || fail "the game folder has no $file"
done
log="$(sed -n 's/^log: //p' "$work/run.out")"
[ -n "$log" ] && [ -f "$log" ] || fail "no log named, or it does not exist: '$log'"
grep -q "Shutdown successful. Closing console and logging." "$log" || fail "the log does not end well"
shot="$(sed -n 's/^screenshot: //p' "$work/run.out")"
[ "$shot" = "$work/build/screenshot.png" ] || fail "no screenshot named"
[ "$(identify -format '%m %w' "$shot" 2>/dev/null)" = "PNG 1280" ] || fail "the screenshot is not a PNG of the 1280-wide desktop"
grep -q "^exit code: 0" "$work/run.out" || fail "no exit code line"
echo "scripts/run on a clean build tree: OK"
