#!/usr/bin/env bash
# zvk-agent's /metrics, end to end, in network namespaces: the agent watches a simulated W9
# and browser device and serves their metrics over HTTPS with basic authentication, as its web
# configuration file asks. A scrape with the right password gets the devices' series (up, info
# with their labels, the W9's alarms), which promtool finds well formed; a power-supply fault
# on the W9 shows in the next scrapes. A wrong or missing password gets 401 and no metrics,
# plain HTTP to the TLS port gets nothing. Without a web configuration, plain HTTP is served.
#
# Usage: agent_metrics_e2e.sh AGENT SIMULATOR SOURCE_DIR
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

check_prerequisites ip python3 openssl promtool

segment_tag="zam$$"
make_work_folders
sim_pids=()
agent_pids=()
failure_logs=(sim1.log tls.log plain.log)
show_more_on_failure() { grep -E "^zvk_device_(info|up)" "$work/scrape.out" 2>/dev/null || true; }
trap 'finish_run "${agent_pids[@]}" "${sim_pids[@]}"' EXIT
trap 'exit 130' INT TERM

w9=02-5A-56-4B-40-11
rack=02-5A-56-4B-40-12
agent_net "$segment_tag"
agent_segment "$segment_tag" 1 \
    "w9@10.80.1.11:9760,mac=$w9,name=Studio C" \
    "browser@10.80.1.12:9760,mac=$rack,name=Rack \"Top\",location=Rack 4,http=none"

# The web configuration: a self-signed certificate for 127.0.0.1 and one user.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$work/agent.key" -out "$work/agent.crt" > /dev/null 2>&1 || fail "openssl made no certificate"
hash="$(python3 -c 'import crypt, sys; print(crypt.crypt(sys.argv[1], crypt.mksalt(crypt.METHOD_BLOWFISH, rounds=1 << 6)))' 's3cret pass' 2> /dev/null)"
[[ "$hash" == '$2'* ]] || fail "no bcrypt hash made: $hash"
printf 'tls_server_config:\n  cert_file: agent.crt\n  key_file: agent.key\nbasic_auth_users:\n  prometheus: "%s"\n' "$hash" > "$work/web.yml"

port=39760
start_agent tls --web.listen-address "127.0.0.1:$port" --web.config.file "$work/web.yml"
wait_for 30 python3 "$check" "$work/tls/ZVK Remote" online "$w9=W9=10.80.1.11" "$rack=Browser=10.80.1.12" \
    || fail "the devices did not come online"

# Scrapes the agent in its namespace: $1 scheme, $2 user:password (or ""), $3 port. Prints the
# status code on the first line, then the body; status 000 when no HTTP answer came.
scrape()
{
    ip netns exec "$AGENT_NS" python3 - "$1" "$2" "$3" "$work/agent.crt" << 'PY'
import base64, ssl, sys, urllib.error, urllib.request
scheme, credentials, port, ca = sys.argv[1:5]
request = urllib.request.Request("%s://127.0.0.1:%s/metrics" % (scheme, port))
if credentials:
    request.add_header("Authorization", "Basic " + base64.b64encode(credentials.encode()).decode())
context = ssl.create_default_context(cafile=ca) if scheme == "https" else None
try:
    with urllib.request.urlopen(request, timeout=5, context=context) as r:
        print(r.status)
        print(r.headers.get("Content-Type"))
        sys.stdout.write(r.read().decode())
except urllib.error.HTTPError as e:
    print(e.code)
    print(e.headers.get("Content-Type"))
    sys.stdout.write(e.read().decode(errors="replace"))
except Exception as e:
    print("000")
    print(type(e).__name__, e)
PY
}

echo "case: passwords"
for credentials in "" "prometheus:wrong" "someone:s3cret pass"; do
    scrape https "$credentials" $port > "$work/scrape.out"
    [ "$(head -1 "$work/scrape.out")" = 401 ] || fail "'$credentials' got $(head -1 "$work/scrape.out"), not 401"
    grep -q zvk_device "$work/scrape.out" && fail "'$credentials' got metrics"
