#!/usr/bin/env bash
# The systemd unit of zvk-agent: systemd-analyze verify finds nothing wrong with it (with the
# program as built and its manual page standing in for the installed ones), and it keeps the
# hardening the service is meant to run with. A copy with one fault put in must fail the same
# check, so that a check that cannot fail is not mistaken for a pass.
# Usage: unit_verify_test.sh UNIT AGENT MANUAL_PAGE
set -euo pipefail

fail() { echo "FAIL: $*"; exit 1; }

unit="$1"; agent="$2"; page="$3"
command -v systemd-analyze > /dev/null || fail "needs systemd-analyze"
[ -f "$page" ] || fail "no manual page at $page (it is made with the build)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man8" "$work/good" "$work/bad"
cp "$page" "$work/man/man8/zvk-agent.8"
sed "s|^ExecStart=/usr/sbin/zvk-agent|ExecStart=$agent|" "$unit" > "$work/good/zvk-agent.service"
grep -q "^ExecStart=$agent " "$work/good/zvk-agent.service" || fail "the unit starts no /usr/sbin/zvk-agent"

# Prints what systemd-analyze says of unit file $1; status 1 if it says anything or fails.
verify()
{
    local output status=0
    output="$(MANPATH="$work/man" SYSTEMD_LOG_LEVEL=notice timeout 60 systemd-analyze verify "$1" 2>&1)" || status=$?
    echo "$output"
    [ "$status" = 0 ] && [ -z "$output" ]
}

verify "$work/good/zvk-agent.service" || fail "systemd-analyze verify finds fault with the unit"
echo "systemd-analyze verify: nothing to say"

# The hardening, setting by setting.
wanted=(
    "DynamicUser=yes" "StateDirectory=zvk-agent" "NoNewPrivileges=yes" "ProtectSystem=strict"
    "ProtectHome=yes" "PrivateTmp=yes" "PrivateDevices=yes" "CapabilityBoundingSet=" "AmbientCapabilities="
    "RestrictAddressFamilies=AF_INET AF_UNIX AF_NETLINK" "RestrictNamespaces=yes" "MemoryDenyWriteExecute=yes"
    "SystemCallFilter=@system-service" "Type=notify"
)
for line in "${wanted[@]}"; do
    grep -qxF "$line" "$unit" || fail "the unit lacks '$line'"
done
grep -q "^\[Install\]" "$unit" || fail "the unit has no [Install] section to enable it by"
echo "hardening: ${#wanted[@]} settings in place"

# Faults the check must see.
faults=(
    "s/^NoNewPrivileges=yes/NoNewPrivileges=maybe/"
    "s/^Type=notify/Type=notifyish/"
    "s|^ExecStart=.*|ExecStart=$work/no-such-program|"
)
for fault in "${faults[@]}"; do
    sed "$fault" "$work/good/zvk-agent.service" > "$work/bad/zvk-agent.service"
    if verify "$work/bad/zvk-agent.service" > /dev/null; then
        fail "systemd-analyze verify passed a unit with the fault '$fault'"
    fi
done
echo "each of ${#faults[@]} faults was found"
echo PASS
