#!/usr/bin/env bash
# Makes the screenshots that the AppStream file shows (software centres show them beside the
# description): the program, as built or as installed, runs against simulated devices on a
# virtual network, under an Xvfb of its own. It finds a small plant of W9 processors and browser
# devices, one more device is known from an earlier run and offline, one W9's editor was left
# open on its Status page, and a device row is selected.
#
#     main-window.png   the main window with the devices
#     w9-editor.png     the W9 editor
#
# Usage (as root, for the network namespaces):
#     packaging/screenshots/make-screenshots.sh PROGRAM SIMULATOR [OUT_DIR]
# e.g. packaging/screenshots/make-screenshots.sh "build/src/app/ZVKRemote_artefacts/RelWithDebInfo/ZVK Remote" \
#          build/tools/devsim/zvk-devsim packaging/screenshots
# OUT_DIR is this script's folder unless given. Look at the pictures before committing them;
# the homepage serves them under screenshots/ (ZVK_HOMEPAGE in packaging/CMakeLists.txt).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../tests/app/bounded_x_tools.sh
source "$here/../../tests/app/bounded_x_tools.sh"
# shellcheck source=../../tests/support/e2e_common.sh
source "$here/../../tests/support/e2e_common.sh"

# The pictures' size on disk, at most: they go into the repository and every package build.
max_bytes=$((300 * 1024))

if [ "${1:-}" = "--inside" ]; then
    #==========================================================================
    # In the program's namespace, with DISPLAY set by xvfb-run.
    app="$2"; work="$3"; shots="$4"
    launch_program

    main="$(find_window '^ZVK Remote$')" || fail "no main window appeared"
    editor="$(find_window '^Studio A$')" || fail "the W9's editor did not come back"

    # Every device the simulator plays online, as the stored list says.
    for _ in $(seq 1 100); do
        [ -f "$work/all-online" ] && break
        sleep 0.2
    done
    [ -f "$work/all-online" ] || fail "the devices did not all come online"
    # A device row selected, so that the property editor below shows what the program knows of it.
    click_in "$main" 100 146
    sleep 3     # let the meters move and every row paint

    screenshot "$main" main-window-raw
    screenshot "$editor" w9-editor-raw
    quit_program
    exit 0
fi

#==============================================================================
app="$1"
sim="$2"
out="${3:-$here}"

check_prerequisites ip xvfb-run xdotool python3 import convert
mkdir -p "$out"

make_work_folders
sim_pid=""
inside_pid=""
trap 'finish_run $inside_pid $sim_pid' EXIT
trap 'exit 130' INT TERM
shots="$work/shots"
mkdir -p "$shots"

# The plant: host number, kind, MAC, name, location.
plant=(
    "11 w9      02-5A-56-4B-00-11 Studio_A      Studio_A"
    "12 w9      02-5A-56-4B-00-12 Studio_B      Studio_B"
    "21 browser 02-5A-56-4B-00-21 Rack_Left     Apparatus_room"
    "22 browser 02-5A-56-4B-00-22 Rack_Right    Apparatus_room"
    "23 browser 02-5A-56-4B-00-23 Encoder_1     Transmission"
    "24 browser 02-5A-56-4B-00-24 Encoder_2     Transmission"
)
hosts=()
devices=()
for entry in "${plant[@]}"; do
    read -r host kind mac name location <<< "$entry"
    hosts+=("$host")
    devices+=(--device "$kind@10.77.0.$host:9760,mac=$mac,name=${name//_/ },location=${location//_/ }")
done

# From the last run: the window's place, Studio A's editor open at a place clear of the main
# window (pictures are taken from the screen), and a device that is not on the network today.
seed_known_devices 'WindowPosition_RO="20 20 820 560"' << XML
  <W9 DeviceName="Studio A" IPAddress="10.77.0.11" MacAddress="02-5A-56-4B-00-11" DeviceOpen_RO="1"
      WindowPosition_RO="880 60 611 462" Online_RO="0"/>
  <Browser DeviceName="Outside Broadcast" IPAddress="10.77.0.31" MacAddress="02-5A-56-4B-00-31" Online_RO="0"/>
XML

simnet_reap_stale
simnet_up "zvk$$" "${hosts[@]}"
run_simulator "${devices[@]}"

ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$home" \
    timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside "$app" "$work" "$shots" &
inside_pid=$!

# The stored list marks each device online once the program has it.
for _ in $(seq 1 150); do
    online="$(grep -o 'Online_RO="1"' "$folder/ZVKRemote.xml" 2>/dev/null | wc -l || true)"
    [ "$online" = "${#plant[@]}" ] && { touch "$work/all-online"; break; }
    kill -0 "$inside_pid" 2>/dev/null || break
    sleep 0.2
done

wait "$inside_pid" || fail "the program's part failed"
inside_pid=""

# Without metadata (no dates), the best compression.
for name in main-window w9-editor; do
    [ -s "$shots/$name-raw.png" ] || fail "no picture of $name was taken"
    convert "$shots/$name-raw.png" -strip -define png:compression-level=9 "$out/$name.png"
    size="$(stat -c %s "$out/$name.png")"
    echo "$out/$name.png: $(identify -format '%w x %h' "$out/$name.png"), $size bytes"
    [ "$size" -le "$max_bytes" ] || fail "$name.png is larger than $max_bytes bytes"
done

pass_if_no_assertions
