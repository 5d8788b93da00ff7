#!/usr/bin/env bash
# End to end on a real (if virtual) network: the simulator plays W9 and browser devices, each
# on its own address, in one network namespace; the real program runs with its defaults
# (broadcast to 255.255.255.255, ports 30303 and 9760) under Xvfb in another, joined to the
# first by a veth pair. Every device must come online in the known-device file and the event
# log; a device that stops answering must be stored offline; after SIGINT every device must be
# stored offline. Everything it makes is removed on any exit.
#
# Usage: discovery_e2e.sh PROGRAM SIMULATOR SOURCE_DIR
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
config="$work/config"
folder="$config/ZVK Remote"
mkdir -p "$config"
sim_pid=""
runner_pid=""
passed=0

cleanup()
{
    # shellcheck disable=SC2086
    simnet_stop $runner_pid $sim_pid
    simnet_down
    if [ "$passed" != 1 ]; then
        for f in sim.log app.log; do
            echo "----- $f"
            tail -n 40 "$work/$f" 2>/dev/null || true
        done
        for f in "$folder"/*.xml; do
            [ -f "$f" ] && { echo "----- $f"; cat "$f"; }
        done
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

# One line to the simulator's control port (in the device namespace); prints the answer.
sim_control()
{
    ip netns exec "$SIMNET_DEV" python3 - "$control_port" "$1" << 'PY'
import socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5) as s:
    s.sendall((sys.argv[2] + "\n").encode())
    print(s.makefile().readline().strip())
PY
}

#==============================================================================
# The devices: MAC text, node type, address, name.
devices=(
    "02-5A-56-4B-00-11=W9=10.77.0.11=Studio A"
    "02-5A-56-4B-00-12=W9=10.77.0.12=Studio B"
    "02-5A-56-4B-00-13=Browser=10.77.0.13"
    "02-5A-56-4B-00-14=Browser=10.77.0.14"
)
macs=(02-5A-56-4B-00-11 02-5A-56-4B-00-12 02-5A-56-4B-00-13 02-5A-56-4B-00-14)
stopped_mac=02-5A-56-4B-00-12
stopped_address=10.77.0.12

simnet_reap_stale
simnet_up "zvk$$" 11 12 13 14

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 --control 0 \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A" \
    --device "w9@10.77.0.12:9760,mac=02-5A-56-4B-00-12,name=Studio B" \
    --device "browser@10.77.0.13:9760,mac=02-5A-56-4B-00-13,name=Rack Left,http=none" \
    --device "browser@10.77.0.14:9760,mac=02-5A-56-4B-00-14,name=Rack Right,http=none" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!

wait_for 20 grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"
control_port="$(sed -n 's/^zvk-devsim: control 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.log")"
[ -n "$control_port" ] || fail "the simulator named no control port"

# The program, with its real defaults and its files in a folder of its own.
ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'echo $$ > "$0"; exec "$1"' "$work/app.pid" "$app" \
    > "$work/app.log" 2>&1 &
runner_pid=$!

wait_for 20 test -s "$work/app.pid" || fail "the program did not start"
app_pid="$(cat "$work/app.pid")"

echo "waiting for every device to come online"
wait_for 60 python3 "$check" "$folder" online "${devices[@]}" || fail "not every device came online"
echo "all ${#devices[@]} devices online, each logged \"Came online\""

echo "stopping the device at $stopped_address"
sim_control "fault $stopped_address refuse" | grep -q "^ok" || fail "the simulator did not take the fault"
wait_for 20 python3 "$check" "$folder" offline "$stopped_mac" || fail "the stopped device was not stored offline"
echo "the stopped device is stored offline"

python3 "$check" "$folder" online "${devices[0]}" "${devices[2]}" "${devices[3]}" \
    || fail "devices that still answer are no longer online"

echo "quitting the program with SIGINT"
kill -INT "$app_pid"
deadline=$((SECONDS + 30))
while kill -0 "$app_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not quit within 30 s of SIGINT"
    sleep 0.2
done
status=0
wait "$runner_pid" || status=$?
runner_pid=""
[ "$status" = 0 ] || fail "the program ended with status $status"

python3 "$check" "$folder" stopped "${macs[@]}" || fail "not every device was stored offline at shut-down"
echo "every device stored offline at shut-down"

violations="$(sim_control violations | awk '{ print $2 }')"
[ "$violations" = 0 ] || { sim_control violations; fail "the simulator saw $violations protocol violations"; }

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
