#!/usr/bin/env bash
# Unpacks the desktop program's Debian package (alone) into a temporary root and starts the
# program installed there, in a network namespace with nothing but loopback (it broadcasts at
# start-up) under its own Xvfb: its main window must appear with the class the desktop entry
# names, and it must quit cleanly on SIGINT. Its files go to a temporary XDG_CONFIG_HOME.
# Usage: installed_program_test.sh PACKAGE_DIR APP_ID
set -euo pipefail
# shellcheck source=bounded_x_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/../app/bounded_x_tools.sh"
# shellcheck source=package_files.sh
source "$(dirname "${BASH_SOURCE[0]}")/package_files.sh"

fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" != "--inside" ]; then
    package_dir="$1"; app_id="$2"
    [ "$(id -u)" = 0 ] || fail "needs root to make a network namespace"
    for tool in ip xvfb-run xdotool xprop dpkg-deb; do
        command -v "$tool" > /dev/null || fail "needs $tool"
    done
    deb="$(package_file "$package_dir" zvk-remote)" || exit 1

    ns="zvk-inst-$$"
    work="$(mktemp -d)"
    trap 'ip netns del "$ns" 2>/dev/null || true; rm -rf "$work"' EXIT

    dpkg-deb -x "$deb" "$work/root"
    mkdir -p "$work/config" "$work/home"

    # A namespace with nothing but loopback: whatever the program sends stays inside.
    ip netns add "$ns"
    ip netns exec "$ns" ip link set lo up

    ip netns exec "$ns" env XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$work" "$app_id"
    exit $?
fi

# Inside the namespace, with DISPLAY set.
work="$2"; app_id="$3"
root="$work/root"
app="$root/usr/bin/zvk-remote"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT

# The program as the desktop entry starts it: its Exec line, found on the PATH.
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")"
wm_class="$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$app_id.desktop")"
PATH="$root/usr/bin:$PATH" $exec_line > "$work/app.log" 2>&1 &
pid=$!

wid=""
for _ in $(seq 1 150); do
    wid="$(xdotool search --onlyvisible --name '^ZVK Remote$' 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/app.log"; fail "the installed program ended at start-up"; }
    sleep 0.2
done
[ -n "$wid" ] || { cat "$work/app.log"; fail "no main window appeared"; }
[ "$(readlink "/proc/$pid/exe")" = "$app" ] || fail "the running program is not the installed one"

class="$(xprop -id "$wid" WM_CLASS)"
echo "window $wid: $class"
[ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] \
    || fail "the window's class should be the desktop entry's StartupWMClass \"$wm_class\""
[ -f "$XDG_CONFIG_HOME/ZVK Remote/ZVK Remote.settings" ] || fail "the program did not write its settings under XDG_CONFIG_HOME"

kill -INT "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not quit within 10 s of SIGINT"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || { cat "$work/app.log"; fail "the program ended with status $status"; }
[ -f "$XDG_CONFIG_HOME/ZVK Remote/ZVKRemote.xml" ] || fail "the known-device file was not written at shut-down"
echo PASS
