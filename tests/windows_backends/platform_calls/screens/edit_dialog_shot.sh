#!/usr/bin/env bash
# The one-line value dialog on the screen, opened by the sample game through the platform call
# "EditValue Sample value" with the text "hello dialog":
#   edit_dialog_shot.sh <source root> <win64 build folder>
# The window is titled with the command text and its client area has the template's 453 x 181
# dialog units; at their places in those units: the edit control (7, 7, 439 x 150) white inside
# with the given text shown selected in its first line, the OK (7, 161) and Cancel (396, 161)
# buttons of 50 x 14 with their labels, and the plain dialog face between and around them.
# A click on OK ends the dialog, and the game logs the text it answered.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/shots.sh" "$1" "$2" edit_dialog

command="EditValue Sample value"
start_display
layout_game sample_frames=1000000 "sample_edit_command=$command" "sample_edit_text=hello dialog"
start_game

dialog_geometry() {
  local info
  info="$(xwininfo -name "$command" 2>/dev/null)" || return 1
  dlg_x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
  dlg_y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
  dlg_w="$(sed -n 's/.*Width: *//p' <<<"$info")"
  dlg_h="$(sed -n 's/.*Height: *//p' <<<"$info")"
  grep -q "Map State: IsViewable" <<<"$info"
}
wait_for 120 dialog_geometry || fail "no window titled '$command'"
# Pixel checks in the dialog's client coordinates (without a window manager the X window is the
# client area: Wine leaves the caption to a manager that is not there).
win_x="$dlg_x" win_y="$dlg_y"
# Dialog units to pixels, from the client size of 453 x 181 units.
px() { awk -v u="$1" -v s="$2" -v n="$3" 'BEGIN { printf "%d\n", u * s / n + 0.5 }'; }
ux() { px "$1" "$dlg_w" 453; }
uy() { px "$1" "$dlg_h" 181; }
echo "dialog ${dlg_w}x${dlg_h} at $dlg_x,$dlg_y"
# The template's font gives a dialog unit about 1.5 to 2.5 pixels across and half that down.
[ "$dlg_w" -ge 600 ] && [ "$dlg_w" -le 1200 ] && [ "$dlg_h" -ge 200 ] && [ "$dlg_h" -le 480 ] ||
  fail "the dialog's client area is ${dlg_w}x${dlg_h}"

# How many pixels of a rectangle satisfy an ImageMagick fx condition.
count_fx() {  # shot, width, height, x, y, condition
  convert "$work/$1.png" -crop "$2x$3+$((win_x + $4))+$((win_y + $5))" +repage -fx "$6 ? 1 : 0" \
    -format '%[fx:int(mean * w * h + 0.5)]' info: 2>/dev/null
}
dark='(r + g + b) < 1.2'

# The text is selected when the dialog opens: wait until it is drawn.
ex=$(ux 7) ey=$(uy 7) ew=$(($(ux 446) - $(ux 7))) eh=$(($(uy 157) - $(uy 7)))
selection='(b > 0.6 && r < 0.4)'
drawn() { shot dialog && [ "$(count_fx dialog 200 24 $((ex + 2)) $((ey + 2)) "$selection")" -ge 100 ]; }
wait_for 60 drawn || fail "no selected text in the edit control's first line"
# The selection (with the letters in it) is as wide as a dozen characters, not the whole line.
sel="$(count_fx dialog $((ew - 40)) 24 $((ex + 2)) $((ey + 2)) "$selection")"
wide="$(count_fx dialog $((ew - 40 - 250)) 24 $((ex + 250)) $((ey + 2)) "$selection")"
[ "$wide" = 0 ] || fail "the selection reaches past the text ($wide pixels beyond 250)"
echo "selected text: $sel pixels"

# The edit control: white inside below its first line, left of its scroll bar (about 20 px).
inner_w=$((ew - 40)) inner_h=$((eh - 40))
[ "$(count_near dialog "$inner_w" "$inner_h" $((ex + 4)) $((ey + 32)) '#FFFFFF' 1)" = $((inner_w * inner_h)) ] ||
  fail "the edit control is not white inside at ${ex},${ey} ${ew}x${eh}: $(pixel dialog $((ex + 100)) $((ey + 100)))"
# Its border: a dark or grey line on its left edge, unlike the face beside it.
face="$(pixel dialog 3 3)"
near "$face" "255 255 255" 4 && fail "the dialog face is white"
border="$(count_fx dialog 3 $((eh - 10)) $((ex - 1)) $((ey + 5)) '(r + g + b) < 2.4')"
[ "$border" -ge $((eh - 10)) ] || fail "no border on the edit control's left edge ($border pixels)"

# The face: plain between the edit control and the buttons, and between the two buttons.
face_hex="$(hex $face)"
gap_y=$(($(uy 157) + 3)) gap_h=$(($(uy 161) - $(uy 157) - 5))
[ "$gap_h" -gt 0 ] && [ "$(count_near dialog $((dlg_w - 20)) "$gap_h" 10 "$gap_y" "$face_hex" 1)" = $(((dlg_w - 20) * gap_h)) ] ||
  fail "the face between the edit control and the buttons is not plain"
bx0=$(($(ux 57) + 4)) bx1=$(($(ux 396) - 4)) by=$(uy 161) bh=$(($(uy 175) - $(uy 161)))
[ "$(count_near dialog $((bx1 - bx0)) "$bh" "$bx0" "$by" "$face_hex" 1)" = $(((bx1 - bx0) * bh)) ] ||
  fail "something lies on the face between the OK and Cancel buttons"

# The buttons: a darker outline along their lower edge, and a dark label in their middle.
for button in "OK 7" "Cancel 396"; do
  set -- $button
  x0=$(ux "$2") x1=$(ux $(($2 + 50))) y0=$(uy 161) y1=$(uy 175)
  w=$((x1 - x0)) h=$((y1 - y0))
  edge="$(count_fx dialog $((w - 6)) 3 $((x0 + 3)) $((y1 - 3)) '(r + g + b) < 2.4')"
  [ "$edge" -ge $((w - 6)) ] || fail "the $1 button has no lower edge at $x0,$y0 ${w}x${h} ($edge pixels)"
  label="$(count_fx dialog $((w / 2)) $((h / 2)) $((x0 + w / 4)) $((y0 + h / 4)) "$dark")"
  [ "$label" -ge 8 ] || fail "the $1 button has no label in its middle ($label dark pixels)"
done

# OK ends the dialog: the game answers the text it showed.
xdotool mousemove $((dlg_x + $(ux 32))) $((dlg_y + $(uy 168))) click 1
wait_for 60 log_has "sample: edit answered 'hello dialog'" || fail "clicking OK did not answer the text"
wait_for 30 eval '! dialog_geometry' || fail "the dialog stays open after OK"

window_geometry
close_game
echo "edit dialog screenshot: OK"
