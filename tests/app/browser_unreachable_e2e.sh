#!/usr/bin/env bash
# End to end: a browser device whose web page cannot be reached. The device answers discovery
# and the device protocol, but nothing listens on its web port, so the embedded browser's load
# fails. The editor must show the program's own short page (address, what failed, that the
# device may be starting, on a pale grey ground) instead of the browser's bare error text on
# white. A screenshot of the editor goes to SHOT_DIR.
#
# Usage: browser_unreachable_e2e.sh PROGRAM SIMULATOR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"

    # The colour of one pixel of an image, as RRGGBB.
    pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'a-f' 'A-F'; }

    launch_program

    find_window '^ZVK Remote$' > /dev/null || fail "no main window appeared"
    editor="$(find_window '^Rack Down$')" || fail "the open browser device's editor did not come back"

    # The load fails at once (nothing listens); give the browser time to show the page.
    shot="$work/editor.png"
    seen=""
    for _ in $(seq 1 40); do
        sleep 0.5
        import -window "$editor" "$shot" 2>/dev/null || continue
        seen="$(pixel "$shot" 16 90)"
        [ "$seen" = "EEEEEE" ] && break
    done
    [ -n "$shots" ] && cp "$shot" "$shots/browser-unreachable-page.png"
    [ "$seen" = "EEEEEE" ] || fail "the editor shows no page of the program's own (pixel $seen, wanted EEEEEE)"
    echo "the editor shows the program's page for an unreachable device"

    quit_program
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
# SOURCE_DIR ($3) is no longer read: the shared scripts are found beside this one.
shots="${4:-}"

check_prerequisites ip xvfb-run xdotool import convert
[ -z "$shots" ] || mkdir -p "$shots"

make_work_folders
sim_pid=""
trap 'finish_run $sim_pid' EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-17
browser_ip=10.77.0.17

# The last run left the device's editor open, so it opens as soon as the device answers.
seed_known_devices 'WindowPosition_RO="40 40 900 600"' << XML
  <Browser DeviceName="Rack Down" IPAddress="$browser_ip" MacAddress="$browser_mac" DeviceOpen_RO="1"
           WindowPosition_RO="420 100 640 480" Online_RO="0"/>
XML

simnet_reap_stale
simnet_up "zvk$$" 17

# http=none: the device has no web page; nothing listens on its port 80.
run_simulator --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Down,http=none"

run_inside 0 "$app" "$work" "$shots" || fail "the program's part failed"

pass_if_no_assertions
