#!/usr/bin/env bash
# End to end: the real program updates the firmware of a simulated browser device and of a
# simulated W9 on a virtual network, driven through its menus, boxes and file chooser.
#
# The simulator plays both devices in one network namespace and announces them after every
# restart; the program runs under Xvfb in another, joined by a veth pair. Each update is asked
# for from the row's context menu, confirmed twice, given an image file in the chooser, and
# must end with the image where it belongs (the simulator's own checks) and no failure box.
# Screenshots taken while the transfers run go to SHOT_DIR.
#
# With SIGTERM_AT_BLOCK=N in the environment only the W9 is updated, and the program gets
# SIGTERM once the W9 has taken N blocks: it must end by itself, with status 0, soon after
# (the transfer stops at the end of a block), having logged how the update ended, stored the
# W9 as failed and out of its update mode (not at its last percentage), and told the W9 to
# leave its update mode.
#
# Usage: firmware_update_e2e.sh PROGRAM SIMULATOR IMAGE_TOOL SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"; control="$5"

    # Every window looked for here is the newest of its name.
    find_window() { find_newest_window "$1"; }

    # Clicks the first (OK) button of the newest two-button box; $2 names its picture.
    confirm() { answer_box "$1" 2 "box-$2"; }

    # Picks the image named $1 of the home folder in the program's file chooser.
    choose_image() { choose_file '^Please select the firmware binary...$' "$1" "$2"; }

    # Asks for an update ("Update Firmware", the first item) from the context menu of the row at
    # y (window coordinates; the rows of the default grouping: "All", then the W9, then the
    # browser device, as stored).
    request_update() { choose_from_row_menu "$1" 1 "$2"; }

    launch_program

    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"
    xdotool windowmove "$main" 0 0
    sleep 5
    shot "update-start"
    [ "${STOP_AFTER:-}" = start ] && exit 0

    # The browser device: asked at once, then programmed section by section.
    if [ -z "${SIGTERM_AT_BLOCK:-}" ]; then
        request_update "$BROWSER_ROW_Y" browser
        confirm "the row's request" browser-1
        confirm "the browser update" browser-2
        choose_image browser.bin browser
        for i in $(seq 1 40); do
            sleep 0.25
            [ "$i" = 6 ] && shot "browser-running"
        done
    fi

    # The W9: it restarts into its update mode first and is asked about when it is back.
    request_update "$W9_ROW_Y" w9
    confirm "the row's request" w9-1
    confirm "the W9 update" w9-2
    choose_image w9.bin w9

    if [ -n "${SIGTERM_AT_BLOCK:-}" ]; then
        # Bounded: 90 s for the W9 to take its blocks, 60 s for the program to end.
        for _ in $(seq 1 450); do
            blocks="$(ask_simulator_at "$DEVICE_NS" "$control" "firmware 0" | sed -n 's/^ok blocks=\([0-9]*\) .*/\1/p')"
            [ "${blocks:-0}" -ge "$SIGTERM_AT_BLOCK" ] && break
            sleep 0.2
        done
        [ "${blocks:-0}" -ge "$SIGTERM_AT_BLOCK" ] || fail "the W9 never took $SIGTERM_AT_BLOCK blocks"
        shot "w9-at-sigterm"
        kill -TERM "$pid"
        for _ in $(seq 1 600); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && fail "the program did not quit within 60 s of SIGTERM"
        wait "$pid" || fail "the program ended with an error status after SIGTERM"
        pid=""
        exit 0
    fi

    # Its replies come a little late, so the transfer runs long enough to be seen.
    for i in 1 2 3; do
        sleep 1
        shot "w9-running-$i"
    done

    for _ in $(seq 1 120); do
        grep -q "Firmware update complete" "$HOME/../config/ZVK Remote/"RemoteLog_*.xml 2>/dev/null \
            && [ "$(grep -o "Firmware update complete" "$HOME/../config/ZVK Remote/"RemoteLog_*.xml | wc -l)" -ge 2 ] && break
        sleep 0.5
    done
    shot "update-end"

    quit_program 30
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
tool="$3"
# SOURCE_DIR ($4) is no longer read: the shared scripts are found beside this one.
shots="${5:-}"

check_prerequisites ip xvfb-run xdotool python3
[ -x "$tool" ] || fail "no image tool at $tool"
[ -z "$shots" ] || mkdir -p "$shots"

make_work_folders
sim_pid=""
trap 'finish_run $sim_pid' EXIT
trap 'exit 130' INT TERM

