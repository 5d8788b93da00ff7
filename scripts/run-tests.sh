#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite through CTest.
# With --sanitize, builds and runs it under AddressSanitizer and UndefinedBehaviorSanitizer.
# With --tsan, builds the tests of the code that runs threads (update, registry, comms, the
# configuration transfers, the /metrics endpoint, the W9 editor's pages, "Add Device", the events
# list and the desktop notifications) under ThreadSanitizer in build-tsan and runs those only.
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

if [ "${1:-}" = "--tsan" ]; then
    # The test programs of the code where threads meet; the rest has none of its own.
    targets=(update_flow_tests zvk_update_tests configuration_tests registry_tests headless_registry_tests discovery_tests zvk_comms_tests
             service_tests)
    # The W9 editor's pages and "Add Device" hand their device work to the workers as well.
    # Their tests open windows, so they run on a virtual display of their own.
    window_targets=(w9_editor_tests w9_mixer_page_tests w9_presets_setup_tests app_net_tests events_tests app_notification_tests)
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}"

    scripts/install-packages.sh
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVK_TSAN=ON
    cmake --build build-tsan --target "${targets[@]}" "${window_targets[@]}"

    failed=0
    run_tsan() {
        local target=$1
        shift
        local binary
        binary=$(find build-tsan/tests -type f -name "$target" -perm -u+x | head -n 1)
        echo "=== $target (ThreadSanitizer)"
        if ! (cd "$(dirname "$binary")" && "$@" "./$target" --gtest_brief=1); then
            failed=1
        fi
    }

    for target in "${targets[@]}"; do
        run_tsan "$target"
    done

    for target in "${window_targets[@]}"; do
        run_tsan "$target" xvfb-run -a -s "-screen 0 1600x1200x24"
    done
    exit "$failed"
fi

scripts/install-packages.sh
scripts/build.sh "$build" "${options[@]}"

cd "$build"
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2 --timeout 600
