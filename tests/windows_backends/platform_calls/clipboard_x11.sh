#!/usr/bin/env bash
# The clipboard as other X programs see it: what the engine puts there xclip reads, and what
# xclip offers the engine reads. Arguments: the Wine launcher and the test executable.
set -euo pipefail
wine="$1"; exe="$2"
run() { "$wine" "$exe" --gtest_brief=1 --gtest_filter=ClipboardX11.Step; }

BRAXO_CLIPBOARD_MODE=set run
got="$(timeout 30 xclip -o -selection clipboard)"
[ "$got" = "hello clipboard" ] || { echo "xclip read '$got'"; exit 1; }

printf 'from X11' | xclip -quiet -i -selection clipboard &
owner=$!
trap 'kill $owner 2>/dev/null || true' EXIT
# On once xclip owns the selection and serves the text, not after a guessed pause.
for _ in $(seq 300); do
  [ "$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)" = "from X11" ] && break
  sleep 0.1
done
BRAXO_CLIPBOARD_MODE=get BRAXO_CLIPBOARD_EXPECT="from X11" run
echo "clipboard round trip through X11 passed"
