#!/usr/bin/env bash
# The plant end to end, with the real Prometheus and Alertmanager: two agents, each in a
# network namespace of its own with a simulated segment behind it, and a monitoring
# namespace joined to both where Prometheus scrapes them every second with the packaged alert
# rules (evaluated every second) and sends to Alertmanager. A power-supply fault is raised on
# the W9 of segment 1 and the browser device of segment 2 vanishes: within 30 s both alerts
# must be firing in Prometheus and received by Alertmanager (their HTTP APIs); once the faults
# are cleared both must resolve. Every wait is bounded; the EXIT trap stops every process and
# removes every namespace whatever happens.
#
# Usage: plant_alerts_e2e.sh AGENT SIMULATOR SOURCE_DIR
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
rules="$source_dir/packaging/prometheus/zvk-agent.rules.yml"
alertmanager="$(command -v prometheus-alertmanager || command -v alertmanager || true)"

check_prerequisites ip python3 prometheus
[ -n "$alertmanager" ] || fail "needs prometheus-alertmanager"

segment_tag="zpl$$"
monitor_ns="${segment_tag}m"
make_work_folders
sim_pids=()
agent_pids=()
monitor_pids=()
failure_logs=(sim1.log sim2.log site1.log site2.log prometheus.log alertmanager.log)
show_more_on_failure()
{
    echo "----- Prometheus alerts"; cat "$work/prom-alerts.json" 2>/dev/null || true
    echo; echo "----- Alertmanager alerts"; cat "$work/am-alerts.json" 2>/dev/null || true
}
trap 'finish_run "${monitor_pids[@]}" "${agent_pids[@]}" "${sim_pids[@]}"' EXIT
trap 'exit 130' INT TERM
started=$SECONDS

w9=02-5A-56-4B-50-11
rack=02-5A-56-4B-50-21

# The monitoring namespace, and one agent namespace per site joined to it: site n's agent
# listens on 10.81.n.2, the monitoring side is 10.81.n.1.
ip netns add "$monitor_ns"
ip -n "$monitor_ns" link set lo up
SIMNET_EXTRA+=("$monitor_ns")
for n in 1 2; do
    agent_net "${segment_tag}s$n"
    SIMNET_EXTRA+=("$AGENT_NS")
    ip -n "$monitor_ns" link add "${segment_tag}m$n" type veth peer name "${segment_tag}x$n" netns "$AGENT_NS"
    ip -n "$monitor_ns" addr add "10.81.$n.1/24" dev "${segment_tag}m$n"
    ip -n "$monitor_ns" link set "${segment_tag}m$n" up
    ip -n "$AGENT_NS" addr add "10.81.$n.2/24" dev "${segment_tag}x$n"
    ip -n "$AGENT_NS" link set "${segment_tag}x$n" up
    if [ "$n" = 1 ]; then
        agent_segment "$segment_tag" 1 "w9@10.80.1.11:9760,mac=$w9,name=Studio C"
    else
        agent_segment "$segment_tag" 2 "browser@10.80.2.21:9760,mac=$rack,name=Rack Top,location=Rack 4,http=none"
    fi
    start_agent "site$n" --interface "${segment_tag}a$n" --web.listen-address "10.81.$n.2:19760"
done
site_ns() { echo "${segment_tag}s${1}a"; }

wait_for 30 python3 "$check" "$work/site1/ZVK Remote" online "$w9=W9=10.80.1.11" || fail "site 1's W9 did not come online"
wait_for 30 python3 "$check" "$work/site2/ZVK Remote" online "$rack=Browser=10.80.2.21" || fail "site 2's device did not come online"

# Alertmanager and Prometheus on the monitoring namespace's loopback, with files in $work.
cat > "$work/alertmanager.yml" << 'YML'
route:
  receiver: plant
  group_by: [alertname, mac]
  group_wait: 1s
  group_interval: 1s
  repeat_interval: 1h
receivers:
  - name: plant
YML
cat > "$work/prometheus.yml" << YML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
  evaluation_interval: 1s
rule_files:
  - $rules
alerting:
  alertmanagers:
    - static_configs:
        - targets: ["127.0.0.1:9093"]
scrape_configs:
  - job_name: zvk
    static_configs:
      - targets: ["10.81.1.2:19760", "10.81.2.2:19760"]
