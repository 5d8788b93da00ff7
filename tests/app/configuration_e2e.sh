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
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"; folder="$5"; save_name="$6"; load_name="$7"
    shot_prefix=config-

    launch_program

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
# SOURCE_DIR ($3) is no longer read: the shared scripts are found beside this one.
shots="${4:-}"

check_prerequisites ip xvfb-run xdotool python3
[ -z "$shots" ] || mkdir -p "$shots"

make_work_folders
sim_pid=""
show_more_on_failure() { echo "----- home"; ls -la "$home" 2>/dev/null || true; }
trap 'finish_run $sim_pid' EXIT
trap 'exit 130' INT TERM

browser_mac=02-5A-56-4B-00-13
browser_ip=10.77.0.13
save_name=rack-left
load_name=studio-b.SET

# Known from an earlier run, so its row is the first under "All".
seed_known_devices << XML
  <Browser DeviceName="Rack Left" IPAddress="$browser_ip" MacAddress="$browser_mac" Online_RO="0"/>
XML

# The file to load: other values than the device's own, every line short enough for a frame.
printf '%s\n' "# NQP4 Configuration File" "Name=Rack Right" "Location=Studio B gallery" \
    "Input1Gain=-3.5" "Input2Gain=2.0" "MeterMode=VU" "Delay=12" > "$home/$load_name"

simnet_reap_stale
simnet_up "zvk$$" 13

run_simulator --control 7000 \
    --device "browser@$browser_ip:9760,mac=$browser_mac,name=Rack Left,location=Rack 1 top,http=none"

# One command to the simulator's control port; prints the answer. With "lines", an answer
# "ok ... N" is followed by N lines, which are read too.
control() { ask_simulator_at "$SIMNET_DEV" 7000 "$1" "${2:-first}"; }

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

inside_env=(ROW_Y="${ROW_Y:-86}")
run_inside 180 "$app" "$work" "$shots" "$folder" "$save_name" "$load_name" || fail "the program's part failed"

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

pass_if_no_assertions
