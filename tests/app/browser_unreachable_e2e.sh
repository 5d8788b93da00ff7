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

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"
    pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT


    # The colour of one pixel of an image, as RRGGBB.
    pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#' | tr 'a-f' 'A-F'; }

    "$app" >> "$work/app.log" 2>&1 &
    pid=$!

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
source_dir="$3"
shots="${4:-}"

[ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
for tool in ip xvfb-run xdotool import convert; do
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
passed=0

cleanup()
{
    # shellcheck disable=SC2086
    simnet_stop $sim_pid
    simnet_down
    if [ "$passed" != 1 ]; then
        for f in sim.log app.log; do
            echo "----- $f"
            tail -n 40 "$work/$f" 2>/dev/null || true
        done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-17
browser_ip=10.77.0.17

# The last run left the device's editor open, so it opens as soon as the device answers.
cat > "$folder/ZVKRemote.xml" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Devices WindowPosition_RO="40 40 900 600">
  <Browser DeviceName="Rack Down" IPAddress="$browser_ip" MacAddress="$browser_mac" DeviceOpen_RO="1"
           WindowPosition_RO="420 100 640 480" Online_RO="0"/>
</Devices>
XML

simnet_reap_stale
simnet_up "zvk$$" 17

# http=none: the device has no web page; nothing listens on its port 80.
ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 \
    --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Down,http=none" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!

for _ in $(seq 1 100); do
    grep -q "zvk-devsim: ready" "$work/sim.log" 2>/dev/null && break
    sleep 0.2
done
grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"

ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$work/home" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$app" "$work" "$shots" \
    || fail "the program's part failed"

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
