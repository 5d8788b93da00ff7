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
# Usage: firmware_update_e2e.sh PROGRAM SIMULATOR IMAGE_TOOL SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"; control="$5"
    pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT

    shot() { [ -z "$shots" ] || import -window root "$shots/$1.png" 2>/dev/null || true; }

    # Waits (bounded) for a window whose name matches $1; prints the newest one's id.
    find_window()
    {
        local wid=""
        for _ in $(seq 1 150); do
            wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)"
            [ -n "$wid" ] && { echo "$wid"; return 0; }
            sleep 0.2
        done
        return 1
    }

    # Clicks at x y relative to window $1.
    click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

    # Clicks the first (OK) button of the newest two-button box titled "ZVK Remote".
    confirm()
    {
        local box
        for _ in $(seq 1 100); do
            box="$(xdotool search --onlyvisible --name '^ZVK Remote$' 2>/dev/null | tail -n 1)"
            [ -n "$box" ] && [ "$box" != "$main" ] && break
            box=""
            sleep 0.2
        done
        [ -n "$box" ] || fail "no box appeared for: $1"
        eval "$(xdotool getwindowgeometry --shell "$box")"
        echo "box for $1 at $X $Y $WIDTH $HEIGHT"
        shot "box-$2"
        # Two buttons side by side at the bottom, centred: OK is the left one.
        click_in "$box" $((WIDTH / 2 - 45)) $((HEIGHT - 22))
        sleep 0.5
    }

    # Picks the file named $1 of the home folder in the program's file chooser: its name typed
    # into the chooser's "file:" box, then Return. Clicking a row of the list instead picked
    # whatever the list held at that moment, and under load that was once the other image.
    choose_file()
    {
        local chooser
        chooser="$(find_window '^Please select the firmware binary...$')" || fail "no file chooser appeared"
        sleep 0.8
        eval "$(xdotool getwindowgeometry --shell "$chooser")"
        echo "file chooser at $X $Y $WIDTH $HEIGHT"
        shot "chooser-$2"
        click_in "$chooser" $((WIDTH / 2)) $((HEIGHT - 62))
        sleep 0.3
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 40 "$1"
        sleep 0.3
        shot "chooser-typed-$2"
        xdotool key --clearmodifiers Return
        sleep 0.8
    }

    # Asks for an update from the context menu of the row at y (window coordinates; the rows
    # of the default grouping: "All", then the W9, then the browser device, as stored).
    request_update()
    {
        click_in "$main" 200 "$1" 1
        sleep 0.3
        click_in "$main" 200 "$1" 3
        sleep 0.5
        shot "menu-$2"
        # The menu opens at the mouse; its first item is "Update Firmware".
        xdotool mousemove_relative 30 12 click 1
        sleep 0.5
    }

    "$app" >> "$work/app.log" 2>&1 &
    pid=$!

    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"
    xdotool windowmove "$main" 0 0
    sleep 5
    shot "update-start"
    [ "${STOP_AFTER:-}" = start ] && exit 0

    # The browser device: asked at once, then programmed section by section.
    request_update "$BROWSER_ROW_Y" browser
    confirm "the row's request" browser-1
    confirm "the browser update" browser-2
    choose_file browser.bin browser
    for i in $(seq 1 40); do
        sleep 0.25
        [ "$i" = 6 ] && shot "browser-running"
    done

    # The W9: it restarts into its update mode first and is asked about when it is back.
    request_update "$W9_ROW_Y" w9
    confirm "the row's request" w9-1
    confirm "the W9 update" w9-2
    choose_file w9.bin w9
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
source_dir="$4"
shots="${5:-}"

[ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
for t in ip xvfb-run xdotool python3; do
    command -v "$t" > /dev/null || fail "needs $t"
done
[ -x "$app" ] || fail "no program at $app"
[ -x "$sim" ] || fail "no simulator at $sim"
[ -x "$tool" ] || fail "no image tool at $tool"
[ -z "$shots" ] || mkdir -p "$shots"

# shellcheck source=../../scripts/simnet.sh
source "$source_dir/scripts/simnet.sh"

work="$(mktemp -d)"
config="$work/config"
home="$work/home"
mkdir -p "$config" "$home"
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

# Both devices are known from an earlier run, W9 first: the rows follow the stored order, not
# the order in which the two happen to answer.
mkdir -p "$config/ZVK Remote"
cat > "$config/ZVK Remote/ZVKRemote.xml" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Devices>
  <W9 DeviceName="Studio A" IPAddress="10.77.0.11" MacAddress="02-5A-56-4B-00-11" Online_RO="0"/>
  <Browser DeviceName="Rack Left" IPAddress="10.77.0.13" MacAddress="02-5A-56-4B-00-13" Online_RO="0"/>
</Devices>
XML

"$tool" w9 "$home/w9.bin" --seed 9 > "$work/w9.expected"
"$tool" browser "$home/browser.bin" raw:5:300000 hex:100000 --seed 4 > "$work/browser.expected"

simnet_up "zvu$$" 11 13

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 --announce "$SIMNET_PREFIX.1:30303" --control 7000 \
    --device "w9@10.77.0.11:9760,mac=02-5A-56-4B-00-11,name=Studio A,restart=1500,fault=late:1" \
    --device "browser@10.77.0.13:9760,mac=02-5A-56-4B-00-13,name=Rack Left,http=none,restart=1500" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!

for _ in $(seq 1 100); do
    grep -q "zvk-devsim: ready" "$work/sim.log" 2>/dev/null && break
    sleep 0.2
done
grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"

ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$home" \
    BROWSER_ROW_Y="${BROWSER_ROW_Y:-81}" W9_ROW_Y="${W9_ROW_Y:-62}" STOP_AFTER="${STOP_AFTER:-}" \
    timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$app" "$work" "$shots" 7000 \
    || fail "the program's part failed"

[ "${STOP_AFTER:-}" = start ] && { passed=1; exit 0; }

# What reached the devices, by the simulator's own reading.
control()
{
    ip netns exec "$SIMNET_DEV" python3 - "$1" << 'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", 7000), timeout=5)
s.sendall((sys.argv[1] + "\n").encode())
print(s.recv(4096).decode().strip())
PY
}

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

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
