#!/usr/bin/env bash
# Installs what is needed, builds ZVK Remote and starts it together with simulated devices.
# The program and the simulator run in network namespaces of their own, joined by a virtual
# cable, so nothing leaves this machine. Run as root or through sudo. Safe to run again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-packages.sh
scripts/build.sh build

if [ -z "${DISPLAY:-}" ]; then
    echo "There is no display (DISPLAY is not set): ZVK Remote is a windowed program."
    echo "Run this from a desktop session, or over 'ssh -X'."
    exit 1
fi

exec scripts/start-with-simulator.sh build