YML
ip netns exec "$monitor_ns" "$alertmanager" --config.file="$work/alertmanager.yml" --storage.path="$work/am-data" \
    --web.listen-address=127.0.0.1:9093 --cluster.listen-address= > "$work/alertmanager.log" 2>&1 &
monitor_pids+=($!)
ip netns exec "$monitor_ns" prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/prom-data" \
    --web.listen-address=127.0.0.1:9090 > "$work/prometheus.log" 2>&1 &
monitor_pids+=($!)

# Asks an HTTP API in the monitoring namespace: $1 URL, $2 file for the answer.
api() { ip netns exec "$monitor_ns" python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=3).read().decode())' "$1" > "$2"; }

# Both targets up in Prometheus (each answered its last scrape).
targets_up()
{
    api "http://127.0.0.1:9090/api/v1/query?query=up%7Bjob%3D%22zvk%22%7D" "$work/up.json" || return 1
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["data"]["result"]; print(r); sys.exit(0 if len(r) == 2 and all(x["value"][1] == "1" for x in r) else 1)' "$work/up.json"
}
wait_for 60 targets_up || fail "Prometheus does not scrape both agents"
echo "Prometheus scrapes both agents ($((SECONDS - started)) s since the start)"

# Whether the alerts named ALERT=MAC are all (want=yes) or none (want=no) active: firing in
# Prometheus and received by Alertmanager.
alerts_are()
{
    local want="$1"
    shift
    api "http://127.0.0.1:9090/api/v1/alerts" "$work/prom-alerts.json" || return 1
    api "http://127.0.0.1:9093/api/v2/alerts" "$work/am-alerts.json" || return 1
    python3 - "$want" "$work/prom-alerts.json" "$work/am-alerts.json" "$@" << 'PY'
import json, sys
want, prom_file, am_file, expected = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
prom = json.load(open(prom_file))["data"]["alerts"]
am = json.load(open(am_file))
firing = {(a["labels"]["alertname"], a["labels"].get("mac")) for a in prom if a["state"] == "firing"}
received = {(a["labels"]["alertname"], a["labels"].get("mac")) for a in am if a["status"]["state"] == "active"}
report = []
ok = True
for pair in expected:
    name, mac = pair.split("=")
    in_prom, in_am = (name, mac) in firing, (name, mac) in received
    report.append("%s %s: Prometheus %s, Alertmanager %s" % (name, mac, "firing" if in_prom else "-", "received" if in_am else "-"))
    ok = ok and ((in_prom and in_am) if want == "yes" else not (in_prom or in_am))
print("; ".join(report))
sys.exit(0 if ok else 1)
PY
}

expected=("ZvkDeviceAlarm=$w9" "ZvkDeviceDown=$rack")
alerts_are no "${expected[@]}" || fail "alerts before any fault"

echo "raising a power-supply fault on site 1's W9 and silencing site 2's browser device"
segment_control 1 "alarm $w9 psu1 off" | grep -q '^ok' || fail "the simulator took no alarm"
segment_control 2 "fault $rack vanished" | grep -q '^ok' || fail "the simulator took no fault"
fault_time=$SECONDS
wait_for 30 alerts_are yes "${expected[@]}" || fail "both alerts were not firing and received within 30 s"
echo "  $(cat "$work/wait.out")"
echo "  both alerts firing in Prometheus and received by Alertmanager after $((SECONDS - fault_time)) s"

# Each alert carries the device's name from the agent's info series.
python3 - "$work/am-alerts.json" << 'PY' || fail "the alerts lack the devices' names"
import json, sys
names = {a["labels"]["alertname"]: a["labels"].get("name") for a in json.load(open(sys.argv[1]))}
print("  names:", names)
sys.exit(0 if names.get("ZvkDeviceAlarm") == "Studio C" and names.get("ZvkDeviceDown") == "Rack Top" else 1)
PY

echo "clearing both faults"
segment_control 1 "alarm $w9 psu1 on" > /dev/null
segment_control 2 "fault $rack none" > /dev/null
clear_time=$SECONDS
wait_for 90 alerts_are no "${expected[@]}" || fail "the alerts did not resolve"
echo "  both resolved after $((SECONDS - clear_time)) s"

for n in 1 2; do
    stop_agent "${agent_pids[$((n - 1))]}" TERM
    [ "$status" = 0 ] || fail "agent $n ended with status $status"
done
echo "the whole run took $((SECONDS - started)) s"
passed=1
echo PASS
