#!/usr/bin/env bash
# Prints what two open but idle browser editors cost: the CPU time the real program (and,
# separately, its embedded browser's child processes) used over a few seconds in which nobody
# touched anything.
#
# The simulator plays two browser devices, each with its small web page on port 80, in one
# network namespace; the program runs under Xvfb in another, joined by a veth pair. The
# known-device file is seeded with both editors open, so both windows come back as soon as
# their devices answer discovery. Once both pages have had time to load, the program's CPU
# time is read from /proc before and after the measuring period. The same is measured first
# with both editors closed, for comparison.
#
# Usage: idle_editors_cpu.sh PROGRAM SIMULATOR SOURCE_DIR [SECONDS]   (as root)
set -euo pipefail
# shellcheck source=../tests/app/bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/app/bounded_x_tools.sh"
# shellcheck source=../tests/support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/e2e_common.sh"

# Nanoseconds the thread whose /proc folder is $1 has spent on a CPU, into the variable ns.
# Read with a shell builtin: a process per thread made the readings of a loaded machine
# seconds apart, longer than the window they are meant to bound.
read_thread_ns() { ns=0; { read -r ns _ < "$1/schedstat"; } 2> /dev/null || ns=0; }

# Every process below $1, its children's children too.
descendants()
{
    local child
    for child in $(pgrep -P "$1" || true); do
        echo "$child"
        descendants "$child"
    done
}

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; seconds="$4"; editors="$5"
    launch_program

    find_window '^ZVK Remote$' > /dev/null || fail "no main window appeared"
    if [ "$editors" = 1 ]; then
        find_window '^Rack Left$' > /dev/null || fail "the first editor did not open"
        find_window '^Rack Right$' > /dev/null || fail "the second editor did not open"
    fi

    sleep 8     # the devices are found, the pages load and paint; then nothing happens any more

    children="$(descendants "$pid" | tr '\n' ' ')"

    # Each thread's time before; afterwards only what threads still alive used is counted, so
    # a helper thread that ends meanwhile cannot make a figure negative.
    declare -A thread_before
    start_ns="$(date +%s%N)"
    for p in $pid $children; do
        for t in /proc/"$p"/task/*; do read_thread_ns "$t"; thread_before[$t]=$ns; done
    done

    sleep "$seconds"

    # Every thread's time since, read at once; a helper thread that ended in between is left out.
    declare -A thread_used
    for p in $pid $children; do
        for t in /proc/"$p"/task/*; do
            read_thread_ns "$t"
            thread_used[$t]=$(( ns - ${thread_before[$t]:-0} ))
        done
    done
    end_ns="$(date +%s%N)"
    used_since() { local t sum=0; for t in /proc/"$1"/task/*; do sum=$((sum + ${thread_used[$t]:-0})); done; echo "$sum"; }
    used="$(used_since "$pid")"
    used_children=0
    for c in $children; do used_children=$((used_children + $(used_since "$c"))); done

    report()
    {
        awk -v label="$1" -v used="$2" -v wall="$((end_ns - start_ns))" -v extra="$3" \
            'BEGIN { if (used < 0) used = 0; printf "  %-17s %6.3f s of CPU in %.2f s = %5.2f%% of one core%s\n", label, used / 1e9, wall / 1e9, 100 * used / wall, extra }'
    }
    report "program:" "$used" ""
    report "browser children:" "$used_children" " ($(echo $children | wc -w) processes)"

    echo "  busiest threads of the program (ms):"
    for t in /proc/"$pid"/task/*; do
        echo "    $(( ${thread_used[$t]:-0} / 1000000 ))  $(cat "$t/comm" 2>/dev/null)"
    done | sort -rn | head -n 5

    kill -INT "$pid"
    for _ in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    pid=""
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
# SOURCE_DIR ($3) is no longer read: the shared scripts are found beside this one.
seconds="${4:-5}"

check_prerequisites ip xvfb-run xdotool

make_work_folders
sim_pid=""
trap 'finish_run $sim_pid' EXIT
trap 'exit 130' INT TERM

# The known-device file as the last run left it, with both editors closed (0) or open (1).
seed()
{
    seed_known_devices 'WindowPosition_RO="40 40 700 500"' << XML
  <Browser DeviceName="Rack Left" IPAddress="10.77.0.21" MacAddress="02-5A-56-4B-00-21" DeviceOpen_RO="$1"
           WindowPosition_RO="100 100 500 400" Online_RO="0"/>
  <Browser DeviceName="Rack Right" IPAddress="10.77.0.22" MacAddress="02-5A-56-4B-00-22" DeviceOpen_RO="$1"
           WindowPosition_RO="620 100 500 400" Online_RO="0"/>
XML
}

simnet_reap_stale
simnet_up "zvk$$" 21 22

run_simulator \
    --device "browser@10.77.0.21:9760,mac=02-5A-56-4B-00-21,name=Rack Left" \
    --device "browser@10.77.0.22:9760,mac=02-5A-56-4B-00-22,name=Rack Right"

for editors in 0 1; do
    seed "$editors"
    if [ "$editors" = 1 ]; then
        echo "two browser devices, both editors open and idle, CPU time over $seconds s:"
    else
        echo "two browser devices, no editor open (for comparison), CPU time over $seconds s:"
    fi
    run_inside 0 "$app" "$work" "$seconds" "$editors" || fail "the program's part failed"
done

passed=1
