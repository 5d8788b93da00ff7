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
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"

check_prerequisites ip xvfb-run python3

make_work_folders
folder=""
sim_pid=""
runner_pid=""
app_pid=""
trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true; finish_run $runner_pid $sim_pid' EXIT
trap 'exit 130' INT TERM

devices=(
    "02-5A-56-4B-00-21=W9=10.77.0.21"
    "02-5A-56-4B-00-22=Browser=10.77.0.22"
)
macs=(02-5A-56-4B-00-21 02-5A-56-4B-00-22)

simnet_reap_stale
simnet_up "zvk$$" 21 22

run_simulator \
    --device "w9@10.77.0.21:9760,mac=02-5A-56-4B-00-21,name=Studio C" \
    --device "browser@10.77.0.22:9760,mac=02-5A-56-4B-00-22,name=Rack Top,http=none"

# Starts the program with a fresh configuration folder and waits for both devices.
start_program()
{
    config="$work/config-$1"
    folder="$config/ZVK Remote"
    mkdir -p "$config"
    start_program_in "$SIMNET_APP" "$config" || fail "$1: the program did not start"
    wait_for 60 python3 "$check" "$folder" online "${devices[@]}" \
        || fail "$1: not every device came online"
}

# Waits (bounded) for the program to end; sets status to the runner's exit status.
await_exit() { await_program_exit 30 || fail "$1: the program did not quit within 30 s"; }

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

    python3 "$check" "$folder" stopped "${macs[@]}" \
        || fail "$case: not every device was stored offline"
    echo "  every device stored offline"
done

pass_if_no_assertions
