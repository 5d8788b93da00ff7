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
bridge_pid=""
bridge_socket=""
display="$DISPLAY"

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
    if [ -n "$bridge_pid" ]; then
        kill "$bridge_pid" 2>/dev/null || true
        rm -f "$bridge_socket" "$xauthority"
    fi
    echo "Stopped. The program's files are in $config/ZVK Remote"
}
trap stop_everything EXIT
trap 'exit 130' INT TERM

# A display reached over TCP (ssh -X gives localhost:10.0) is out of the isolated program's
# reach; a local socket in /tmp/.X11-unix, which the namespace shares, is passed through to it.
case "$DISPLAY" in
    :*|unix:*) ;;
    *:*)
        x_host="${DISPLAY%%:*}"
        x_number="${DISPLAY#*:}"
        x_number="${x_number%%.*}"
        cookie="$(setpriv --reuid="$uid" --regid="$gid" --init-groups env XAUTHORITY="$xauthority" \
                  xauth list "$DISPLAY" 2>/dev/null | awk '{ print $3; exit }')"
        for n in $(seq 50 99); do
            [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { local_number="$n"; break; }
        done
        [ -n "${local_number:-}" ] || { echo "No free local display number for $DISPLAY."; exit 1; }
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
        bridge_socket="/tmp/.X11-unix/X$local_number"
        python3 - "$bridge_socket" "$x_host" "$((6000 + x_number))" << 'PY' &
import os, socket, sys, threading
path, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
server = socket.socket(socket.AF_UNIX)
server.bind(path)
os.chmod(path, 0o777)
server.listen(8)
def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    try:
        remote = socket.create_connection((host, port))
    except OSError:
        client.close()
        continue
    threading.Thread(target=pump, args=(client, remote), daemon=True).start()
    threading.Thread(target=pump, args=(remote, client), daemon=True).start()
PY
        bridge_pid=$!
        display=":$local_number"
        xauthority="$(mktemp)"
        chown "$uid:$gid" "$xauthority"
        [ -n "$cookie" ] && setpriv --reuid="$uid" --regid="$gid" --init-groups \
            xauth -f "$xauthority" add "$display" MIT-MAGIC-COOKIE-1 "$cookie"
        echo "Passing $DISPLAY through to the isolated program as $display."
        ;;
esac


simnet_reap_stale
simnet_up "zvk$$" 11 12 13 14 15

# Devices announce themselves to the program after each restart, as real ones do when they
# come back from (or go into) their firmware-update mode.
ip netns exec "$SIMNET_DEV" "$sim" --udp 0.0.0.0:30303 --control 0 --quiet --announce "$SIMNET_PREFIX.1:30303" \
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
    env -i PATH="/usr/bin:/bin" HOME="$home" USER="$user" DISPLAY="$display" XAUTHORITY="$xauthority" \
        XDG_CONFIG_HOME="$config" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-}" LANG="${LANG:-C.UTF-8}" \
    "$app" &
app_pid=$!

wait "$app_pid" || true
app_pid=""
