# Sourced by the scripts that run ZVK Remote against simulated devices.
#
# Makes two network namespaces joined by a virtual cable (a veth pair) and nothing else: "app"
# for the program (10.77.0.1/24) and "dev" for the simulated devices (10.77.0.10/24 and one
# more address per device). The program's broadcasts and connections can reach the devices and
# nothing beyond the cable. Needs root.
#
#   simnet_up TAG HOST...   TAG: a short unique word (letters and digits); HOST: the last byte
#                           of each device address. Sets SIMNET_APP and SIMNET_DEV.
#   simnet_down             ends every process left in the namespaces and removes them, and
#                           those named in SIMNET_EXTRA (namespaces a script made itself).
#   simnet_stop PID...      asks each process to stop (SIGINT), waits up to 2 s, then kills it.

SIMNET_PREFIX=10.77.0
SIMNET_APP=""
SIMNET_DEV=""
SIMNET_EXTRA=()

simnet_up()
{
    local tag="$1"
    shift
    SIMNET_APP="${tag}a"
    SIMNET_DEV="${tag}d"

    ip netns add "$SIMNET_APP"
    ip netns add "$SIMNET_DEV"
    ip -n "$SIMNET_APP" link add "${tag}a0" type veth peer name "${tag}d0" netns "$SIMNET_DEV"

    ip -n "$SIMNET_APP" link set lo up
    ip -n "$SIMNET_APP" addr add "$SIMNET_PREFIX.1/24" dev "${tag}a0"
    ip -n "$SIMNET_APP" link set "${tag}a0" up
    # The limited broadcast 255.255.255.255 needs a route; the cable is the only way out.
    ip -n "$SIMNET_APP" route add default dev "${tag}a0"

    ip -n "$SIMNET_DEV" link set lo up
    ip -n "$SIMNET_DEV" addr add "$SIMNET_PREFIX.10/24" dev "${tag}d0"
    local host
    for host in "$@"; do
        ip -n "$SIMNET_DEV" addr add "$SIMNET_PREFIX.$host/24" dev "${tag}d0"
    done
    ip -n "$SIMNET_DEV" link set "${tag}d0" up
}

simnet_down()
{
    local ns pid
    for ns in "$SIMNET_APP" "$SIMNET_DEV" "${SIMNET_EXTRA[@]}"; do
        [ -n "$ns" ] || continue
        ip netns list 2>/dev/null | grep -qw "^$ns" || continue
        for pid in $(ip netns pids "$ns" 2>/dev/null); do
            kill -9 "$pid" 2>/dev/null || true
        done
        ip netns del "$ns" 2>/dev/null || true
    done
}

simnet_stop()
{
    local pid
    for pid in "$@"; do
        kill -INT "$pid" 2>/dev/null || continue
        for _ in $(seq 1 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# Removes namespaces that an earlier run named "zvk<PID>a"/"zvk<PID>d" left behind when it was
# killed outright, if that process is gone.
simnet_reap_stale()
{
    local ns pid
    for ns in $(ip netns list 2>/dev/null | awk '{ print $1 }' | grep -E '^zvk[0-9]+[ad]$' || true); do
        pid="${ns#zvk}"
        pid="${pid%[ad]}"
        if ! kill -0 "$pid" 2>/dev/null; then
            SIMNET_APP="$ns" SIMNET_DEV="" simnet_down
        fi
    done
}
