#!/usr/bin/env bash
# End to end: the real program finds simulated devices on a virtual network and opens a
# browser device's editor, whose embedded browser must ask the device for its web page.
#
# The simulator plays a W9 and a browser device in one network namespace; the program runs
# with its defaults under Xvfb in another, joined by a veth pair. The known-device file is
# seeded so that the browser device's editor is open, at stored bounds, from the last run: the
# window must come back when the device comes online, load http://ADDRESS/ from the device,
# write its new bounds when moved, and still be marked open after the program quits.
# Screenshots of the main window and the editor go to SHOT_DIR.
#
# Usage: browser_editor_e2e.sh PROGRAM SIMULATOR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"
    launch_program

    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"

    editor="$(find_window '^Rack Left$')" || fail "the open browser device's editor did not come back"
    eval "$(xdotool getwindowgeometry --shell "$editor")"
    echo "editor window at $X $Y $WIDTH $HEIGHT"
    [ "$X $Y $WIDTH $HEIGHT" = "520 140 640 480" ] || fail "the editor should open at its stored bounds 520 140 640 480"

    for _ in $(seq 1 100); do
        grep -q "^GET / " "$work/page.log" 2>/dev/null && break
        sleep 0.2
    done
    grep -q "^GET / " "$work/page.log" 2>/dev/null || fail "the device's web page was never requested"
    echo "the device's page was requested: $(head -n 1 "$work/page.log")"

    sleep 2     # let the page paint before the pictures
    screenshot root browser-editor-e2e
    screenshot "$main" main-window-e2e

    xdotool windowmove "$editor" 560 180
    sleep 1

    quit_program
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
source_dir="$3"
shots="${4:-}"

check_prerequisites ip xvfb-run xdotool python3
[ -z "$shots" ] || mkdir -p "$shots"

make_work_folders
sim_pid=""
page_pid=""
failure_logs=(sim.log page.log page-server.log app.log)
trap 'finish_run $page_pid $sim_pid' EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-13
browser_ip=10.77.0.13

# The last run left the browser device's editor open.
seed_known_devices 'WindowPosition_RO="40 40 900 600"' << XML
  <Browser DeviceName="Rack Left" IPAddress="$browser_ip" MacAddress="$browser_mac" DeviceOpen_RO="1"
           WindowPosition_RO="520 140 640 480" Online_RO="0"/>
XML

simnet_reap_stale
simnet_up "zvk$$" 11 13

start_simulator "$SIMNET_DEV" "$work/sim.log" \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A" \
    --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Left,http=8080"

ip netns exec "$SIMNET_DEV" python3 "$source_dir/tests/app/page_logger.py" "$browser_ip" 80 8080 "$work/page.log" \
    > "$work/page-server.log" 2>&1 &
page_pid=$!

simulator_ready "$work/sim.log" || fail "the simulator did not start"

# The program with its real defaults, its files and its browser's files in folders of its own.
run_inside 180 "$app" "$work" "$shots" || fail "the program's part failed"

python3 - "$folder/ZVKRemote.xml" "$browser_mac" << 'PY' || fail "the editor's state was not stored"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
node = next((n for n in root if n.get("MacAddress") == sys.argv[2]), None)
assert node is not None, "the browser device is gone"
print("stored:", node.attrib)
assert node.get("DeviceOpen_RO") == "1", "the editor should still be marked open"
assert node.get("WindowPosition_RO") == "560 180 640 480", "the moved editor's bounds were not stored"
assert node.get("Online_RO") == "0", "the device should be stored offline at shut-down"
assert len(root) == 2, "both devices should be known"
PY

pass_if_no_assertions
