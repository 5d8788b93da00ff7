# Sourced by the scripts that drive the program's windows. An X tool that hangs on a busy or
# dying display ends after a while instead of holding the test until CTest's own timeout, which
# would leave no logs behind.
xdotool() { timeout 20 xdotool "$@"; }
import() { timeout 30 import "$@"; }

# Waits (bounded, 30 s) for a visible window whose name matches $1 and prints the id that $2
# (head or tail) picks of those found.
wait_for_window()
{
    local wid=""
    for _ in $(seq 1 150); do
        wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | "$2" -n 1 || true)"
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        sleep 0.2
    done
    return 1
}

# Waits (bounded, 30 s) for a visible window whose name matches $1; prints its id. A window
# that is made and replaced while the program starts is never visible, so it is never taken.
find_window() { wait_for_window "$1" head; }

# The same, but prints the newest such window's id.
find_newest_window() { wait_for_window "$1" tail; }

# Starts the program ($app) in the background with its output added to $work/app.log; sets pid.
# Should the script end before quit_program, the program is killed outright.
launch_program()
{
    pid=""
    trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true' EXIT
    "$app" >> "$work/app.log" 2>&1 &
    pid=$!
}

# Asks the program ($pid) to quit with SIGINT and fails unless it ends by itself, with status 0,
# within $1 seconds (default 15).
quit_program()
{
    local seconds="${1:-15}"
    kill -INT "$pid"
    for _ in $(seq 1 $((seconds * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not quit within $seconds s of SIGINT"
    wait "$pid" || fail "the program ended with an error status"
    pid=""
}

# Saves a picture of window $1 ("root": the whole screen) as $shots/$2.png when pictures are
# wanted ($shots names a folder); a picture that fails is no failure.
screenshot() { [ -z "${shots:-}" ] || import -window "$1" "$shots/$2.png" 2>/dev/null || true; }

# A picture of the whole screen, named $1 after the script's shot_prefix.
shot() { screenshot root "${shot_prefix:-}$1"; }

# Clicks at x y relative to window $1 (button $4, default 1).
click_in() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }

#==============================================================================
# The program's menus, boxes and file chooser, in front of its main window ($main).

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
# side by side, with $2 = 1 the only one. $1 says what the box is for; $3 names the picture
# taken first.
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

# Picks the file named $2 in the file chooser titled $1: its name typed into the chooser's
# "file:" box, then Return. $3 names the pictures. (Clicking a row of the list instead picked
# whatever the list held at that moment, and under load that was once another file.)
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
# picture of the open menu. The menu opens at the mouse, its items 21 pixels apart.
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
