#!/usr/bin/env bash
# zvk-agent's event-log entries in the systemd journal, with fields of their own. The script
# runs itself again in a mount namespace of its own, where a private systemd-journald keeps its
# journal on tmpfs (the machine's own logging is never touched); the agent watches a simulated
# W9 and browser device in network namespaces. The W9's first power supply fails and the
# browser device vanishes: the journal must hold their entries with MESSAGE, PRIORITY (3 for a
# fault, 6 for an ordinary entry), ZVK_MAC, ZVK_IP and ZVK_NAME, read back by journalctl.
#
# Usage: agent_journal_e2e.sh AGENT SIMULATOR SOURCE_DIR
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    command -v unshare > /dev/null || { echo "FAIL: needs unshare"; exit 1; }
    exec unshare -m --propagation private "$0" --inside "$@"
fi
shift

here="$(dirname "${BASH_SOURCE[0]}")"
# shellcheck source=../support/e2e_common.sh
source "$here/../support/e2e_common.sh"
# shellcheck source=agent_e2e_common.sh
source "$here/agent_e2e_common.sh"

app="$1"
sim="$2"
source_dir="$3"
check="$source_dir/tests/e2e/check_files.py"
journald=/lib/systemd/systemd-journald

check_prerequisites ip python3 journalctl
[ -x "$journald" ] || fail "needs $journald"

segment_tag="zaj$$"
make_work_folders
sim_pids=()
agent_pids=()
journald_pid=""
failure_logs=(sim1.log watch.log journald.log journal.json)
trap 'finish_run "${agent_pids[@]}" "${sim_pids[@]}" $journald_pid' EXIT
trap 'exit 130' INT TERM

# The private journal: its sockets and files on tmpfs seen by this mount namespace only.
for dir in /run/systemd/journal /run/log/journal /var/log/journal; do
    mkdir -p "$dir"
    mount -t tmpfs tmpfs "$dir"
done
"$journald" > "$work/journald.log" 2>&1 &
journald_pid=$!
wait_for 10 test -S /run/systemd/journal/socket || fail "the private journald did not start"
journal_dir="/run/log/journal/$(cat /etc/machine-id)"

w9=02-5A-56-4B-30-11
rack=02-5A-56-4B-30-12
agent_net "$segment_tag"
agent_segment "$segment_tag" 1 \
    "w9@10.80.1.11:9760,mac=$w9,name=Studio C" \
    "browser@10.80.1.12:9760,mac=$rack,name=Rack Top,http=none"

start_agent watch --web.listen-address 127.0.0.1:0
wait_for 30 python3 "$check" "$work/watch/ZVK Remote" online "$w9=W9=10.80.1.11" "$rack=Browser=10.80.1.12" \
    || fail "the devices did not come online"

segment_control 1 "alarm $w9 psu1 off" | grep -q '^ok' || fail "the simulator took no alarm"
segment_control 1 "fault $rack vanished" | grep -q '^ok' || fail "the simulator took no fault"

# Each expected entry: MAC, IP, name, priority, the event's text.
expected=(
    "$w9|10.80.1.11|Studio C|6|Came online"
    "$rack|10.80.1.12|Rack Top|6|Came online"
    "$w9|10.80.1.11|Studio C|3|PSU 1 Fault"
    "$rack|10.80.1.12|Rack Top|3|Went offline"
)

find_entries()
{
    journalctl --directory="$journal_dir" -o json SYSLOG_IDENTIFIER=zvk-agent > "$work/journal.json"
    python3 - "$work/journal.json" "${expected[@]}" << 'PY'
import json, sys
entries = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
missing = []
for want in sys.argv[2:]:
    mac, ip, name, priority, event = want.split("|")
    message = "%s (%s) at %s: %s" % (name, mac, ip, event)
    if not any(e.get("MESSAGE") == message and e.get("PRIORITY") == priority and e.get("ZVK_MAC") == mac
               and e.get("ZVK_IP") == ip and e.get("ZVK_NAME") == name and e.get("ZVK_EVENT") == event
               for e in entries):
        missing.append(message + " (priority " + priority + ")")
print("%d entries; missing: %s" % (len(entries), missing or "none"))
sys.exit(1 if missing else 0)
PY
}

wait_for 30 find_entries || fail "the journal lacks entries"
cat "$work/wait.out"
stop_agent "$agent_pid" TERM
[ "$status" = 0 ] || fail "the agent ended with status $status"

passed=1
echo PASS
