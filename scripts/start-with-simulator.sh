#!/usr/bin/env bash
# Starts ZVK Remote together with simulated devices (two W9 processors and three browser
# devices), isolated so that nothing leaves this machine: the program runs in a network
# namespace of its own, the simulator in another, joined only by a virtual cable. The program
# keeps its files in BUILD_DIR/demo-config, apart from your own device list. Closing the
# window, or Ctrl-C here, stops everything.
#
# Usage: scripts/start-with-simulator.sh [BUILD_DIR]     (default: build)
# Needs root for the namespaces; re-runs itself through sudo when needed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build}" 2>/dev/null && pwd)" || { echo "No build directory ${1:-build}: run scripts/build.sh first."; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    echo "There is no display (DISPLAY is not set): ZVK Remote is a windowed program."
    echo "Run this from a desktop session."
    exit 1
fi

case "$DISPLAY" in
    :*|unix:*) ;;
    *)
        echo "DISPLAY=$DISPLAY is reached over the network, which the isolated program cannot do."
        echo "Run this from a local desktop session (DISPLAY=:0 or similar)."
        exit 1 ;;
esac

if [ "$(id -u)" != 0 ]; then
    exec sudo --preserve-env=DISPLAY,XAUTHORITY "$0" "$build"
fi

app="$(find "$build/src/app" -path '*ZVKRemote_artefacts*' -type f -name 'ZVK Remote' -perm -u+x 2>/dev/null | head -n 1)"
sim="$build/tools/devsim/zvk-devsim"
[ -n "$app" ] || { echo "The program is not built in $build: run scripts/build.sh first."; exit 1; }
[ -x "$sim" ] || { echo "The simulator is not built in $build: run scripts/build.sh first."; exit 1; }

# The program runs as the user who asked for it, with that user's display access.
user="${SUDO_USER:-root}"
uid="$(id -u "$user")"
gid="$(id -g "$user")"
home="$(getent passwd "$user" | cut -d: -f6)"
xauthority="${XAUTHORITY:-$home/.Xauthority}"
config="$build/demo-config"
install -d -o "$uid" -g "$gid" "$config"

# shellcheck source=simnet.sh
source "$here/simnet.sh"

sim_pid=""
app_pid=""

stop_everything()
{
    trap - EXIT INT TERM
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        # SIGINT lets the program store every device offline before it goes.
        kill -INT "$app_pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    [ -n "$sim_pid" ] && kill -INT "$sim_pid" 2>/dev/null || true
    sleep 0.3
    simnet_down
    echo "Stopped. The program's files are in $config/ZVK Remote"
}
trap stop_everything EXIT
trap 'exit 130' INT TERM

simnet_reap_stale
simnet_up "zvk$$" 11 12 13 14 15

ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 --control 0 --quiet \
    --device "w9@10.77.0.11,mac=02-5A-56-4B-00-11,name=Studio A" \
    --device "w9@10.77.0.12,mac=02-5A-56-4B-00-12,name=Studio B" \
    --device "browser@10.77.0.13,mac=02-5A-56-4B-00-13,name=Rack Left,location=Machine Room" \
    --device "browser@10.77.0.14,mac=02-5A-56-4B-00-14,name=Rack Right,location=Machine Room" \
    --device "browser@10.77.0.15,mac=02-5A-56-4B-00-15,name=Edit Suite,location=Edit 2" &
sim_pid=$!
sleep 1

echo
echo "Simulated devices: W9 at 10.77.0.11 and .12, browser devices at 10.77.0.13 to .15."
echo "The simulator's control port is inside namespace $SIMNET_DEV (see zvk-devsim --help)."
echo "Starting ZVK Remote; its files go to $config/ZVK Remote"
echo

ip netns exec "$SIMNET_APP" setpriv --reuid="$uid" --regid="$gid" --init-groups \
    env -i PATH="/usr/bin:/bin" HOME="$home" USER="$user" DISPLAY="$DISPLAY" XAUTHORITY="$xauthority" \
        XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" LANG="${LANG:-C.UTF-8}" \
    "$app" &
app_pid=$!

wait "$app_pid" || true
app_pid=""
