#!/usr/bin/env bash
# The developer console on the screen: the sample game in developer mode, the console opened
# by pressing its toggle key, then a filter typed into its input line. The toggle key is set in
# developer.xml (console_toggle_key "INSERT"): the default toggle character, the section sign,
# has no key in Xvfb's keyboard map, and the key xdotool maps for it just for one press is
# not reliably seen by Wine.
#   console_shot.sh <source root> <win64 build folder>
# Open: the panel (0.2, 0.3, 0.5) at alpha 0.6 over the top 80% of the window, blended over the
# game's own picture (its magenta clear and its green bitmap), its white lower edge, the game's
# pixels untouched below, and log lines as white text in the row above the input line.
# Filtered: only the one stored line that holds the typed text is drawn, in the newest row, with
# the matched part in the highlight colour (#1199ff). No popup comes up at any point.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/shots.sh" "$1" "$2" console

start_display
layout_game sample_frames=1000000
sed -i 's|developer_mode="1"|developer_mode="1" console_toggle_key="INSERT"|' "$game/developer.xml"
start_game
W="$win_w" H="$win_h"
P=$((H * 8 / 10))
magenta="255 0 255"
panel="$(blend_rgb 0.2 0.3 0.5 0.6 $magenta)"

focus_game || fail "cannot focus the game's window"
xdotool key Insert
# Open when the white lower edge of the panel has reached 80% of the height.
console_open() {
  shot open && near "$(pixel open $((W - 30)) "$P")" "255 255 255" 6 && near "$(pixel open $((W - 30)) $((P - 1)))" "$panel" 6
}
wait_for 60 console_open || fail "the console did not open: at $((W - 30)),$P $(pixel open $((W - 30)) "$P")"

# The lower edge (2 rows, white) and the game's own pixels below it.
[ "$(count_near open "$W" 2 0 "$P" '#FFFFFF' 3)" = $((W * 2)) ] || fail "the panel's lower edge is not white across"
below=$((H - P - 2))
[ "$(count_near open "$W" "$below" 0 $((P + 2)) '#FF00FF' 2)" = $((W * below)) ] ||
  fail "the game's picture below the panel is not untouched magenta"

# The input line's separator: the row (white at 0.75 over the panel) above the input line.
sep_colour="$(blend_rgb 1 1 1 0.75 $panel)"
sep=""
for ((y = P - 1; y > P - 80; y--)); do
  if near "$(pixel open $((W - 30)) "$y")" "$sep_colour" 6; then sep="$y"; break; fi
done
[ -n "$sep" ] || fail "no separator above the input line"
adv=$((P - 2 - sep))
[ "$adv" -ge 8 ] && [ "$adv" -le 60 ] || fail "the input line is $adv pixels high"
echo "panel $P px, input line $adv px high"

# The panel colour: the input line's band right of the caret holds nothing but the panel.
band=$((P - sep - 1))
[ "$(count_near open $((W - 40)) "$band" 30 $((sep + 1)) "$(hex $panel)" 2)" = $(((W - 40) * band)) ] ||
  fail "the panel is not (0.2, 0.3, 0.5) at alpha 0.6 over magenta: $(pixel open 300 $((P - 3))), expected $panel"
# Over the whole log area the panel colour is the ground the text is written on.
ground="$(count_near open $((W - 8)) "$sep" 0 0 "$(hex $panel)" 2)"
[ "$ground" -ge $(((W - 8) * sep / 2)) ] || fail "the log area is mostly not the panel colour ($ground pixels)"
# Blended over the game's own pixels: its green bitmap at (10, 10) shows through.
green="$(blend_rgb 0.2 0.3 0.5 0.6 0 255 0)"
seen="$(count_near open 32 32 10 10 "$(hex $green)" 2)"
[ "$seen" -ge 512 ] || fail "the game's green bitmap does not show through the panel ($seen of 1024 pixels $green)"
# Log lines: white text in the newest row above the separator, from the left margin.
text="$(count_near open $((W - 20)) "$adv" 10 $((sep - adv)) '#FFFFFF' 3)"
[ "$text" -ge 30 ] || fail "no white text of a log line in the newest row ($text pixels)"

# A filter: only the line "Program initialization OK. Running program." matches.
xdotool type --delay 100 'Running program'
highlight="17 153 255"
filtered() {
  shot filtered && [ "$(count_near filtered $((W - 20)) "$adv" 10 $((sep - adv)) "$(hex $highlight)" 3)" -ge 30 ]
}
wait_for 60 filtered || fail "the matching line is not drawn with its highlighted part in the newest row"
# No other line: above the matching row (and below the game's text at the top) only the panel.
rows=$((sep - adv - 2 - 100))
[ "$(count_near filtered $((W - 20)) "$rows" 10 100 "$(hex $panel)" 2)" = $(((W - 20) * rows)) ] ||
  fail "lines other than the matching one are drawn"
# The typed text itself in the input line (white) below the separator.
[ "$(count_near filtered $((W - 40)) "$band" 10 $((sep + 1)) '#FFFFFF' 3)" -ge 30 ] || fail "the typed text is not shown"

close_game
echo "console screenshot: OK"
