#!/usr/bin/env bash
# The quit signals a service manager or a closing terminal sends: the real program, with two
# simulated devices online, must quit in order on each of them and store every device offline.
# The program runs under Xvfb in a network namespace joined to the simulator's by a veth pair
# (see scripts/simnet.sh); everything it makes is removed on any exit.
#
# Cases: SIGTERM once, SIGHUP once (both must end the program with status 0), and SIGTERM
# repeated every 20 ms until the program is gone (the later signals arrive while it shuts
# down; the devices must still be stored offline).
#
# Usage: quit_signals_e2e.sh PROGRAM SIMULATOR SOURCE_DIR
set -euo pipefail

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"

fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
for tool in ip xvfb-run python3; do
    command -v "$tool" > /dev/null || fail "needs $tool"
done
[ -x "$app" ] || fail "no program at $app"
[ -x "$sim" ] || fail "no simulator at $sim"

# shellcheck source=../../scripts/simnet.sh
source "$source_dir/scripts/simnet.sh"

work="$(mktemp -d)"
sim_pid=""
runner_pid=""
app_pid=""
passed=0
config=""

cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
    # shellcheck disable=SC2086
    simnet_stop $runner_pid $sim_pid
    simnet_down
    if [ "$passed" != 1 ]; then
        for f in sim.log app.log; do
            echo "----- $f"
            tail -n 40 "$work/$f" 2>/dev/null || true
        done
        if [ -n "$config" ]; then
            for f in "$config/ZVK Remote"/*.xml; do
                [ -f "$f" ] && { echo "----- $f"; cat "$f"; }
            done
        fi
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits up to $1 seconds for the command after it to succeed; the last output is shown on failure.
wait_for()
{
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    while ! "$@" > "$work/wait.out" 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$work/wait.out"
            return 1
        fi
        sleep 0.5
    done
}

devices=(
    "02-5A-56-4B-00-21=W9=10.77.0.21"
    "02-5A-56-4B-00-22=Browser=10.77.0.22"
)
macs=(02-5A-56-4B-00-21 02-5A-56-4B-00-22)

simnet_reap_stale
simnet_up "zvk$$" 21 22

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 \
    --device "w9@10.77.0.21:9760,mac=02-5A-56-4B-00-21,name=Studio C" \
    --device "browser@10.77.0.22:9760,mac=02-5A-56-4B-00-22,name=Rack Top,http=none" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!
wait_for 20 grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"

# Starts the program with a fresh configuration folder and waits for both devices.
start_program()
{
    config="$work/config-$1"
    mkdir -p "$config"
    rm -f "$work/app.pid"

    ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        sh -c 'echo $$ > "$0"; exec "$1"' "$work/app.pid" "$app" \
        >> "$work/app.log" 2>&1 &
    runner_pid=$!

    wait_for 20 test -s "$work/app.pid" || fail "$1: the program did not start"
    app_pid="$(cat "$work/app.pid")"
    wait_for 60 python3 "$check" "$config/ZVK Remote" online "${devices[@]}" \
        || fail "$1: not every device came online"
}

# Waits (bounded) for the program to end; sets status to the runner's exit status.
await_exit()
{
    local deadline=$((SECONDS + 30))
    while kill -0 "$app_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$1: the program did not quit within 30 s"
        sleep 0.1
    done
    status=0
    wait "$runner_pid" || status=$?
    runner_pid=""
    app_pid=""
}

for case in "TERM once" "HUP once" "TERM repeated"; do
    read -r signal how <<< "$case"
    echo "case: SIG$signal $how"
    start_program "$signal-$how"

    if [ "$how" = once ]; then
        kill -"$signal" "$app_pid"
        await_exit "$case"
        [ "$status" = 0 ] || fail "$case: the program ended with status $status"
    else
        # Bounded: at most 30 s of signals, and the loop ends as soon as the program is gone.
        for _ in $(seq 1 1500); do
            kill -"$signal" "$app_pid" 2>/dev/null || break
            sleep 0.02
        done
        await_exit "$case"
        echo "  ended with status $status"
    fi

    python3 "$check" "$config/ZVK Remote" stopped "${macs[@]}" \
        || fail "$case: not every device was stored offline"
    echo "  every device stored offline"
done

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
