#!/usr/bin/env bash
# Configures and builds ZVK Remote. Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"
shift || true
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# Share cached objects between checkouts in different folders (CI builds a fresh clone).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
