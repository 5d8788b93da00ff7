#!/usr/bin/env bash
# End to end: the real program saves a simulated browser device's configuration to a file and
# loads another file into it, driven through the row's context menu, its boxes and the file
# chooser, on a virtual network.
#
# The simulator plays the browser device in one network namespace; the program runs under Xvfb
# in another, joined by a veth pair. "Save Configuration" is given a name without ".SET": the
# file must appear under the name with ".SET" added and hold exactly the lines the device hands
# out. "Load Configuration" is then given a second, prepared file: the device must end up with
# exactly its lines, by the simulator's own record, and the program must say it is loaded.
# Screenshots of the menus, choosers and results go to SHOT_DIR.
#
# Usage: configuration_e2e.sh PROGRAM SIMULATOR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"; folder="$5"; save_name="$6"; load_name="$7"
    pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT

    shot() { [ -z "$shots" ] || import -window root "$shots/config-$1.png" 2>/dev/null || true; }

    # Clicks at x y relative to window $1.
    click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

    # The newest visible box titled "ZVK Remote" other than the main window, if there is one.
    box_now() { xdotool search --onlyvisible --name '^ZVK Remote$' 2>/dev/null | grep -vx "$main" | tail -n 1 || true; }

    # Waits (bounded, 20 s) for such a box; prints its id.
    find_box()
    {
        local box
        for _ in $(seq 1 100); do
            box="$(box_now)"
            [ -n "$box" ] && { echo "$box"; return 0; }
            sleep 0.2
        done
        return 1
    }

    # Clicks the button at the bottom of the newest box: with $2 = 2 the left (first) of two
    # side by side, with $2 = 1 the only one. $3 names the screenshot taken first.
    answer_box()
    {
        local box
        box="$(find_box)" || fail "no box appeared for: $1"
        sleep 0.3
        eval "$(xdotool getwindowgeometry --shell "$box")"
        echo "box for $1 at $X $Y $WIDTH $HEIGHT"
        shot "$3"
        if [ "$2" = 2 ]; then
            click_in "$box" $((WIDTH / 2 - 45)) $((HEIGHT - 22))
        else
            click_in "$box" $((WIDTH / 2)) $((HEIGHT - 22))
        fi
        sleep 0.5
    }

    # Types the file name $2 into the "file:" box of the chooser titled $1, then Return.
    choose_file()
    {
        local chooser
        chooser="$(find_window "$1")" || fail "no file chooser titled $1 appeared"
        sleep 0.8
        eval "$(xdotool getwindowgeometry --shell "$chooser")"
        echo "file chooser at $X $Y $WIDTH $HEIGHT"
        shot "chooser-$3"
        click_in "$chooser" $((WIDTH / 2)) $((HEIGHT - 62))
        sleep 0.3
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 40 "$2"
        sleep 0.3
        shot "chooser-typed-$3"
        xdotool key --clearmodifiers Return
        sleep 0.8
    }

    # Picks item $2 (1, 2, 3: "Update Firmware", "Load Configuration", "Save Configuration")
    # of the context menu of the device row at y = $1 (window coordinates); $3 names the
    # screenshot of the open menu. The menu opens at the mouse, its items 21 pixels apart.
    choose_from_row_menu()
    {
        click_in "$main" 200 "$1" 1
        sleep 0.3
        click_in "$main" 200 "$1" 3
        sleep 0.5
        shot "menu-$3"
        xdotool mousemove_relative 30 $((12 + 21 * ($2 - 1))) click 1
        sleep 0.5
    }

    "$app" >> "$work/app.log" 2>&1 &
    pid=$!

    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"
    xdotool windowmove "$main" 0 0

    # The row offers its menu only while the device is online.
    for _ in $(seq 1 100); do
        grep -q 'Msg="Came online"' "$folder/"RemoteLog_*.xml 2>/dev/null && break
        sleep 0.2
    done
    grep -q 'Msg="Came online"' "$folder/"RemoteLog_*.xml 2>/dev/null || fail "the device never came online"
    sleep 1
    shot "start"

    # Save: the name is typed without the extension.
    choose_from_row_menu "$ROW_Y" 3 save
    choose_file '^Save Configuration file...$' "$save_name" save
    for _ in $(seq 1 100); do
        [ -f "$HOME/$save_name.SET" ] && break
        sleep 0.2
    done
    [ -f "$HOME/$save_name.SET" ] || fail "no file $save_name.SET was saved"
    # A save that works says nothing.
    sleep 1
    shot "saved"
    [ -z "$(box_now)" ] || { shot "save-box"; fail "a box appeared after the save"; }

    # Load: asked about first, then the prepared file is chosen.
    choose_from_row_menu "$ROW_Y" 2 load
    answer_box "the load request" 2 "load-asked"
    choose_file '^Load Configuration file...$' "$load_name" load
    answer_box "the load's result" 1 "load-result"
    for _ in $(seq 1 25); do
        [ -z "$(box_now)" ] && break
        sleep 0.2
    done
    [ -z "$(box_now)" ] || fail "the load's result box did not close"
    # Under Xvfb, with no window manager, the closed box's picture stays on the main window
    # until something there repaints; the pointer passing over the tree does.
    xdotool mousemove --window "$main" 300 150
    sleep 0.5
    shot "end"

    quit_program 30
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
source_dir="$3"
shots="${4:-}"

[ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
for t in ip xvfb-run xdotool python3; do
    command -v "$t" > /dev/null || fail "needs $t"
done
[ -x "$app" ] || fail "no program at $app"
[ -x "$sim" ] || fail "no simulator at $sim"
[ -z "$shots" ] || mkdir -p "$shots"

# shellcheck source=../../scripts/simnet.sh
source "$source_dir/scripts/simnet.sh"

work="$(mktemp -d)"
config="$work/config"
folder="$config/ZVK Remote"
home="$work/home"
mkdir -p "$folder" "$home"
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
        echo "----- home"
        ls -la "$home" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-13
browser_ip=10.77.0.13
save_name=rack-left
load_name=studio-b.SET

# Known from an earlier run, so its row is the first under "All".
cat > "$folder/ZVKRemote.xml" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Devices>
  <Browser DeviceName="Rack Left" IPAddress="$browser_ip" MacAddress="$browser_mac" Online_RO="0"/>
</Devices>
XML

# The file to load: other values than the device's own, every line short enough for a frame.
printf '%s\n' "# NQP4 Configuration File" "Name=Rack Right" "Location=Studio B gallery" \
    "Input1Gain=-3.5" "Input2Gain=2.0" "MeterMode=VU" "Delay=12" > "$home/$load_name"

simnet_reap_stale
simnet_up "zvk$$" 13

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 --control 7000 \
    --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Left,location=Rack 1 top,http=none" \
    > "$work/sim.log" 2>&1 &
sim_pid=$!

for _ in $(seq 1 100); do
    grep -q "zvk-devsim: ready" "$work/sim.log" 2>/dev/null && break
    sleep 0.2
done
grep -q "zvk-devsim: ready" "$work/sim.log" || fail "the simulator did not start"

# One command to the simulator's control port; prints the answer. With "lines", an answer
# "ok ... N" is followed by N lines, which are read too.
control()
{
    ip netns exec "$SIMNET_DEV" python3 - "$1" "${2:-}" << 'PY'
import socket, sys
with socket.create_connection(("127.0.0.1", 7000), timeout=5) as s:
    s.sendall((sys.argv[1] + "\n").encode())
    f = s.makefile()
    head = f.readline().rstrip("\n")
    print(head)
    if sys.argv[2] == "lines" and head.startswith("ok "):
        for _ in range(int(head.split()[-1])):
            print(f.readline().rstrip("\n"))
PY
}

# The device's configuration as the simulator holds it, written out as the bytes of its lines.
device_lines()
{
    control "config 0" lines > "$work/config.answer"
    python3 - "$work/config.answer" "$1" << 'PY'
import sys
answer = open(sys.argv[1]).read().split("\n")
assert answer[0].startswith("ok "), answer[0]
count = int(answer[0].split()[1])
text = "".join(l.replace("\\r", "\r").replace("\\n", "\n") for l in answer[1:1 + count])
open(sys.argv[2], "w").write(text)
PY
}

device_lines "$work/before.lines"
echo "the device's lines before:"
cat "$work/before.lines"
cmp -s "$work/before.lines" "$home/$load_name" && fail "the file to load should differ from the device's lines"

ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$home" \
    ROW_Y="${ROW_Y:-62}" timeout 180 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$0" --inside "$app" "$work" "$shots" "$folder" "$save_name" "$load_name" \
    || fail "the program's part failed"

# The save: the extension added to the name as typed, the device's lines exactly, and nothing
# else left beside it.
[ -f "$home/$save_name.SET" ] || fail "no $save_name.SET in the home folder"
[ -e "$home/$save_name" ] && fail "a file without the extension was written"
echo "saved $save_name.SET:"
cat "$home/$save_name.SET"
cmp "$work/before.lines" "$home/$save_name.SET" || fail "the saved file does not hold exactly the device's lines"
leftovers="$(find "$home" -maxdepth 1 -type f -name "*$save_name*" ! -name "$save_name.SET")"
[ -z "$leftovers" ] || fail "files left beside the saved one: $leftovers"

# The load: the device now holds exactly the file's lines.
device_lines "$work/after.lines"
echo "the device's lines after the load:"
cat "$work/after.lines"
cmp "$home/$load_name" "$work/after.lines" || fail "the device did not receive exactly the loaded file's lines"

violations="$(control "violations")"
echo "violations: $violations"
echo "$violations" | grep -q "^ok 0 " || fail "the simulator saw protocol violations"

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    fail "assertion in the program's output"
fi

passed=1
echo PASS
