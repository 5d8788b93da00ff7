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
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"

check_prerequisites ip xvfb-run python3

tag="zif$$"
app_ns="${tag}a"
make_work_folders
sim_pids=()
runner_pid=""

# Segment n: program side 10.79.n.1 on "${tag}a$n", device 10.79.n.11 on "${tag}d$n" in "${tag}$n".
macs=(none 02-5A-56-4B-10-01 02-5A-56-4B-10-02 02-5A-56-4B-10-03)
kinds=(none browser w9 browser)
types=(none Browser W9 Browser)

# The namespaces are not simnet_up's pair: the program's and one per segment.
SIMNET_APP="$app_ns"
SIMNET_EXTRA=("${tag}1" "${tag}2" "${tag}3")
failure_logs=(app.log sim1.log sim2.log sim3.log)
trap 'finish_run $runner_pid "${sim_pids[@]}"' EXIT
trap 'exit 130' INT TERM

# One line to segment n's simulator; prints the answer.
sim_control() { ask_simulator_at "${tag}$1" "$(cat "$work/control$1")" "$2"; }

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

    start_simulator "${tag}$n" "$work/sim$n.log" --control 0 \
        --device "${kinds[$n]}@10.79.$n.11:9760,mac=${macs[$n]},http=none"
    sim_pids+=("$sim_pid")
    simulator_ready "$work/sim$n.log" || fail "simulator $n did not start"
    simulator_control_port "$work/sim$n.log" > "$work/control$n"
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

start_program_in "$app_ns" "$config" || fail "the program did not start"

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

interrupt_program

for n in 1 2 3; do
    violations="$(sim_control $n violations | awk '{ print $2 }')"
    [ "$violations" = 0 ] || fail "simulator $n saw $violations protocol violations"
done
pass_if_no_assertions
