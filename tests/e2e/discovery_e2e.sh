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
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"

check_prerequisites ip xvfb-run python3

make_work_folders
sim_pid=""
runner_pid=""
trap 'finish_run $runner_pid $sim_pid' EXIT
trap 'exit 130' INT TERM

# One line to the simulator's control port (in the device namespace); prints the answer.
sim_control() { ask_simulator_at "$SIMNET_DEV" "$control_port" "$1"; }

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

run_simulator --control 0 \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A" \
    --device "w9@10.77.0.12:9760,mac=02-5A-56-4B-00-12,name=Studio B" \
    --device "browser@10.77.0.13:9760,mac=02-5A-56-4B-00-13,name=Rack Left,http=none" \
    --device "browser@10.77.0.14:9760,mac=02-5A-56-4B-00-14,name=Rack Right,http=none"
control_port="$(simulator_control_port "$work/sim.log")"
[ -n "$control_port" ] || fail "the simulator named no control port"

# The program, with its real defaults and its files in a folder of its own.
start_program_in "$SIMNET_APP" "$config" || fail "the program did not start"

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
interrupt_program

python3 "$check" "$folder" stopped "${macs[@]}" || fail "not every device was stored offline at shut-down"
echo "every device stored offline at shut-down"

violations="$(sim_control violations | awk '{ print $2 }')"
[ "$violations" = 0 ] || { sim_control violations; fail "the simulator saw $violations protocol violations"; }

pass_if_no_assertions
