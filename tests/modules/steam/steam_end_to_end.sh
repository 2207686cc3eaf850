#!/usr/bin/env bash
# The sample game under Wine with the feature STEAM: braxo-gl.exe loads addon-steam.dll from
# its folder, which runs against the steam_api64.dll stand-in placed beside it for this run only.
# Checks the exit code, the module's lines in the game's log (the stand-in's warning text
# arrives as "STEAM: ..."), and the stand-in's call log (start-up, a frame's callbacks, the
# leaderboard of the game's loose leaderboards.xml, the shutdown); then the same game without
# the library, which the module cannot run without.
#   steam_end_to_end.sh <source root> <win64 build folder>
# Runs on the Wine prefix and X display of the test run (WINEPREFIX, DISPLAY).
set -uo pipefail
root="$1"
win="$2"
work="$(mktemp -d /tmp/braxo-steam-e2e.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -n "${log:-}" ] && cat "$log"; exit 1; }

ln -s "$win" "$work/win64"
game="$work/game"
mkdir -p "$game" "$work/standin"
cp "$win/samples/prog.dll" "$game/" || fail "no sample game"
cp "$root"/samples/res/* "$game/"
# A loose categories file: the module reads it only once start-up has added res:// as a search path.
mkdir -p "$game/leaderboards"
printf '<?xml version="1.0"?>\n<root>\n<array id="CATEGORIES">\n<node id="high_score" />\n</array>\n</root>\n' \
  >"$game/leaderboards/leaderboards.xml"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] && cp "$font" "$game/global.ttf"
cp "$win/bin/addon-steam.dll" "$game/" || fail "no addon-steam.dll"
cp "$win/tests/modules/steam/standin/steam_api64.dll" "$game/" || fail "no stand-in"
printf 'app_id 480\nsteam_id 76561197960287930\nwarning stand-in for the end-to-end run\n' >"$work/standin/scenario.txt"

# run_game: runs the game folder with the feature STEAM and sets log to the game's new log.
run_game() {
  sleep 1  # a log of an earlier run in the same second would pass for this one's
  local started
  started="$(date +%s)"
  BRAXO_STEAM_STANDIN_ROOT="Z:$work/standin" BRAXO_RUN_NO_BUILD=1 BRAXO_BUILD_DIR="$work" \
    BRAXO_RUN_WINEPREFIX="$WINEPREFIX" BRAXO_RUN_FEATURES="NO_POPUPS,STEAM,LEADERBOARDS" \
    "$root/scripts/run" "$game" >"$work/run.out" 2>&1
  local code=$?
  cat "$work/run.out"
  [ "$code" = 0 ] || fail "exit code $code"
  log="$(find "$WINEPREFIX/drive_c/users" -path '*Sample_Game*' -name '*.log' -newermt "@$started" \
    -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -n 1 | cut -d' ' -f2-)"
  [ -n "$log" ] || fail "no log"
}
run_game

python3 - "$log" "$work/standin/calls.log" <<'PY' || fail "see above"
import sys
def in_order(name, text, lines):
    at = 0
    for line in lines:
        found = text.find(line, at)
        if found < 0:
            print("missing in %s, in order: %s" % (name, line)); return False
        at = found + len(line)
    return True
log = open(sys.argv[1], encoding="latin-1").read()
calls = open(sys.argv[2], encoding="latin-1").read()
ok = in_order("the game's log", log, [
    "Initializing extension module 'Steam'...",
    "STEAM: stand-in for the end-to-end run", "Using Cloud implementation from module 'Steam'",
    "Program initialization OK. Running program.", "Shutdown successful."])
ok = in_order("the call log", calls, [
    "# steam_api stand-in", "SteamAPI_IsSteamRunning -> 1", "SteamAPI_Init -> 1",
    "ISteamClient::SetWarningMessageHook hook", "ISteamUserStats::RequestCurrentStats",
    "SteamAPI_RunCallbacks", "ISteamUserStats::StoreStats", "SteamAPI_Shutdown"]) and ok
if "ISteamUserStats::FindOrCreateLeaderboard 'high_score' 2 1" not in calls:
    print("the loose leaderboards.xml was not read: no FindOrCreateLeaderboard for 'high_score'"); ok = False
for absent in ["Unable to load module", "Failed to initialize extension 'Steam'"]:
    if absent in log:
        print("found in the game's log:", absent); ok = False
# The sample names no Steam app id, so the workshop service says it does not start; any other
# error fails the run.
for line in log.splitlines():
    if "[ERROR]" in line and "Not able to read Steam app id from product values." not in line:
        print("error in the game's log:", line); ok = False
# A call into a slot the module never uses means a declaration went out of place.
for line in calls.splitlines():
    if line.startswith("# unexpected call") or line.startswith("# call result"):
        print("in the call log:", line); ok = False
sys.exit(0 if ok else 1)
PY

# Without steam_api64.dll beside it the module's library does not load (the host's popup, which
# this run switches off, says so): the game runs on without Steam.
rm "$game/steam_api64.dll"
run_game
grep -qF "Registering module from file 'addon-steam.dll'" "$log" || fail "the module was not asked for"
grep -qF "Shutdown successful." "$log" || fail "no clean shutdown without the Steam library"
if grep -qF "Registering extension module 'Steam'" "$log"; then fail "the module loaded without its library"; fi
echo "steam end to end: OK"
