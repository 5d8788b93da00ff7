#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
# With --sanitize, builds and runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
# Tests that open windows run under Xvfb, so no display is needed. Run as root (the network
# tests make their own network namespaces) or through sudo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    options=(-DZVK_SANITIZE=ON)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=0}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi

scripts/install-packages.sh
scripts/build.sh "$build" "${options[@]}"

cd "$build"
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2 --timeout 600
