#!/usr/bin/env bash
# Developer overlays on the screen, switched on by holding their keys in the sample game in
# developer mode:
#   overlays_shot.sh <source root> <win64 build folder>
# F3, the frame-time graph: a black box at alpha 0.8 at (10, 10), n = width - 20 wide and 100
# high, its red 1/30 s line at alpha 0.5 at y = 110 - 100/0.1 x 1/30, and its green polyline
# at full colour; nothing below it or right of it; gone again when the key is up.
# F6, the information panel: black at alpha 0.8 over the top 210 rows, the grey column
# separators 200 apart, white column headings; the game's picture untouched below.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/shots.sh" "$1" "$2" overlays

start_display
layout_game sample_frames=1000000
start_game
W="$win_w" H="$win_h"
magenta="255 0 255"
dark="$(blend_rgb 0 0 0 0.8 $magenta)"

# --- F3: the frame-time graph ---
focus_game || fail "cannot focus the game's window"
xdotool keydown F3
n=$((W - 20))
graph_shown() { shot graph && near "$(pixel graph 500 30)" "$dark" 4; }
wait_for 60 graph_shown || { xdotool keyup F3; fail "no frame-time graph while F3 is held: $(pixel graph 500 30)"; }
xdotool keyup F3
# The box (right of the game's text and bitmaps, which it covers too): mostly dark, as the
# polyline may cross it anywhere on a slow frame.
box="$(count_near graph $((n - 320)) 60 330 12 "$(hex $dark)" 2)"
[ "$box" -ge $(((n - 320) * 60 * 8 / 10)) ] || fail "the graph's box is not black at 0.8 over the game ($box pixels)"
# Its right edge at 10 + n and its lower edge at 110: the game's magenta beyond them.
[ "$(count_near graph $((W - n - 12)) 96 $((n + 12)) 12 '#FF00FF' 2)" = $(((W - n - 12) * 96)) ] ||
  fail "the graph is wider than $n pixels"
[ "$(count_near graph $((n - 320)) $((H - 112)) 330 112 '#FF00FF' 2)" = $(((n - 320) * (H - 112))) ] ||
  fail "the graph reaches below y = 110"
# The 1/30 s line, red at 0.5 over the box, across the graph at y = 76.67.
red="$(blend_rgb 1 0 0 0.5 $dark)"
line="$(count_near graph $((n - 320)) 4 330 75 "$(hex $red)" 3)"
[ "$line" -ge $(((n - 320) * 8 / 10)) ] || fail "no red 1/30 s line at y 76 ($line pixels of $red)"
# The polyline, full green, at least one pixel per column.
poly="$(count_near graph "$n" 112 10 0 '#00FF00' 2)"
[ "$poly" -ge "$n" ] || fail "no green frame-time polyline ($poly pixels)"
graph_gone() { shot released && near "$(pixel released 500 30)" "$magenta" 2; }
wait_for 60 graph_gone || fail "the graph stays after F3 went up"

# --- F6: the information panel ---
xdotool keydown F6
panel_shown() { shot info && near "$(pixel info 620 150)" "$dark" 4; }
wait_for 60 panel_shown || { xdotool keyup F6; fail "no information panel while F6 is held: $(pixel info 620 150)"; }
xdotool keyup F6
ground="$(count_near info "$W" 205 0 0 "$(hex $dark)" 2)"
[ "$ground" -ge $((W * 205 / 2)) ] || fail "the panel is not black at 0.8 over the top 210 rows ($ground pixels)"
[ "$(count_near info "$W" $((H - 211)) 0 211 '#FF00FF' 2)" = $((W * (H - 211))) ] ||
  fail "the game's picture below the panel is not untouched"
# Separators at x = 190, 390, 590 from y = 5, 200 high, grey 0.7 at 0.8 over the panel; drawn
# after the text of the column left of them, which shows through where a long line crosses.
grey="$(blend_rgb 0.7 0.7 0.7 0.8 $dark)"
for x in 190 390 590; do
  [ "$x" -lt "$W" ] || continue
  seen="$(count_near info 1 200 "$x" 5 "$(hex $grey)" 3)"
  [ "$seen" -ge 150 ] || fail "the separator at x $x has $seen of 200 grey pixels ($grey)"
  [ "$(count_near info 1 3 "$x" 206 "$(hex $dark)" 2)" = 3 ] || fail "the separator at x $x is longer than 200"
done
# Headings in white at 0.8 at the top of every column (x = 5, 205, 405, ...).
white="$(blend_rgb 1 1 1 0.8 $dark)"
for x in 5 205 405; do
  seen="$(count_near info 150 20 "$x" 5 "$(hex $white)" 3)"
  [ "$seen" -ge 20 ] || fail "no white heading at x $x ($seen pixels)"
done
panel_gone() { shot closed && near "$(pixel closed 620 150)" "$magenta" 2; }
wait_for 60 panel_gone || fail "the panel stays after F6 went up"

close_game
echo "overlays screenshot: OK"
