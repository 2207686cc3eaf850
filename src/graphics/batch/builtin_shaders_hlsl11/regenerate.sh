#!/usr/bin/env bash
# Regenerates ../builtin_shaders_hlsl11.inc, the HLSL11 code of the built-in shaders, by
# compiling the .hlsl files of this folder with D3DCompile under Wine (a prefix of its own,
# removed afterwards). Needs the mingw-w64 cross compiler and Wine (scripts/setup).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d /tmp/braxo-hlsl11.XXXXXX)"
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -static -o "$work/compile_hlsl11.exe" "$here/compile_hlsl11.cpp"
cp "$here"/*.hlsl "$work/"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
(cd "$work" && wine ./compile_hlsl11.exe . out.inc)
mv "$work/out.inc" "$here/../builtin_shaders_hlsl11.inc"
echo "wrote $here/../builtin_shaders_hlsl11.inc"
