#!/usr/bin/env bash
# The packaged alert rules: promtool finds them well formed, and their unit tests
# (alert_rules.test.yml) show each alert firing when its series say so and not before.
# Usage: alert_rules_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
command -v promtool > /dev/null || { echo "FAIL: needs promtool (package prometheus)"; exit 1; }

timeout 60 promtool check rules "$source_dir/packaging/prometheus/zvk-agent.rules.yml"
cd "$source_dir/tests/agent"
timeout 120 promtool test rules alert_rules.test.yml
echo PASS
