#!/usr/bin/env bash
# End to end, by keyboard as far as the user would go without a mouse: the real program on a
# virtual network, with a W9 and a browser device found by discovery (both editors open from
# the last run) and a W9 that discovery does not reach.
#
# - Escape closes the W9 editor's window, Ctrl+W the browser editor's window while its page has
#   the keyboard.
# - "Add Device": the address is typed without a click and Return adds it; the toolbar says that
#   the address is being asked, and the device joins the list.
# - "Reset Devices": Return, then Escape, at the question keep the whole device list.
# Pictures of each step go to SHOT_DIR.
#
# Usage: keyboard_e2e.sh PROGRAM SIMULATOR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

w9_mac=02-5A-56-4B-00-21
browser_mac=02-5A-56-4B-00-13
added_mac=02-5A-56-4B-00-12
added_ip=10.77.0.12

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"
    shot_prefix="keyboard-"
    known="$XDG_CONFIG_HOME/ZVK Remote/ZVKRemote.xml"

    # Waits (bounded, 10 s) until no visible window's name matches $1.
    window_gone()
    {
        for _ in $(seq 1 50); do
            [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null || true)" ] && return 0
            sleep 0.2
        done
        return 1
    }

    # The number of devices in the known-device file.
    known_devices() { grep -c 'MacAddress=' "$known" 2>/dev/null || echo 0; }

    launch_program
    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"
    xdotool windowmove "$main" 0 0

    w9_editor="$(find_window '^Studio A$')" || fail "the W9's editor did not come back"
    browser_editor="$(find_window '^Rack Left$')" || fail "the browser device's editor did not come back"
    for _ in $(seq 1 100); do
        grep -q "^GET / " "$work/page.log" 2>/dev/null && break
        sleep 0.2
    done
    sleep 2
    shot editors-open

    # Escape in the W9 editor, which has the keyboard once its title bar is clicked.
    click_in "$w9_editor" 300 12
    sleep 0.5
    xdotool key Escape
    window_gone '^Studio A$' || { shot w9-escape; fail "Escape did not close the W9 editor"; }
    echo "Escape closed the W9 editor"

    # Ctrl+W typed while the page has the keyboard (a click into the page gives it).
    eval "$(xdotool getwindowgeometry --shell "$browser_editor")"
    click_in "$browser_editor" $((WIDTH / 2)) $((HEIGHT / 2))
    sleep 1
    xdotool key ctrl+w
    window_gone '^Rack Left$' || { shot browser-ctrl-w; fail "Ctrl+W in the page did not close the browser editor"; }
    echo "Ctrl+W in the page closed the browser editor"
    shot editors-closed

    # Add Device: the address typed with no click into the dialog, Return after its last part.
    click_in "$main" 90 16
    dialog="$(find_window '^Add Device at IP Address$')" || fail "the Add Device dialog did not open"
    sleep 0.5
    xdotool type --delay 60 "$added_ip"
    shot add-device-typed
    xdotool key Return
    window_gone '^Add Device at IP Address$' || fail "Return after the address did not add it"
    sleep 0.3
    import -window "$main" -crop 800x32+0+0 "$shots/${shot_prefix}asking.png" 2>/dev/null || true
    for _ in $(seq 1 100); do
        grep -q "$added_mac" "$known" 2>/dev/null && break
        sleep 0.2
    done
    grep -q "$added_mac" "$known" || { shot add-device-late; fail "the device typed in never joined the list"; }
    sleep 0.5
    shot add-device-joined
    [ "$(known_devices)" = 3 ] || fail "three devices should be known, not $(known_devices)"

    # Reset Devices, answered by Return, then by Escape: the list stays whole.
    for key in Return Escape; do
        click_in "$main" 54 16
        prefs="$(find_window '^ZVK Remote Prefs$')" || fail "the settings did not open"
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$prefs")"
        click_in "$prefs" 70 $((HEIGHT - 20))
        box="$(find_box)" || { shot "reset-no-box-$key"; fail "Reset Devices asked nothing"; }
        sleep 0.5
        shot "reset-question-$key"
        xdotool key "$key"
        sleep 1
        [ -z "$(box_now)" ] || fail "$key did not answer the question"
        [ "$(known_devices)" = 3 ] || fail "$key at Reset Devices forgot the devices"
        echo "$key at Reset Devices kept the $(known_devices) devices"
        xdotool key Escape
        window_gone '^ZVK Remote Prefs$' || fail "Escape did not close the settings"
    done
    shot end

    quit_program
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
source_dir="$3"
shots="${4:-}"

check_prerequisites ip xvfb-run xdotool python3 import
[ -z "$shots" ] || mkdir -p "$shots"

make_work_folders
sim_pid=""
page_pid=""
failure_logs=(sim.log page.log app.log)
trap 'finish_run $page_pid $sim_pid' EXIT
trap 'exit 130' INT TERM

# The last run left both editors open.
seed_known_devices 'WindowPosition_RO="0 0 800 600"' << XML
  <W9 DeviceName="Studio A" IPAddress="10.77.0.21" MacAddress="$w9_mac" DeviceOpen_RO="1"
      WindowPosition_RO="620 60 611 462" Online_RO="0"/>
  <Browser DeviceName="Rack Left" IPAddress="10.77.0.13" MacAddress="$browser_mac" DeviceOpen_RO="1"
           WindowPosition_RO="600 500 640 480" Online_RO="0"/>
XML

simnet_reap_stale
simnet_up "zvk$$" 12 13 21

# The third device does not answer discovery and answers late, as behind a slow router.
start_simulator "$SIMNET_DEV" "$work/sim.log" \
    --device "w9@10.77.0.21:9760,mac=$w9_mac,name=Studio A" \
    --device "browser@10.77.0.13:9760,mac=$browser_mac,name=Rack Left,http=8080" \
    --device "w9@$added_ip:9760,mac=$added_mac,name=Far Away,fault=udp-silent,fault=late:300"

ip netns exec "$SIMNET_DEV" python3 "$source_dir/tests/app/page_logger.py" 10.77.0.13 80 8080 "$work/page.log" \
    > "$work/page-server.log" 2>&1 &
page_pid=$!

simulator_ready "$work/sim.log" || fail "the simulator did not start"

run_inside 200 "$app" "$work" "$shots" || fail "the program's part failed"

# Closed by their keys, the editors are stored closed; the list is whole.
python3 - "$folder/ZVKRemote.xml" "$w9_mac" "$browser_mac" "$added_mac" << 'PY' || fail "the stored devices are wrong"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
nodes = {n.get("MacAddress"): n for n in root}
print("stored:", {mac: n.get("DeviceOpen_RO") for mac, n in nodes.items()})
assert set(sys.argv[2:]) <= set(nodes), "a device is missing"
for mac in sys.argv[2:4]:
    assert nodes[mac].get("DeviceOpen_RO") == "0", "an editor closed by its key is still marked open"
PY

pass_if_no_assertions
