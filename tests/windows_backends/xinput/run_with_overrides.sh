#!/usr/bin/env bash
# Runs the XInput test executable with extra Wine DLL overrides and a test filter:
#   run_with_overrides.sh <wine> <exe> <overrides> <gtest filter>
# The overrides, separated by blanks (CMake lists cannot carry the ";" Wine uses), are added
# to those of the test run.
set -euo pipefail
wine="$1"; exe="$2"; overrides="${3// /;}"; filter="$4"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$overrides"
exec "$wine" "$exe" --gtest_brief=1 "--gtest_filter=$filter"
