# Sourced by the end-to-end scripts that run the real program against the device simulator in
# network namespaces (scripts/simnet.sh, which this sources too): checks before a run, the work
# folder, the simulator and its control port, the program's own start and end, and what is
# shown and removed when a run ends.
#
# Each script sets app and sim (the program and the simulator) before calling these, and keeps
# passed at 0 until its last check (pass_if_no_assertions sets it).

# shellcheck source=../../scripts/simnet.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/simnet.sh"

fail() { echo "FAIL: $*"; exit 1; }

passed=0

# Fails unless this runs as root (the namespaces need it), every tool named is on the PATH, and
# the program and the simulator are there.
check_prerequisites()
{
    local tool
    [ "$(id -u)" = 0 ] || fail "needs root to make network namespaces"
    for tool in "$@"; do
        command -v "$tool" > /dev/null || fail "needs $tool"
    done
    [ -x "$app" ] || fail "no program at $app"
    [ -x "$sim" ] || fail "no simulator at $sim"
}

# Makes the run's temporary folder: work, with config (the program's XDG_CONFIG_HOME, its files
# in folder) and home (its HOME) inside.
make_work_folders()
{
    work="$(mktemp -d)"
    config="$work/config"
    folder="$config/ZVK Remote"
    home="$work/home"
    mkdir -p "$config" "$home"
}

# Logs in $work whose last lines are shown when a run fails; a script with other logs sets its own.
failure_logs=(sim.log app.log)

# The EXIT trap's work: stops the processes given (SIGINT, then SIGKILL), removes the
# namespaces, shows the logs and the program's XML files unless the run passed (and whatever
# show_more_on_failure adds, where a script defines it), and removes the work folder.
finish_run()
{
    simnet_stop "$@"
    simnet_down
    if [ "$passed" != 1 ]; then
        local f
        for f in "${failure_logs[@]}"; do
            echo "----- $f"
            tail -n 40 "$work/$f" 2>/dev/null || true
        done
        if [ -n "${folder:-}" ]; then
            for f in "$folder"/*.xml; do
                [ -f "$f" ] && { echo "----- $f"; cat "$f"; }
            done
        fi
        declare -F show_more_on_failure > /dev/null && show_more_on_failure
    fi
    rm -rf "$work"
}

# Waits up to $1 seconds for the command after it to succeed; the last output is shown on failure.
wait_for()
{
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    while ! "$@" > "$work/wait.out" 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$work/wait.out"
            return 1
        fi
        sleep 0.5
    done
}

# Writes the known-device file as an earlier run left it: the device elements come from the
# standard input, the root element's attributes (if any) are $1.
seed_known_devices()
{
    mkdir -p "$folder"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo "<Devices${1:+ $1}>"
        cat
        echo '</Devices>'
    } > "$folder/ZVKRemote.xml"
}

#==============================================================================
# The simulator

# Starts the simulator in namespace $1 with the arguments after $2, answering discovery on UDP
# port 30303; its output goes to the file $2. Sets sim_pid.
start_simulator()
{
    local ns="$1" log="$2"
    shift 2
    ip netns exec "$ns" "$sim" --udp 0.0.0.0:30303 "$@" > "$log" 2>&1 &
    sim_pid=$!
}

# Waits (bounded, 20 s) until the simulator whose output is the file $1 says it is ready.
simulator_ready() { wait_for 20 grep -q "zvk-devsim: ready" "$1"; }

# The simulator in the device namespace, with the arguments given, its output in $work/sim.log;
# fails unless it gets ready.
run_simulator()
{
    start_simulator "$SIMNET_DEV" "$work/sim.log" "$@"
    simulator_ready "$work/sim.log" || fail "the simulator did not start"
}

# The control port a simulator started with "--control 0" chose, read from its output (file $1).
simulator_control_port() { sed -n 's/^zvk-devsim: control 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$1"; }

# Sends one command to the simulator whose control port $2 listens on the loopback of namespace
# $1, and prints the answer: its first line; with $4 = "lines", an answer "ok ... N" is followed
# by N lines, printed too; with $4 = "all", whatever comes until the simulator falls silent for
# 2 s.
ask_simulator_at()
{
    ip netns exec "$1" python3 - "$2" "$3" "${4:-first}" << 'PY'
import socket, sys
port, command, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
    s.sendall((command + "\n").encode())
    if mode == "all":
        s.settimeout(2)
        data = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except socket.timeout:
            pass
        print(data.decode(errors="replace"))
    else:
        f = s.makefile()
        head = f.readline().strip()
        print(head)
        if mode == "lines" and head.startswith("ok "):
            for _ in range(int(head.split()[-1])):
                print(f.readline().rstrip("\n"))
PY
}

#==============================================================================
# The program

# Runs this script again as "$0 --inside ARGS..." (the arguments after $1) in the program's
# namespace under an Xvfb of its own, with the program's files in $config and $home, for at most
# $1 seconds (0: no limit). VAR=value words in the array inside_env go into its environment.
inside_env=()
run_inside()
{
    local limit=()
    [ "$1" = 0 ] || limit=(timeout "$1")
    shift
    ip netns exec "$SIMNET_APP" env XDG_CONFIG_HOME="$config" HOME="$home" "${inside_env[@]}" \
        "${limit[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$@"
}

# Starts the program in namespace $1 under an Xvfb of its own, with XDG_CONFIG_HOME=$2 and its
# output added to $work/app.log. Sets runner_pid (xvfb-run) and, once the program runs, app_pid;
# fails (status 1) if it does not start within 20 s.
start_program_in()
{
    rm -f "$work/app.pid"
    ip netns exec "$1" env XDG_CONFIG_HOME="$2" \
        xvfb-run -a -s "-screen 0 1280x1024x24" \
        sh -c 'echo $$ > "$0"; exec "$1"' "$work/app.pid" "$app" \
        >> "$work/app.log" 2>&1 &
    runner_pid=$!
    wait_for 20 test -s "$work/app.pid" || return 1
    app_pid="$(cat "$work/app.pid")"
}

# Waits up to $1 seconds for the program started by start_program_in to end (status 1 if it
# does not) and puts its runner's exit status in status.
await_program_exit()
{
    local deadline=$((SECONDS + $1))
    while kill -0 "$app_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
    status=0
    wait "$runner_pid" || status=$?
    runner_pid=""
    app_pid=""
}

# Asks the program started by start_program_in to quit with SIGINT; fails unless it ends within
# 30 s with status 0.
interrupt_program()
{
    kill -INT "$app_pid"
    await_program_exit 30 || fail "the program did not quit within 30 s of SIGINT"
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# The last check of a run: no JUCE assertion in the program's output. Then the run has passed.
pass_if_no_assertions()
{
    grep -q "JUCE Assertion failure" "$work/app.log" && fail "assertion in the program's output"
    passed=1
    echo PASS
}
