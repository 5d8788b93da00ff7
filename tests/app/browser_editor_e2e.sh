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

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"
    pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT


    "$app" >> "$work/app.log" 2>&1 &
    pid=$!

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
    if [ -n "$shots" ]; then
        import -window root "$shots/browser-editor-e2e.png" 2>/dev/null || true
        import -window "$main" "$shots/main-window-e2e.png" 2>/dev/null || true
    fi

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

[ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
for tool in ip xvfb-run xdotool python3; do
    command -v "$tool" > /dev/null || fail "needs $tool"
done
[ -x "$app" ] || fail "no program at $app"
[ -x "$sim" ] || fail "no simulator at $sim"
[ -z "$shots" ] || mkdir -p "$shots"

# shellcheck source=../../scripts/simnet.sh
source "$source_dir/scripts/simnet.sh"

work="$(mktemp -d)"
config="$work/config"
folder="$config/ZVK Remote"
mkdir -p "$folder" "$work/home"
sim_pid=""
page_pid=""
passed=0

cleanup()
{
    # shellcheck disable=SC2086
    simnet_stop $page_pid $sim_pid
    simnet_down
    if [ "$passed" != 1 ]; then
        for f in sim.log page.log page-server.log app.log; do
            echo "----- $f"
            tail -n 40 "$work/$f" 2>/dev/null || true
        done
        [ -f "$folder/ZVKRemote.xml" ] && { echo "----- ZVKRemote.xml"; cat "$folder/ZVKRemote.xml"; }
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-13
browser_ip=10.77.0.13

# The last run left the browser device's editor open.
cat > "$folder/ZVKRemote.xml" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Devices WindowPosition_RO="40 40 900 600">
  <Browser DeviceName="Rack Left" IPAddress="$browser_ip" MacAddress="$browser_mac" DeviceOpen_RO="1"
           WindowPosition_RO="520 140 640 480" Online_RO="0"/>
</Devices>
XML

simnet_reap_stale
simnet_up "zvk$$" 11 13

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A" \
    --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Left,http=8080" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!

ip netns exec "$SIMNET_DEV" python3 "$source_dir/tests/app/page_logger.py" "$browser_ip" 80 8080 "$work/page.log" \
    > "$work/page-server.log" 2>&1 &
page_pid=$!

for _ in $(seq 1 100); do
    grep -q "zvk-devsim: ready" "$work/sim.log" 2>/dev/null && break
    sleep 0.2
done
grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"

# The program with its real defaults, its files and its browser's files in folders of its own.
ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$work/home" \
    timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$app" "$work" "$shots" \
    || fail "the program's part failed"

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

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
