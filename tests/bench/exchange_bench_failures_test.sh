#!/usr/bin/env bash
# A benchmark run that goes wrong must say so and exit non-zero, never print figures that
# look like a result. Each case gives the simulated device of the exchange benchmark some
# device options; the last case is a clean run that must still pass.
# Usage: exchange_bench_failures_test.sh BENCHMARK
set -uo pipefail

bench="$1"
failures=0

# options | expected outcome
cases=(
    "fault=close-after:150|fail"     # the device drops the connection in the first round
    "fault=refuse|fail"              # no connection at all
    "fault=short:20|fail"            # replies cut short: the read times out
    "|pass"
)

for c in "${cases[@]}"; do
    options="${c%|*}"
    expected="${c##*|}"
    args=(200 1)
    [ -n "$options" ] && args+=(--device-options "$options")

    output="$(timeout 120 "$bench" "${args[@]}" 2>&1)"
    status=$?

    if [ "$expected" = fail ]; then
        if [ "$status" = 0 ] || ! grep -q "FAILED" <<< "$output" || grep -q "ratio" <<< "$output"; then
            echo "FAIL [$options]: status $status, output:"
            echo "$output"
            failures=$((failures + 1))
        else
            echo "ok [$options]: $(grep FAILED <<< "$output")"
        fi
    else
        if [ "$status" != 0 ] || grep -q "FAILED" <<< "$output" || ! grep -q "ratio" <<< "$output"; then
            echo "FAIL [clean run]: status $status, output:"
            echo "$output"
            failures=$((failures + 1))
        else
            echo "ok [clean run]"
        fi
    fi
done

[ "$failures" = 0 ] && echo PASS
exit $((failures > 0))
