#!/usr/bin/env bash
# Checks that every corpus XML is well-formed (xmllint), translates every corpus Shader XML for
# every target with the command-line translator and hands each text that translated to the
# target's reference checker (glslangValidator for the GLSL family, Vulkan GLSL and the HLSL
# vertex and pixel stages; spirv-val for SPIR-V). A translation the translator refuses is not
# checked here; a text it writes must be accepted.
#   check_corpus.sh CLI CORPUS_FOLDER WORK_FOLDER [TARGET,TARGET...]   (default: ALL)
set -uo pipefail
cli="$1" corpus="$2" work="$3" targets="${4:-ALL}"
rm -rf "$work"; mkdir -p "$work"
status=0 checked=0

fail() { echo "FAIL: $*"; status=1; }

stage_of() {  # the checker's stage name of a file's extension
  case "$1" in
    *.vertex) echo vert ;; *.pixel) echo frag ;; *.rchit) echo rchit ;; *.rgen) echo rgen ;; *.rmiss) echo rmiss ;;
  esac
}

batch=0
check_glsl() {  # file, stage, version line: queued, checked in one glslang run per group
  local file="$1" stage="$2" version="$3"
  local group="$work/probe/${version// /_}.$stage"
  mkdir -p "$group"
  batch=$((batch + 1))
  { printf '#version %s\n\n' "$version"; cat "$file"; } >"$group/$batch.$stage"
  printf '%s\n' "$file" >"$group/$batch.source"
  checked=$((checked + 1))
}
run_glsl_groups() {  # every queued group in one glslangValidator call; a rejection names its file
  local group
  for group in "$work"/probe/*; do
    local stage="${group##*.}"
    if ! out="$(glslangValidator -S "$stage" "$group"/*."$stage" 2>&1)"; then
      for probe in "$group"/*."$stage"; do
        glslangValidator -S "$stage" "$probe" >/dev/null 2>&1 && continue
        fail "$(cat "${probe%.*}.source") at $(head -n 1 "$probe")"
        glslangValidator -S "$stage" "$probe" 2>&1 | head -n 20
      done
    fi
  done
}

# Every Shader XML and definitions file is well-formed XML before the engine's reader sees it.
if ! out="$(xmllint --noout "$corpus"/*.xml "$corpus"/lib/*.xml 2>&1)"; then
  fail "xmllint"; echo "$out" | head -n 20
fi

for xml in "$corpus"/*.xml; do
  "$cli" -t "$targets" -o "$work/out" "$xml" >/dev/null 2>"$work/$(basename "$xml").log" || true
done

shopt -s nullglob
for file in "$work"/out/ESSL20/*; do check_glsl "$file" "$(stage_of "$file")" 100; done
for file in "$work"/out/ESSL30/*; do check_glsl "$file" "$(stage_of "$file")" "300 es"; done
for file in "$work"/out/GLSL21/*; do
  # GL_EXT_gpu_shader4 is not known to glslang; the OpenGL driver compiles those texts
  # (tests/shadertool/gl_driver, Windows build).
  grep -q GL_EXT_gpu_shader4 "$file" && continue
  check_glsl "$file" "$(stage_of "$file")" 120
done
for file in "$work"/out/GLSL31/*; do
  for version in 140 150 330 400 410 420 430 440; do check_glsl "$file" "$(stage_of "$file")" "$version"; done
done
for file in "$work"/out/SPIRV/*; do
  stage="$(stage_of "$file")"
  version=450; case "$stage" in r*) version=460 ;; esac
  { printf '#version %s\n\n' "$version"; cat "$file"; } >"$work/probe.$stage"
  if ! out="$(glslangValidator -V -S "$stage" "$work/probe.$stage" -o "$work/probe.spv" 2>&1)"; then
    fail "$file"; echo "$out" | head -n 20
  elif ! spirv-val "$work/probe.spv"; then
    fail "$file: spirv-val"
  fi
  rm -f "$work/probe.spv"
  checked=$((checked + 1))
done
run_glsl_groups
check_hlsl() {  # folder, extra arguments...
  local folder="$1"; shift
  for file in "$work"/out/"$folder"/*.vertex "$work"/out/"$folder"/*.pixel; do
    local stage; stage="$(stage_of "$file")"
    cp "$file" "$work/probe.hlsl"
    if ! out="$(glslangValidator -D -V -e main "$@" -S "$stage" "$work/probe.hlsl" -o "$work/probe.spv" 2>&1)"; then
      fail "$file"; echo "$out" | head -n 20
    fi
    checked=$((checked + 1))
  done
}
check_hlsl HLSL9 --hlsl-dx9-compatible
check_hlsl HLSL11
check_hlsl HLSL12

echo "checked $checked texts"
[ "$checked" -gt 0 ] || fail "nothing was checked"
exit $status
