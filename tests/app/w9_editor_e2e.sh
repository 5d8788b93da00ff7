#!/usr/bin/env bash
# End to end: the real program finds a simulated W9 on a virtual network and opens its own
# editor, whose Status page reads the device live, whose Signal Flow page reads the mode, whose
# Presets page reads the names and stores one typed by the user, and whose Setup page reads.
#
# The simulator plays the W9 in one network namespace; the program runs with its defaults under
# Xvfb in another, joined by a veth pair. The known-device file is seeded so that the W9's
# editor was open in the last run: it must come back, at the fixed W9 size, when the device
# comes online. The simulator's request log tells what the pages read. Screenshots of the
# pages go to SHOT_DIR.
#
# Usage: w9_editor_e2e.sh PROGRAM SIMULATOR SOURCE_DIR [SHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"
# shellcheck source=../support/e2e_common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_common.sh"

# The simulator's whole answer to one control command.
ask_simulator() { ask_simulator_at "$SIMNET_DEV" "$control_port" "$1" all; }

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"

    # Waits (bounded: $2 tries of 0.2 s, 100 unless given) for the outer script to report that
    # the simulator saw $1.
    wait_for_mark()
    {
        for _ in $(seq 1 "${2:-100}"); do
            [ -f "$work/$1" ] && return 0
            sleep 0.2
        done
        return 1
    }

    # Opens the tab at x = $1 of the editor's tab bar, says so with the mark $2 and waits for the
    # mark $3 of its page's first read. On a heavily loaded X server a click can get lost; a
    # second click on a tab that is already open changes nothing, so one more try tells a lost
    # click from a page that does not read.
    open_tab()
    {
        xdotool mousemove --window "$editor" "$1" 40 click 1
        touch "$work/$2"
        wait_for_mark "$3" 50 && return 0
        echo "no read 10 s after the click at x = $1; clicking the tab again"
        xdotool mousemove --window "$editor" "$1" 40 click 1
        wait_for_mark "$3" 50
    }

    launch_program

    find_window '^ZVK Remote$' > /dev/null || fail "no main window appeared"
    editor="$(find_window '^Studio A$')" || fail "the open W9's editor did not come back"
    eval "$(xdotool getwindowgeometry --shell "$editor")"
    echo "editor window at $X $Y $WIDTH $HEIGHT"
    [ "$WIDTH $HEIGHT" = "611 462" ] || fail "the W9 editor should be 611 x 462"

    touch "$work/editor-open"
    wait_for_mark status-read || fail "the Status page never read the device"
    sleep 1     # let the meters move before the picture
    screenshot "$editor" w9-editor-status-e2e

    # The second tab, "Signal Flow", below the title bar.
    open_tab 155 signal-flow-clicked signal-flow-read || fail "the Signal Flow page never read the mode"
    sleep 1
    screenshot "$editor" w9-editor-signal-flow-e2e

    # The fifth tab, "Presets": it reads every name and GPI at once. A name typed into the first
    # box goes to the device when Return confirms it.
    if ! open_tab 450 presets-clicked presets-read; then
        screenshot "$editor" w9-editor-presets-not-read
        fail "the Presets page never read the names"
    fi
    xdotool mousemove --window "$editor" 94 125 click 1
    sleep 0.3
    xdotool type --delay 40 "Late News"
    xdotool key Return
    touch "$work/name-typed"
    wait_for_mark name-stored || fail "the typed preset name did not reach the device"
    sleep 1
    screenshot "$editor" w9-editor-presets-e2e

    # The sixth tab, "Setup".
    open_tab 552 setup-clicked setup-read || fail "the Setup page never read the device"
    sleep 1
    screenshot "$editor" w9-editor-setup-e2e

    quit_program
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
inside_pid=""
control_port=7311
trap 'finish_run $inside_pid $sim_pid' EXIT
trap 'exit 130' INT TERM

w9_mac=02-5A-56-4B-00-21
w9_ip=10.77.0.21

# The last run left the W9's editor open.
seed_known_devices 'WindowPosition_RO="40 40 900 600"' << XML
  <W9 DeviceName="Studio A" IPAddress="$w9_ip" MacAddress="$w9_mac" DeviceOpen_RO="1"
      WindowPosition_RO="300 120 611 462" Online_RO="0"/>
XML

simnet_reap_stale
simnet_up "zvk$$" 21

run_simulator --control "$control_port" --device "w9@$w9_ip:9760,mac=$w9_mac,name=Studio A"

# The program with its real defaults, its files in folders of its own.
run_inside 180 "$app" "$work" "$shots" &
inside_pid=$!

# Watches the simulator's request log for what each page must read, and tells the program's side.
watch_requests()
{
    local after="$1" word="$2" mark="$3"
    for _ in $(seq 1 150); do
        kill -0 "$inside_pid" 2>/dev/null || return 1
        if [ -f "$work/$after" ] && ask_simulator "requests 0 40" | grep -q "$word"; then
            touch "$work/$mark"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Fails unless the simulator found every request frame well formed so far.
check_violations()
{
    local answer
    answer="$(ask_simulator "violations")"
    echo "simulator violations: $answer"
    echo "$answer" | grep -q "^ok 0 " || fail "the simulator saw protocol violations"
}

watch_requests editor-open "read 1280" status-read || fail "the Status page never read parameter 1280"
# The Signal Flow page reads the mode once when the editor opens; from here on it may read it
# only once it is the visible page.
check_violations
ask_simulator "clear 0" > /dev/null
watch_requests signal-flow-clicked "read 517" signal-flow-read || fail "the Signal Flow page never read parameter 517"

watch_requests presets-clicked "name 8" presets-read || fail "the Presets page never read preset 8's name"

# The name typed in the program's first preset box, as the simulator keeps it.
for _ in $(seq 1 50); do
    [ -f "$work/name-typed" ] && ask_simulator "presetname 0 1" | grep -q "^ok Late News" && touch "$work/name-stored" && break
    kill -0 "$inside_pid" 2>/dev/null || break
    sleep 0.2
done

watch_requests setup-clicked "read 1035" setup-read || fail "the Setup page never read parameter 1035"

wait "$inside_pid" || fail "the program's part failed"
inside_pid=""

check_violations

pass_if_no_assertions
