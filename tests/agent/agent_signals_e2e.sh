#!/usr/bin/env bash
# zvk-agent end to end, in network namespaces: the agent's namespace has two segments, each
# with simulated devices behind it. Named on the command line, one interface is all the agent
# asks on; with none, it asks on both. SIGTERM and SIGINT each end it within 2 s with status
# 0 and every device stored offline in its state folder, with "Came online" in its event log.
# Bad options and an unusable state folder give one line and a non-zero status.
#
# Usage: agent_signals_e2e.sh AGENT SIMULATOR SOURCE_DIR
set -euo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=../support/e2e_common.sh
source "$here/../support/e2e_common.sh"
# shellcheck source=agent_e2e_common.sh
source "$here/agent_e2e_common.sh"

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"

check_prerequisites ip python3

segment_tag="zag$$"
make_work_folders
sim_pids=()
agent_pids=()
failure_logs=(sim1.log sim2.log term.log int.log)
trap 'finish_run "${agent_pids[@]}" "${sim_pids[@]}"' EXIT
trap 'exit 130' INT TERM

w9=02-5A-56-4B-20-11
rack=02-5A-56-4B-20-12
far=02-5A-56-4B-20-21

agent_net "$segment_tag"
agent_segment "$segment_tag" 1 \
    "w9@10.80.1.11:9760,mac=$w9,name=Studio C" \
    "browser@10.80.1.12:9760,mac=$rack,name=Rack Top,http=none"
agent_segment "$segment_tag" 2 "browser@10.80.2.21:9760,mac=$far,name=Far Rack,http=none"

echo "case: bad options and state folders"
bad_case()
{
    local expected="$1" output
    shift
    set +e
    output="$(ip netns exec "$AGENT_NS" timeout 10 "$app" "$@" 2>&1)"
    local rc=$?
    set -e
    [ "$rc" != 0 ] && [ "$rc" != 124 ] || fail "'$*' ended with status $rc"
    [ "$(printf '%s\n' "$output" | wc -l)" = 1 ] || fail "'$*' said more than one line: $output"
    grep -qF "$expected" <<< "$output" || fail "'$*' said '$output', not '$expected'"
    echo "  $* -> $rc: $output"
}
touch "$work/a-file"
mkdir -p "$work/locked"
bad_case "unknown option '--colour'" --state-directory "$work/s" --colour red
bad_case "no state folder" 
bad_case "is a file" --state-directory "$work/a-file"
bad_case "cannot listen on 10.99.0.1:19760" --state-directory "$work/s" --web.listen-address 10.99.0.1:19760
printf 'basic_auth_users:\n  prometheus: plain\n' > "$work/web.yml"
bad_case "is not a bcrypt hash" --state-directory "$work/s" --web.config.file "$work/web.yml"

echo "case: one interface named, then SIGTERM"
start_agent term --interface "${segment_tag}a1" --web.listen-address 127.0.0.1:0
wait_for 30 python3 "$check" "$work/term/ZVK Remote" online "$w9=W9=10.80.1.11" "$rack=Browser=10.80.1.12" \
    || fail "the devices on the named interface did not come online"
sleep 2
heard="$(segment_control 2 "discovery 0" | awk '{ print $2 }')"
[ "$heard" = 0 ] || fail "the segment not named heard $heard discovery requests"
stop_agent "$agent_pid" TERM
echo "  ended in $stop_ms ms with status $status"
[ "$status" = 0 ] || fail "SIGTERM: status $status"
[ "$stop_ms" -le 2000 ] || fail "SIGTERM: took $stop_ms ms"
python3 "$check" "$work/term/ZVK Remote" stopped "$w9" "$rack" || fail "SIGTERM: not every device stored offline"

echo "case: every interface, then SIGINT"
start_agent int --web.listen-address 127.0.0.1:0
wait_for 30 python3 "$check" "$work/int/ZVK Remote" online "$w9=W9=10.80.1.11" "$rack=Browser=10.80.1.12" "$far=Browser=10.80.2.21" \
    || fail "not every device came online"
stop_agent "$agent_pid" INT
echo "  ended in $stop_ms ms with status $status"
[ "$status" = 0 ] || fail "SIGINT: status $status"
[ "$stop_ms" -le 2000 ] || fail "SIGINT: took $stop_ms ms"
python3 "$check" "$work/int/ZVK Remote" stopped "$w9" "$rack" "$far" || fail "SIGINT: not every device stored offline"

# It only watched: the simulators saw no write of any kind and no protocol fault.
for n in 1 2; do
    violations="$(segment_control $n violations | awk '{ print $2 }')"
    [ "$violations" = 0 ] || fail "simulator $n saw $violations protocol violations"
done
for dev in "$w9" "$rack" "$far"; do
    n=1
    [ "$dev" = "$far" ] && n=2
    segment_control $n "requests $dev 1000" lines > "$work/requests"
    grep -q '^ok' "$work/requests" || fail "no request list for $dev: $(cat "$work/requests")"
    writes="$(grep -ciE '^(write|set |block|flash|erase|chunk)' "$work/requests" || true)"
    [ "$writes" = 0 ] || fail "$dev was written to: $(cat "$work/requests")"
    echo "  $dev: $(($(wc -l < "$work/requests") - 1)) requests, $(sort -u <(tail -n +2 "$work/requests") | tr '\n' ';')"
done
echo "no device was written to"

passed=1
echo PASS
