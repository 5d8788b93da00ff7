#!/usr/bin/env bash
# Starts the real program twice in an isolated network namespace under its own Xvfb: the first
# run opens at the default bounds, is moved and resized, and quits on SIGINT; the second run
# must reopen at the stored bounds. The program's files go to a temporary XDG_CONFIG_HOME.
# Usage: app_window_test.sh PROGRAM [SCREENSHOT_DIR]
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/bounded_x_tools.sh"

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" != "--inside" ]; then
    app="$1"
    shots="${2:-}"
    ns="zvk-app-$$"
    work="$(mktemp -d)"
    trap 'ip netns del "$ns" 2>/dev/null || true; rm -rf "$work"' EXIT

    # A namespace with nothing but loopback: whatever the program sends stays inside.
    ip netns add "$ns"
    ip netns exec "$ns" ip link set lo up
    mkdir -p "$work/config"

    ip netns exec "$ns" env XDG_CONFIG_HOME="$work/config" \
        timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$app" "$work" "$shots"
    exit $?
fi

# Inside the namespace, with DISPLAY set.
app="$2"
work="$3"
shots="$4"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT

start_program()
{
    "$app" >> "$work/app.log" 2>&1 &
    pid=$!
}

# Waits (bounded) for the main window; sets X Y WIDTH HEIGHT WINDOW.
find_window()
{
    local wid=""
    for _ in $(seq 1 150); do
        wid="$(xdotool search --onlyvisible --name '^ZVK Remote$' 2>/dev/null | head -n 1 || true)"
        [ -n "$wid" ] && break
        sleep 0.2
    done
    [ -n "$wid" ] || fail "no main window appeared"
    # A loaded machine may still be placing the window: wait (bounded) for two equal readings.
    local last="" now=""
    for _ in $(seq 1 40); do
        sleep 0.3
        now="$(xdotool getwindowgeometry --shell "$wid")"
        [ "$now" = "$last" ] && break
        last="$now"
    done
    eval "$now"
}

# Waits (bounded) until the X server reports the given geometry for WINDOW.
wait_for_geometry()
{
    for _ in $(seq 1 100); do
        eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
        [ "$X $Y $WIDTH $HEIGHT" = "$*" ] && return 0
        sleep 0.1
    done
    fail "window did not reach $* (now $X $Y $WIDTH $HEIGHT)"
}

stop_program()
{
    kill -INT "$pid"
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" || true
            pid=""
            return 0
        fi
        sleep 0.1
    done
    fail "program did not quit within 10 s of SIGINT"
}

settings="$XDG_CONFIG_HOME/ZVK Remote/ZVK Remote.settings"
known="$XDG_CONFIG_HOME/ZVK Remote/ZVKRemote.xml"

start_program
find_window
echo "first run: $X $Y $WIDTH $HEIGHT"
[ "$X $Y $WIDTH $HEIGHT" = "100 100 800 600" ] || fail "first start should open at 100 100 800 600"
[ -f "$settings" ] || fail "settings file not created at start-up"
grep -q 'name="Do UDP Broadcast" val="1"' "$settings" || fail "settings file lacks Do UDP Broadcast = 1"
[ -n "$shots" ] && import -window root "$shots/main-window-first-start.png" 2>/dev/null || true

xdotool windowmove "$WINDOW" 210 160
xdotool windowsize "$WINDOW" 640 480
wait_for_geometry 210 160 640 480
sleep 1   # let the program take in the last configure event
stop_program

[ -f "$known" ] || fail "known-device file not written at shut-down"
grep -q 'WindowPosition_RO="210 160 640 480"' "$known" || { cat "$known"; fail "bounds not stored"; }

start_program
find_window
echo "second run: $X $Y $WIDTH $HEIGHT"
[ "$X $Y $WIDTH $HEIGHT" = "210 160 640 480" ] || fail "window should reopen at 210 160 640 480"
stop_program

if grep -q "JUCE Assertion failure" "$work/app.log"; then
    cat "$work/app.log"
    fail "assertion in the program's log"
fi
echo PASS