done
echo "  no password, a wrong one and an unknown user: 401, no metrics"

scrape http "prometheus:s3cret pass" $port > "$work/scrape.out"
[ "$(head -1 "$work/scrape.out")" = 000 ] || fail "plain HTTP to the TLS port got $(head -1 "$work/scrape.out")"
echo "  plain HTTP to the TLS port: no answer"

# Waits (bounded) until a scrape with the right password holds every line given.
scrape_holds()
{
    scrape https "prometheus:s3cret pass" $port > "$work/scrape.out"
    [ "$(head -1 "$work/scrape.out")" = 200 ] || return 1
    local line
    for line in "$@"; do
        grep -qxF -- "$line" "$work/scrape.out" || { echo "missing: $line"; return 1; }
    done
}

echo "case: the devices' series"
wait_for 20 scrape_holds \
    "zvk_device_up{mac=\"$w9\"} 1" \
    "zvk_device_up{mac=\"$rack\"} 1" \
    "zvk_device_info{mac=\"$w9\",type=\"W9\",model=\"W9\",name=\"Studio C\",ip=\"10.80.1.11\",location=\"\",hardware_version=\"1.0.4\",firmware_version=\"2.3.17\"} 1" \
    "zvk_device_alarm{mac=\"$w9\",alarm=\"psu1_fault\"} 0" \
    "zvk_devices{state=\"online\"} 2" \
    || fail "the scrape lacks the devices' series"
sed -n 2p "$work/scrape.out" | grep -qF "text/plain; version=0.0.4" || fail "content type $(sed -n 2p "$work/scrape.out")"
grep -q "^zvk_device_info{mac=\"$rack\",type=\"Browser\",model=\"NQP4\",name=\"Rack \\\\\"Top\\\\\"\",ip=\"10.80.1.12\",location=\"Rack 4\"" "$work/scrape.out" \
    || fail "the browser device's info series is missing or its name not escaped: $(grep "$rack" "$work/scrape.out")"
grep -q "^zvk_device_alarm{mac=\"$rack\"" "$work/scrape.out" && fail "a browser device has alarm series"
grep -q "^zvk_poll_duration_seconds_count [1-9]" "$work/scrape.out" || fail "no poll was counted"
grep -q "^zvk_device_last_seen_timestamp_seconds{mac=\"$w9\"} 1[0-9]\{9\}" "$work/scrape.out" || fail "no last-seen time for the W9"
grep -q "^process_resident_memory_bytes [1-9]" "$work/scrape.out" || fail "no process metrics"
echo "  up, info (escaped), alarms, polls, last seen, process"

tail -n +3 "$work/scrape.out" > "$work/metrics.txt"
promtool check metrics < "$work/metrics.txt" > "$work/promtool.out" 2>&1 || { cat "$work/promtool.out"; fail "promtool check metrics finds fault"; }
echo "  promtool check metrics: $(cat "$work/promtool.out")"

echo "case: a power-supply fault"
segment_control 1 "alarm $w9 psu1 off" | grep -q '^ok' || fail "the simulator took no alarm"
wait_for 20 scrape_holds "zvk_device_alarm{mac=\"$w9\",alarm=\"psu1_fault\"} 1" "zvk_device_alarm{mac=\"$w9\",alarm=\"psu2_fault\"} 0" \
    || fail "the fault did not show"
segment_control 1 "alarm $w9 psu1 on" > /dev/null
wait_for 20 scrape_holds "zvk_device_alarm{mac=\"$w9\",alarm=\"psu1_fault\"} 0" || fail "the fault did not clear"
echo "  shown and cleared"
stop_agent "$agent_pid" TERM

echo "case: no web configuration"
start_agent plain --web.listen-address "127.0.0.1:$port"
wait_for 20 sh -c "ip netns exec '$AGENT_NS' python3 -c 'import urllib.request; urllib.request.urlopen(\"http://127.0.0.1:$port/metrics\", timeout=5)'" \
    || fail "no plain HTTP without a web configuration"
echo "  plain HTTP served"
stop_agent "$agent_pid" TERM

passed=1
echo PASS
