# Sourced by the scripts that drive the program's windows. An X tool that hangs on a busy or
# dying display ends after a while instead of holding the test until CTest's own timeout, which
# would leave no logs behind.
xdotool() { timeout 20 xdotool "$@"; }
import() { timeout 30 import "$@"; }

# Waits (bounded, 30 s) for a visible window whose name matches $1; prints its id. A window
# that is made and replaced while the program starts is never visible, so it is never taken.
find_window()
{
    local wid=""
    for _ in $(seq 1 150); do
        wid="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)"
        [ -n "$wid" ] && { echo "$wid"; return 0; }
        sleep 0.2
    done
    return 1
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