# Both devices are known from an earlier run, W9 first: the rows follow the stored order, not
# the order in which the two happen to answer.
seed_known_devices << XML
  <W9 DeviceName="Studio A" IPAddress="10.77.0.11" MacAddress="02-5A-56-4B-00-11" Online_RO="0"/>
  <Browser DeviceName="Rack Left" IPAddress="10.77.0.13" MacAddress="02-5A-56-4B-00-13" Online_RO="0"/>
XML

"$tool" w9 "$home/w9.bin" --seed 9 > "$work/w9.expected"
"$tool" browser "$home/browser.bin" raw:5:300000 hex:100000 --seed 4 > "$work/browser.expected"

simnet_up "zvu$$" 11 13

# Replies 2 ms late when the quit is tried: the W9's whole transfer would take half a minute.
w9_late=1
[ -z "${SIGTERM_AT_BLOCK:-}" ] || w9_late=2
run_simulator --announce "$SIMNET_PREFIX.1:30303" --control 7000 \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A,restart=1500,fault=late:$w9_late" \
    --device "browser@10.77.0.13:9760,mac=02-5A-56-4B-00-13,name=Rack Left,http=none,restart=1500"

inside_env=(BROWSER_ROW_Y="${BROWSER_ROW_Y:-105}" W9_ROW_Y="${W9_ROW_Y:-86}" STOP_AFTER="${STOP_AFTER:-}"
            SIGTERM_AT_BLOCK="${SIGTERM_AT_BLOCK:-}" DEVICE_NS="$SIMNET_DEV")
run_inside 180 "$app" "$work" "$shots" 7000 || fail "the program's part failed"

[ "${STOP_AFTER:-}" = start ] && { passed=1; exit 0; }

# What reached the devices, by the simulator's own reading.
control() { ask_simulator_at "$SIMNET_DEV" 7000 "$1"; }

if [ -n "${SIGTERM_AT_BLOCK:-}" ]; then
    report="$(control "firmware 0")"
    echo "W9 after SIGTERM: $report"
    blocks="$(echo "$report" | sed -n 's/^ok blocks=\([0-9]*\) .*/\1/p')"
    [ "${blocks:-0}" -ge "$SIGTERM_AT_BLOCK" ] && [ "$blocks" -lt 95 ] \
        || fail "the transfer did not stop soon after SIGTERM ($blocks blocks)"
    echo "$report" | grep -q " chunks=$((blocks * 128))\$" || fail "the transfer stopped half way through a block"

    last="$(ask_simulator_at "$SIMNET_DEV" 7000 "requests 0 1" lines | tail -n 1)"
    [ "$last" = "set update mode 0" ] || fail "the W9 was not told to leave its update mode last (it heard: $last)"

    grep -q "Msg=\"Firmware update stopped after $blocks of 95 blocks: the program quit (w9.bin, CRC-32 " "$folder/"RemoteLog_*.xml \
        || fail "the log does not say how the update ended"
    python3 - "$folder/ZVKRemote.xml" << 'PY' || fail "the W9 is not stored as a failed update out of its update mode"
import sys
import xml.etree.ElementTree as ET
node = [n for n in ET.parse(sys.argv[1]).getroot() if n.get("MacAddress") == "02-5A-56-4B-00-11"][0]
print("stored W9:", node.attrib)
sys.exit(0 if "DeviceUpdateProgress_RO" not in node.attrib and node.get("DeviceInUpdateMode_RO") == "0"
         and node.get("DeviceUpdateFailed_RO") == "1" and node.get("Online_RO") == "0" else 1)
PY

    violations="$(control "violations")"
    echo "violations: $violations"
    echo "$violations" | grep -q "^ok 0 " || fail "the simulator saw protocol violations"
    pass_if_no_assertions
    exit 0
fi

w9_report="$(control "firmware 0 image")"
echo "W9 holds: $w9_report (expected $(cat "$work/w9.expected"))"
[ "$w9_report" = "ok $(cat "$work/w9.expected")" ] || fail "the W9 did not receive the image"

browser_report="$(control "flashimage 1")"
echo "browser flash: $browser_report (expected $(cat "$work/browser.expected"))"
case "$browser_report" in
    "ok valid $(sed 's/^staged //' "$work/browser.expected") "*) ;;
    *) fail "the browser device's flash does not hold the image" ;;
esac

violations="$(control "violations")"
echo "violations: $violations"
echo "$violations" | grep -q "^ok 0 " || fail "the simulator saw protocol violations"

log="$(cat "$config/ZVK Remote/"RemoteLog_*.xml)"
echo "$log" | grep -q "Firmware update failed" && fail "an update was logged as failed"
[ "$(echo "$log" | grep -o "Firmware update complete" | wc -l)" = 2 ] || fail "both updates should be logged complete"

pass_if_no_assertions
