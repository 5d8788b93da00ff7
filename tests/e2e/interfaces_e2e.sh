#!/usr/bin/env bash
# Discovery on every network interface, end to end: the real program runs with its defaults
# under Xvfb in a network namespace with two interfaces on two subnets and no default route;
# behind each interface, in a namespace of its own, the simulator plays one device. Both
# devices must be found, and each must hear exactly one discovery request. Then a third
# interface comes up while the program runs: the program must notice, ask again on every
# interface, and find the device behind it. Everything it makes is removed on any exit.
#
# Usage: interfaces_e2e.sh PROGRAM SIMULATOR SOURCE_DIR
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

tag="zif$$"
app_ns="${tag}a"
work="$(mktemp -d)"
config="$work/config"
folder="$config/ZVK Remote"
mkdir -p "$config"
sim_pids=()
runner_pid=""
passed=0

# Segment n: program side 10.79.n.1 on "${tag}a$n", device 10.79.n.11 on "${tag}d$n" in "${tag}$n".
macs=(none 02-5A-56-4B-10-01 02-5A-56-4B-10-02 02-5A-56-4B-10-03)
kinds=(none browser w9 browser)
types=(none Browser W9 Browser)

cleanup()
{
    # shellcheck disable=SC2086
    simnet_stop $runner_pid "${sim_pids[@]}"
    local ns pid
    for ns in "$app_ns" "${tag}1" "${tag}2" "${tag}3"; do
        ip netns list 2>/dev/null | grep -qw "^$ns" || continue
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -9 "$pid" 2>/dev/null || true
        done
        ip netns del "$ns" 2>/dev/null || true
    done
    if [ "$passed" != 1 ]; then
        for f in "$work"/*.log; do
            echo "----- $f"
            tail -n 40 "$f" 2>/dev/null || true
        done
        [ -f "$folder/ZVKRemote.xml" ] && { echo "----- known devices"; cat "$folder/ZVKRemote.xml"; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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

# One line to segment n's simulator; prints the answer.
sim_control()
{
    local n="$1"
    ip netns exec "${tag}$n" python3 - "$(cat "$work/control$n")" "$2" << 'PY'
import socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5) as s:
    s.sendall((sys.argv[2] + "\n").encode())
    print(s.makefile().readline().strip())
PY
}

requests_heard() { sim_control "$1" "discovery 0" | awk '{ print $2 }'; }

# Makes segment n: the cable, the device's namespace and address, and its simulator. The
# program's side of the cable gets its address only when $2 is "up".
segment()
{
    local n="$1" state="$2"
    ip netns add "${tag}$n"
    ip -n "$app_ns" link add "${tag}a$n" type veth peer name "${tag}d$n" netns "${tag}$n"
    ip -n "${tag}$n" link set lo up
    ip -n "${tag}$n" addr add "10.79.$n.11/24" brd + dev "${tag}d$n"
    ip -n "${tag}$n" link set "${tag}d$n" up
    [ "$state" = up ] && segment_up "$n"

    ip netns exec "${tag}$n" "$sim" --udp 0.0.0.0:30303 --control 0 \
        --device "${kinds[$n]}@10.79.$n.11:9760,mac=${macs[$n]},http=none" \
        > "$work/sim$n.log" 2>&1 &
    sim_pids+=($!)
    wait_for 20 grep -q "zvk-devsim: ready" "$work/sim$n.log" || fail "simulator $n did not start"
    sed -n 's/^zvk-devsim: control 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim$n.log" > "$work/control$n"
    [ -s "$work/control$n" ] || fail "simulator $n named no control port"
}

segment_up()
{
    ip -n "$app_ns" addr add "10.79.$1.1/24" brd + dev "${tag}a$1"
    ip -n "$app_ns" link set "${tag}a$1" up
}

#==============================================================================
ip netns add "$app_ns"
ip -n "$app_ns" link set lo up
segment 1 up
segment 2 up
segment 3 down

ip netns exec "$app_ns" env XDG_CONFIG_HOME="$config" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c 'echo $$ > "$0"; exec "$1"' "$work/app.pid" "$app" \
    > "$work/app.log" 2>&1 &
runner_pid=$!
wait_for 20 test -s "$work/app.pid" || fail "the program did not start"
app_pid="$(cat "$work/app.pid")"

echo "waiting for the devices on both interfaces"
wait_for 60 python3 "$check" "$folder" online "${macs[1]}=${types[1]}=10.79.1.11" "${macs[2]}=${types[2]}=10.79.2.11" \
    || fail "not both devices came online"

sleep 2
for n in 1 2; do
    heard="$(requests_heard $n)"
    [ "$heard" = 1 ] || fail "the device on segment $n heard $heard discovery requests, not 1"
done
echo "both devices found; each heard exactly one request"

echo "bringing up the third interface"
segment_up 3
wait_for 30 python3 "$check" "$folder" online "${macs[3]}=${types[3]}=10.79.3.11" \
    || fail "the device behind the new interface was not found"
sleep 2
for n in 1 2 3; do
    heard="$(requests_heard $n)"
    expected=2
    [ "$n" = 3 ] && expected=1
    [ "$heard" = "$expected" ] || fail "the device on segment $n heard $heard discovery requests, not $expected"
done
echo "the new interface's device was found; the request went once more to every segment"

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

for n in 1 2 3; do
    violations="$(sim_control $n violations | awk '{ print $2 }')"
    [ "$violations" = 0 ] || fail "simulator $n saw $violations protocol violations"
done
grep -q "JUCE Assertion failure" "$work/app.log" && fail "assertion in the program's output"

passed=1
echo PASS
