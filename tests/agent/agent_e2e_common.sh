# Sourced by zvk-agent's end-to-end scripts, after tests/support/e2e_common.sh: network
# segments in namespaces of their own behind one namespace for the agents, simulators on
# them, and the agent started and stopped as a service manager does.
#
#   agent_net TAG            makes the agents' namespace "${TAG}a" (loopback up); sets AGENT_NS
#   agent_segment TAG N DEVICE...
#                            a cable from AGENT_NS (10.80.N.1/24, interface "${TAG}a$N") to the
#                            namespace "${TAG}$N" (10.80.N.10/24 and one address per device),
#                            and a simulator there with the devices given (--device texts,
#                            addresses 10.80.N.x); its control port in $work/control$N
#   start_agent NAME ARGS... starts zvk-agent in AGENT_NS with its state in $work/NAME and
#                            its output in $work/NAME.log; sets agent_pid
#   stop_agent PID SIGNAL    sends the signal; sets stop_ms (how long it took to end) and
#                            status (its exit status); fails if it takes more than 10 s

agent_net()
{
    AGENT_NS="${1}a"
    SIMNET_APP="$AGENT_NS"
    ip netns add "$AGENT_NS"
    ip -n "$AGENT_NS" link set lo up
}

agent_segment()
{
    local tag="$1" n="$2" device address
    shift 2
    SIMNET_EXTRA+=("${tag}$n")
    ip netns add "${tag}$n"
    ip -n "$AGENT_NS" link add "${tag}a$n" type veth peer name "${tag}d$n" netns "${tag}$n"
    ip -n "${tag}$n" link set lo up
    ip -n "${tag}$n" addr add "10.80.$n.10/24" brd + dev "${tag}d$n"

    local args=()
    for device in "$@"; do
        address="${device#*@}"
        address="${address%%:*}"
        ip -n "${tag}$n" addr add "$address/24" brd + dev "${tag}d$n"
        args+=(--device "$device")
    done

    ip -n "${tag}$n" link set "${tag}d$n" up
    ip -n "$AGENT_NS" addr add "10.80.$n.1/24" brd + dev "${tag}a$n"
    ip -n "$AGENT_NS" link set "${tag}a$n" up

    start_simulator "${tag}$n" "$work/sim$n.log" --control 0 "${args[@]}"
    sim_pids+=("$sim_pid")
    simulator_ready "$work/sim$n.log" || fail "simulator $n did not start"
    simulator_control_port "$work/sim$n.log" > "$work/control$n"
    [ -s "$work/control$n" ] || fail "simulator $n named no control port"
}

# One control line to segment n's simulator; prints the answer ($3: as ask_simulator_at's $4).
segment_control() { ask_simulator_at "${segment_tag}$1" "$(cat "$work/control$1")" "$2" "${3:-first}"; }

start_agent()
{
    local name="$1"
    shift
    mkdir -p "$work/$name"
    ip netns exec "$AGENT_NS" "$app" --state-directory "$work/$name" "$@" >> "$work/$name.log" 2>&1 &
    agent_pid=$!
    agent_pids+=("$agent_pid")
}

stop_agent()
{
    local pid="$1" signal="$2" started ended
    started=$(date +%s%N)
    kill -"$signal" "$pid"
    for _ in $(seq 1 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fail "zvk-agent did not end within 10 s of SIG$signal"
    ended=$(date +%s%N)
    status=0
    wait "$pid" || status=$?
    stop_ms=$(((ended - started) / 1000000))
}
